#pragma once
// Ed25519 keys and signatures (OpenSSL) for the code signature of this machine: the build signs
// its bundle with a private key kept outside the sources, and the app checks an update with the
// public key built into it.

#include <string>
#include <string_view>

#include "core/result.h"

namespace velmorin::platform {

// A new key pair: the private key as PEM (PKCS #8) text, the public key as lower-case hex.
struct SigningKeyPair {
    std::string private_pem;
    std::string public_hex;
};
SigningKeyPair generate_signing_key();

// The public key (lower-case hex) of a private key in PEM text.
Result<std::string> public_key_of(std::string_view private_pem);

// The signature of `message` (lower-case hex) with the private key in PEM text.
Result<std::string> sign_message(std::string_view private_pem, std::string_view message);

// Whether `signature_hex` is a valid signature of `message` by the public key `public_hex`.
bool verify_message(std::string_view public_hex, std::string_view message, std::string_view signature_hex);

}  // namespace velmorin::platform
