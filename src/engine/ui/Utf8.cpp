/*
 * Walks UTF-8 text from the front, one character at a time. SequenceLength sizes the character at
 * an offset, and the other functions step by its result, so they agree on where characters begin.
 * It returns at least 1 before the end of the text, which is what lets their loops finish.
 */
#include "engine/ui/Utf8.h"

namespace lumi::engine {

std::size_t Utf8::SequenceLength(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 1;  // ASCII, or a byte that cannot start a sequence
    // A sequence cut short by the end counts byte by byte: E2 82 alone gives two characters.
    if (at + length > text.size()) return 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
    return length;
}

std::size_t Utf8::CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += SequenceLength(text, at)) ++count;
    return count;
}

void Utf8::Truncate(std::string& text, std::size_t maxCharacters) {
    std::size_t at = 0;
    // Stops on a character boundary, so the resize cannot split a sequence.
    for (std::size_t n = 0; n < maxCharacters && at < text.size(); ++n) at += SequenceLength(text, at);
    if (at < text.size()) text.resize(at);
}

bool Utf8::PopBack(std::string& text) {
    if (text.empty()) return false;
    std::size_t last = 0;
    for (std::size_t at = 0; at < text.size(); at += SequenceLength(text, at)) last = at;
    text.resize(last);
    return true;
}

}  // namespace lumi::engine
