#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumi::server {

// Checks and cuts of text that arrives from outside (form fields, raw messages).
class InputText {
public:
    struct Word {
        std::string lower;     // what patterns compare against
        std::string original;  // what a wildcard hands back to the reply
    };

    static bool IsValidUtf8(std::string_view text);
    // Any C0 control character or DEL: none of our fields may carry them.
    static bool HasControlCharacters(std::string_view text);
    // Letters, digits, apostrophes and non-ASCII characters form words; everything else separates.
    static std::vector<Word> Words(std::string_view text);
    // Text copied into a reply may not open or close markup: ':' '[' ']' '#' and controls go.
    static std::string SafeForReply(std::string_view text);
    // At most maxBytes, never cutting a UTF-8 sequence in two.
    static std::string TruncateUtf8(std::string_view text, std::size_t maxBytes);
    static std::string Trim(std::string_view text);
    // Form decoding: "%XX" to its byte, "+" to a blank; false on a broken "%" sequence.
    static bool PercentDecode(std::string_view text, std::string& out);
};

}  // namespace lumi::server
