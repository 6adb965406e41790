/*
 * Makes the two PKCE texts: RandomText the verifier, Challenge its SHA-256 digest. Both use the
 * same base64url form, which needs no escaping in a URL. The digest covers the verifier's
 * characters as sent, not the bytes they encode.
 */
#include "platform/social/Pkce.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace lumi::platform {
namespace {

std::string Base64Url(const unsigned char* bytes, std::size_t size) {
    // The length macro counts the closing zero: 32 bytes need 43 characters plus one.
    std::vector<char> text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING));
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return std::string(text.data());
}

}  // namespace

std::string Pkce::RandomText() {
    // A repeated sodium_init returns 1, so only negative values are failures.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return Base64Url(bytes, sizeof bytes);
}

std::string Pkce::Challenge(std::string_view verifier) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
    return Base64Url(digest, sizeof digest);
}

}  // namespace lumi::platform
