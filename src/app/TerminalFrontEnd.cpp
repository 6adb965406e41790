/*
 * Runs the app's frame loop and feeds it input lines read on a second thread. The reader appends
 * lines to a queue shared under a lock; the loop takes the whole queue before each frame and
 * handles it on its own thread, so command handlers never run beside a frame. Lines that start
 * with a slash are looked up in the command map, and the rest go to the chat handler. Commands and
 * handlers should be set before the loop starts.
 */
#include "app/TerminalFrontEnd.h"

#include "app/LineEditor.h"
#include "app/TerminalHelp.h"
#include "engine/Log.h"

#include <chrono>

namespace lumi {

// lines_ is declared after out_ and outputLock_, so both exist by the time it can call Print.
TerminalFrontEnd::TerminalFrontEnd(LumiApp& app, std::istream& in, std::ostream& out)
    : app_(app), in_(in), out_(out), lines_(app.Engine().Events(), [this](const std::string& line) { Print(line); }) {
    AddCommand("/quit", [this](const std::string&) { quit_ = true; });
    AddCommand("/help", [this](const std::string&) {
        std::string text = TerminalHelp::Text();
        // Prints the help line by line so that each carries the tag. It relies on the text ending
        // with a line break, since otherwise find would return npos and end + 1 would wrap to 0.
        for (std::size_t from = 0, end; from < text.size(); from = end + 1) {
            end = text.find('\n', from);
            Print("[help]" + text.substr(from, end - from));
        }
    });
}

TerminalFrontEnd::~TerminalFrontEnd() {
    if (editor_) editor_->RestoreTerminal();
    // The reader blocks on input it may never get; it is detached rather than joined.
    if (reader_.joinable()) reader_.detach();
}

void TerminalFrontEnd::AddCommand(const std::string& name, Command command) {
    // Only a warning: the command is still registered and works.
    if (!TerminalHelp::Find(name)) engine::Log::Warning("The command " + name + " has no help line");
    commands_[name] = std::move(command);
}

std::vector<std::string> TerminalFrontEnd::CommandNames() const {
    std::vector<std::string> names;
    for (const auto& [name, command] : commands_) names.push_back(name);
    return names;
}

void TerminalFrontEnd::Print(const std::string& line) {
    std::lock_guard guard(outputLock_);
    out_ << line << '\n' << std::flush;
}

void TerminalFrontEnd::HandleLine(const std::string& raw) {
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (!line.empty() && line.front() == '/') {
        // Splits at the first space only: "/walk 1 2" gives "/walk" and "1 2". Further spaces stay
        // in the arguments, and Trim is there for commands that mind them.
        auto space = line.find(' ');
        std::string name = line.substr(0, space);
        std::string arguments = space == std::string::npos ? "" : line.substr(space + 1);
        auto it = commands_.find(name);
        if (it == commands_.end()) {
            std::string known;
            for (const auto& [n, c] : commands_) known += " " + n;
            Print("[notice] unknown command " + name + "; commands:" + known);
            return;
        }
        it->second(arguments);
        return;
    }
    if (onChatLine)
        onChatLine(line);
    else
        engine::Log::Warning("No chat panel is listening; the line is dropped");
}

namespace {
// Lines are bounded: endless input without a line break must not eat the memory.
constexpr std::size_t kMaxLine = 64 * 1024;
const char* const kTooLong = "An input line longer than 64 KiB was dropped";
}  // namespace

void TerminalFrontEnd::Take(InputLines& input, std::string line) {
    std::lock_guard guard(input.lock);
    input.lines.push_back(std::move(line));
}

void TerminalFrontEnd::ReadEdited(std::shared_ptr<LineEditor> editor, std::shared_ptr<InputLines> input) {
    while (auto line = editor->ReadLine()) {
        if (line->size() > kMaxLine)
            engine::Log::Warning(kTooLong);
        else
            Take(*input, std::move(*line));
    }
    // Set after the last line was queued, so a loop that sees closed has all the lines or takes
    // them in the same batch.
    std::lock_guard guard(input->lock);
    input->closed = true;
}

void TerminalFrontEnd::ReadInput(std::istream& in, std::shared_ptr<InputLines> input) {
    std::string line;
    bool tooLong = false;
    auto finish = [&] {
        if (tooLong)
            engine::Log::Warning(kTooLong);
        else
            Take(*input, line);
        line.clear();
        tooLong = false;
    };
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        if (c == '\n') {
            // A line of exactly 65536 characters is kept; one more sets tooLong, and the rest is
            // read but not stored until the line break, where the whole line is dropped.
            finish();
        } else if (line.size() < kMaxLine) {
            line += static_cast<char>(c);
        } else {
            tooLong = true;
        }
    }
    // Delivers a last line that has no line break. Input that ends right after a break adds
    // nothing.
    if (!line.empty() || tooLong) finish();
    std::lock_guard guard(input->lock);
    input->closed = true;
}

void TerminalFrontEnd::Run(std::optional<double> quitAfterSeconds, const std::atomic<bool>* stopFlag) {
    using Clock = std::chrono::steady_clock;
    if (LineEditor::ForTerminal(in_)) {
        editor_ = std::make_shared<LineEditor>();
        reader_ = std::thread(ReadEdited, editor_, input_);
    } else {
        reader_ = std::thread(ReadInput, std::ref(in_), input_);
    }
    const auto frame = std::chrono::microseconds(1000000 / 60);
    const auto start = Clock::now();
    auto last = start;
    auto next = start + frame;
    std::optional<Clock::time_point> closedAt;
    for (;;) {
        std::deque<std::string> batch;
        bool closed;
        {
            std::lock_guard guard(input_->lock);
            // Swapping keeps the lock short: commands run after it is released, so a slow one does
            // not hold up the reader.
            batch.swap(input_->lines);
            closed = input_->closed;
        }
        for (const auto& line : batch) HandleLine(line);
        // Checked right after the batch, so /quit leaves without stepping another frame.
        if (quit_ || app_.QuitRequested() || (stopFlag && stopFlag->load())) break;
        // End of input quits once every line it gave was handled and answered.
        if (closed && batch.empty() && quitAtEndOfInput) {
            // The batch must be empty, so the last lines get at least one frame before this point.
            // From then on busy() can delay the exit by up to 30 seconds; without a busy handler
            // the loop ends at once.
            if (!closedAt) closedAt = Clock::now();
            bool waiting = busy && busy() && Clock::now() - *closedAt < std::chrono::seconds(30);
            if (!waiting) break;
        }
        auto now = Clock::now();
        if (quitAfterSeconds && std::chrono::duration<double>(now - start).count() >= *quitAfterSeconds) break;
        // After a long stall the app sees a step of at most 0.1 s instead of one large jump.
        float dt = std::min(std::chrono::duration<float>(now - last).count(), 0.1f);
        last = now;
        app_.Frame(dt);
        if (afterFrame) afterFrame();
        std::this_thread::sleep_until(next);
        next += frame;
        // next already points one frame ahead here, so the schedule restarts only when the loop is
        // over two frames, about 33 ms, past the deadline it just waited for. Smaller delays are
        // caught up by shorter sleeps.
        if (Clock::now() > next + frame) next = Clock::now() + frame;  // fell behind: do not race
    }
}

std::string TerminalFrontEnd::Trim(const std::string& arguments) {
    const auto first = arguments.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    // The last position minus the first, plus one, is the length: "  a b " has first 2 and last 4,
    // giving 3 characters, "a b".
    return arguments.substr(first, arguments.find_last_not_of(" \t") - first + 1);
}

}  // namespace lumi
