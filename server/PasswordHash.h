#pragma once

#include <string>
#include <string_view>

namespace lumi::server {

// Slow salted password hashes (Argon2id through libsodium) and the random tokens the sign-in
// hands out, which are kept only as a fast hash since they carry their own entropy.
class PasswordHash {
public:
    static std::string Hash(std::string_view password);  // throws std::runtime_error when out of memory
    static bool Verify(const std::string& stored, std::string_view password);
    // 32 random bytes from the system's CSPRNG, base64url without padding.
    static std::string RandomToken();
    // BLAKE2b of a token, hex; what the database keeps in place of the token itself.
    static std::string TokenDigest(std::string_view token);
    // base64url(SHA-256(verifier)) without padding: the PKCE S256 challenge.
    static std::string S256(std::string_view verifier);
};

}  // namespace lumi::server
