#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "InputText.h"

namespace lumi::server {

// The left side of a rule, matched against the (normalised, lower-case) words of a message:
//   word        that word
//   *           one or more words, captured
//   [*]         zero or more words, captured
//   _           exactly one word, captured
//   #           a number in digits or words ("7", "twenty one"), captured
//   (a|b c)     one of the alternatives, captured
//   [a|b c]     one of the alternatives or nothing, not captured
//   @set        one entry of a named word set, captured
//   <empty>     the empty message (the greeting turn), alone
//   <goodfb> / <badfb>   a positive / negative feedback line, alone
//   <full>      said instead of a rule's answer when the user's memory is full, alone
class RulePattern {
public:
    using WordSets = std::map<std::string, std::vector<std::vector<std::string>>>;

    // Throws std::invalid_argument with a short reason when the text is not a pattern.
    explicit RulePattern(std::string_view text, const WordSets& sets = {});

    enum class Special { None, Empty, GoodFeedback, BadFeedback, MemoryFull };

    Special SpecialKind() const { return special; }
    std::size_t CaptureCount() const { return captureCount; }
    const std::string& Source() const { return source; }
    // On success, fills stars with the captured text (original spelling), one per capture.
    bool Match(const std::vector<InputText::Word>& words, std::vector<std::string>& stars) const;

    // For ordering and indexing: parts that must be there, and wildcards.
    std::size_t RequiredParts() const;
    // Words a match must hold at least: a word counts one, a choice its shortest alternative.
    std::size_t RequiredWords() const;
    std::size_t WildcardCount() const;
    bool MatchesAnything() const { return RequiredParts() == 0 && special == Special::None; }
    // For each required part, the words a message could start it with (empty for a number).
    std::vector<std::vector<std::string>> RequiredFirstWords() const;
    // Words that must stand side by side, as "a b", one list per pair of neighbouring parts
    // (a word or the alternatives of a choice): far rarer keys than single words.
    std::vector<std::vector<std::string>> WordPairs() const;
    // How many words a matching message has: at least MinWords, at most MaxWords (SIZE_MAX
    // with a wildcard).
    std::size_t MinWords() const;
    std::size_t MaxWords() const;
    // The words a matching message may start / end with; empty when anything may stand there.
    std::vector<std::string> OpeningWords() const;
    std::vector<std::string> ClosingWords() const;
    // Messages the pattern matches: each alternative in turn, wildcards filled with one and two
    // words. The checker asks whether an earlier rule takes all of them.
    std::vector<std::string> Samples() const;

private:
    enum class Kind { Word, Star, OptionalStar, OneWord, Number, Choice, OptionalChoice };
    struct Part {
        Kind kind = Kind::Word;
        std::string word;
        std::vector<std::vector<std::string>> choices;
    };

    // The words a part may start (opening) or end with; empty for wildcards and numbers.
    static std::vector<std::string> EdgeWords(const Part& part, bool opening);

    // failed remembers (part, position) pairs that cannot match, which keeps several
    // wildcards over a long message from trying every split again and again.
    // Captures are kept as word ranges while matching and become text only on success.
    using Spans = std::vector<std::pair<std::size_t, std::size_t>>;
    bool MatchFrom(std::size_t part, const std::vector<InputText::Word>& words, std::size_t at, Spans& spans,
                   std::vector<bool>& failed) const;
    bool MatchPart(std::size_t part, const std::vector<InputText::Word>& words, std::size_t at, Spans& spans,
                   std::vector<bool>& failed) const;

    std::vector<Part> parts;
    Special special = Special::None;
    std::size_t captureCount = 0;
    std::string source;
};

}  // namespace lumi::server
