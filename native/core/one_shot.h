#pragma once
// A channel for exactly one value. The receiving side registers what to do with it; a sender
// dropped without sending delivers "no value", so a waiter is never left hanging.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace velmorin {

template <typename T>
class OneShot {
    struct State {
        std::mutex mutex;
        std::optional<T> value;
        bool closed = false;
        std::function<void(std::optional<T>)> receiver;
    };

public:
    class Sender {
    public:
        explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Sender(Sender&&) noexcept = default;
        Sender& operator=(Sender&&) noexcept = default;
        Sender(const Sender&) = delete;
        Sender& operator=(const Sender&) = delete;
        ~Sender() { finish(std::nullopt); }

        void send(T value) { finish(std::move(value)); }

    private:
        void finish(std::optional<T> value) {
            if (!state_) return;
            std::function<void(std::optional<T>)> receiver;
            {
                std::lock_guard lock(state_->mutex);
                if (state_->closed) return;
                state_->closed = true;
                if (state_->receiver)
                    receiver = std::move(state_->receiver);
                else
                    state_->value = std::move(value);
            }
            if (receiver) receiver(std::move(value));
            state_.reset();
        }
        std::shared_ptr<State> state_;
    };

    OneShot() : state_(std::make_shared<State>()) {}

    Sender sender() { return Sender(state_); }

    // Runs `receiver` once with the value, or with nothing when the sender is gone without one;
    // at once if that has already happened, else on the sender's thread.
    void on_value(std::function<void(std::optional<T>)> receiver) {
        std::optional<T> ready;
        bool closed;
        {
            std::lock_guard lock(state_->mutex);
            closed = state_->closed;
            if (closed)
                ready = std::move(state_->value);
            else
                state_->receiver = std::move(receiver);
        }
        if (closed) receiver(std::move(ready));
    }

private:
    std::shared_ptr<State> state_;
};

}  // namespace velmorin
