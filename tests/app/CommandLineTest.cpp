/*
 * Checks how command-line arguments and a configuration file turn into AppOptions, or into a
 * refusal that says why. Arguments go through ParseArgs to CommandLine::Parse, whose result
 * carries an exit code when the program should stop instead of running. File text goes straight to
 * CommandLine::ApplyConfigFile, which returns warnings for unknown names and throws for bad
 * values. The help test also builds an app with a terminal on string streams, so that the help
 * text can be held against the commands really registered.
 */
#include "app/CommandLine.h"
#include "app/LumiApp.h"
#include "app/TerminalCommands.h"
#include "app/TerminalFrontEnd.h"
#include "app/TerminalHelp.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace lumi;

namespace {

// The program name is inserted before any pointer is taken, because the insertion can move the
// strings and leave earlier pointers dangling. The pointers lead into the buffers of args, which
// lives until Parse has returned.
CommandLine::Result ParseArgs(std::vector<std::string> args) {
    args.insert(args.begin(), "lumi");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return CommandLine::Parse(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLineTest, BadValuesOnTheCommandLineStopWithExitCode2AndSayWhy) {
    lumi::testing::TempDir dir;
    struct Case {
        // Added after a --data-dir that is valid, so these are what Parse must object to. The text
        // in says is only a fragment of the expected message.
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--config", dir.path().string()}, "config file " + dir.path().string() + " is a directory"},
        {{"--server", "ftp://host/"}, "--server needs an http:// or https:// address, not \"ftp://host/\""},
        {{"--server", "http://ok/", "--server", "localhost:8080"}, "not \"localhost:8080\""},
        {{"--server", "http://"}, "not \"http://\""},
        {{"--event-address", "host/events"}, "--event-address needs an http:// or https:// address"},
        {{"--quit-after", "-1"}, "-1 is out of range: give 0 to 604800 seconds"},
        {{"--quit-after", "soon"}, "soon is out of range: give 0 to 604800 seconds"},
        {{"--post-timeout", "0"}, "--post-timeout"},
        {{"--post-timeout", "soon"}, "--post-timeout"},
        {{"--no-such-flag"}, "--no-such-flag"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--data-dir", dir.path().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto result = ParseArgs(args);
        // Asserted rather than expected, because the next line dereferences the exit code and
        // needs it to hold a value.
        ASSERT_TRUE(result.exitCode) << c.says;
        EXPECT_EQ(*result.exitCode, 2) << c.says;
        EXPECT_NE(result.message.find(c.says), std::string::npos) << result.message;
    }
    // Values that must pass leave the exit code empty. The 0 given to --quit-after is the lowest
    // value its range allows, so it also checks that the limit itself is accepted.
    for (auto good : {"http://127.0.0.1:8080/", "https://lumi.example/api/"}) {
        auto result = ParseArgs({"--data-dir", dir.path().string(), "--server", good, "--quit-after", "0"});
        EXPECT_FALSE(result.exitCode) << good << ": " << result.message;
    }
    auto slow = ParseArgs({"--data-dir", dir.path().string(), "--post-timeout", "2000"});
    ASSERT_FALSE(slow.exitCode) << slow.message;
    EXPECT_EQ(slow.options.postTimeoutMs, 2000);
}

TEST(CommandLineTest, ConfigFileUnknownNamesWarnWrongTypesFailNamingKeyAndLine) {
    lumi::testing::TempDir dir;
    auto file = dir.path() / "lumi.toml";
    // The unnamed ofstream is destroyed at the end of its statement, which flushes and closes the
    // file before ApplyConfigFile reads it. Opening it truncates, so each call replaces the text
    // of the call before.
    auto apply = [&](const std::string& text, AppOptions& options) {
        std::ofstream(file) << text;
        return CommandLine::ApplyConfigFile(options, file, true);
    };

    AppOptions options;
    auto warnings = apply(
        "colour = \"green\"\n"
        "[server]\n"
        "addresses = [\"http://a/\", \"https://b/\"]\n"
        "adresses = [\"http://typo/\"]\n"
        "post_timeout_ms = 1500\n"
        "[cloud]\n"
        "enabled = false\n"
        "[social]\n"
        "provider = \"https://sign-in.example/\"\n"
        "[sound]\n"
        "volume = 3\n",
        options);
    const std::string at = "config file " + file.string() + " line ";
    EXPECT_EQ(warnings, (std::vector<std::string>{at + "1: unknown key colour is ignored",
                                                  at + "4: unknown key server.adresses is ignored",
                                                  at + "10: unknown section [sound] is ignored"}));
    // What is known still applies.
    EXPECT_EQ(options.servers, (std::vector<std::string>{"http://a/", "https://b/"}));
    EXPECT_FALSE(options.cloudEnabled);
    EXPECT_EQ(options.postTimeoutMs, 1500);
    EXPECT_EQ(options.socialProvider, "https://sign-in.example/");

    struct Case {
        std::string text, error;
    } cases[] = {
        {"[server]\naddresses = \"http://a/\"\n",
         "line 2: server.addresses must be a list of http:// or https:// addresses"},
        {"[server]\naddresses = [\n  \"http://a/\",\n  7,\n]\n", "line 4: server.addresses must be a list"},
        {"[server]\naddresses = [\"a.example:80\"]\n", "line 2: server.addresses must be a list"},
        {"[server]\n\nraw_address = 1024\n", "line 3: server.raw_address must be a string"},
        {"[server]\nevent_address = \"ftp://e/\"\n",
         "line 2: server.event_address must be an http:// or https:// address"},
        {"[cloud]\nenabled = \"yes\"\n", "line 2: cloud.enabled must be true or false"},
        {"[push]\napp_id = [\"x\"]\n", "line 2: push.app_id must be a string"},
        {"[social]\nprovider = \"file:///etc/passwd\"\n", "line 2: social.provider must be an http:// or https://"},
        {"[server]\npost_timeout_ms = 0\n", "line 2: server.post_timeout_ms must be a whole number of milliseconds"},
        {"[server]\npost_timeout_ms = \"2s\"\n", "line 2: server.post_timeout_ms must be a whole number"},
        {"cloud = 1\n", "line 1: cloud must be a section ([cloud])"},
        {"[cloud]\nenabled = maybe\n", "line 2"},
    };
    for (const auto& c : cases) {
        AppOptions fresh;
        try {
            apply(c.text, fresh);
            // Reached only when ApplyConfigFile did not throw. It records the failure and lets the
            // loop go on to the other cases.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            std::string message = e.what();
            // With a start position of 0, rfind can match only at the very beginning, so the
            // message has to open with the file's name.
            EXPECT_EQ(message.rfind("config file " + file.string() + " ", 0), 0u) << message;
            EXPECT_NE(message.find(c.error), std::string::npos) << message;
        }
    }
}

TEST(CommandLineTest, HelpListsEveryTerminalCommandAndTheMicFile) {
    auto help = ParseArgs({"--help"});
    // Help ends the program through the same optional exit code as an error does, but with 0.
    ASSERT_TRUE(help.exitCode);
    EXPECT_EQ(*help.exitCode, 0);
    EXPECT_NE(help.message.find("--mic-file"), std::string::npos) << help.message;
    EXPECT_NE(help.message.find("--audio-out"), std::string::npos) << help.message;
    EXPECT_NE(help.message.find("-v,--verbose"), std::string::npos) << help.message;

    // The commands the front end really has, from its answer to an unknown one.
    lumi::testing::TempDir dir;
    AppOptions options;
    options.dataDir = dir.path();
    // The app is built but not started: installing the commands and handling one line is enough to
    // get the list of names.
    LumiApp app(options);
    std::istringstream input;
    std::ostringstream output;
    TerminalFrontEnd terminal(app, input, output);
    TerminalCommands::Install(terminal, app);
    terminal.HandleLine("/no-such-command");
    std::string answer = output.str();
    auto list = answer.find("commands:");
    ASSERT_NE(list, std::string::npos) << answer;
    std::set<std::string> registered;
    // 9 is the length of "commands:", so the stream begins just after the colon and the loop below
    // splits the names at white space.
    std::istringstream names(answer.substr(list + 9));
    for (std::string name; names >> name;) registered.insert(name);

    // Every command the front end has is in the one table, and --help prints all of it.
    std::set<std::string> listed;
    for (const auto& entry : TerminalHelp::Commands()) listed.insert(std::string(entry.name));
    for (const auto& name : registered) EXPECT_TRUE(listed.count(name)) << name << " has no help line";
    EXPECT_NE(help.message.find(TerminalHelp::Text()), std::string::npos) << help.message;
    for (const auto& entry : TerminalHelp::Commands()) {
        // The two spaces before and the one after keep a name from matching where it is only the
        // start of a longer one. The description is then looked for up to the end of that line, so
        // text from another command's line cannot satisfy the check.
        auto line = help.message.find("  " + std::string(entry.name) + " ");
        ASSERT_NE(line, std::string::npos) << entry.name;
        auto end = help.message.find('\n', line);
        EXPECT_NE(help.message.substr(line, end - line).find(entry.what), std::string::npos) << entry.name;
    }
    // Guards the loops above: if the answer had been split wrongly into few or no names, they
    // would pass without having compared much.
    EXPECT_GE(registered.size(), 8u);

    // The microphone's file is checked at once: a missing or unreadable one is named, exit 2.
    auto missing = ParseArgs({"--mic-file", "voice.wav", "--quit-after", "0", "--data-dir", dir.path().string()});
    ASSERT_TRUE(missing.exitCode);
    EXPECT_EQ(*missing.exitCode, 2);
    EXPECT_NE(missing.message.find("voice.wav does not exist"), std::string::npos) << missing.message;
    const auto notSound = dir.path() / "notes.wav";
    // The file exists and can be opened, so the refusal has to come from its content and not from
    // a missing path.
    std::ofstream(notSound) << "not a sound";
    auto unreadable = ParseArgs({"--mic-file", notSound.string(), "--data-dir", dir.path().string()});
    ASSERT_TRUE(unreadable.exitCode);
    EXPECT_EQ(*unreadable.exitCode, 2);
    EXPECT_NE(unreadable.message.find("notes.wav"), std::string::npos) << unreadable.message;
}

}  // namespace
