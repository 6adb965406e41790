/*
 * Turns argv and lumi.toml into one AppOptions. Parse lets CLI11 read the flags, checks what CLI11
 * cannot, settles the paths and then calls ApplyConfigFile, which checks the whole TOML file
 * before it copies a value. A flag beats the file: shared settings are taken from the file only
 * while the option is still unset. A rejected flag or file comes back in Result as exit code 2
 * with a message, while unknown config keys only become warnings.
 */
#include "app/CommandLine.h"

#include "app/TerminalHelp.h"
#include "engine/Resources.h"
#include "platform/audio/MicFileCapture.h"
#include "platform/device/Clock.h"
#include "platform/store/SandboxStore.h"
#include "ui/ServerAddress.h"

#include <toml++/toml.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>
#include <stdexcept>

namespace lumi {

namespace {

// A stream drops the zeros that std::to_string would add: 604800 gives "604800", not
// "604800.000000". It keeps six significant digits, so a limit of 1000000 would print as 1e+06.
std::string PlainNumber(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// What lumi.toml may hold: every other section or key is reported and left alone.
enum class Kind { Text, Flag, AddressList, Address, Milliseconds };
// Shared by --post-timeout and server.post_timeout_ms so that both accept the same range. KindText
// spells the number out in its text and has to be changed with it.
constexpr long kLongestPostTimeoutMs = 600000;
// One accepted key. Section and name together identify it, and kind picks the check that
// ApplyConfigFile runs on its value. The views point at string literals, so a row owns nothing.
struct ConfigKey {
    std::string_view section, name;
    Kind kind;
};
// A row makes a key accepted and type-checked, no more: a new key also needs a line at the end of
// ApplyConfigFile that copies it into an option. Row order is free, since the lookups search the
// whole table. A section counts as known once one row names it.
constexpr std::array kConfigKeys = {
    ConfigKey{"server", "addresses", Kind::AddressList},
    ConfigKey{"server", "raw_address", Kind::Text},
    ConfigKey{"server", "event_address", Kind::Address},
    ConfigKey{"cloud", "enabled", Kind::Flag},
    ConfigKey{"cloud", "account", Kind::Text},
    ConfigKey{"cloud", "folder", Kind::Text},
    ConfigKey{"push", "app_id", Kind::Text},
    ConfigKey{"server", "post_timeout_ms", Kind::Milliseconds},
    ConfigKey{"push", "address", Kind::Address},
    ConfigKey{"push", "admin_token_file", Kind::Text},
    ConfigKey{"social", "provider", Kind::Address},
};

// Ends the sentence "config file F line N: section.key must be ...", so each text has to read on
// from "must be".
std::string_view KindText(Kind kind) {
    switch (kind) {
        case Kind::Text:
            return "a string";
        case Kind::Flag:
            return "true or false";
        case Kind::AddressList:
            return "a list of http:// or https:// addresses";
        case Kind::Address:
            return "an http:// or https:// address";
        case Kind::Milliseconds:
            return "a whole number of milliseconds from 1 to 600000";
    }
    // The switch has no default, which lets a compiler point out a Kind without a text; this
    // return covers values outside the enum.
    return "";
}

std::string AddressError(std::string_view what, std::string_view address) {
    return std::string(what) + " needs an http:// or https:// address, not \"" + std::string(address) + "\"";
}

}  // namespace

// The address flags and the address keys of the file both go through here, so the two sources
// accept the same forms.
bool CommandLine::IsHttpAddress(std::string_view address) { return ServerAddress::IsHttp(address); }

// The order matters: flags first, then the data dir, then the paths that default to places inside
// it, and the config file last. Each failed check returns at once, so the message names the first
// problem found.
CommandLine::Result CommandLine::Parse(int argc, char** argv) {
    Result result;
    AppOptions& o = result.options;
    CLI::App app{"Lumi, a companion elf who lives in a house and talks with you"};
    app.footer("In the terminal each input line is something you say to Lumi; commands start with /:\n" +
               TerminalHelp::Text());
    // CLI11 keeps references to these strings and fills them during app.parse. They hold the
    // options that need a default, a conversion or a further check before they go into AppOptions;
    // the others are bound to o directly.
    std::string dataDir, config, logFile, speechOut, micFile, parseReply, resources, screenshot, audioOut;
    std::string storeDir, clockOffset;
    // Minus one means "not given". The validator refuses negative values, so 0 stays a real
    // request to quit at once.
    double quitAfter = -1;
    const std::string range = "0 to " + PlainNumber(kMaxQuitAfterSeconds);
    // A CLI11 validator returns an empty string to accept and a message to refuse. For 700000 the
    // message is "700000 is out of range: give 0 to 604800 seconds". Text that is not a number
    // gets the same answer, and NaN fails both comparisons.
    CLI::Validator quitRange(
        [range](std::string& input) -> std::string {
            double value = 0;
            bool number = CLI::detail::lexical_cast(input, value);
            if (number && value >= 0 && value <= kMaxQuitAfterSeconds) return {};
            return input + " is out of range: give " + range + " seconds";
        },
        "");
    app.add_option("--data-dir", dataDir, "Where prefs.sqlite3, the device id and saved games are kept");
    app.add_option("--config", config, "Configuration file (default: lumi.toml in the data dir)");
    app.add_option("--resources", resources,
                   "Folder of the app's resources (default: $LUMI_RESOURCES, else ../share/lumi beside the program)");
    app.add_flag("--headless", o.headless, "Terminal front end: stdin lines are chat, slash commands drive the rest");
    app.add_option("--quit-after", quitAfter, "Quit cleanly after this many seconds (" + range + ")")
        ->check(quitRange)
        ->type_name("SECONDS");
    app.add_flag("-v,--verbose", o.verbose, "Show the log's messages on stderr too, not only warnings and errors");
    app.add_option("--log-file", logFile, "Also append every log line, with its time, to this file");
    app.add_option("--server", o.servers, "Conversation server base address (repeatable, tried in order)");
    app.add_option("--raw-address", o.rawAddress, "HOST:PORT of the server's raw message listener");
    app.add_option("--event-address", o.eventAddress, "Base address for client events");
    app.add_option("--post-timeout", o.postTimeoutMs, "How long a post waits for its reply (default 500)")
        ->check(CLI::Range(1L, kLongestPostTimeoutMs))
        ->type_name("MS");
    app.add_option("--push-server", o.pushServer,
                   "Push server address (default: the embedded server's; none with --server alone)")
        ->type_name("URL");
    app.add_option("--speech-out", speechOut, "Write every utterance and clip as a numbered WAV file here");
    app.add_option("--audio-out", audioOut,
                   "Write every playback of every channel (speech, music, effect) as a numbered WAV file here");
    app.add_option("--mic-file", micFile, "Use this sound file as the microphone (any PCM rate and channels)")
        ->type_name("WAV");
    app.add_flag("--dump-prefs", o.dumpPrefs, "Print every device pref and the player document, then exit");
    app.add_option("--parse-reply", parseReply, "Print the token tree of a server reply as JSON, then exit");
    app.add_flag("--simple", o.simple, "With --parse-reply: switch the tree to simple mode");
    app.add_option("--screenshot", screenshot,
                   "Write the frame drawn at quit as a 1280x720 PNG (with --quit-after N: at N s)");
    app.add_option("--store-dir", storeDir, "Folder of the sandbox gem store (default: store-sandbox in the data dir)");
    app.add_option("--store-sandbox", o.storeSandbox,
                   "How the sandbox store answers a gem-pack request: approve, cancel, pending, fail or unavailable")
        ->type_name("MODE");
    app.add_option("--clock-offset", clockOffset, "Add this to the clock wherever the app reads now: 25h, -1d, 1d2h30m")
        ->type_name("OFFSET");
    std::string quality;
    app.add_option("--quality", quality, "Graphics quality for this run: auto, 0, 1 or 2 (the stored choice stays)")
        ->check(CLI::IsMember({"auto", "0", "1", "2"}))
        ->type_name("auto|0|1|2");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A request for help also arrives as a ParseError. app.exit returns 0 for it and writes
        // the help text to a stream, so the caller prints result.message in both cases and exits
        // with result.exitCode.
        std::ostringstream out, err;
        // Any misuse of the command line is exit code 2, as for a bad config file.
        result.exitCode = app.exit(e, out, err) == 0 ? 0 : 2;
        result.message = out.str() + err.str();
        return result;
    }
    // Lets every later check stop with a single return. It changes the shared result and hands
    // back a copy; the newline makes the message end as a printed line.
    auto fail = [&](const std::string& message) {
        result.exitCode = 2;
        result.message = message + "\n";
        return result;
    };
    // Only addresses from flags can be present here, because the file has not been read yet;
    // ApplyConfigFile checks its own. The raw address is HOST:PORT, not a URL, so it skips this
    // test.
    for (const auto& server : o.servers)
        if (!IsHttpAddress(server)) return fail(AddressError("--server", server));
    if (!o.eventAddress.empty() && !IsHttpAddress(o.eventAddress))
        return fail(AddressError("--event-address", o.eventAddress));
    if (!o.pushServer.empty() && !IsHttpAddress(o.pushServer)) return fail(AddressError("--push-server", o.pushServer));
    // Settled before the store folder and the config file, which both default to places inside it.
    o.dataDir = dataDir.empty() ? AppOptions::DefaultDataDir() : std::filesystem::path(dataDir);
    // Runs even when the flag was not given, so the default in AppOptions has to be a word that
    // ParseAnswer accepts.
    if (!platform::SandboxStore::ParseAnswer(o.storeSandbox))
        return fail("--store-sandbox needs approve, cancel, pending, fail or unavailable, not \"" + o.storeSandbox +
                    "\"");
    o.storeDir = storeDir.empty() ? o.dataDir / "store-sandbox" : std::filesystem::path(storeDir);
    if (!clockOffset.empty()) {
        auto offset = platform::Clock::ParseOffset(clockOffset);
        if (!offset)
            return fail("--clock-offset needs an offset such as 25h, -1d or 1d2h30m, not \"" + clockOffset + "\"");
        o.clockOffsetSeconds = offset->count();
    }
    if (quitAfter >= 0) o.quitAfterSeconds = quitAfter;
    o.logFile = logFile;
    o.speechOut = speechOut;
    o.micFile = micFile;
    o.audioOut = audioOut;
    if (!o.micFile.empty()) {
        // Checked now, so a wrong path stops the start with its name rather than a silent microphone.
        if (auto problem = platform::MicFileCapture::Check(o.micFile)) return fail("--mic-file: " + *problem);
    }
    o.screenshot = screenshot;
    // IsMember has already limited the text to auto, 0, 1 or 2, so std::stoi cannot throw here.
    // "auto" gives an empty optional, "2" gives 2, and without the flag the option is not touched.
    if (!quality.empty())
        o.qualityForRun = quality == "auto" ? std::optional<int>() : std::optional<int>(std::stoi(quality));
    // count tells a reply that was given but empty from an option that was not given at all.
    if (app.count("--parse-reply")) o.parseReply = parseReply;
    try {
        // A few files the app cannot start without: a root that lacks them is the wrong folder.
        o.resourcesDir =
            engine::Resources::Locate(resources, {"avatar/animations.json", "scenes/U_ElfHouse.json", "server/"});
    } catch (const engine::ResourceError& e) {
        return fail(e.what());
    }
    try {
        // A file named with --config must exist, while the default lumi.toml may be missing
        // without a word.
        bool explicitConfig = !config.empty();
        o.configFile = explicitConfig ? std::filesystem::path(config) : o.dataDir / "lumi.toml";
        // Comes after the flags are in o, because ApplyConfigFile takes an empty option to mean
        // that the command line left it open.
        result.warnings = ApplyConfigFile(o, o.configFile, explicitConfig);
    } catch (const std::exception& e) {
        // Takes in std::filesystem errors as well as the runtime_error of a bad value, so an
        // unreadable path also ends in exit code 2.
        return fail(e.what());
    }
    return result;
}

// Works in two passes. The first walks the file, throws on a wrong type and collects warnings; the
// second copies the values. A throw therefore leaves the options as they were, and the second pass
// can read without checking again.
std::vector<std::string> CommandLine::ApplyConfigFile(AppOptions& o, const std::filesystem::path& file, bool required) {
    const std::string name = "config file " + file.string();
    // A directory also counts as existing, so it is ruled out first and gets its own message.
    if (std::filesystem::is_directory(file)) throw std::runtime_error(name + " is a directory");
    if (!std::filesystem::exists(file)) {
        if (required) throw std::runtime_error(name + " does not exist");
        return {};
    }
    toml::table table;
    try {
        table = toml::parse_file(file.string());
    } catch (const toml::parse_error& e) {
        std::ostringstream msg;
        msg << name << " line " << e.source().begin.line << ": " << e.description();
        throw std::runtime_error(msg.str());
    }
    auto at = [&](const toml::node& node) { return name + " line " + std::to_string(node.source().begin.line) + ": "; };

    std::vector<std::pair<int, std::string>> warnings;  // by line
    for (auto& [sectionKey, section] : table) {
        std::string_view sectionName = sectionKey.str();
        bool known = std::any_of(kConfigKeys.begin(), kConfigKeys.end(),
                                 [&](const ConfigKey& k) { return k.section == sectionName; });
        if (!known) {
            warnings.emplace_back(section.source().begin.line,
                                  at(section) + "unknown " + (section.is_table() ? "section [" : "key ") +
                                      std::string(sectionName) + (section.is_table() ? "]" : "") + " is ignored");
            continue;
        }
        // A known section name used as a plain key, such as server = "x", is an error and not a
        // warning. The loop below relies on this when it dereferences as_table().
        if (!section.is_table())
            throw std::runtime_error(at(section) + std::string(sectionName) + " must be a section ([" +
                                     std::string(sectionName) + "])");
        for (auto& [key, value] : *section.as_table()) {
            const std::string_view keyName = key.str();  // a lambda may not capture a structured binding (clang)
            auto entry = std::find_if(kConfigKeys.begin(), kConfigKeys.end(), [&](const ConfigKey& k) {
                return k.section == sectionName && k.name == keyName;
            });
            std::string path = std::string(sectionName) + "." + std::string(key.str());
            if (entry == kConfigKeys.end()) {
                warnings.emplace_back(value.source().begin.line, at(value) + "unknown key " + path + " is ignored");
                continue;
            }
            // Takes the node to blame, so that a bad entry in an address list is reported at its
            // own line and not at the start of the list. It returns the exception and leaves the
            // throw to the caller.
            auto wrong = [&](const toml::node& node) {
                return std::runtime_error(at(node) + path + " must be " + std::string(KindText(entry->kind)));
            };
            switch (entry->kind) {
                case Kind::Flag:
                    if (!value.is_boolean()) throw wrong(value);
                    break;
                case Kind::Text:
                    if (!value.is_string()) throw wrong(value);
                    break;
                case Kind::Address:
                    // The type test has to come first: as_string() is null for any other type. The
                    // first star follows that pointer, the second unwraps the string.
                    if (!value.is_string() || !IsHttpAddress(**value.as_string())) throw wrong(value);
                    break;
                case Kind::Milliseconds: {
                    // value() also converts from other types: a boolean true would come out as 1
                    // and pass the range. is_integer() is what limits the key to whole numbers.
                    auto ms = value.value<std::int64_t>();
                    if (!value.is_integer() || !ms || *ms < 1 || *ms > kLongestPostTimeoutMs) throw wrong(value);
                    break;
                }
                case Kind::AddressList: {
                    // An empty list passes and adds no server. One bad entry rejects the whole
                    // file.
                    auto* list = value.as_array();
                    if (!list) throw wrong(value);
                    for (auto& item : *list)
                        if (!item.is_string() || !IsHttpAddress(**item.as_string())) throw wrong(item);
                    break;
                }
            }
        }
    }

    // Every value below has been checked above.
    auto text = [&](std::string_view path) { return table.at_path(path).value<std::string>(); };
    // The lists are not merged: with --server A and addresses [B, C] in the file, the result is A
    // alone. Without the flag the file's order is kept, which matters because servers are tried in
    // order.
    if (o.servers.empty())
        if (auto* list = table.at_path("server.addresses").as_array())
            for (auto& item : *list) o.servers.push_back(**item.as_string());
    if (o.rawAddress.empty())
        if (auto v = text("server.raw_address")) o.rawAddress = *v;
    if (o.eventAddress.empty())
        if (auto v = text("server.event_address")) o.eventAddress = *v;
    // The cloud keys, push.app_id, push.admin_token_file and social.provider have no flag in
    // Parse, so the file's value replaces the default without an emptiness test. A key that is
    // absent changes nothing.
    if (auto b = table.at_path("cloud.enabled").value<bool>()) o.cloudEnabled = *b;
    if (auto v = text("cloud.account")) o.cloudAccount = *v;
    if (auto v = text("cloud.folder")) o.cloudFolder = *v;
    if (auto v = text("push.app_id")) o.pushAppId = *v;
    if (o.pushServer.empty())
        if (auto v = text("push.address")) o.pushServer = *v;
    if (auto v = text("push.admin_token_file")) o.adminTokenFile = *v;
    if (auto v = text("social.provider")) o.socialProvider = *v;
    if (!o.postTimeoutMs)
        if (auto ms = table.at_path("server.post_timeout_ms").value<std::int64_t>()) o.postTimeoutMs = *ms;
    std::stable_sort(warnings.begin(), warnings.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<std::string> lines;
    // The number served only for sorting, as each text already names its line.
    for (auto& [line, text] : warnings) lines.push_back(std::move(text));
    return lines;
}

}  // namespace lumi
