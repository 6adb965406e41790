/*
 * Turns a level's answers into lines that hold indices into one pool of cells, so whether a letter
 * is open belongs to the cell and not to a line. Load rebuilds lines and cells from scratch; after
 * it only the shown flags change. A correct guess and stored progress open letters through
 * RevealLine or Reveal, while NextHint only reports which letter comes next. Nothing caches
 * progress: the queries work it out from the flags on each call.
 */
#include "puzzle/AnswerGrid.h"

#include "puzzle/CrosswordGenerator.h"
#include "puzzle/Utf16.h"

#include <unordered_map>

namespace lumi {

namespace {
// Only a to z are mapped, so a letter such as é passes unchanged. One unit always maps to one
// unit, which keeps letter indices valid in either case.
char16_t UpperLetter(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }
char16_t LowerLetter(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }
}  // namespace

std::u16string AnswerGrid::Upper(const std::u16string& word) {
    std::u16string out = word;
    for (char16_t& c : out) c = UpperLetter(c);
    return out;
}

std::u16string AnswerGrid::Lower(const std::u16string& word) {
    std::u16string out = word;
    for (char16_t& c : out) c = LowerLetter(c);
    return out;
}

void AnswerGrid::Load(const std::vector<std::u16string>& answers, BoardKind kind, bool rightToLeft) {
    kind_ = kind;
    rightToLeft_ = rightToLeft;
    lines_.clear();
    cells_.clear();
    if (kind == BoardKind::Columns) {
        for (const std::u16string& answer : answers) {
            Line line;
            line.answer = Upper(answer);
            for (char16_t c : line.answer) {
                line.cells.push_back(static_cast<int>(cells_.size()));
                // The position keeps its default here, since this board has no layout. Equal
                // letters of different answers still get separate cells.
                cells_.push_back({c, {}, false});
            }
            lines_.push_back(std::move(line));
        }
        return;
    }
    CrosswordGenerator generator;
    generator.SetWords(answers);
    generator.RTL = rightToLeft;
    // Must equal the generator's vertical step, or the crossings would be looked up in the wrong
    // cells. Without right-to-left, a vertical CAT from (0, 0) has its T at (0, -2).
    const int step = rightToLeft ? 1 : -1;
    // The first line through a cell owns it; a crossing line shares it.
    std::unordered_map<Position, int> owners;
    for (const CrossedWord& placed : generator.Generate()) {
        Line line;
        line.answer = Upper(placed.word);
        line.start = placed.position;
        line.horizontal = placed.horizontal;
        for (std::size_t k = 0; k < line.answer.size(); ++k) {
            const int offset = static_cast<int>(k);
            Position at{placed.position.x + (placed.horizontal ? offset : 0),
                        placed.position.y + (placed.horizontal ? 0 : step * offset)};
            // The next free index is offered as the value. If the position is taken, try_emplace
            // keeps the earlier index and no cell is added, so both lines end up holding the same
            // index.
            auto [it, added] = owners.try_emplace(at, static_cast<int>(cells_.size()));
            if (added) cells_.push_back({line.answer[k], at, false});
            line.cells.push_back(it->second);
        }
        lines_.push_back(std::move(line));
    }
}

int AnswerGrid::FindLine(const std::u16string& upperWord) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].answer == upperWord) return static_cast<int>(i);
    return -1;
}

AnswerGrid::Check AnswerGrid::CheckAnswer(const std::u16string& word, int* lineIndex) {
    const int line = FindLine(Upper(word));
    if (lineIndex) *lineIndex = line;
    if (line < 0) return Check::NotOnGrid;
    // Crossing words or single reveals may have opened every letter of a line nobody typed; typing
    // it then counts as already shown.
    if (LineShown(line)) return Check::AlreadyShown;
    RevealLine(line);
    return Check::Found;
}

// A line number out of range, negative ones included, throws std::out_of_range from at().
bool AnswerGrid::LineShown(int line) const {
    for (int cell : lines_.at(static_cast<std::size_t>(line)).cells)
        if (!cells_[static_cast<std::size_t>(cell)].shown) return false;
    return true;
}

bool AnswerGrid::Complete() const {
    for (const Cell& cell : cells_)
        if (!cell.shown) return false;
    return true;
}

int AnswerGrid::ShownLineCount() const {
    int shown = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) shown += LineShown(static_cast<int>(i)) ? 1 : 0;
    return shown;
}

bool AnswerGrid::Reveal(int line, int index) {
    // Bad indices are refused rather than thrown on, which lets Restore pass stored indices
    // straight in.
    if (line < 0 || static_cast<std::size_t>(line) >= lines_.size()) return false;
    const auto& cells = lines_[static_cast<std::size_t>(line)].cells;
    if (index < 0 || static_cast<std::size_t>(index) >= cells.size()) return false;
    Cell& cell = cells_[static_cast<std::size_t>(cells[static_cast<std::size_t>(index)])];
    if (cell.shown) return false;
    cell.shown = true;
    return true;
}

void AnswerGrid::RevealLine(int line) {
    for (int cell : lines_.at(static_cast<std::size_t>(line)).cells)
        cells_[static_cast<std::size_t>(cell)].shown = true;
}

std::optional<std::pair<int, int>> AnswerGrid::NextHint() const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        const int n = static_cast<int>(line.cells.size());
        // Only the search order turns round: for four letters it tries 3, 2, 1, 0, but the index
        // returned still counts from the start of the word.
        const bool fromEnd = rightToLeft_ && line.horizontal;
        for (int k = 0; k < n; ++k) {
            const int index = fromEnd ? n - 1 - k : k;
            if (!cells_[static_cast<std::size_t>(line.cells[static_cast<std::size_t>(index)])].shown)
                return std::pair{static_cast<int>(i), index};
        }
    }
    return std::nullopt;
}

bool AnswerGrid::CellShown(int line, int index) const {
    return cells_
        .at(static_cast<std::size_t>(
            lines_.at(static_cast<std::size_t>(line)).cells.at(static_cast<std::size_t>(index))))
        .shown;
}

std::string AnswerGrid::Mask(int line) const {
    std::u16string mask;
    for (int cell : lines_.at(static_cast<std::size_t>(line)).cells) {
        const Cell& c = cells_[static_cast<std::size_t>(cell)];
        mask += c.shown ? c.letter : u'_';
    }
    return Utf16::ToUtf8(mask);
}

std::vector<std::pair<std::u16string, int>> AnswerGrid::LettersOfCell(int line, int index) const {
    std::vector<std::pair<std::u16string, int>> letters;
    const int cell = lines_.at(static_cast<std::size_t>(line)).cells.at(static_cast<std::size_t>(index));
    // Lines are matched by cell index, not by letter. If CAT and TOP share their T, asking for
    // either one's T gives ("cat", 2) and ("top", 0).
    for (const Line& other : lines_)
        for (std::size_t k = 0; k < other.cells.size(); ++k)
            if (other.cells[k] == cell) letters.emplace_back(Lower(other.answer), static_cast<int>(k));
    return letters;
}

// Only opens cells and never hides one, so progress from an earlier level is cleared by Load,
// which has to run first.
void AnswerGrid::Restore(const std::vector<std::u16string>& foundWords,
                         const std::vector<std::pair<std::u16string, int>>& openLetters) {
    for (const std::u16string& word : foundWords)
        if (int line = FindLine(Upper(word)); line >= 0) RevealLine(line);
    for (const auto& [word, index] : openLetters)
        if (int line = FindLine(Upper(word)); line >= 0) Reveal(line, index);
}

}  // namespace lumi
