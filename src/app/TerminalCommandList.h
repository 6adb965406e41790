#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumi {

// The terminal front end's commands with one line of help each: what `--help` prints after
// the options, and what a command listing in the terminal can print too.
class TerminalCommandList {
public:
    struct Entry {
        std::string_view name;       // "/walk"
        std::string_view arguments;  // "X Z", or empty
        std::string_view summary;
    };

    static const std::vector<Entry>& All();
    // One line per command: "  /walk X Z      Lumi walks to (X, Z) on the floor, ...".
    static std::string Text();
};

}  // namespace lumi
