/*
 * Picks numbers and operator words out of an already split message and answers with text: the
 * result of a sum, or a run of numbers to say. Evaluate and Count both walk the words with
 * ReadNumber, which reports how many words it took so that the caller can step past them; Evaluate
 * alternates it with ReadOperator. An empty optional means that there was nothing to answer or
 * that the answer was refused.
 */
#include "Arithmetic.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace lumi::server {
namespace {

constexpr long long kLargest = 1'000'000'000'000LL;
constexpr long long kMaxCount = 30;

constexpr std::string_view kUnits[] = {"zero",     "one",     "two",     "three",     "four",     "five",    "six",
                                       "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
                                       "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr std::string_view kTens[] = {"",      "",      "twenty",  "thirty", "forty",
                                      "fifty", "sixty", "seventy", "eighty", "ninety"};

int UnitValue(std::string_view word) {
    for (int i = 0; i < 20; ++i)
        if (kUnits[i] == word) return i;
    return -1;
}

// The index times ten is the value, so "forty" at index 4 gives 40; the search begins at 2 because
// the first two slots are placeholders.
int TensValue(std::string_view word) {
    for (int i = 2; i < 10; ++i)
        if (kTens[i] == word) return i * 10;
    return -1;
}

std::optional<long long> Digits(std::string_view word) {
    // Twelve digits give at most 999,999,999,999, so the value cannot overflow.
    if (word.empty() || word.size() > 12) return std::nullopt;
    long long value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Words that join two numbers, longest first; the value is the operator.
struct Operator {
    std::vector<std::string_view> words;
    char op;
};
const std::vector<Operator>& Operators() {
    static const std::vector<Operator> operators = {{{"multiplied", "by"}, '*'},
                                                    {{"divided", "by"}, '/'},
                                                    {{"take", "away"}, '-'},
                                                    {{"plus"}, '+'},
                                                    {{"add"}, '+'},
                                                    {{"and"}, '+'},
                                                    {{"minus"}, '-'},
                                                    {{"less"}, '-'},
                                                    {{"times"}, '*'},
                                                    {{"x"}, '*'},
                                                    {{"over"}, '/'}};
    return operators;
}

// The first entry that matches wins, and used is set only then: "take away" gives '-' with used 2.
// The length test keeps a two-word operator from being compared past the last word.
char ReadOperator(const std::vector<InputText::Word>& words, std::size_t at, std::size_t& used) {
    for (const auto& candidate : Operators()) {
        if (at + candidate.words.size() > words.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < candidate.words.size() && same; ++k)
            same = words[at + k].lower == candidate.words[k];
        if (same) {
            used = candidate.words.size();
            return candidate.op;
        }
    }
    return 0;
}

std::string Format(double value) {
    // Division can leave tiny rounding errors, so a result within 1e-9 of a whole number is
    // printed as one.
    if (std::abs(value - std::round(value)) < 1e-9) return std::to_string(static_cast<long long>(std::llround(value)));
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string out = text;
    while (out.back() == '0') out.pop_back();
    return out;
}

}  // namespace

// Number words are an optional hundreds part and an optional rest below 100: "two hundred and
// twenty one" gives 200, then 20 + 1, with used 5. When nothing is read, used stays 0.
std::optional<long long> Arithmetic::ReadNumber(const std::vector<InputText::Word>& words, std::size_t at,
                                                std::size_t& used) {
    used = 0;
    if (at >= words.size()) return std::nullopt;
    if (auto value = Digits(words[at].lower)) return used = 1, value;
    std::size_t i = at;
    long long value = -1;
    auto word = [&](std::size_t k) -> std::string_view {
        return k < words.size() ? words[k].lower : std::string_view();
    };
    // "a hundred", "one hundred and five", "two hundred"
    if ((word(i) == "a" || UnitValue(word(i)) > 0) && word(i + 1) == "hundred") {
        value = (word(i) == "a" ? 1 : UnitValue(word(i))) * 100;
        i += 2;
        // "and" is taken only when a number word follows. In "a hundred and 5" it stays unread,
        // used is 2, and Evaluate then reads it as plus, giving 105.
        if (word(i) == "and" && (UnitValue(word(i + 1)) > 0 || TensValue(word(i + 1)) > 0))
            ++i;
        else if (UnitValue(word(i)) <= 0 && TensValue(word(i)) < 0)
            return used = i - at, value;
    }
    long long rest = -1;
    if (const int tens = TensValue(word(i)); tens > 0) {
        rest = tens;
        ++i;
        // Only 1 to 9 may follow the tens: "twenty twelve" reads as 20 and leaves "twelve".
        if (const int unit = UnitValue(word(i)); unit > 0 && unit < 10) rest += unit, ++i;
    } else if (const int unit = UnitValue(word(i)); unit >= 0) {
        rest = unit;
        ++i;
    }
    if (rest < 0 && value < 0) return std::nullopt;
    used = i - at;
    return (value < 0 ? 0 : value) + (rest < 0 ? 0 : rest);
}

// Each word is tried as a start until a number has an operator and another number behind it: in "i
// am 7 what is 2 plus 3" the lone 7 is passed over and the answer is 5. An operator without a
// number after it ends the sum.
std::optional<std::string> Arithmetic::Evaluate(const std::vector<InputText::Word>& words) {
    for (std::size_t start = 0; start < words.size(); ++start) {
        std::size_t used = 0;
        const auto first = ReadNumber(words, start, used);
        if (!first) continue;
        std::vector<double> numbers{static_cast<double>(*first)};
        std::vector<char> ops;
        std::size_t at = start + used;
        while (true) {
            std::size_t opUsed = 0, numberUsed = 0;
            const char op = ReadOperator(words, at, opUsed);
            if (!op) break;
            const auto next = ReadNumber(words, at + opUsed, numberUsed);
            if (!next) break;
            ops.push_back(op);
            numbers.push_back(static_cast<double>(*next));
            at += opUsed + numberUsed;
        }
        if (ops.empty()) continue;
        // Times and divided first, then plus and minus from left to right.
        std::vector<double> terms{numbers[0]};
        // Products gather in the last term, while plus or minus opens a new one: "2 plus 3 times
        // 4" makes the terms 2 and 12, hence 14.
        std::vector<char> signs;
        for (std::size_t k = 0; k < ops.size(); ++k) {
            if (ops[k] == '*') {
                terms.back() *= numbers[k + 1];
            } else if (ops[k] == '/') {
                if (numbers[k + 1] == 0) return std::nullopt;
                terms.back() /= numbers[k + 1];
            } else {
                signs.push_back(ops[k]);
                terms.push_back(numbers[k + 1]);
            }
        }
        double result = terms[0];
        for (std::size_t k = 0; k < signs.size(); ++k) result += signs[k] == '+' ? terms[k + 1] : -terms[k + 1];
        if (!std::isfinite(result) || std::abs(result) > static_cast<double>(kLargest)) return std::nullopt;
        return Format(result);
    }
    return std::nullopt;
}

// One number counts up from 1, and numbers after the second are ignored. Both ends are said, so 1
// to 30 differs by 29 and passes, while 1 to 31 and 5 to 3 are refused.
std::optional<std::string> Arithmetic::Count(const std::vector<InputText::Word>& words) {
    std::vector<long long> numbers;
    for (std::size_t at = 0; at < words.size() && numbers.size() < 2;) {
        std::size_t used = 0;
        if (auto value = ReadNumber(words, at, used)) {
            numbers.push_back(*value);
            at += used;
        } else {
            ++at;
        }
    }
    if (numbers.empty()) return std::nullopt;
    const long long from = numbers.size() == 2 ? numbers[0] : 1;
    const long long to = numbers.back();
    if (to - from < 0 || to - from >= kMaxCount) return std::nullopt;
    std::string out;
    for (long long n = from; n <= to; ++n) out += (out.empty() ? "" : ", ") + std::to_string(n);
    return out;
}

}  // namespace lumi::server
