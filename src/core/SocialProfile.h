#pragma once

#include <string>

namespace lumi {

// The signed-in social profile as the settings screen shows it. The social manager keeps the
// run's copy in Engine::RunState<SocialProfile>() and raises it on the event bus whenever it
// changes, so screens below the social folder can show it without including it.
struct SocialProfile {
    bool signedIn = false;
    std::string name;
    int pictureWidth = 0;
    int pictureHeight = 0;
    // "21+", "13-17", or empty when the provider gave none.
    std::string ageRange;
};

}  // namespace lumi
