#pragma once
// The keychain of this machine: the Secret Service on the session bus, through QtKeychain.

#include <chrono>
#include <memory>

#include "platform/keychain.h"

namespace velmorin::platform {

// How long system_keychain() waits for an answer: long enough to type a password into the
// keyring's unlock prompt.
inline constexpr std::chrono::milliseconds kKeychainAnswerTimeout = std::chrono::seconds(60);

// A Secret Service keychain that fails with "no answer within N seconds" when the service takes
// longer than `answer_timeout`. All of them share one thread with system_keychain().
std::unique_ptr<Keychain> make_secret_service_keychain(std::chrono::milliseconds answer_timeout);

}  // namespace velmorin::platform
