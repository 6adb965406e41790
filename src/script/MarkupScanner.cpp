#include "script/MarkupScanner.h"

#include <array>

namespace lumi {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The next occurrence of a needle at or after a position, for positions that never decrease.
// A cached answer is reused until the scan passes it, so each byte is searched at most once.
class ForwardFinder {
public:
    ForwardFinder(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}

    std::size_t From(std::size_t from) {
        if (!searched_ || (found_ != npos && found_ < from)) {
            found_ = needle_.size() == 1 ? text_.find(needle_[0], from) : text_.find(needle_, from);
            searched_ = true;
        }
        return found_;
    }

private:
    std::string_view text_;
    std::string_view needle_;
    std::size_t found_ = npos;
    bool searched_ = false;
};

bool At(std::string_view text, std::size_t pos, std::string_view what) {
    return pos <= text.size() && text.substr(pos, what.size()) == what;
}

}  // namespace

std::vector<MarkupScanner::Match> MarkupScanner::FindElements(std::string_view text) {
    std::vector<Match> matches;
    const std::size_t n = text.size();

    // Every ":XXX:" start, overlapping ones included, for the greedy language rule.
    std::vector<std::size_t> languageMarkers;
    for (std::size_t p = text.find(":XXX:"); p != npos; p = text.find(":XXX:", p + 1)) {
        languageMarkers.push_back(p);
    }
    std::size_t markerIndex = 0;

    ForwardFinder bracket(text, "[");
    std::array<ForwardFinder, 4> letters{ForwardFinder(text, "A"), ForwardFinder(text, "E"), ForwardFinder(text, "G"),
                                         ForwardFinder(text, "L")};

    // Every opener holds a ":" at a fixed place (":XXX:" at its start, "KKK:" after three
    // letters), so the scan jumps from colon to colon. `from` is where the last match ended:
    // no element may start before it.
    std::size_t from = 0;
    for (std::size_t colon = text.find(':'); colon != npos; colon = text.find(':', colon + 1)) {
        std::size_t start = npos;
        std::size_t end = npos;
        Kind kind = Kind::XXX;

        // An opener three letters before this colon starts earlier, so it is tried first.
        if (colon >= from + 3) {
            const char c = text[colon - 3];
            const int slot = c == 'A' ? 0 : c == 'E' ? 1 : c == 'G' ? 2 : c == 'L' ? 3 : -1;
            if (slot >= 0 && text[colon - 2] == c && text[colon - 1] == c) {
                // The inside holds no capital of the element's letter, so the first such
                // letter after the opener must begin the closing ":KKK".
                const std::size_t open = colon - 3;
                const std::size_t letter = letters[slot].From(colon + 1);
                if (letter != npos && letter >= open + 5 && text[letter - 1] == ':' && letter + 2 < n &&
                    text[letter + 1] == c && text[letter + 2] == c) {
                    start = open;
                    end = letter + 3;
                    kind = static_cast<Kind>(slot + 1);
                }
            }
        }
        if (start == npos && At(text, colon, ":XXX:")) {
            std::size_t limit = bracket.From(colon + 5);
            if (limit == npos) limit = n;
            // The last marker that ends at or before the next "[": the greedy extent.
            while (markerIndex + 1 < languageMarkers.size() && languageMarkers[markerIndex + 1] + 5 <= limit) {
                ++markerIndex;
            }
            const std::size_t close = languageMarkers[markerIndex];
            if (close >= colon + 5 && close + 5 <= limit) {
                start = colon;
                end = close + 5;
            }
        }
        if (start != npos) {
            matches.push_back({kind, start, end - start});
            from = end;
            // The element's own closing colon is inside it; resume after the element.
            colon = end - 1;
        }
    }
    return matches;
}

std::vector<MarkupScanner::Match> MarkupScanner::FindPronunciations(std::string_view text) {
    std::vector<Match> matches;
    ForwardFinder closer(text, ":###");
    ForwardFinder lineBreak(text, "\n");
    std::size_t i = text.find("###:");
    while (i != npos) {
        const std::size_t close = closer.From(i + 4);
        if (close == npos) break;  // no block can close any more
        const std::size_t newline = lineBreak.From(i + 4);
        if (newline == npos || close < newline) {
            matches.push_back({Kind::XXX, i, close + 4 - i});
            i = text.find("###:", close + 4);
        } else {
            i = text.find("###:", i + 1);
        }
    }
    return matches;
}

std::string_view MarkupScanner::KeyName(Kind kind) {
    switch (kind) {
        case Kind::XXX:
            return "XXX";
        case Kind::AAA:
            return "AAA";
        case Kind::EEE:
            return "EEE";
        case Kind::GGG:
            return "GGG";
        case Kind::LLL:
            return "LLL";
    }
    return "";
}

std::string_view MarkupScanner::StartKey(Kind kind) {
    switch (kind) {
        case Kind::XXX:
            return ":XXX:";
        case Kind::AAA:
            return "AAA:";
        case Kind::EEE:
            return "EEE:";
        case Kind::GGG:
            return "GGG:";
        case Kind::LLL:
            return "LLL:";
    }
    return "";
}

std::string_view MarkupScanner::EndKey(Kind kind) {
    switch (kind) {
        case Kind::XXX:
            return ":XXX:";
        case Kind::AAA:
            return ":AAA";
        case Kind::EEE:
            return ":EEE";
        case Kind::GGG:
            return ":GGG";
        case Kind::LLL:
            return ":LLL";
    }
    return "";
}

}  // namespace lumi
