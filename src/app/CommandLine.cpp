#include "app/CommandLine.h"

#include "engine/Resources.h"

#include <CLI/CLI.hpp>
#include <toml++/toml.h>

#include <sstream>
#include <stdexcept>

namespace lumi {

namespace {
struct Given {
    bool servers = false, raw = false, event = false;
};
}  // namespace

CommandLine::Result CommandLine::Parse(int argc, char** argv) {
    Result result;
    AppOptions& o = result.options;
    CLI::App app{"Lumi, a companion elf who lives in a house and talks with you"};
    std::string dataDir, config, logFile, speechOut, micFile, parseReply, resources, screenshot;
    double quitAfter = -1;
    app.add_option("--data-dir", dataDir, "Where prefs.sqlite3, the device id and saved games are kept");
    app.add_option("--config", config, "Configuration file (default: lumi.toml in the data dir)");
    app.add_option("--resources", resources,
                   "Folder of the app's resources (default: $LUMI_RESOURCES, else ../share/lumi beside the program)");
    app.add_flag("--headless", o.headless, "Terminal front end: stdin lines are chat, slash commands drive the rest");
    app.add_option("--quit-after", quitAfter, "Quit cleanly after this many seconds")->check(CLI::NonNegativeNumber);
    app.add_option("--log-file", logFile, "Also append the log to this file");
    app.add_option("--server", o.servers, "Conversation server base address (repeatable, tried in order)");
    app.add_option("--raw-address", o.rawAddress, "HOST:PORT of the server's raw message listener");
    app.add_option("--event-address", o.eventAddress, "Base address for client events");
    app.add_option("--speech-out", speechOut, "Write every utterance and clip as a numbered WAV file here");
    app.add_option("--mic-file", micFile, "Feed this WAV file to the speech recognizer");
    app.add_flag("--dump-prefs", o.dumpPrefs, "Print every device pref and the player document, then exit");
    app.add_option("--parse-reply", parseReply, "Print the token tree of a server reply as JSON, then exit");
    app.add_flag("--simple", o.simple, "With --parse-reply: switch the tree to simple mode");
    app.add_option("--screenshot", screenshot, "Write the frame drawn at quit as a 1280x720 PNG (with --quit-after N: at N s)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        std::ostringstream out, err;
        result.exitCode = app.exit(e, out, err);
        result.message = out.str() + err.str();
        return result;
    }
    o.dataDir = dataDir.empty() ? AppOptions::DefaultDataDir() : std::filesystem::path(dataDir);
    if (quitAfter >= 0) o.quitAfterSeconds = quitAfter;
    o.logFile = logFile;
    o.speechOut = speechOut;
    o.micFile = micFile;
    o.screenshot = screenshot;
    if (app.count("--parse-reply")) o.parseReply = parseReply;
    try {
        // A few files the app cannot start without: a root that lacks them is the wrong folder.
        o.resourcesDir =
            engine::Resources::Locate(resources, {"avatar/animations.json", "scenes/U_ElfHouse.json", "server/"});
    } catch (const engine::ResourceError& e) {
        result.exitCode = 2;
        result.message = std::string(e.what()) + "\n";
        return result;
    }
    try {
        bool explicitConfig = !config.empty();
        o.configFile = explicitConfig ? std::filesystem::path(config) : o.dataDir / "lumi.toml";
        ApplyConfigFile(o, o.configFile, explicitConfig);
    } catch (const std::exception& e) {
        result.exitCode = 2;
        result.message = std::string(e.what()) + "\n";
    }
    return result;
}

void CommandLine::ApplyConfigFile(AppOptions& o, const std::filesystem::path& file, bool required) {
    if (!std::filesystem::exists(file)) {
        if (required) throw std::runtime_error("config file " + file.string() + " does not exist");
        return;
    }
    toml::table table;
    try {
        table = toml::parse_file(file.string());
    } catch (const toml::parse_error& e) {
        std::ostringstream msg;
        msg << "config file " << file.string() << " line " << e.source().begin.line << ": " << e.description();
        throw std::runtime_error(msg.str());
    }
    auto text = [&](std::string_view path) -> std::optional<std::string> {
        auto node = table.at_path(path);
        if (!node) return std::nullopt;
        if (auto s = node.value<std::string>()) return *s;
        throw std::runtime_error("config file " + file.string() + ": " + std::string(path) + " must be a string");
    };
    if (o.servers.empty())
        if (auto* list = table.at_path("server.addresses").as_array())
            for (auto& item : *list) {
                auto s = item.value<std::string>();
                if (!s) throw std::runtime_error("config file " + file.string() + ": server.addresses holds a non-string");
                o.servers.push_back(*s);
            }
    if (o.rawAddress.empty())
        if (auto v = text("server.raw_address")) o.rawAddress = *v;
    if (o.eventAddress.empty())
        if (auto v = text("server.event_address")) o.eventAddress = *v;
    if (auto node = table.at_path("cloud.enabled")) {
        auto b = node.value<bool>();
        if (!b) throw std::runtime_error("config file " + file.string() + ": cloud.enabled must be true or false");
        o.cloudEnabled = *b;
    }
    if (auto v = text("cloud.account")) o.cloudAccount = *v;
    if (auto v = text("cloud.folder")) o.cloudFolder = *v;
    if (auto v = text("push.app_id")) o.pushAppId = *v;
}

}  // namespace lumi
