#include "PasswordHash.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace lumi::server {
namespace {

void Ready() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

std::string Base64Url(const unsigned char* bytes, std::size_t size) {
    std::vector<char> text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING));
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return std::string(text.data());
}

}  // namespace

std::string PasswordHash::Hash(std::string_view password) {
    Ready();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("not enough memory to hash a password");
    return out;
}

bool PasswordHash::Verify(const std::string& stored, std::string_view password) {
    Ready();
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

std::string PasswordHash::RandomToken() {
    Ready();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return Base64Url(bytes, sizeof bytes);
}

std::string PasswordHash::TokenDigest(std::string_view token) {
    Ready();
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

std::string PasswordHash::S256(std::string_view verifier) {
    Ready();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
    return Base64Url(digest, sizeof digest);
}

}  // namespace lumi::server
