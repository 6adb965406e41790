#pragma once

#include "puzzle/BoardKind.h"
#include "puzzle/Position.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumi {

// The answers of one level as lines of letter cells, on either board. On the crossword board
// the lines come from the crossword generator in placement order, and two lines that cross
// share the one cell where they meet, so opening it in one opens it in the other; on the
// column board the lines are the answers in the level's order, each with cells of its own.
// Letters are UTF-16 code units of the upper-cased answers. Pure logic: the panel draws it.
class AnswerGrid {
public:
    struct Line {
        std::u16string answer;   // upper case, as shown
        std::vector<int> cells;  // cell indices, in letter order
        Position start;          // first letter's cell (crossword board)
        bool horizontal = true;
    };
    struct Cell {
        char16_t letter = 0;
        Position position;
        bool shown = false;
    };
    // What a word typed on the wheel is to this grid.
    enum class Check { Found, AlreadyShown, NotOnGrid };

    // `answers` in the level's order (lower case, as stored). A crossword drops the words the
    // generator could not place.
    void Load(const std::vector<std::u16string>& answers, BoardKind kind, bool rightToLeft);

    BoardKind kind() const { return kind_; }
    const std::vector<Line>& lines() const { return lines_; }
    const std::vector<Cell>& cells() const { return cells_; }

    // The first line whose answer is `word` (upper-cased first); Found opens it.
    Check CheckAnswer(const std::u16string& word, int* lineIndex = nullptr);
    bool LineShown(int line) const;
    bool Complete() const;
    int ShownLineCount() const;
    // Opens one letter; false when it was open already.
    bool Reveal(int line, int index);
    void RevealLine(int line);
    // The letter a hint opens: the first line (in order) with a hidden letter, its first hidden
    // letter (its last one for a horizontal line read right to left); none when all are shown.
    std::optional<std::pair<int, int>> NextHint() const;
    bool HasHidden() const { return NextHint().has_value(); }
    // The line's letters with "_" for each hidden one, in UTF-8.
    std::string Mask(int line) const;
    bool CellShown(int line, int index) const;

    // Every (lower-case answer, letter index) through the cell of that letter, for storing an
    // opened letter: a shared cell yields one pair per line, so the other board shows it too.
    std::vector<std::pair<std::u16string, int>> LettersOfCell(int line, int index) const;
    // Opens what a stored progress names; unknown words and indices are skipped.
    void Restore(const std::vector<std::u16string>& foundWords,
                 const std::vector<std::pair<std::u16string, int>>& openLetters);

    static std::u16string Upper(const std::u16string& word);
    static std::u16string Lower(const std::u16string& word);

private:
    int FindLine(const std::u16string& upperWord) const;

    BoardKind kind_ = BoardKind::Columns;
    bool rightToLeft_ = false;
    std::vector<Line> lines_;
    std::vector<Cell> cells_;
};

}  // namespace lumi
