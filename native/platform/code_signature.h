#pragma once
// Code signing on this machine, which has none of its own: the seal of core/bundle_seal.h, with
// SHA-256 digests and an Ed25519 signature. On macOS these are the system's code-signing
// services.

#include <string>
#include <string_view>

#include "core/result.h"

namespace velmorin::platform {

// The public key built into this app (lower-case hex): the key of the private key the build
// signed its bundle with.
std::string running_signing_key();

// Signs the bundle with the Ed25519 private key in the PEM file: writes its seal over every file
// and link it holds.
Result<void> sign_bundle(const std::string& bundle, const std::string& private_key_file);

// Whether the bundle (a folder, not a link) has a seal signed with `public_key` that still
// matches everything the bundle holds, links not followed; the error says what is wrong.
Result<void> verify_bundle_signature(const std::string& bundle, std::string_view public_key);

}  // namespace velmorin::platform
