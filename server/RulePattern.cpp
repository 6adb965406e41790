/*
 * Turns the text of a rule's left side into a list of parts and matches the words of a message
 * against that list. The constructor does the parsing and throws on text it can't read; the
 * special forms return early and leave the list empty. Match walks the list by backtracking:
 * MatchFrom guards each step with a table of known failures, and MatchPart tries the ways one part
 * can take words, then hands the rest back to MatchFrom. The counting and word-listing methods
 * read the same parts without a message, so a change to what MatchPart accepts must be carried
 * over to them.
 */
#include "RulePattern.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "Arithmetic.h"

namespace lumi::server {
namespace {

// Takes the half-open range [from, to), so an empty range gives an empty string; words are joined
// by one space whatever stood between them in the message.
std::string Joined(const std::vector<InputText::Word>& words, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) text.push_back(' ');
        text += words[i].original;
    }
    return text;
}

// A pattern word must be one word as the message splitter sees it, in lower case.
void CheckWord(const std::string& word) {
    const auto split = InputText::Words(word);
    if (split.size() != 1 || split[0].lower != word)
        throw std::invalid_argument("\"" + word + "\" is not a lower-case word");
}

// Splits at each bar: "a|b c" gives {{"a"}, {"b", "c"}}. Each choice returned holds at least one
// word, which EdgeWords needs for front() and back().
std::vector<std::vector<std::string>> ParseChoices(const std::string& inside) {
    std::vector<std::vector<std::string>> choices;
    std::size_t from = 0;
    while (true) {
        const std::size_t bar = inside.find('|', from);
        const std::string option = InputText::Trim(inside.substr(from, bar == std::string::npos ? bar : bar - from));
        std::vector<std::string> optionWords;
        for (const auto& w : InputText::Words(option)) optionWords.push_back(w.lower);
        if (optionWords.empty()) throw std::invalid_argument("empty choice in \"" + inside + "\"");
        std::string rebuilt;
        for (const auto& w : optionWords) rebuilt += (rebuilt.empty() ? "" : " ") + w;
        // The words put back together with single spaces must equal the option, so upper case,
        // punctuation or a double space inside it is refused instead of being silently changed.
        if (rebuilt != option) throw std::invalid_argument("\"" + option + "\" is not lower-case words");
        choices.push_back(std::move(optionWords));
        if (bar == std::string::npos) break;
        // After a bar at the very end, from equals the size; substr then gives an empty option,
        // and "a|" ends in the "empty choice" error.
        from = bar + 1;
    }
    return choices;
}

}  // namespace

RulePattern::RulePattern(std::string_view text, const WordSets& sets) : source(InputText::Trim(text)) {
    const std::string& trimmed = source;
    if (trimmed == "<empty>") {
        special = Special::Empty;
        return;
    }
    if (trimmed == "<goodfb>") {
        special = Special::GoodFeedback;
        return;
    }
    if (trimmed == "<badfb>") {
        special = Special::BadFeedback;
        return;
    }
    if (trimmed == "<full>") {
        special = Special::MemoryFull;
        return;
    }
    std::size_t i = 0;
    while (i < trimmed.size()) {
        if (trimmed[i] == ' ') {
            ++i;
            continue;
        }
        Part part;
        const char open = trimmed[i];
        // "[*]" also opens with a bracket, so it is ruled out here and read as a token below.
        if (open == '(' || (open == '[' && trimmed.compare(i, 3, "[*]") != 0)) {
            const char closeMark = open == '(' ? ')' : ']';
            // The first closing mark ends the group, so groups don't nest. Parsing resumes right
            // behind it, with no space needed.
            const std::size_t close = trimmed.find(closeMark, i);
            if (close == std::string::npos) throw std::invalid_argument(std::string("unclosed \"") + open + "\"");
            part.kind = open == '(' ? Kind::Choice : Kind::OptionalChoice;
            part.choices = ParseChoices(trimmed.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            std::size_t end = trimmed.find(' ', i);
            if (end == std::string::npos) end = trimmed.size();
            const std::string token = trimmed.substr(i, end - i);
            if (token == "*") {
                part.kind = Kind::Star;
            } else if (token == "[*]") {
                part.kind = Kind::OptionalStar;
            } else if (token == "_") {
                part.kind = Kind::OneWord;
            } else if (token == "#") {
                part.kind = Kind::Number;
            } else if (token.starts_with("@")) {
                // The name is looked up without its "@", and the set's entries become the
                // alternatives of an ordinary captured choice.
                const auto set = sets.find(token.substr(1));
                if (set == sets.end()) throw std::invalid_argument("no word set \"" + token.substr(1) + "\"");
                part.kind = Kind::Choice;
                part.choices = set->second;
            } else {
                CheckWord(token);
                // The kind stays at its default, Word.
                part.word = token;
            }
            i = end;
        }
        if (part.kind == Kind::Choice) {
            // Longer alternatives first, so "ice cream" is taken whole before "ice".
            std::stable_sort(part.choices.begin(), part.choices.end(),
                             [](const auto& a, const auto& b) { return a.size() > b.size(); });
        }
        // Must count exactly the kinds for which MatchPart calls capture, as callers expect one
        // star per capture: "i like (tea|coffee) *" counts 2, "i like tea [a lot]" counts 0.
        if (part.kind != Kind::Word && part.kind != Kind::OptionalChoice) ++captureCount;
        parts.push_back(std::move(part));
    }
    // Reached with no parts only when the text was blank, since the special forms have returned by
    // now.
    if (parts.empty()) throw std::invalid_argument("empty pattern (use <empty> for the greeting)");
}

std::size_t RulePattern::RequiredParts() const {
    // "*" and "_" need a word too but accept any, so they don't count: "_ *" gives 0, "i like *"
    // gives 2.
    return static_cast<std::size_t>(std::count_if(parts.begin(), parts.end(), [](const Part& p) {
        return p.kind == Kind::Word || p.kind == Kind::Choice || p.kind == Kind::Number;
    }));
}

std::size_t RulePattern::RequiredWords() const {
    // The shortest match less the words only wildcards fill.
    const auto filled = std::count_if(parts.begin(), parts.end(),
                                      [](const Part& p) { return p.kind == Kind::Star || p.kind == Kind::OneWord; });
    // MinWords counts one for each "*" and "_", so the subtraction can't go below zero: "i like *"
    // gives 3 - 1 = 2.
    return MinWords() - static_cast<std::size_t>(filled);
}

std::size_t RulePattern::WildcardCount() const {
    return static_cast<std::size_t>(std::count_if(parts.begin(), parts.end(), [](const Part& p) {
        return p.kind == Kind::Star || p.kind == Kind::OptionalStar || p.kind == Kind::OneWord;
    }));
}

std::vector<std::vector<std::string>> RulePattern::RequiredFirstWords() const {
    std::vector<std::vector<std::string>> out;
    for (const Part& p : parts) {
        if (p.kind == Kind::Word || p.kind == Kind::Choice) {
            auto firsts = EdgeWords(p, true);
            // Alternatives may share a first word, and unique drops only neighbours, hence the
            // sort: (ice cream|ice) lists "ice" once.
            std::sort(firsts.begin(), firsts.end());
            firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());
            out.push_back(std::move(firsts));
        } else if (p.kind == Kind::Number) {
            // The empty list keeps one entry per required part, so the result has RequiredParts()
            // entries.
            out.emplace_back();
        }
    }
    return out;
}

// Joins the last words of a part to the first words of the next: "(ice cream|tea) please" gives
// one list with "cream please" and "tea please". A matching message holds at least one entry of
// each list.
std::vector<std::vector<std::string>> RulePattern::WordPairs() const {
    constexpr std::size_t kMaxPairs = 64;
    std::vector<std::vector<std::string>> pairs;
    for (std::size_t k = 1; k < parts.size(); ++k) {
        const auto left = EdgeWords(parts[k - 1], false), right = EdgeWords(parts[k], true);
        // Wildcards, numbers and optional parts have no edge words, so pairs touching them are
        // left out. The cap is on the product: 8 by 8 alternatives are kept, 9 by 8 are skipped.
        if (left.empty() || right.empty() || left.size() * right.size() > kMaxPairs) continue;
        std::vector<std::string> keys;
        for (const auto& a : left)
            for (const auto& b : right) keys.push_back(a + " " + b);
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        pairs.push_back(std::move(keys));
    }
    return pairs;
}

// Optional parts add nothing, as they may match no words: "i like (ice cream|tea) [a lot]" gives 2
// + 1 = 3. A special pattern has no parts and gives 0.
std::size_t RulePattern::MinWords() const {
    std::size_t count = 0;
    for (const Part& p : parts) {
        if (p.kind == Kind::Word || p.kind == Kind::Star || p.kind == Kind::OneWord || p.kind == Kind::Number) {
            ++count;
        } else if (p.kind == Kind::Choice) {
            std::size_t shortest = p.choices.front().size();
            for (const auto& choice : p.choices) shortest = std::min(shortest, choice.size());
            count += shortest;
        }
    }
    return count;
}

std::size_t RulePattern::MaxWords() const {
    std::size_t count = 0;
    for (const Part& p : parts) {
        // Returning at once also keeps later parts from being added to SIZE_MAX, which would wrap
        // round.
        if (p.kind == Kind::Star || p.kind == Kind::OptionalStar) return SIZE_MAX;
        if (p.kind == Kind::Word || p.kind == Kind::OneWord) {
            ++count;
        } else if (p.kind == Kind::Number) {
            count += 4;  // "one hundred and five"
        } else {
            // Optional choices count here with their longest alternative: "i like (ice cream|tea)
            // [a lot]" gives 2 + 2 + 2 = 6.
            std::size_t longest = 0;
            for (const auto& choice : p.choices) longest = std::max(longest, choice.size());
            count += longest;
        }
    }
    return count;
}

// An optional choice gives an empty list as well, because the part may be absent and a neighbour's
// word stand there instead. Duplicates are kept; callers that need distinct words remove them.
std::vector<std::string> RulePattern::EdgeWords(const Part& part, bool opening) {
    if (part.kind == Kind::Word) return {part.word};
    std::vector<std::string> words;
    if (part.kind == Kind::Choice)
        for (const auto& choice : part.choices) words.push_back(opening ? choice.front() : choice.back());
    return words;
}

std::vector<std::string> RulePattern::OpeningWords() const {
    return parts.empty() || special != Special::None ? std::vector<std::string>() : EdgeWords(parts.front(), true);
}

std::vector<std::string> RulePattern::ClosingWords() const {
    return parts.empty() || special != Special::None ? std::vector<std::string>() : EdgeWords(parts.back(), false);
}

// For "(tea|milk) [now] *" the result is "tea zqx", "tea zqx zqy", "milk zqx" and "tea now zqx".
std::vector<std::string> RulePattern::Samples() const {
    if (special != Special::None) return {};
    // variant 0: first alternatives, shortest fillers; then one part changed at a time.
    auto build = [&](std::size_t changedPart, std::size_t option, std::size_t filler) {
        std::string text;
        auto add = [&](const std::string& word) { text += (text.empty() ? "" : " ") + word; };
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const Part& p = parts[k];
            const std::size_t pick = k == changedPart ? option : 0;
            switch (p.kind) {
                case Kind::Word:
                    add(p.word);
                    break;
                case Kind::Star:
                    add("zqx");
                    if (filler) add("zqy");
                    break;
                case Kind::OptionalStar:
                    if (filler) add("zqx");
                    break;
                case Kind::OneWord:
                    add("zqx");
                    break;
                case Kind::Number:
                    add("7");
                    break;
                case Kind::Choice:
                    for (const auto& w : p.choices[pick]) add(w);
                    break;
                case Kind::OptionalChoice:
                    // Option 0 means the part is left out, so alternative n has option n + 1 and
                    // the index is shifted back by one.
                    if (k == changedPart && option > 0)
                        for (const auto& w : p.choices[option - 1]) add(w);
                    break;
            }
        }
        return text;
    };
    // parts.size() is the index of no part, so both base samples use first alternatives; they
    // differ only when the pattern has a "*" or "[*]".
    std::vector<std::string> samples{build(parts.size(), 0, 0), build(parts.size(), 0, 1)};
    for (std::size_t k = 0; k < parts.size(); ++k) {
        // The extra option of an optional choice is its absence. Option 0 is covered by the base
        // samples, so the loop below starts at 1.
        const std::size_t options = parts[k].kind == Kind::Choice           ? parts[k].choices.size()
                                    : parts[k].kind == Kind::OptionalChoice ? parts[k].choices.size() + 1
                                                                            : 0;
        for (std::size_t o = 1; o < options; ++o) samples.push_back(build(k, o, 0));
    }
    return samples;
}

// Special patterns don't match here, not even an empty message; callers must ask SpecialKind. On
// failure stars is left empty.
bool RulePattern::Match(const std::vector<InputText::Word>& words, std::vector<std::string>& stars) const {
    stars.clear();
    if (special != Special::None) return false;
    // One column more than there are words, since a part may also be tried at the end of the
    // message.
    std::vector<bool> failed((parts.size() + 1) * (words.size() + 1), false);
    Spans spans;
    if (!MatchFrom(0, words, 0, spans, failed)) return false;
    for (const auto& [from, to] : spans) stars.push_back(Joined(words, from, to));
    return true;
}

bool RulePattern::MatchFrom(std::size_t part, const std::vector<InputText::Word>& words, std::size_t at, Spans& spans,
                            std::vector<bool>& failed) const {
    // The pattern must use up the whole message: words left over are a failure, which sends the
    // callers back to try another split.
    if (part == parts.size()) return at == words.size();
    // With 5 words, part 1 at position 2 has key 1 * 6 + 2 = 8. Whether the rest matches depends
    // only on these two numbers and not on earlier captures, so a failure holds for every path
    // that comes back here.
    const std::size_t key = part * (words.size() + 1) + at;
    if (failed[key]) return false;
    const bool ok = MatchPart(part, words, at, spans, failed);
    if (!ok) failed[key] = true;
    return ok;
}

bool RulePattern::MatchPart(std::size_t part, const std::vector<InputText::Word>& words, std::size_t at, Spans& spans,
                            std::vector<bool>& failed) const {
    const Part& p = parts[part];
    // Tries a capture of words [at, end) and the rest of the pattern after it.
    auto capture = [&](std::size_t end) {
        // Pushed before the recursion so that the ranges stand in pattern order, and popped on
        // failure so that the next try starts from the same list.
        spans.emplace_back(at, end);
        if (MatchFrom(part + 1, words, end, spans, failed)) return true;
        spans.pop_back();
        return false;
    };
    auto takeChoices = [&](bool captured) {
        for (const auto& choice : p.choices) {
            if (at + choice.size() > words.size()) continue;
            bool same = true;
            for (std::size_t k = 0; k < choice.size() && same; ++k) same = words[at + k].lower == choice[k];
            if (!same) continue;
            // An alternative that fits may still fail later, and then the next one is tried: for
            // "(ice cream|ice) cream" on "ice cream", the longer one leaves no word for "cream",
            // so "ice" is captured instead.
            if (captured ? capture(at + choice.size()) : MatchFrom(part + 1, words, at + choice.size(), spans, failed))
                return true;
        }
        return false;
    };
    switch (p.kind) {
        case Kind::Word:
            return at < words.size() && words[at].lower == p.word && MatchFrom(part + 1, words, at + 1, spans, failed);
        case Kind::OneWord:
            return at < words.size() && capture(at + 1);
        case Kind::Number: {
            std::size_t used = 0;
            // Only the length ReadNumber reports is tried; if the rest fails after it, no shorter
            // number is attempted.
            return Arithmetic::ReadNumber(words, at, used) && capture(at + used);
        }
        case Kind::Star:
        case Kind::OptionalStar:
            // Shortest first, so "* and *" splits at the first "and".
            for (std::size_t end = at + (p.kind == Kind::Star ? 1 : 0); end <= words.size(); ++end)
                if (capture(end)) return true;
            // At the end of the message "*" gets here without a try, as it needs a word, while
            // "[*]" has already tried the empty range.
            return false;
        case Kind::Choice:
            return takeChoices(true);
        case Kind::OptionalChoice:
            // Present is tried before absent: "[please] *" on "please help" captures "help", but
            // on "please" alone the optional part gives way and the star captures "please".
            return takeChoices(false) || MatchFrom(part + 1, words, at, spans, failed);
    }
    return false;
}

}  // namespace lumi::server
