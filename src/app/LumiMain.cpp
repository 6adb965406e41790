/*
 * Runs the program from command line to exit code. Runs that only parse a reply or list the prefs
 * finish early, without building the app. Otherwise the app is built first, then the terminal,
 * then a window if one opens; `terminal.Run` drives the session in both cases. Window, terminal
 * commands and the app's screenshot hook share one source of renderers, `frames`. Hooks and
 * renderer name are set before `app.Start()`, and the renderers are released after `app.Stop()`.
 */
#include "app/CommandLine.h"
#include "app/LumiApp.h"
#include "app/RenderCommands.h"
#include "app/StopSignals.h"
#include "app/TerminalCommands.h"
#include "app/TerminalFrontEnd.h"
#include "app/WindowFrontEnd.h"
#include "core/SettingsController.h"
#include "engine/Log.h"
#include "engine/StreamLogSink.h"
#include "platform/device/DataDirLock.h"
#include "render/OffscreenRenderer.h"
#include "script/ReplyJson.h"

#include <cstdlib>
#include <iostream>
#include <memory>

namespace {
bool DisplayAvailable() {
    // A variable that is set but empty counts as no display. True only means a window is worth
    // trying: opening it can still fail.
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}
}  // namespace

int main(int argc, char** argv) {
    using namespace lumi;
    auto parsed = CommandLine::Parse(argc, argv);
    // Tests whether a code is present, not its value: a present 0 also ends the run, with its
    // message on stdout instead of stderr.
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
    // Declared outside the try block that holds the app, so the lock is still held while the app
    // stops and is destroyed.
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
    // Held back until the sinks exist, so that the warnings reach stderr and, with a log file,
    // that file too.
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

    StopSignals::InstallForProgram();
    int exitCode = 0;
    try {
        LumiApp app(options);
        TerminalFrontEnd terminal(app, std::cin, std::cout);
        TerminalCommands::Install(terminal, app);
        terminal.busy = [&app] { return app.Busy(); };

        // The window where a display opens; otherwise the terminal, which draws only when asked.
        std::unique_ptr<WindowFrontEnd> window;
        if (!options.headless) {
            std::string why;
            // `why` stays empty when no display variable is set, so the log gets a reason only
            // after a failed attempt to open a window.
            if (DisplayAvailable()) window = WindowFrontEnd::Open(app, terminal, why);
            if (window) {
                terminal.Print("[window] " + window->Describe());
                app.SetRendererName(window->renderer().RendererName());
            } else {
                if (!why.empty()) engine::Log::Message("No window: " + why);
                terminal.Print("[notice] no display: running in the terminal");
            }
        }
        std::unique_ptr<render::OffscreenRenderer> offscreen;
        std::string offscreenError;
        RenderCommands::RendererSource frames = [&](std::string& error) -> render::Renderer* {
            if (window) return &window->renderer();
            // Made on the first request and then kept. A failure leaves its reason in
            // `offscreenError`, which stops later calls from trying again and is handed to them as
            // their error.
            if (!offscreen && offscreenError.empty()) offscreen = render::OffscreenRenderer::TryCreate(offscreenError);
            error = offscreenError;
            return offscreen ? &offscreen->renderer() : nullptr;
        };
        RenderCommands::Install(terminal, frames);
        app.screenshot = [&frames](const std::filesystem::path& path) { return RenderCommands::Screenshot(frames, path); };
        if (!options.screenshot.empty()) {
            // Known before the run, not after it: a screenshot that cannot be had fails at once.
            std::string error;
            // An offscreen renderer made by this check is the one the final screenshot uses.
            if (!frames(error)) {
                std::cerr << "lumi: --screenshot: no GL context can be had: " << error << '\n';
                StopSignals::Finished();
                return 1;
            }
        }

        app.Start();
        // The performance score counts the GPU that draws the window.
        if (window)
            if (auto* settings = SettingsController::Instance())
                settings->rendererName = [name = window->renderer().RendererName()] { return name; };
        // Takes the address of the stop flag itself, not a copy of its value, so a request made
        // during the run can be seen.
        terminal.Run(options.quitAfterSeconds, &StopSignals::Requested());
        // Drawn before `Stop()`, while the app is still running. A failure only sets the exit
        // code, so the orderly shutdown below still takes place.
        if (!options.screenshot.empty()) {
            const std::string error = RenderCommands::Screenshot(frames, options.screenshot);
            if (!error.empty()) {
                std::cerr << "lumi: --screenshot: " << error << '\n';
                exitCode = 1;
            }
        }
        StopSignals::QuitStarted();
        app.Stop();
        window.reset();
        offscreen.reset();
    } catch (const std::exception& e) {
        std::cerr << "lumi: " << e.what() << '\n';
        StopSignals::Finished();
        return 1;
    }
    // Every way out after `InstallForProgram()` calls this: the failed screenshot check, the
    // exception handler and the normal end.
    StopSignals::Finished();
    return exitCode;
}
