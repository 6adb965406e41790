/*
 * Checks, cuts and decodes text byte by byte, with no state between calls and no use of the
 * locale. Sizes and limits count bytes, not characters. Multi-byte sequences survive the cutting
 * and filtering because only ASCII bytes are treated as separators or removed. PercentDecode does
 * not judge what it produces, so a caller that needs text runs IsValidUtf8 and
 * HasControlCharacters on the decoded result.
 */
#include "InputText.h"

namespace lumi::server {

bool InputText::IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            // A continuation byte without a lead, or a byte of 0xF8 and above, cannot start a
            // sequence.
            return false;
        }
        // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of
        // the text is refused before it is read.
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 80 99 starts as 0x2, becomes 0x80, then
            // 0x2019.
            code = (code << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((extra == 1 && code < 0x80) || (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) ||
            (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

bool InputText::HasControlCharacters(std::string_view text) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Tab and line breaks count too; bytes from 0x80 up pass, so UTF-8 letters are not caught.
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

std::vector<InputText::Word> InputText::Words(std::string_view text) {
    std::vector<Word> words;
    Word current;
    auto flush = [&] {
        // Skipping empty words lets a run of separators act as one.
        if (!current.original.empty()) words.push_back(std::move(current));
        current = Word{};
    };
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool ascii = c < 0x80;
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // Bytes of non-ASCII characters are kept as they are, so only A to Z change case and lower
        // and original have equal length.
        if (!ascii || alnum || c == '\'') {
            current.original.push_back(ch);
            current.lower.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : ch);
        } else {
            flush();
        }
    }
    // The last word has no separator after it to push it out.
    flush();
    return words;
}

std::string InputText::SafeForReply(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || ch == ':' || ch == '[' || ch == ']' || ch == '#') continue;
        out.push_back(ch);
    }
    return out;
}

std::string InputText::TruncateUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    // The text is longer than maxBytes here, so text[cut] exists. For "a" followed by C3 A9 and a
    // limit of 2, text[2] is a continuation byte, cut drops to 1 and "a" is left.
    std::size_t cut = maxBytes;
    // Step back over continuation bytes to the start of the cut sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut));
}

std::string InputText::Trim(std::string_view text) {
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    std::size_t b = 0, e = text.size();
    while (b < e && isSpace(text[b])) ++b;
    while (e > b && isSpace(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

bool InputText::PercentDecode(std::string_view text, std::string& out) {
    // Cleared first, so text must not view out; after a false return out holds the part decoded so
    // far.
    out.clear();
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%') {
            if (i + 2 >= text.size()) return false;
            const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
            if (hi < 0 || lo < 0) return false;
            // "%41" gives 4 * 16 + 1 = 65, the letter A; any byte can result, zero included.
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return true;
}

}  // namespace lumi::server
