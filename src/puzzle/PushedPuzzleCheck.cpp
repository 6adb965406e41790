/*
 * Judges a puzzle's JSON from outside and returns the first broken rule as a readable reason, or
 * nullopt. CheckText limits the raw size, parses without exceptions and hands the result to Check,
 * which does the rest. The order inside Check carries weight: field types are tested before the
 * fields are read as strings, and letters are confirmed a-z before being counted, because
 * LetterCounts indexes an array by letter. The wheel's counts, made once, then serve the answers
 * and the valid words alike.
 */
#include "puzzle/PushedPuzzleCheck.h"

#include "puzzle/CrosswordGenerator.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

namespace lumi {

namespace {

using Counts = std::array<int, 26>;

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// True for empty text too, so callers test the length or emptiness as well.
bool AllLowerLetters(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Precondition: the text holds a-z only, since each character minus 'a' is used directly as an
// index into 26 slots. "noon" gives 2 for n and 2 for o.
Counts LetterCounts(const std::string& letters) {
    Counts counts{};
    for (char c : letters) ++counts[static_cast<std::size_t>(c - 'a')];
    return counts;
}

// No letter more often than the wheel has it; the word is a-z already.
bool Formable(const std::string& word, const Counts& wheel) {
    const Counts need = LetterCounts(word);
    for (std::size_t i = 0; i < need.size(); ++i)
        if (need[i] > wheel[i]) return false;
    return true;
}

// "a|b|c" into its pieces, empty pieces left out (as the boards read the lists).
std::vector<std::string> Pieces(const std::string& list) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // Without a further '|' the end is the list's size, and start then steps past it, which ends
    // the loop. "ab||cd" gives "ab" and "cd"; a piece of blanks alone is trimmed to an empty
    // string and still kept, for the caller to refuse.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find('|', start), list.size());
        if (end > start) pieces.push_back(Trimmed(list.substr(start, end - start)));
        start = end + 1;
    }
    return pieces;
}

// Sent text goes into a log line: shown short and with anything unprintable as '?'.
std::string Quoted(const std::string& word) {
    constexpr std::size_t kShown = 40;
    std::string shown;
    for (char c : word.substr(0, kShown)) shown += (c >= 0x20 && c < 0x7f) ? c : '?';
    return "\"" + shown + (word.size() > kShown ? "...\"" : "\"");
}

}  // namespace

std::optional<std::string> PushedPuzzleCheck::Check(const nlohmann::json& data) {
    if (!data.is_object()) return "the data is not an object";
    const std::string text = data.dump();
    if (text.size() > kMaxDataBytes)
        return "the data is " + std::to_string(text.size()) + " bytes, more than " + std::to_string(kMaxDataBytes);
    for (const char* key : {"word", "answer", "valid_word", "bonus_gem"}) {
        const auto found = data.find(key);
        if (found == data.end()) return std::string("\"") + key + "\" is missing";
        if (!found->is_string()) return std::string("\"") + key + "\" is not text";
    }

    const std::string word = Trimmed(data["word"].get<std::string>());
    if (word.size() < kMinWheelLetters || word.size() > kMaxWheelLetters || !AllLowerLetters(word))
        return "the word " + Quoted(word) + " is not " + std::to_string(kMinWheelLetters) + " to " +
               std::to_string(kMaxWheelLetters) + " letters a-z";
    const Counts wheel = LetterCounts(word);

    const std::vector<std::string> answers = Pieces(data["answer"].get<std::string>());
    if (answers.empty() || answers.size() > kMaxAnswers)
        return "there are " + std::to_string(answers.size()) + " answers, not 1 to " + std::to_string(kMaxAnswers);
    std::set<std::string> seen;
    for (const std::string& answer : answers) {
        if (!seen.insert(answer).second) return "the answer " + Quoted(answer) + " is given twice";
        if (answer.size() < kMinAnswerLetters || !AllLowerLetters(answer))
            return "the answer " + Quoted(answer) + " is not at least " + std::to_string(kMinAnswerLetters) +
                   " letters a-z";
        if (!Formable(answer, wheel)) return "the answer " + Quoted(answer) + " cannot be formed from the wheel";
    }
    // Runs the generator on the answers; fewer entries back than answers means that some word
    // found no place, and the puzzle is refused.
    CrosswordGenerator generator;
    generator.SetWords(answers);
    const std::size_t placed = generator.Generate().size();
    if (placed != answers.size())
        return "the crossword places " + std::to_string(placed) + " of the " + std::to_string(answers.size()) +
               " answers";

    const std::vector<std::string> valid = Pieces(data["valid_word"].get<std::string>());
    // The a-z test has to come before Formable, which counts letters by index.
    for (const std::string& candidate : valid)
        if (!AllLowerLetters(candidate) || candidate.empty() || !Formable(candidate, wheel))
            return "the valid word " + Quoted(candidate) + " cannot be formed from the wheel";
    for (const std::string& answer : answers)
        if (std::find(valid.begin(), valid.end(), answer) == valid.end())
            return "the answer " + Quoted(answer) + " is not among the valid words";

    // Decimal digits only: no sign, no blanks, no exponent, and a size that cannot overflow.
    const std::string gems = data["bonus_gem"].get<std::string>();
    // The length limit keeps std::stoi at 9999 or less, and the empty and digit tests keep it from
    // throwing. "0250" passes as 250, "1001" is refused by value and "10000" by length.
    if (gems.empty() || gems.size() > 4 || !std::all_of(gems.begin(), gems.end(), [](char c) {
            return c >= '0' && c <= '9';
        }) || std::stoi(gems) > kMaxBonusGem)
        return "bonus_gem " + Quoted(gems) + " is not a whole number from 0 to " + std::to_string(kMaxBonusGem);
    return std::nullopt;
}

std::optional<std::string> PushedPuzzleCheck::CheckText(std::string_view jsonText) {
    // Measured before parsing, so oversized text costs no parse; Check measures the data again in
    // its compact form.
    if (jsonText.size() > kMaxDataBytes)
        return "the data is " + std::to_string(jsonText.size()) + " bytes, more than " + std::to_string(kMaxDataBytes);
    const nlohmann::json data = nlohmann::json::parse(jsonText, nullptr, false);
    if (data.is_discarded()) return "the data is not JSON";
    return Check(data);
}

}  // namespace lumi
