#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace lumi {

// Finds the markup elements of a reply and the pronunciation blocks of a language part.
// Both scans are linear in the text's length: every "next marker" lookup moves forward only,
// so no stretch of text is searched twice however many openings fail to close.
class MarkupScanner {
public:
    enum class Kind { XXX, AAA, EEE, GGG, LLL };

    struct Match {
        Kind kind;
        std::size_t start;
        std::size_t length;
    };

    // Elements from left to right, non-overlapping; at each position XXX, AAA, EEE, GGG and
    // LLL are tried in that order. XXX runs to the last ":XXX:" before the next "["; the
    // other kinds run to the first closing marker and hold no capital of their own letter.
    static std::vector<Match> FindElements(std::string_view text);

    // "###:" ... ":###" blocks, shortest, within one line. Only start and length are
    // meaningful; the kind is left at XXX.
    static std::vector<Match> FindPronunciations(std::string_view text);

    // "XXX", "AAA", ...
    static std::string_view KeyName(Kind kind);
    // The opening and closing markers the element data is cut with: ":XXX:" / ":XXX:",
    // "AAA:" / ":AAA", ...
    static std::string_view StartKey(Kind kind);
    static std::string_view EndKey(Kind kind);
};

}  // namespace lumi
