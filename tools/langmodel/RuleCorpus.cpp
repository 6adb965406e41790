/*
 * Turns rule files into sample sentences and a word list. The constructor collects patterns and
 * word sets; Sentences hands each pattern to Expand, which parses it into nodes and draws random
 * sentences, asking Filler for the wildcards. One generator, seeded in Sentences, runs through all
 * the patterns, so an added pattern or an extra draw changes the sentences that come after it. Set
 * names are looked up in Expand and not while loading, so a pattern may use a set that a later
 * file defines.
 */
#include "RuleCorpus.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

namespace {

// What a wildcard stands for: first names (the most common thing users tell her), a few
// everyday words and phrases; word sets are added to these.
const std::vector<std::string> kNames = {"emma", "olivia", "sophie", "lily", "mia",  "amelia", "ella",    "grace",
                                         "jack", "oliver", "harry",  "leo",  "noah", "james",  "charlie", "max",
                                         "sam",  "alex",   "lucy",   "ben",  "anna", "tom",    "zoe",     "lumi"};
const std::vector<std::string> kPhrases = {
    "it",  "that",   "this", "you",     "me",      "my friend", "my mum", "a lot",     "really", "very much", "today",
    "now", "please", "lumi", "so much", "a story", "a game",    "my dog", "the house", "yes",    "no"};
const std::vector<std::string> kNumbers = {
    "one",    "two",    "three",   "four",   "five",       "six",    "seven", "eight",     "nine",         "ten",
    "eleven", "twelve", "fifteen", "twenty", "twenty one", "thirty", "fifty", "a hundred", "seven hundred"};

// Stripping "\r" as well lets files with Windows line endings read the same.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Empty words are skipped, so an optional part that was left out leaves no double space.
std::string Join(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& word : words)
        if (!word.empty()) out += (out.empty() ? "" : " ") + word;
    return out;
}

}  // namespace

// A pattern as a sequence of parts; each part offers its choices (texts, possibly empty).
struct RuleCorpus::Node {
    enum class Kind { Word, Choice, Wildcard, Number, Set } kind = Kind::Word;
    // Read for Choice and Wildcard parts; the other kinds are always spoken.
    bool optional = false;
    std::vector<std::string> choices;  // Word: one; Choice: the alternatives
    std::string set;
};

RuleCorpus::RuleCorpus(const std::filesystem::path& rulesDir) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(rulesDir))
        if (entry.path().extension() == ".rules") files.push_back(entry.path());
    // A directory is listed in no fixed order. Sorting fixes the order of the patterns, without
    // which one seed could give different sentences on another machine.
    std::sort(files.begin(), files.end());
    if (files.empty()) throw std::runtime_error("no rule files in " + rulesDir.string());
    for (const auto& file : files) {
        std::ifstream in(file);
        if (!in) throw std::runtime_error("cannot read " + file.string());
        for (std::string line; std::getline(in, line);) {
            line = Trim(line);
            // A line "words pets cat | dog" adds "cat" and "dog" to the set "pets". A set named
            // again, even in another file, grows instead of being replaced.
            if (line.rfind("words ", 0) == 0) {
                std::istringstream rest(line.substr(6));
                std::string name, list;
                rest >> name;
                std::getline(rest, list);
                auto& entries = wordSets_[name];
                std::istringstream items(Trim(list));
                for (std::string item; std::getline(items, item, '|');)
                    if (!Trim(item).empty()) entries.push_back(Trim(item));
            } else if (line.rfind("+ ", 0) == 0) {
                std::string pattern = Trim(line.substr(2));
                // "{weight=5} hello" becomes "hello".
                if (pattern.rfind("{weight=", 0) == 0) pattern = Trim(pattern.substr(pattern.find('}') + 1));
                if (pattern.find('<') != std::string::npos) continue;  // the empty turn, feedback: nothing said
                patterns_.push_back(pattern);
            }
        }
    }
}

// Optional wildcards draw 0 to 19 and required ones 0 to 5, and the same tests serve both. An
// optional one is thus empty 14 times in 20, while a required one is a name 2 times in 6, a phrase
// once and a word set entry 3 times.
std::string RuleCorpus::Filler(bool optional, std::mt19937& random) const {
    std::uniform_int_distribution<int> kind(0, optional ? 19 : 5);
    const int k = kind(random);
    auto pick = [&](const std::vector<std::string>& list) {
        std::uniform_int_distribution<std::size_t> at(0, list.size() - 1);
        return list[at(random)];
    };
    if (k >= 6) return {};  // an optional wildcard is most often nothing
    if (k <= 1) return pick(kNames);
    if (k == 2) return pick(kPhrases);
    // A word of a random word set: colours, pets, food...
    std::uniform_int_distribution<std::size_t> set(0, wordSets_.size() - 1);
    auto it = wordSets_.begin();
    std::advance(it, static_cast<long>(set(random)));
    // A set can be declared with nothing in it, and pick needs a list with at least one entry.
    return it->second.empty() ? pick(kPhrases) : pick(it->second);
}

// Gives up to `limit` different sentences, sorted, because they are gathered in a std::set. It may
// give fewer when the pattern has fewer, or when the attempts run out on duplicates.
std::vector<std::string> RuleCorpus::Expand(const std::string& pattern, std::size_t limit, std::mt19937& random,
                                            bool plain) const {
    // Parse into parts.
    std::vector<Node> nodes;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == ' ') {
            ++i;
            continue;
        }
        Node node;
        if (c == '(' || c == '[') {
            const char close = c == '(' ? ')' : ']';
            // The first closing mark ends the group, so groups do not nest.
            const auto end = pattern.find(close, i);
            if (end == std::string::npos) throw std::runtime_error("unbalanced pattern: " + pattern);
            const std::string inside = Trim(pattern.substr(i + 1, end - i - 1));
            node.optional = c == '[';
            // "[*]" is a wildcard that may stay empty; "(*)" means the same as a bare "*".
            if (inside == "*") {
                node.kind = Node::Kind::Wildcard;
            } else {
                node.kind = Node::Kind::Choice;
                std::istringstream items(inside);
                for (std::string item; std::getline(items, item, '|');) node.choices.push_back(Trim(item));
            }
            i = end + 1;
        } else {
            // Without a further space find gives npos, which min turns into the end of the
            // pattern.
            const auto end = std::min(pattern.find(' ', i), pattern.size());
            const std::string word = pattern.substr(i, end - i);
            i = end;
            if (word == "*" || word == "_") {
                node.kind = Node::Kind::Wildcard;
            } else if (word == "#") {
                node.kind = Node::Kind::Number;
            } else if (word[0] == '@') {
                node.kind = Node::Kind::Set;
                node.set = word.substr(1);
                if (!wordSets_.contains(node.set)) throw std::runtime_error("unknown word set @" + node.set);
            } else {
                node.choices = {word};
            }
        }
        nodes.push_back(std::move(node));
    }
    // Enumerate when the choices are few, otherwise draw; wildcards are always drawn.
    std::size_t combinations = 1;
    bool hasWildcard = false;
    for (const Node& node : nodes) {
        // Leaving an optional part out counts as one more choice: "(hi|hello) [there]" has 2 * 2 =
        // 4 combinations, so a limit of 10 comes down to 4.
        if (node.kind == Node::Kind::Choice) combinations *= node.choices.size() + (node.optional ? 1 : 0);
        if (node.kind == Node::Kind::Set) combinations *= wordSets_.at(node.set).size();
        if (node.kind == Node::Kind::Wildcard || node.kind == Node::Kind::Number) hasWildcard = true;
        // Capped after each factor, so that a long pattern cannot overflow the product.
        combinations = std::min<std::size_t>(combinations, 1u << 20);
    }
    // Wildcards and numbers are not in the product, so a pattern with one aims for the full limit.
    // "i am #" has 19 sentences at most; with a limit of 100 it stops after 2000 attempts.
    const std::size_t count = hasWildcard ? limit : std::min(limit, combinations);
    std::set<std::string> sentences;
    auto pick = [&](const std::vector<std::string>& list) {
        std::uniform_int_distribution<std::size_t> at(0, list.size() - 1);
        return list[at(random)];
    };
    // Draw; a bounded number of attempts, since duplicates do not count.
    for (std::size_t attempt = 0; sentences.size() < count && attempt < count * 20; ++attempt) {
        std::vector<std::string> words;
        for (const Node& node : nodes) {
            switch (node.kind) {
                case Node::Kind::Word:
                    words.push_back(node.choices.front());
                    break;
                case Node::Kind::Choice: {
                    // For an optional part the range holds one index past the last choice, which
                    // stands for leaving it out. "[a|b]" draws 0, 1 or 2, and 2 gives the empty
                    // text.
                    std::uniform_int_distribution<std::size_t> at(0, node.choices.size() - (node.optional ? 0 : 1));
                    const std::size_t chosen = at(random);
                    words.push_back(chosen < node.choices.size() ? node.choices[chosen] : std::string());
                    break;
                }
                case Node::Kind::Wildcard:
                    // In plain mode an optional wildcard takes nothing from the generator, so the
                    // draws after it differ from those of a normal run with the same seed.
                    words.push_back(plain && node.optional ? std::string() : Filler(node.optional, random));
                    break;
                case Node::Kind::Number:
                    words.push_back(pick(kNumbers));
                    break;
                case Node::Kind::Set:
                    words.push_back(pick(wordSets_.at(node.set)));
                    break;
            }
        }
        // A choice can hold several words with uneven spacing. Splitting and joining again leaves
        // single spaces, so that equal sentences compare equal in the set.
        std::string sentence = Join(SplitWords(Join(words)));
        // A pattern whose parts are all optional can come out empty; that uses up an attempt and
        // adds nothing.
        if (!sentence.empty()) sentences.insert(sentence);
    }
    return {sentences.begin(), sentences.end()};
}

std::vector<std::string> RuleCorpus::Sentences(std::size_t perPattern, unsigned seed, bool plain,
                                               bool balanced) const {
    std::mt19937 random(seed);
    std::vector<std::string> out;
    for (const auto& pattern : patterns_) {
        const auto expanded = Expand(pattern, perPattern, random, plain);
        // With `balanced`, 3 sentences and a perPattern of 8 are cycled through as 3, 3 and 2
        // copies. A pattern that gave nothing keeps a count of 0, so the modulo below is not
        // reached with an empty list.
        const std::size_t count = balanced && !expanded.empty() ? perPattern : expanded.size();
        for (std::size_t i = 0; i < count; ++i) out.push_back(expanded[i % expanded.size()]);
    }
    return out;
}

// Works on the pattern text instead of expanding it, so that no word depends on a random draw. The
// result is sorted and free of duplicates.
std::vector<std::string> RuleCorpus::Vocabulary() const {
    std::set<std::string> words;
    auto addWords = [&](const std::string& text) {
        for (const auto& word : SplitWords(text)) words.insert(word);
    };
    for (const auto& pattern : patterns_) {
        std::string plain;
        // Group marks become spaces, so "(hi|hello)" yields "hi" and "hello". Wildcard, number and
        // set marks are dropped afterwards, since the words they stand for are added from the sets
        // and lists below.
        for (char c : pattern) plain += (c == '(' || c == ')' || c == '[' || c == ']' || c == '|') ? ' ' : c;
        for (const auto& word : SplitWords(plain))
            if (word != "*" && word != "_" && word != "#" && word[0] != '@') words.insert(word);
    }
    for (const auto& [name, entries] : wordSets_)
        for (const auto& entry : entries) addWords(entry);
    for (const auto* list : {&kNames, &kPhrases, &kNumbers})
        for (const auto& entry : *list) addWords(entry);
    return {words.begin(), words.end()};
}

std::vector<std::string> RuleCorpus::ReadPhrases(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::vector<std::string> phrases;
    for (std::string line; std::getline(in, line);) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        // The lambda takes an unsigned char because std::tolower is undefined for negative values,
        // which bytes above 127 can be in a plain char.
        std::transform(line.begin(), line.end(), line.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        phrases.push_back(Join(SplitWords(line)));
    }
    return phrases;
}
