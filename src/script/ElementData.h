#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumi {

// Reading of an element's data, shared by the numeric token kinds. Failures throw
// ReplyParseError with a line that names the element and the missing or bad number.
class ElementData {
public:
    // The data split at every run of non-digits: a leading or trailing non-digit gives an
    // empty first or last piece ("wave 2" -> "", "2").
    static std::vector<std::string_view> NumberPieces(std::string_view data);

    // The data without decimal digits, underscores and white space ("smile 0.5" -> "smile.").
    static std::string Name(std::string_view data);

    // Piece `index` of `pieces` as a number; `what` names it in the error ("AAA layer").
    static int IntPiece(const std::vector<std::string_view>& pieces, std::size_t index, std::string_view what);
    static float FloatPiece(const std::vector<std::string_view>& pieces, std::size_t index, std::string_view what);

    // The whole text as an integer: white space around it and a leading sign allowed.
    static int WholeInt(std::string_view text, std::string_view what);

    // True when the text holds nothing but white space.
    static bool IsBlank(std::string_view text);

    // At most `limit` bytes of the text, for error lines about long replies.
    static std::string Excerpt(std::string_view text, std::size_t limit = 60);
};

}  // namespace lumi
