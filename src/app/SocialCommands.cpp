/*
 * Ties four slash commands to the social manager and starts the desktop's browser as a separate
 * process. The handlers look the manager up when a command runs, not when it is installed, so a
 * missing manager ends in a printed line.
 */
#include "app/SocialCommands.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "app/TerminalFrontEnd.h"
#include "social/FacebookManager.h"

extern char** environ;

namespace lumi {

bool SocialCommands::OpenInBrowser(const std::string& url) {
    // Only an address the app built itself, passed as one argument: nothing reaches a shell.
    if (!url.starts_with("http://") && !url.starts_with("https://")) return false;
    // argv wants writable char pointers, hence a local string for the name; both strings need to
    // live only until posix_spawnp returns.
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // Reaped off the main thread, so the frame never waits for the browser.
    std::thread([pid] {
        // Without this wait the ended child would stay a zombie; its exit status is collected but
        // not used.
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

std::string SocialCommands::ProfileLine() {
    auto* social = FacebookManager::Instance();
    if (!social || !social->IsLoggedIn()) return "[social] not signed in";
    std::string line = "[social] profile " + social->fbProfileName + " picture " +
                       std::to_string(social->fbProfileWidth) + "x" + std::to_string(social->fbProfileHeight);
    // A minimum of 0 leaves the age out and a maximum of 0 leaves the range open: 13 and 17 give "
    // age 13-17", 21 and 0 give " age 21+".
    if (social->profileMinAge > 0)
        line += " age " + std::to_string(social->profileMinAge) +
                (social->profileMaxAge > 0 ? "-" + std::to_string(social->profileMaxAge) : "+");
    return line;
}

void SocialCommands::Install(TerminalFrontEnd& terminal, LumiApp&) {
    terminal.AddCommand("/login", [&terminal](const std::string&) {
        if (auto* social = FacebookManager::Instance()) {
            social->FacebookLogin({});
        } else {
            terminal.Print("[social] sign-in failed: the social manager is not running");
        }
    });
    terminal.AddCommand("/logout", [&terminal](const std::string&) {
        auto* social = FacebookManager::Instance();
        if (!social || !social->Logout()) terminal.Print("[social] not signed in");
    });
    terminal.AddCommand("/profile", [&terminal](const std::string&) { terminal.Print(ProfileLine()); });
    terminal.AddCommand("/share", [&terminal](const std::string&) {
        if (auto* social = FacebookManager::Instance()) {
            social->ShareButton();
        } else {
            terminal.Print("[share] failed: the social manager is not running");
        }
    });
}

}  // namespace lumi
