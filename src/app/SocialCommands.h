#pragma once

#include <string>

namespace lumi {

class LumiApp;
class TerminalFrontEnd;

// `/login`, `/logout`, `/profile` and `/share`: the social sign-in and sharing of the house.
class SocialCommands {
public:
    static void Install(TerminalFrontEnd& terminal, LumiApp& app);
    // Opens the address in the desktop's browser (xdg-open), without a shell; false when none
    // could be started.
    static bool OpenInBrowser(const std::string& url);
    // "[social] profile NAME picture WxH [age MIN-MAX|MIN+]", or "[social] not signed in".
    static std::string ProfileLine();
};

}  // namespace lumi
