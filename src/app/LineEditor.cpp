/*
 * Reads edited lines with history through libedit, and keeps the terminal mode found at
 * construction so that the destructor or another thread can put it back.
 */
#include "app/LineEditor.h"

#include <editline/readline.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace lumi {

bool LineEditor::ForTerminal(const std::istream& in) {
    return &in == &std::cin && ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
}

LineEditor::LineEditor() {
    haveSaved_ = ::tcgetattr(STDIN_FILENO, &saved_) == 0;
    using_history();
}

LineEditor::~LineEditor() { RestoreTerminal(); }

std::optional<std::string> LineEditor::ReadLine() {
    // readline hands over a malloc'd buffer, so it is released with free; null means the end of
    // input.
    std::unique_ptr<char, decltype(&std::free)> line(readline(""), &std::free);
    if (!line) return std::nullopt;
    std::string text(line.get());
    if (!text.empty()) add_history(line.get());
    return text;
}

void LineEditor::RestoreTerminal() {
    std::lock_guard guard(lock_);
    // Skipped if the mode could not be read at construction, since saved_ then holds nothing to
    // restore.
    if (haveSaved_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
}

}  // namespace lumi
