#pragma once

#include <string>
#include <string_view>

namespace lumi::server {

// A profile picture for an account that has uploaded none: the name's initial in white on a
// colour taken from the account id, as PNG bytes.
class AvatarPicture {
public:
    static constexpr int kMinSide = 16;
    static constexpr int kMaxSide = 512;
    static std::string Png(std::string_view accountId, std::string_view name, int width, int height);
};

}  // namespace lumi::server
