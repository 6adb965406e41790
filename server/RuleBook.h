#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "InputNormaliser.h"
#include "InputText.h"
#include "ReplyMarkupChecker.h"
#include "Rule.h"

namespace lumi::server {

// The rule script: every "*.rules" file of a folder, read in name order (docs/RULES.md).
//
//   animations NAME...   emotes NAME...   clips NAME...   names replies may use
//   words NAME a|b|c d   a word set, used in patterns as @NAME
//   sub FROM = TO        a substitution made on every message before matching
//   person FROM = TO     how <person> tells a captured word back ("my" = "your")
//   external VAR...      variables the app sets (avatar variables), read by rules
//   topic NAME           the rules below belong to NAME ("any" is tried in every topic)
//   + [{weight=N}] PATTERN   starts a rule (see RulePattern)
//   % PATTERN            her previous reply to the user must match PATTERN
//   ? VAR  /  ? !VAR     the rule holds only when VAR is set / not set
//   - [{weight=N}] REPLY one reply (reply markup); chosen among by weight, never twice in a row
//   = set VAR VALUE      remember VALUE for the user     = clear VAR
//   = topic NAME         move the user to a topic        = gems COUNT PERCENT
//   = redirect TEXT      answer as if the user had said TEXT
//
// Replies and values may hold <star>, <star2>..., <person>, <get VAR> and <get VAR|fallback>, and the
// computed <time>, <day>, <tomorrow>, <date>, <partofday>, <daysto MM-DD>, <calc> and <count>.
class RuleBook {
public:
    struct Diagnostic {
        std::string file;
        int line = 0;
        std::string message;
        std::string Text() const;  // "FILE:LINE: message"
    };

    // Throws std::runtime_error "FILE:LINE: reason" for the first fault found.
    static RuleBook LoadDirectory(const std::string& directory);
    static RuleBook LoadTexts(const std::vector<std::pair<std::string, std::string>>& namedTexts,
                              const std::string& origin);
    // The folder's "*.rules" files in name order; throws std::runtime_error when there are none.
    static std::vector<std::pair<std::string, std::string>> ReadFolder(const std::string& directory);
    // Reads what it can and lists every fault instead of stopping at the first.
    static RuleBook ReadTexts(const std::vector<std::pair<std::string, std::string>>& namedTexts,
                              const std::string& origin, std::vector<Diagnostic>& problems);

    struct Match {
        const Rule* rule = nullptr;
        std::vector<std::string> stars;
    };
    // The best rule for the message: the topic's rules, then those of "any", then the topic's
    // fallback, then the global one. previousReply holds the words of her last reply.
    Match Find(const std::string& topic, RulePattern::Special special, const std::vector<InputText::Word>& words,
               const std::vector<InputText::Word>& previousReply,
               const std::map<std::string, std::string>& variables) const;
    // What Find's index hands on for a message (topic and "any", fallbacks left out): the entries
    // read from its lists, and the rules that pass the pre-check there and have their patterns
    // tried in turn. For benchmarks.
    struct LookupCost {
        std::size_t listed = 0, candidates = 0;
    };
    LookupCost Cost(const std::string& topic, const std::vector<InputText::Word>& words,
                    const std::vector<InputText::Word>& previousReply) const;
    // The global fallback, for a redirect that goes round in circles.
    const Rule& Fallback() const;

    // A message as patterns see it.
    std::vector<InputText::Word> Words(std::string_view message) const { return normaliser.Words(message); }
    // What a reply says (markup and clips left out), as patterns see it.
    std::vector<InputText::Word> ReplyWords(std::string_view reply) const;

    struct ExpandContext {
        const std::vector<std::string>& stars;
        const std::map<std::string, std::string>& variables;
        std::chrono::system_clock::time_point now;
        std::string message = {};  // what the user said (after redirects), for <calc> and <count>
        const std::unordered_map<std::string, std::string>* person = nullptr;  // for <person>
    };
    // Fills in the tags; outside text is made safe before it enters a reply.
    static std::string Expand(const std::string& templateText, const ExpandContext& context);
    // A variable name with its {star} parts filled in from the captures.
    static std::string VariableName(const std::string& nameTemplate, const std::vector<std::string>& stars);

    const std::vector<Rule>& Rules() const { return rules; }  // in the order they are tried
    const std::unordered_map<std::string, std::string>& PersonTable() const { return personTable; }
    bool HasTopic(const std::string& topic) const;

    // Every reply checked against names (e.g. those the app's resources hold).
    void CheckReplies(const ReplyMarkupChecker& checker, std::vector<Diagnostic>& problems) const;
    // What loads but is wrong: duplicate triggers, rules an earlier one always beats, variables
    // read but never set.
    std::vector<Diagnostic> Lint() const;

private:
    RuleBook() = default;
    void ReadDeclarations(const std::string& fileName, std::string_view text, std::vector<Diagnostic>& problems);
    void ParseFile(const std::string& fileName, std::string_view text, std::vector<Diagnostic>& problems);
    void Check(const std::string& origin, std::vector<Diagnostic>& problems) const;
    void BuildIndex();
    // A rule with only common words goes under pairs of them; false when it cannot (then it is
    // filed under its rarest word as usual).
    struct TopicTable;
    bool FileUnderPair(std::uint32_t rule, TopicTable& table,
                       const std::unordered_map<std::string, std::size_t>& frequency);
    // The keys of a rule's first and last word (id + 1, 0 for any word), when it has them.
    std::vector<std::uint64_t> EdgeKeys(std::uint32_t rule) const;
    static constexpr std::uint64_t EdgeKey(std::uint64_t open, std::uint64_t close) { return open << 32 | close; }
    static constexpr std::size_t kMaxEdgeKeys = 16;     // first words times last words
    static constexpr std::size_t kCommonKey = 16;       // a key that files more rules than this is common
    static constexpr std::size_t kMaxPairKeys = 16;     // alternatives multiply: past this, no pairs
    static constexpr std::size_t kMaxPairedWords = 48;  // a message's common words, paired up to this
    // Calls visit with the rules of a topic that may match, in trying order, until it returns true.
    // With her previous reply, rules whose context it cannot match are left out too.
    bool VisitCandidates(const std::string& topic, const std::vector<InputText::Word>& words,
                         const std::vector<InputText::Word>* previous, const std::function<bool(std::uint32_t)>& visit,
                         LookupCost* cost = nullptr) const;
    // All of them.
    std::vector<std::uint32_t> Candidates(const std::string& topic, const std::vector<InputText::Word>& words) const;
    // The ids of the message's words the book knows, sorted.
    std::vector<std::uint32_t> WordIds(const std::vector<InputText::Word>& words) const;
    // False when a word a pattern needs is missing from the words: most rules an index word
    // brings in fail here, long before their pattern is tried.
    struct Needs;
    static bool MayMatch(const Needs& need, const std::vector<InputText::Word>& words,
                         const std::vector<std::uint32_t>& messageIds);
    bool Holds(const Rule& rule, const std::vector<std::string>& stars,
               const std::map<std::string, std::string>& variables) const;

    // A rule as an index list holds it: with a digest of its needs, so that most rules a list
    // brings in are ruled out without a look at the rule itself.
    struct Entry {
        std::uint32_t rule = 0;
        std::uint16_t minWords = 0, maxWords = 0;  // clamped: 0xffff stands for more
        std::uint64_t words = 0;                   // a bit per word the message must hold (WordBit)
    };
    using List = std::vector<Entry>;
    static constexpr std::uint64_t WordBit(std::uint32_t id) { return std::uint64_t{1} << (id % 64); }
    struct TopicTable {
        std::unordered_map<std::string, List> byWord;  // by a word the message must hold
        List unkeyed;                                  // rules no single word rules out
        std::vector<std::uint32_t> fallbacks;          // patterns that take anything
        std::vector<std::uint32_t> specials;           // <empty>, <goodfb>, <badfb>, <full>
        // Rules whose every word is common, filed under two of their words (ids, smaller first in
        // the high half), so a common word does not bring in all of them; and the same rules under
        // each word of one part, for messages with too many common words to pair.
        std::unordered_map<std::uint64_t, List> byPair;
        std::unordered_map<std::uint32_t, List> byCommonWord;
        // Rules whose first or last word is fixed, by that word or both (EdgeKey): one lookup of
        // each kind per message.
        std::unordered_map<std::uint64_t, List> byEdge;
    };

    std::vector<Rule> rules;
    std::unordered_map<std::string, TopicTable> topics;
    std::unordered_map<std::string, std::uint32_t> wordIds;
    std::vector<bool> pairKeyWord;  // by word id: the word keys some rule's pair
    // Per rule: what a message needs before the pattern is tried (and her previous reply before the
    // context is). The ids of the words each required part may start with, the length, and the
    // first and last word.
    struct Needs {
        std::vector<std::vector<std::uint32_t>> parts;
        std::size_t minWords = 0, maxWords = 0;
        std::vector<std::string> opening, closing;  // empty: any word
        std::int32_t context = -1;                  // what her previous reply needs (contextNeeds), if anything
    };
    std::vector<Needs> needs;
    std::vector<Needs> contextNeeds;
    std::vector<Entry> entries;  // by rule
    RulePattern::WordSets wordSets;
    InputNormaliser normaliser;
    ReplyMarkupChecker::Names names;
    std::vector<std::string> externalVariables;
    std::unordered_map<std::string, std::string> personTable;  // "my" -> "your", "i" -> "you"...
};

}  // namespace lumi::server
