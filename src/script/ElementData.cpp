/*
 * Cuts names and numbers out of element data and turns input it cannot read into ReplyParseError.
 * NumberPieces splits the data, and IntPiece and FloatPiece pick a piece by index and convert it,
 * while WholeInt takes the entire text as one number. The pieces are views into the caller's text,
 * which must outlive them.
 */
#include "script/ElementData.h"

#include "script/ReplyParseError.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace lumi {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view Piece(const std::vector<std::string_view>& pieces, std::size_t index, std::string_view what) {
    // Empty data, or a non-digit at either end of it, yields an empty piece, so that counts as
    // missing just like an index past the end.
    if (index >= pieces.size() || pieces[index].empty()) {
        throw ReplyParseError("the " + std::string(what) + " number is missing");
    }
    return pieces[index];
}

[[noreturn]] void NotANumber(std::string_view what, std::string_view text) {
    throw ReplyParseError("the " + std::string(what) + " \"" + ElementData::Excerpt(text) +
                          "\" is not a number in range");
}

}  // namespace

std::vector<std::string_view> ElementData::NumberPieces(std::string_view data) {
    std::vector<std::string_view> pieces;
    std::size_t i = 0;
    const std::size_t n = data.size();
    // "smile 80 3" gives "", "80" and "3". A point or a sign separates too: "0.5" gives "0" and
    // "5".
    while (true) {
        std::size_t j = i;
        while (j < n && IsDigit(data[j])) ++j;
        pieces.push_back(data.substr(i, j - i));
        if (j == n) break;
        while (j < n && !IsDigit(data[j])) ++j;
        i = j;
        if (i == n) {
            pieces.push_back(data.substr(n));
            break;
        }
    }
    return pieces;
}

std::string ElementData::Name(std::string_view data) {
    std::string name;
    name.reserve(data.size());
    for (char c : data) {
        if (!IsDigit(c) && c != '_' && !IsSpace(c)) name.push_back(c);
    }
    return name;
}

int ElementData::IntPiece(const std::vector<std::string_view>& pieces, std::size_t index, std::string_view what) {
    const std::string_view text = Piece(pieces, index, what);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow shows up in ec; the end check refuses a piece that was read only in part.
    if (ec != std::errc() || end != text.data() + text.size()) NotANumber(what, text);
    return value;
}

float ElementData::FloatPiece(const std::vector<std::string_view>& pieces, std::size_t index, std::string_view what) {
    const std::string_view text = Piece(pieces, index, what);
    float value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts "inf" and "nan" for a float, so the finite test is needed for pieces that
    // hold more than digits.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        NotANumber(what, text);
    }
    return value;
}

int ElementData::WholeInt(std::string_view text, std::string_view what) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsSpace(text[first])) ++first;
    while (last > first && IsSpace(text[last - 1])) --last;
    std::string_view number = text.substr(first, last - first);
    if (number.empty()) throw ReplyParseError("the " + std::string(what) + " number is missing");
    const bool negative = number.front() == '-';
    // The sign comes off here because from_chars refuses a leading "+". The digit loop below then
    // stops a second sign: without it, "+-5" would be read as -5.
    if (negative || number.front() == '+') number.remove_prefix(1);
    if (number.empty()) NotANumber(what, text);
    for (char c : number) {
        if (!IsDigit(c)) NotANumber(what, text);
    }
    // The wider type lets the lowest int through: with a 32-bit int, "-2147483648" has a magnitude
    // that fits only once it is negated.
    long long magnitude = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), magnitude);
    if (ec != std::errc() || end != number.data() + number.size()) NotANumber(what, text);
    const long long value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        NotANumber(what, text);
    }
    return static_cast<int>(value);
}

bool ElementData::IsBlank(std::string_view text) {
    // Empty text counts as blank.
    for (char c : text) {
        if (!IsSpace(c)) return false;
    }
    return true;
}

std::string ElementData::Excerpt(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    // The dots come on top of the limit: at 60, a longer text gives 63 bytes.
    return std::string(text.substr(0, limit)) + "...";
}

}  // namespace lumi
