#pragma once
// One shared instance per type, registered at start-up and reachable by type from every handler.

#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

namespace velmorin {

class ManagedState {
public:
    template <typename T>
    void put(std::shared_ptr<T> value) {
        values_[std::type_index(typeid(T))] = std::move(value);
    }

    // The registered instance; asking for a type never registered is a broken invariant.
    template <typename T>
    T& get() const {
        auto it = values_.find(std::type_index(typeid(T)));
        if (it == values_.end()) throw std::logic_error("state not managed");
        return *static_cast<T*>(it->second.get());
    }

    template <typename T>
    bool has() const {
        return values_.count(std::type_index(typeid(T))) != 0;
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace velmorin
