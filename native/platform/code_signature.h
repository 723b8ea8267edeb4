#pragma once
// Code signing on this machine, which has none of its own: the seal of core/bundle_seal.h, with
// SHA-256 digests. On macOS these are the system's code-signing services.

#include <string>

#include "core/result.h"

namespace velmorin::platform {

// The identity the running app is signed with: on this machine, the identity this build signs
// its bundle with.
Result<std::string> running_signing_identity();

// Signs the bundle as `identity`: writes its seal over every file and link it holds.
Result<void> sign_bundle(const std::string& bundle, const std::string& identity);

// Whether the bundle's seal names `identity` and still matches everything the bundle holds; the
// error says what is wrong.
Result<void> verify_bundle_signature(const std::string& bundle, const std::string& identity);

}  // namespace velmorin::platform
