#pragma once

#include <string>
#include <string_view>

namespace lumi {

// Conversion between the UTF-8 text the app passes around and the UTF-16 code units the
// crossword compares letter by letter.
class Utf16 {
public:
    // Throws std::invalid_argument for malformed UTF-8 (bad bytes, overlong forms, surrogates).
    static std::u16string FromUtf8(std::string_view text);
    // Unpaired surrogates are written as U+FFFD.
    static std::string ToUtf8(std::u16string_view text);
};

}  // namespace lumi
