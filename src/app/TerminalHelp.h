#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumi {

// One line of help per terminal command: the one list `/help` and `--help` print, and the
// list every installed command must be in (the front end warns about one that is not).
class TerminalHelp {
public:
    struct Entry {
        std::string_view name;   // "/walk"
        std::string_view usage;  // "X Z", or empty
        std::string_view what;   // one line
    };

    static const std::vector<Entry>& Commands();
    // The entry of `name`, or null.
    static const Entry* Find(std::string_view name);
    // Every command as "  /walk X Z    Lumi walks to ..." lines, in the table's order.
    static std::string Text();
};

}  // namespace lumi
