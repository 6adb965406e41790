#pragma once

#include <termios.h>

#include <istream>
#include <mutex>
#include <optional>
#include <string>

namespace lumi {

// Line editing for a person at a terminal (libedit): arrow keys, history, Ctrl-R search.
// Piped input never comes here; it stays plain lines.
class LineEditor {
public:
    // True when `in` is this process's stdin and both stdin and stdout are terminals.
    static bool ForTerminal(const std::istream& in);

    LineEditor();   // saves the terminal's mode
    ~LineEditor();  // puts it back
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // One line without its end, or nothing at the end of input (Ctrl-D). Blocks.
    std::optional<std::string> ReadLine();
    // Puts the saved terminal mode back; callable from another thread while ReadLine blocks
    // (the app is quitting and the reader is left behind).
    void RestoreTerminal();

private:
    std::mutex lock_;
    termios saved_{};
    bool haveSaved_ = false;
};

}  // namespace lumi
