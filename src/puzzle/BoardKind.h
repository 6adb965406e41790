#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumi {

// The two boards of the puzzle panel: the answers in columns ("words"), or laid out as a
// crossword ("link"). Both play the same level sequence.
enum class BoardKind { Columns = 0, Crossword = 1 };

// "words" or "link", as the terminal names the boards.
inline std::string BoardName(BoardKind kind) { return kind == BoardKind::Columns ? "words" : "link"; }
inline std::optional<BoardKind> BoardFromName(std::string_view name) {
    if (name == "words") return BoardKind::Columns;
    if (name == "link") return BoardKind::Crossword;
    return std::nullopt;
}

}  // namespace lumi
