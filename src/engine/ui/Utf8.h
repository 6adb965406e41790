#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumi::engine {

// Character counting for UI text: a character is one UTF-8 sequence; a malformed byte counts
// as one character of its own so broken input is kept, never split or dropped.
class Utf8 {
public:
    // Bytes of the character that starts at `at` (1 for a malformed byte, 0 at the end).
    static std::size_t SequenceLength(std::string_view text, std::size_t at);
    static std::size_t CharacterCount(std::string_view text);
    // Cuts the text after `maxCharacters` characters.
    static void Truncate(std::string& text, std::size_t maxCharacters);
    // Removes the last character; false when the text was empty.
    static bool PopBack(std::string& text);
};

}  // namespace lumi::engine
