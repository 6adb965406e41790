#pragma once

#include <cstdint>
#include <string>

namespace lumi::platform {

// A signed-in user as kept between runs: the provider's tokens and the profile fetched with
// them. The tokens are secrets: nothing prints or logs them.
struct SocialSession {
    std::string provider;  // base address the tokens belong to
    std::string accessToken;
    std::string refreshToken;
    std::int64_t expiresAt = 0;  // seconds since the epoch
    std::string scope;
    std::string userId;
    std::string name;
    int pictureWidth = 0;
    int pictureHeight = 0;
    int minAge = 0;  // 0: the profile carries none
    int maxAge = 0;
};

}  // namespace lumi::platform
