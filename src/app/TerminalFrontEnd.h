#pragma once

#include "app/HappeningLines.h"
#include "app/LineEditor.h"
#include "app/LumiApp.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace lumi {

// The terminal front end: each input line is a chat utterance, slash commands drive the
// rest; the typed happenings of the run are printed one per line, each starting with its tag
// (HappeningLines). It holds no game state: commands call into the subsystems.
class TerminalFrontEnd {
public:
    using Command = std::function<void(const std::string& arguments)>;

    TerminalFrontEnd(LumiApp& app, std::istream& in, std::ostream& out);
    ~TerminalFrontEnd();

    // `name` must have its line in TerminalHelp (a warning names one that has not).
    void AddCommand(const std::string& name, Command command);
    // A command's arguments without the blanks and tabs around them.
    static std::string Trim(const std::string& arguments);
    std::vector<std::string> CommandNames() const;
    // Chat text (a line that is not a command).
    std::function<void(const std::string& text)> onChatLine;
    // Work still under way (a reply being fetched or run): end of input waits for it, up to
    // a bound, so piped input sees its replies.
    std::function<bool()> busy;
    // Called after each frame the app stepped (the window front end draws there).
    std::function<void()> afterFrame;
    // The window front end keeps running when its stdin ends (started from a desktop).
    bool quitAtEndOfInput = true;

    // Steps the app in real time at 60 frames a second until /quit, end of input, the quit
    // timer, a quit request from the app, or `stopFlag`.
    void Run(std::optional<double> quitAfterSeconds, const std::atomic<bool>* stopFlag = nullptr);

    // Handles one input line now (also used by tests).
    void HandleLine(const std::string& line);
    void Print(const std::string& line);

private:
    // Shared with the reader thread, which may outlive this front end (it blocks on input).
    struct InputLines {
        std::mutex lock;
        std::deque<std::string> lines;
        bool closed = false;
    };
    static void ReadInput(std::istream& in, std::shared_ptr<InputLines> input);
    static void ReadEdited(std::shared_ptr<LineEditor> editor, std::shared_ptr<InputLines> input);
    static void Take(InputLines& input, std::string line);

    LumiApp& app_;
    std::istream& in_;
    std::ostream& out_;
    std::map<std::string, Command> commands_;
    std::shared_ptr<InputLines> input_ = std::make_shared<InputLines>();
    std::shared_ptr<LineEditor> editor_;  // with a person at a terminal
    std::mutex outputLock_;
    HappeningLines lines_;
    bool quit_ = false;
    std::thread reader_;
};

}  // namespace lumi
