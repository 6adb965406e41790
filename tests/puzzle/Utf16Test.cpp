/*
 * Converts between UTF-8 and UTF-16 in both directions, with strict rules for reading UTF-8 and a
 * substitute character for broken UTF-16.
 */
#include "puzzle/Utf16.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using lumi::Utf16;

TEST(Utf16, RoundTripsEveryEncodedLength) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"", u""},
        {"cat", u"cat"},
        {"\xC3\x89T\xC3\x89", u"\u00C9T\u00C9"},                            // ÉTÉ, two-byte letters
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", u"\u05E9\u05DC\u05D5\u05DD"},  // Hebrew
        {"\xE2\x82\xAC", u"\u20AC"},                                        // three bytes
        {"\xF0\x9F\x98\x80", u"\U0001F600"},                                // four bytes: a surrogate pair
    };
    for (const auto& [utf8, utf16] : cases) {
        EXPECT_EQ(Utf16::FromUtf8(utf8), utf16) << utf8;
        EXPECT_EQ(Utf16::ToUtf8(utf16), utf8) << utf8;
    }
    // One character but two units: sizes of the converted text count UTF-16 units.
    EXPECT_EQ(Utf16::FromUtf8("\xF0\x9F\x98\x80").size(), 2u);
}

// Bad bytes must end in an exception and not in a partly converted string, even when good letters
// come first, as in the third case.
TEST(Utf16, RejectsMalformedInput) {
    const std::string cases[] = {
        "\x80",              // continuation byte first
        "\xC3",              // truncated
        "ab\xE2\x82",        // truncated at the end
        "\xC3\x28",          // bad continuation
        "\xC0\xAF",          // overlong '/'
        "\xED\xA0\x80",      // encoded surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xFF",
    };
    for (const std::string& text : cases) {
        EXPECT_THROW(Utf16::FromUtf8(text), std::invalid_argument) << testing::PrintToString(text);
    }
}

TEST(Utf16, LoneSurrogateBecomesReplacementCharacter) {
    // A high surrogate needs a low one after it. Here a plain letter follows, which must survive
    // behind the three-byte substitute.
    EXPECT_EQ(Utf16::ToUtf8(std::u16string(1, char16_t{0xD800}) + u"a"),
              "\xEF\xBF\xBD"
              "a");
}

}  // namespace
