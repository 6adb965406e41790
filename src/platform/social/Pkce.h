#pragma once

#include <string>
#include <string_view>

namespace lumi::platform {

// Proof key for a code exchange (RFC 7636): a random verifier kept by the app, and its S256
// challenge sent with the authorization.
class Pkce {
public:
    static std::string RandomText();  // 32 CSPRNG bytes, base64url without padding (43 characters)
    static std::string Challenge(std::string_view verifier);
};

}  // namespace lumi::platform
