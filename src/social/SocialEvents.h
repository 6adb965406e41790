#pragma once

#include <filesystem>
#include <string>

namespace lumi {

// What the sign-in and sharing tell the front ends; raised on the engine's event bus.
struct SocialSignInOpened {
    std::string url;  // the provider's sign-in page the browser is to show
};
struct SocialSignedIn {
    std::string name;
    std::string userId;
};
struct SocialSignInFailed {
    std::string reason;
};
struct SocialSignedOut {};
struct ShareUploaded {
    std::string url;
};
struct ShareFailed {
    std::string reason;
    std::filesystem::path keptAt;  // the picture left in the data dir; empty when none was made
};

}  // namespace lumi
