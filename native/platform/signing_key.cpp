/*
 * Makes Ed25519 key pairs, and signs and checks messages with them through OpenSSL. Private keys
 * travel as PEM text, public keys and signatures as hex. The PEM alone is enough to sign or to
 * derive the public key again, while checking needs only the hex forms. No state is kept between
 * calls.
 */
#include "platform/signing_key.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "core/bundle_seal.h"

namespace velmorin::platform {
namespace {

struct Free {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;

constexpr std::size_t kPublicKeySize = 32;
constexpr std::size_t kSignatureSize = 64;

// The BIO reads the caller's text in place, so it must not outlive pem. A PEM that parses but
// holds another kind of key, such as RSA, is refused too.
Result<Key> read_private_key(std::string_view pem) {
    std::unique_ptr<BIO, Free> bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
    Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) return make_error("not an Ed25519 private key");
    return key;
}

std::string public_hex(EVP_PKEY* key) {
    unsigned char bytes[kPublicKeySize];
    std::size_t size = sizeof bytes;
    if (EVP_PKEY_get_raw_public_key(key, bytes, &size) != 1) return {};
    return to_hex(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

}  // namespace

// Returns an empty pair when OpenSSL fails, so callers must check for that before storing it.
SigningKeyPair generate_signing_key() {
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    std::unique_ptr<BIO, Free> bio(BIO_new(BIO_s_mem()));
    if (!key || !bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    char* data = nullptr;
    // data points into the BIO's own buffer and has no terminating zero, so it is copied by length
    // before the BIO is freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return {std::string(data, std::size_t(size)), public_hex(key.get())};
}

Result<std::string> public_key_of(std::string_view private_pem) {
    VELMORIN_TRY(auto key, read_private_key(private_pem));
    return public_hex(key.get());
}

Result<std::string> sign_message(std::string_view private_pem, std::string_view message) {
    VELMORIN_TRY(auto key, read_private_key(private_pem));
    std::unique_ptr<EVP_MD_CTX, Free> context(EVP_MD_CTX_new());
    unsigned char signature[kSignatureSize];
    std::size_t size = sizeof signature;
    // No digest is named because Ed25519 does its own hashing, and it signs the message in one
    // call. size goes in as the buffer's capacity and comes out as the signature's length.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &size, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1)
        return make_error("cannot sign");
    return to_hex(std::string_view(reinterpret_cast<const char*>(signature), size));
}

bool verify_message(std::string_view public_hex, std::string_view message, std::string_view signature_hex) {
    const auto public_bytes = from_hex(public_hex);
    const auto signature = from_hex(signature_hex);
    // Bad hex or a wrong length is simply a failed check: the key must decode to 32 bytes and the
    // signature to 64.
    if (!public_bytes || public_bytes->size() != kPublicKeySize || !signature || signature->size() != kSignatureSize)
        return false;
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                        reinterpret_cast<const unsigned char*>(public_bytes->data()), public_bytes->size()));
    std::unique_ptr<EVP_MD_CTX, Free> context(EVP_MD_CTX_new());
    return key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace velmorin::platform
