#include "platform/linux/secret_service.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QString>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>

#include "platform/process_start.h"

namespace velmorin::platform {
namespace {

constexpr const char* kSecretServiceName = "org.freedesktop.secrets";

QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Whether a Secret Service can answer on the session bus: one is running, or the bus can start one.
bool secret_service_reachable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon) return false;
    if (auto running = daemon->isServiceRegistered(QString::fromLatin1(kSecretServiceName));
        running.isValid() && running.value())
        return true;
    auto activatable = daemon->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(QString::fromLatin1(kSecretServiceName));
}

Error failure(const QKeychain::Job& job) {
    const bool unreachable = job.error() == QKeychain::NoBackendAvailable ||
                             (job.error() == QKeychain::OtherError && !secret_service_reachable());
    return keychain_error(unreachable ? ErrorKind::Unreachable : ErrorKind::Other, job.errorString().toStdString());
}

// The store names items and takes secrets as C strings: a NUL would silently cut them short and
// reach another user's item, so such texts are refused.
Result<void> refuse_nul(std::string_view text, const char* what) {
    if (text.find('\0') == std::string_view::npos) return {};
    return keychain_error(ErrorKind::Other,
                          std::string("the Secret Service cannot take a ") + what + " that contains a NUL character");
}

// QtKeychain queues its jobs through one object that lives in the thread of the first job ever
// started, so every job of the process runs on this one thread. The caller's thread waits for the
// job without running its own event loop, so nothing else it would handle runs meanwhile.
class KeychainThread {
public:
    static KeychainThread& instance() {
        static KeychainThread thread;
        return thread;
    }

    ~KeychainThread() {
        thread_.quit();
        thread_.wait();
    }

    // Runs `start` on the keychain thread and waits, at most `timeout`, until it has called `done`
    // there. Nothing when the time is up; `done` may still be called later, to no effect.
    template <typename T>
    std::optional<T> run(std::function<void(std::function<void(T)> done)> start, std::chrono::milliseconds timeout) {
        std::call_once(started_, [this] {
            thread_.setObjectName(QStringLiteral("keychain"));
            context_ = new QObject;
            context_->moveToThread(&thread_);
            QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
            thread_.start();
        });
        auto promise = std::make_shared<std::promise<T>>();
        auto answered = promise->get_future();
        QMetaObject::invokeMethod(
            context_,
            [start = std::move(start), promise] { start([promise](T value) { promise->set_value(std::move(value)); }); },
            Qt::QueuedConnection);
        if (answered.wait_for(timeout) != std::future_status::ready) return std::nullopt;
        return answered.get();
    }

private:
    KeychainThread() = default;

    std::once_flag started_;
    QThread thread_;
    QObject* context_ = nullptr;
};

// Prepares a job for `entry` and calls `finished` with it, on the keychain thread, when it ends.
template <typename JobType>
JobType* make_job(const KeychainEntry& entry, std::function<void(JobType&)> finished) {
    auto* job = new JobType(qtext(entry.service));
    job->setKey(qtext(entry.account));
    job->setInsecureFallback(false);  // never a plain-text file in place of the keychain
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, [job, finished = std::move(finished)] { finished(*job); });
    return job;
}

class SecretServiceKeychain final : public Keychain {
public:
    explicit SecretServiceKeychain(std::chrono::milliseconds answer_timeout) : answer_timeout_(answer_timeout) {}

    Result<std::optional<std::string>> find_secret(const KeychainEntry& entry) override {
        using Answer = Result<std::optional<std::string>>;
        VELMORIN_TRY_VOID(refuse_nul(entry.account, "user name"));
        return run<Answer>([entry](std::function<void(Answer)> done) {
            make_job<QKeychain::ReadPasswordJob>(entry, [done](QKeychain::ReadPasswordJob& job) {
                if (job.error() == QKeychain::NoError) {
                    const QByteArray data = job.binaryData();
                    done(std::optional<std::string>(std::string(data.constData(), std::size_t(data.size()))));
                } else if (job.error() == QKeychain::EntryNotFound) {
                    done(std::optional<std::string>());
                } else {
                    done(failure(job));
                }
            })->start();
        });
    }

    Result<void> store_secret(const KeychainEntry& entry, std::string_view secret) override {
        VELMORIN_TRY_VOID(refuse_nul(entry.account, "user name"));
        VELMORIN_TRY_VOID(refuse_nul(secret, "password"));
        return run<Result<void>>([entry, secret = qtext(secret)](std::function<void(Result<void>)> done) {
            auto* job = make_job<QKeychain::WritePasswordJob>(entry, [done](QKeychain::WritePasswordJob& job) {
                done(job.error() == QKeychain::NoError ? Result<void>() : failure(job));
            });
            job->setTextData(secret);
            job->start();
        });
    }

    Result<void> delete_secret(const KeychainEntry& entry) override {
        VELMORIN_TRY_VOID(refuse_nul(entry.account, "user name"));
        return run<Result<void>>([entry](std::function<void(Result<void>)> done) {
            make_job<QKeychain::DeletePasswordJob>(entry, [done](QKeychain::DeletePasswordJob& job) {
                const bool gone = job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
                done(gone ? Result<void>() : failure(job));
            })->start();
        });
    }

private:
    // A keychain that never answers (a prompt that cannot be shown, a hung daemon) must not hold
    // the caller forever; the job itself runs on and later jobs queue behind it.
    template <typename T>
    T run(std::function<void(std::function<void(T)>)> start) {
        // No bus, no keyring: nothing is started to look for one.
        if (!session_bus_available())
            return keychain_error(ErrorKind::Unreachable, "there is no D-Bus session bus, so no password can be saved");
        if (auto answer = KeychainThread::instance().run<T>(std::move(start), answer_timeout_)) return std::move(*answer);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(answer_timeout_).count();
        return keychain_error(ErrorKind::Other, "no answer within " + std::to_string(seconds) + " seconds");
    }

    std::chrono::milliseconds answer_timeout_;
};

}  // namespace

std::unique_ptr<Keychain> make_secret_service_keychain(std::chrono::milliseconds answer_timeout) {
    return std::make_unique<SecretServiceKeychain>(answer_timeout);
}

Keychain& system_keychain() {
    static SecretServiceKeychain keychain(kKeychainAnswerTimeout);
    return keychain;
}

}  // namespace velmorin::platform
