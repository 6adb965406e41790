#include "app/CommandLine.h"
#include "app/LumiApp.h"
#include "app/StopSignals.h"
#include "app/TerminalCommands.h"
#include "app/TerminalFrontEnd.h"
#include "engine/Log.h"
#include "engine/StreamLogSink.h"
#include "platform/device/DataDirLock.h"
#include "script/ReplyJson.h"

#include <cstdlib>
#include <iostream>
#include <memory>

namespace {
bool DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}
}  // namespace

int main(int argc, char** argv) {
    using namespace lumi;
    auto parsed = CommandLine::Parse(argc, argv);
    if (parsed.exitCode) {
        (*parsed.exitCode == 0 ? std::cout : std::cerr) << parsed.message;
        return *parsed.exitCode;
    }
    AppOptions& options = parsed.options;

    // stderr: warnings and errors (messages too with --verbose); the log file: every line, timed.
    auto stderrLevel = options.verbose ? engine::LogLevel::Message : engine::LogLevel::Warning;
    engine::Log::AddSink(std::make_shared<engine::StreamLogSink>(stderr, engine::StreamLogSink::Format{stderrLevel}));
    if (options.parseReply) {
        // The tree alone on stdout; the parser's log lines go to stderr.
        auto result = ReplyJson::ParseReplyToJson(*options.parseReply, options.simple);
        std::cout << result.line << '\n';
        return result.exitCode;
    }

    // One copy per data dir, before anything else touches it: two would each save over the
    // other's gems. Listing the prefs only reads, so it needs no lock.
    std::unique_ptr<platform::DataDirLock> lock;
    if (!options.dumpPrefs) {
        try {
            lock = std::make_unique<platform::DataDirLock>(options.dataDir);
        } catch (const std::exception& e) {
            std::cerr << "lumi: " << e.what() << '\n';
            return 1;
        }
    }

    if (!options.logFile.empty()) {
        try {
            engine::Log::AddSink(std::make_shared<engine::StreamLogSink>(
                options.logFile.string(), engine::StreamLogSink::Format{engine::LogLevel::Message, true}));
        } catch (const std::exception& e) {
            std::cerr << "lumi: " << e.what() << '\n';
            return 2;
        }
    }
    for (const auto& warning : parsed.warnings) engine::Log::Warning(warning);

    if (options.dumpPrefs) {
        try {
            std::cout << LumiApp::DumpPrefs(options.dataDir) << '\n';
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "lumi: " << e.what() << '\n';
            return 1;
        }
    }

    if (!options.headless && DisplayAvailable())
        engine::Log::Message("The window front end is not part of this build; running in the terminal");

    StopSignals::InstallForProgram();
    try {
        LumiApp app(options);
        TerminalFrontEnd terminal(app, std::cin, std::cout);
        TerminalCommands::Install(terminal, app);
        terminal.busy = [&app] { return app.Busy(); };
        app.Start();
        terminal.Run(options.quitAfterSeconds, &StopSignals::Requested());
        StopSignals::QuitStarted();
        app.Stop();
    } catch (const std::exception& e) {
        std::cerr << "lumi: " << e.what() << '\n';
        StopSignals::Finished();
        return 1;
    }
    StopSignals::Finished();
    return 0;
}
