/*
 * Finds the markup elements in a reply and checks each one's data against the known names and
 * number formats. FindElements scans the text once with the two Match functions, and Problem then
 * has ElementProblem examine the elements in order while it collects the text between them for a
 * last search for leftover markers. Data goes through ExtractData and from there to NumberPieces
 * and NameOf, or to LanguageProblem for language elements. The result is an empty string or the
 * first fault met.
 */
#include "ReplyMarkupChecker.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "InputText.h"

namespace lumi::server {
namespace {

constexpr std::string_view kLanguageMarker = ":XXX:";

// "KKK:" <anything but the letter K> ":KKK" starting at pos; the middle stops at the first K.
std::size_t MatchLetterElement(std::string_view text, std::size_t pos, char letter) {
    const std::string open = std::string(3, letter) + ":";
    if (text.substr(pos, 4) != open) return 0;
    // The search starts after the opener, so in "AAA: wave 1 :AAA" the next A is at 13, the colon
    // before it at 12 and the length returned is 16. "AAA:AAA" gives 0, because its one colon
    // cannot close as well as open.
    std::size_t q = pos + 4;
    while (q < text.size() && text[q] != letter) ++q;
    // The closing ":KKK" must begin right before the first K, and not before the middle starts.
    if (q >= text.size() || q - 1 < pos + 4 || text[q - 1] != ':') return 0;
    if (text.substr(q, 3) != std::string(3, letter)) return 0;
    return q + 3 - pos;
}

// ":XXX:" <no '['> ":XXX:", taking the last closing marker before any '['.
std::size_t MatchLanguageElement(std::string_view text, std::size_t pos) {
    if (text.substr(pos, kLanguageMarker.size()) != kLanguageMarker) return 0;
    const std::size_t from = pos + kLanguageMarker.size();
    std::size_t limit = text.find('[', from);
    if (limit == std::string_view::npos) limit = text.size();
    if (limit - from < kLanguageMarker.size()) return 0;
    // rfind can land on a marker that shares its colon with the opening one: in ":XXX:XXX:a" from
    // is 5 but last is 4, so nothing matches.
    const std::size_t last = text.substr(0, limit).rfind(kLanguageMarker);
    if (last == std::string_view::npos || last < from) return 0;
    return last + kLanguageMarker.size() - pos;
}

// The app's number pieces: the data split at every run of non-digits.
std::vector<std::string> NumberPieces(std::string_view data) {
    // The list starts with one empty piece, so text before the first number leaves pieces[0]
    // empty: "wave 1" gives "" and "1", while "255 0" gives "255" and "0". A minus sign is a
    // separator like any other non-digit, and text after the last number adds an empty piece at
    // the end.
    std::vector<std::string> pieces(1);
    bool inSeparator = false;
    for (char c : data) {
        if (c >= '0' && c <= '9') {
            pieces.back().push_back(c);
            inSeparator = false;
        } else if (!inSeparator) {
            pieces.emplace_back();
            inSeparator = true;
        }
    }
    return pieces;
}

// Digits, blanks and underscores are dropped and the rest is joined, so "wave_hand 2" is looked up
// as "wavehand".
std::string NameOf(std::string_view data) {
    std::string name;
    for (char c : data) {
        const bool digit = c >= '0' && c <= '9';
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        if (!digit && !space && c != '_') name.push_back(c);
    }
    return name;
}

bool ParseInt(std::string_view text, long& value) {
    // from_chars takes no leading '+', so it is stripped here. Text left over, no text, or a
    // number too large for long makes the result false.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size() && !text.empty();
}

// Extracts an element's data the app's way; false when the app would fail to build it.
bool ExtractData(std::string_view data, std::string_view startKey, std::string_view endKey, std::string& out) {
    const std::string opener = std::string(startKey) + " ";
    std::size_t start = data.find(opener);
    // Without a blank after the key, the data is taken to start right behind a key at offset 0.
    // "AAA: :AAA" gives start 5 and end 4, so one blank cannot serve both ends and the element is
    // refused.
    start = start == std::string_view::npos ? startKey.size() : start + startKey.size() + 1;
    const std::size_t end = data.rfind(" " + std::string(endKey));
    if (end == std::string_view::npos || start > end) return false;
    out = std::string(data.substr(start, end - start));
    return true;
}

constexpr std::string_view kMarkers[] = {"AAA:", ":AAA", "EEE:",  ":EEE", "GGG:", ":GGG",
                                         "LLL:", ":LLL", ":XXX:", "###:", ":###"};

// Reports the first marker in the table's order, not the first in the text.
std::string StrayMarker(std::string_view text) {
    for (auto marker : kMarkers)
        if (text.find(marker) != std::string_view::npos) return std::string(marker);
    return {};
}

}  // namespace

ReplyMarkupChecker::ReplyMarkupChecker(Names names) : names(std::move(names)) {}

// Elements come out in ascending order and never overlap, since pos moves past each match; Problem
// relies on both when it cuts out the text between them. A position where nothing matches advances
// by one byte.
std::vector<ReplyMarkupChecker::Element> ReplyMarkupChecker::FindElements(std::string_view reply) {
    std::vector<Element> elements;
    std::size_t pos = 0;
    while (pos < reply.size()) {
        if (std::size_t n = MatchLanguageElement(reply, pos)) {
            elements.push_back({"XXX", pos, n});
            pos += n;
            continue;
        }
        bool matched = false;
        for (char letter : {'A', 'E', 'G', 'L'}) {
            if (std::size_t n = MatchLetterElement(reply, pos, letter)) {
                elements.push_back({std::string(3, letter), pos, n});
                pos += n;
                matched = true;
                break;
            }
        }
        if (!matched) ++pos;
    }
    return elements;
}

std::string ReplyMarkupChecker::Problem(std::string_view reply) const {
    if (!InputText::IsValidUtf8(reply)) return "the reply is not valid UTF-8";
    const auto elements = FindElements(reply);
    // Every language element carries the same data (first opening to last closing marker),
    // so a second one would repeat the first in the chat.
    if (std::count_if(elements.begin(), elements.end(), [](const Element& e) { return e.key == "XXX"; }) > 1)
        return "more than one language element";
    std::string plain;
    std::size_t pos = 0;
    for (const auto& element : elements) {
        plain.append(reply.substr(pos, element.start - pos));
        pos = element.start + element.length;
        if (auto problem = ElementProblem(reply, element); !problem.empty()) return problem;
    }
    plain.append(reply.substr(pos));
    if (auto marker = StrayMarker(plain); !marker.empty())
        return "\"" + marker + "\" outside a complete element would be spoken as text";
    return {};
}

std::string ReplyMarkupChecker::ElementProblem(std::string_view reply, const Element& element) const {
    const std::string_view matched = reply.substr(element.start, element.length);
    const std::string& key = element.key;
    std::string data;
    if (key == "XXX") {
        if (!ExtractData(reply, kLanguageMarker, kLanguageMarker, data))
            return "language element needs a blank before its closing \":XXX:\"";
        return LanguageProblem(data);
    }
    const std::string open = key + ":";
    const std::string close = ":" + key;
    if (!ExtractData(matched, open, close, data))
        return key + " element needs a blank before its closing \"" + close + "\"";
    const auto pieces = NumberPieces(data);
    const std::string name = NameOf(data);
    if (key == "AAA") {
        if (!names.animations.contains(name)) return "unknown animation \"" + name + "\"";
        long layer = 0;
        if (pieces.size() < 2 || !ParseInt(pieces[1], layer)) return "animation \"" + name + "\" needs a layer number";
        // "1 wave 2" gets this far with the pieces "1" and "2"; the number before the name shows
        // up in pieces[0].
        if (!pieces[0].empty()) return "animation data must start with the name";
        if (!names.animationLayers.empty() && !names.animationLayers.contains({name, layer}))
            return "animation \"" + name + "\" has no state on layer " + std::to_string(layer);
    } else if (key == "EEE") {
        if (!names.emotes.contains(name)) return "unknown emote \"" + name + "\"";
        long value = 0, time = 0;
        if (pieces.size() < 3 || !ParseInt(pieces[1], value) || !ParseInt(pieces[2], time))
            return "emote \"" + name + "\" needs a value and a time";
        // Text after the two numbers leaves an empty fourth piece, which is allowed; a fourth
        // number is not.
        if (pieces.size() > 3 && !pieces[3].empty()) return "emote \"" + name + "\" has too many numbers";
    } else if (key == "LLL") {
        if (pieces.size() < 6 || pieces[0].empty()) return "mood needs six whole numbers: r g b a time force";
        for (int i = 0; i < 4; ++i) {
            long channel = 0;
            // Pieces hold digits only, so a channel cannot be negative and the upper bound is
            // enough.
            if (!ParseInt(pieces[i], channel) || channel > 255) return "mood colour channels run from 0 to 255";
        }
        for (int i = 4; i < 6; ++i) {
            long number = 0;
            if (!ParseInt(pieces[i], number)) return "mood wind numbers must be whole numbers";
        }
        if (pieces.size() > 6 && !pieces[6].empty()) return "mood has more than six numbers";
    } else if (key == "GGG") {
        long count = 0;
        // The trimmed data is parsed whole and not by pieces, so "5 gems" and "-3" are refused.
        if (!ParseInt(InputText::Trim(data), count) || count <= 0) return "gem count must be a positive whole number";
    }
    return {};
}

std::string ReplyMarkupChecker::LanguageProblem(std::string_view data) const {
    // Pronunciation blocks: "###:" NAME ":###", shortest, within one line.
    std::size_t pos = 0;
    std::string text;
    while (true) {
        const std::size_t open = data.find("###:", pos);
        if (open == std::string_view::npos) break;
        // "Hi ###:bell:### there" has open at 3 and close at 11, so the clip is "bell" and pos
        // moves to 15. Only what lies outside the blocks is collected in text for the marker
        // search at the end.
        const std::size_t close = data.find(":###", open + 4);
        const std::size_t lineEnd = data.find('\n', open);
        if (close == std::string_view::npos || (lineEnd != std::string_view::npos && lineEnd < close))
            return "unclosed pronunciation block";
        std::string clip(data.substr(open + 4, close - open - 4));
        // The app removes every inner marker from the clip name.
        if (clip.find("###:") != std::string::npos) return "nested pronunciation block";
        if (!names.clips.contains(clip)) return "unknown pronunciation clip \"" + clip + "\"";
        text.append(data.substr(pos, open - pos));
        pos = close + 4;
    }
    text.append(data.substr(pos));
    if (auto marker = StrayMarker(text); !marker.empty())
        return "\"" + marker + "\" inside a language element would be shown as text";
    return {};
}

}  // namespace lumi::server
