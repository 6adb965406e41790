// The rule index only narrows the search: whatever it files a rule under, Find answers as a
// plain walk over every rule in trying order would.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "RuleBook.h"

namespace lumi::server::test {
namespace {

using Words = std::vector<InputText::Word>;
using Variables = std::map<std::string, std::string>;

// Find's order without an index: the topic's rules, those of "any", the topic's fallbacks, the
// global ones; the first rule whose pattern, context and conditions hold.
RuleBook::Match WalkEveryRule(const RuleBook& book, const std::string& topic, const Words& words, const Words& previous,
                              const Variables& variables) {
    // A catch-all rule that carries a context is not a fallback: it stays in the ordinary pass and
    // so can win before a topic's own fallback. Conditions play no part in this split, so a
    // catch-all with only a condition still waits for the fallback passes.
    auto isFallback = [](const Rule& rule) { return rule.pattern.MatchesAnything() && !rule.context; };
    // The variable's name may be built from the captures, so this must run after the pattern has
    // matched and filled stars.
    auto holds = [&](const Rule& rule, const std::vector<std::string>& stars) {
        for (const auto& condition : rule.conditions) {
            const auto it = variables.find(RuleBook::VariableName(condition.variable, stars));
            // A variable that is missing and one that holds an empty string both count as not set.
            // A rule with several conditions fails at the first that does not hold.
            if ((it != variables.end() && !it->second.empty()) != condition.mustBeSet) return false;
        }
        return true;
    };
    // An unknown topic is left with the two "any" passes, and so is "any" itself, which would
    // otherwise be walked twice.
    const bool inTopic = topic != "any" && book.HasTopic(topic);
    // Each pass names a topic and says whether it looks at fallbacks or at the other rules.
    std::vector<std::pair<std::string, bool>> passes;
    if (inTopic) passes.emplace_back(topic, false);
    passes.emplace_back("any", false);
    if (inTopic) passes.emplace_back(topic, true);
    passes.emplace_back("any", true);
    // Within a pass the first rule that holds wins, so the result rests on Rules() being in trying
    // order.
    for (const auto& [passTopic, fallbacks] : passes)
        for (const Rule& rule : book.Rules()) {
            // A fresh match for each rule keeps the captures of one that fails on its context or
            // conditions out of the result.
            RuleBook::Match match;
            // Captures of the context are dropped, because conditions and the result use only
            // those of the message.
            std::vector<std::string> unused;
            // The order matters: Match fills the captures that holds reads. Special patterns such
            // as <empty> are left out, since the tests call Find with Special::None.
            if (rule.topic != passTopic || rule.pattern.SpecialKind() != RulePattern::Special::None ||
                isFallback(rule) != fallbacks || !rule.pattern.Match(words, match.stars) ||
                (rule.context && !rule.context->Match(previous, unused)) || !holds(rule, match.stars))
                continue;
            match.rule = &rule;
            return match;
        }
    return {};
}

// Rules the index could wrongly pass over, each answering with its own name, amid rules of a few
// common words (so that their words key many rules and go under pairs and edges), and fifty more
// common words for a message too rich to pair.
std::string TrickyBook() {
    // The last line of this text goes back to topic "any". Without it the filler rules and the
    // final FALLBACK added further down would belong to "game".
    std::string text =
        "words colour red|blue|green|yellow|pink|purple|orange|black|white|brown|grey|gold|silver|cyan|teal|navy|"
        "lime\n"
        "words pet dog|guinea pig|cat\n"
        "+ <empty>\n- hi\n"
        "+ (apple|bear) * apple\n- SAME_WORD_IN_CHOICE_AND_END\n"
        "+ [*] cat [*] cat [*]\n- SAME_WORD_TWICE\n"
        "+ [*] cat [*] cat [*] dog [*]\n- SAME_WORD_TWICE_AND_ANOTHER\n"
        "+ [hello|hi] apple pie\n- OPTIONAL_OPENING\n"
        "+ # apples\n- NUMBER_OPENING\n"
        "+ (ice cream|cake) please\n- MULTIWORD_OPENING\n"
        "+ i like (ice cream|cake)\n- MULTIWORD_CLOSING\n"
        "+ _ is apple\n- ONE_WORD_OPENING\n"
        "+ @colour [*] bear\n- WIDE_SET_OPENING\n"
        "+ @pet is apple\n- SET_OPENING\n"
        "+ [*] hat\n- CLOSING_ONLY\n"
        "+ hat [*]\n- OPENING_ONLY\n"
        "+ {weight=5} [*] fish [*]\n- HEAVY\n"
        "+ _\n% what is your name\n- NAME_FROM_CONTEXT\n"
        "+ yes [*]\n% * dance *\n- YES_DANCE\n"
        "+ [*]\n% shall we play\n- ANYTHING_IN_CONTEXT\n"
        "+ my name is *\n? name\n- NAME_KNOWN\n"
        "+ my name is *\n- NAME_NEW\n"
        "topic game\n"
        "+ [*] apple [*]\n- GAME_APPLE\n"
        "+ hat bear\n- GAME_HAT_BEAR\n"
        "+ *\n- GAME_FALLBACK\n"
        "topic any\n";
    // The random test draws these same eight words by their position in its vocabulary, so the two
    // lists must change together. They stand in alphabetical order, but the comparisons below work
    // on the words themselves.
    const std::vector<std::string> common = {"apple", "bear", "cat", "dog", "egg", "fish", "goat", "hat"};
    std::size_t reply = 0;
    // The running number gives each filler a reply of its own, so a wrong winner can be told from
    // its reply.
    auto add = [&](const std::string& trigger) {
        text += "+ " + trigger + "\n- filler " + std::to_string(reply++) + "\n";
    };
    for (const auto& a : common)
        for (const auto& b : common) {
            if (a == b) continue;
            add(a + " " + b);
            add("[*] " + a + " " + b + " [*]");
            // Only triples that rise or fall all the way are added: "apple, bear, cat" and "cat,
            // bear, apple", but not "apple, cat, bear". Eight words give 56 of each kind, 112 in
            // all.
            for (const auto& c : common)
                if (c != a && c != b && (a < b) == (b < c)) add("[*] " + a + " [*] " + b + " [*] " + c);
            // The closing word comes from the two lengths and may repeat one of the choices. For
            // apple and bear, (5 + 4) % 8 is 1, which gives "(apple|bear) * bear".
            if (a < b) add("(" + a + "|" + b + ") * " + common[(a.size() + b.size()) % common.size()]);
        }
    for (const auto& a : common) add(a + " @pet [*]");
    // This makes 52 * 18 = 936 rules, with each u word closing 52 of them. As j stays below 52,
    // the two v words always differ: k = 50 and j = 5 give v50, v3 and u5.
    for (int k = 0; k < 52; ++k)
        for (int j = 1; j <= 18; ++j)
            add("[*] v" + std::to_string(k) + " [*] v" + std::to_string((k + j) % 52) + " [*] u" + std::to_string(j));
    // The global fallback takes at least one word, so a message with words in it always finds some
    // rule.
    return text + "+ *\n- FALLBACK\n";
}

// gtest builds the fixture anew for each test, so each one loads its own book. The rule pointers
// compared here point into that book and hold only while it lives.
class RuleIndex : public ::testing::Test {
protected:
    RuleBook book = RuleBook::LoadTexts({{"tricky.rules", TrickyBook()}}, "tricky");

    // Compares the index with the walk on both the rule and its captures, then returns the
    // winner's first reply, by which the tricky rules name themselves. It returns an empty string
    // if no rule was found.
    std::string Answer(const std::string& message, const std::string& topic = "any", const std::string& previous = "",
                       const Variables& variables = {}) {
        const auto words = book.Words(message), before = book.Words(previous);
        const auto found = book.Find(topic, RulePattern::Special::None, words, before, variables);
        const auto walked = WalkEveryRule(book, topic, words, before, variables);
        EXPECT_EQ(found.rule, walked.rule) << message;
        EXPECT_EQ(found.stars, walked.stars) << message;
        return found.rule ? found.rule->replies.front() : "";
    }
};

// The expected replies are written out because agreement between Find and the walk would not show
// that the intended rule won.
TEST_F(RuleIndex, RulesAnIndexCouldSkipStillWin) {
    struct Case {
        std::string message, topic, previous;
        Variables variables;
        std::string reply;
    };
    // "goat fish bear" also fits the filler "[*] goat [*] fish [*] bear", which has more words,
    // yet HEAVY wins by its weight. In "game", "my name is sam" meets no rule of the topic and
    // reaches "any", while "zebra" stops at the topic's fallback before the global one.
    const std::vector<Case> cases = {
        {"apple zebra apple", "any", "", {}, "SAME_WORD_IN_CHOICE_AND_END"},
        {"bear zebra crossing apple", "any", "", {}, "SAME_WORD_IN_CHOICE_AND_END"},
        {"a cat and a cat", "any", "", {}, "SAME_WORD_TWICE"},
        {"a cat and a cat and a dog today", "any", "", {}, "SAME_WORD_TWICE_AND_ANOTHER"},
        {"apple pie", "any", "", {}, "OPTIONAL_OPENING"},
        {"hello apple pie", "any", "", {}, "OPTIONAL_OPENING"},
        {"7 apples", "any", "", {}, "NUMBER_OPENING"},
        {"twenty one apples", "any", "", {}, "NUMBER_OPENING"},
        {"ice cream please", "any", "", {}, "MULTIWORD_OPENING"},
        {"cake please", "any", "", {}, "MULTIWORD_OPENING"},
        {"i like ice cream", "any", "", {}, "MULTIWORD_CLOSING"},
        {"zebra is apple", "any", "", {}, "ONE_WORD_OPENING"},
        {"lime and a bear", "any", "", {}, "WIDE_SET_OPENING"},
        {"guinea pig is apple", "any", "", {}, "SET_OPENING"},
        {"where is my hat", "any", "", {}, "CLOSING_ONLY"},
        {"hat", "any", "", {}, "CLOSING_ONLY"},
        {"hat on my head", "any", "", {}, "OPENING_ONLY"},
        {"goat fish bear", "any", "", {}, "HEAVY"},
        {"sam", "any", "what is your name?", {}, "NAME_FROM_CONTEXT"},
        {"sam", "any", "", {}, "FALLBACK"},
        {"yes please", "any", "shall i dance for you", {}, "YES_DANCE"},
        {"zebra crossing", "any", "shall we play", {}, "ANYTHING_IN_CONTEXT"},
        {"my name is sam", "any", "", {}, "NAME_NEW"},
        {"my name is sam", "any", "", {{"name", "Sam"}}, "NAME_KNOWN"},
        {"an apple a day", "game", "", {}, "GAME_APPLE"},
        {"hat bear", "game", "", {}, "GAME_HAT_BEAR"},
        {"my name is sam", "game", "", {}, "NAME_NEW"},
        {"zebra", "game", "", {}, "GAME_FALLBACK"},
        {"zebra", "no_such_topic", "", {}, "FALLBACK"},
    };
    for (const auto& c : cases) EXPECT_EQ(Answer(c.message, c.topic, c.previous, c.variables), c.reply) << c.message;
}

// Random messages over the book's words (and a few it does not know), short ones and some with
// more common words than are paired, in each topic and context.
TEST_F(RuleIndex, FindAnswersAsAWalkOverEveryRule) {
    // Positions matter: the first eight entries must stay the common words of TrickyBook, and the
    // v and u words added below must stay the last 70.
    std::vector<std::string> vocabulary = {"apple", "bear", "cat",   "dog",    "egg",   "fish",  "goat",
                                           "hat",   "i",    "like",  "ice",    "cream", "cake",  "please",
                                           "is",    "7",    "seven", "guinea", "pig",   "red",   "lime",
                                           "hello", "pie",  "my",    "name",   "yes",   "zebra", "apples"};
    for (int k = 0; k < 52; ++k) vocabulary.push_back("v" + std::to_string(k));
    for (int j = 1; j <= 18; ++j) vocabulary.push_back("u" + std::to_string(j));
    const std::vector<std::string> previous = {"", "what is your name", "shall i dance for you", "shall we play"};
    // A fixed seed lets a failing message come up again on the next run with the same standard
    // library.
    std::mt19937 random(5);
    std::set<const Rule*> winners;
    int fallbacks = 0;
    // Topic and variables follow from n: every fourth round is in "game", always with the name
    // known, and odd rounds have no variables. The 30 long messages fall on odd rounds, so they
    // run in "any" without variables.
    for (int n = 0; n < 1500; ++n) {
        std::string message;
        if (n % 50 == 49) {
            // Too many common words to pair, ending on one that closes many rules.
            std::vector<std::string> all(vocabulary.end() - 70, vocabulary.end());
            std::shuffle(all.begin(), all.end(), random);
            for (const auto& word : all) message += word + " ";
            // The added word picks a group of 52 rules by their closing word: n = 49 gives 1 + 49
            // % 18 = 14, so the message ends on u14.
            message += "u" + std::to_string(1 + n % 18);
        } else {
            // The length, 1 to 9 words, is drawn once before the loop. About half of the words
            // come from the first eight, so that words sharing a rule often meet.
            for (std::size_t w = 0, length = 1 + random() % 9; w < length; ++w)
                message += vocabulary[random() % 2 ? random() % 8 : random() % vocabulary.size()] + " ";
        }
        const auto words = book.Words(message), before = book.Words(previous[random() % previous.size()]);
        const std::string topic = n % 4 == 0 ? "game" : "any";
        const Variables variables = n % 2 ? Variables{} : Variables{{"name", "Sam"}};
        const auto found = book.Find(topic, RulePattern::Special::None, words, before, variables);
        const auto walked = WalkEveryRule(book, topic, words, before, variables);
        ASSERT_EQ(found.rule, walked.rule) << message;
        ASSERT_EQ(found.stars, walked.stars) << message;
        winners.insert(found.rule);
        // The rule can be used without a null check because each message has at least one word,
        // which the book's last rule accepts.
        fallbacks += found.rule->pattern.MatchesAnything();
    }
    // Most messages meet some rule of their own, not only the fallbacks.
    EXPECT_GT(winners.size(), 100u);
    // 750 is half of the 1500 rounds.
    EXPECT_LT(fallbacks, 750);
}

}  // namespace
}  // namespace lumi::server::test
