// Each feature of the rule language on a small script of its own, through the real engine and
// a SQLite file.
#include <map>
#include <set>

#include "Arithmetic.h"
#include "ConversationEngine.h"
#include "ConversationStore.h"
#include "RuleBook.h"
#include "ServerFixture.h"

namespace lumi::server::test {
namespace {

// 2026-12-24 15:05:00 UTC, a Thursday.
const auto kChristmasEve = std::chrono::system_clock::time_point(std::chrono::seconds(1798124700));

// A conversation with one script; Restart keeps the database and starts a new engine on it.
class ScriptChat {
public:
    // The greeting and the fallback come first because LoadDirectory refuses a folder that lacks
    // either. A message that no rule of the script takes therefore answers FALLBACK, which many
    // tests below look for.
    explicit ScriptChat(const std::string& script, std::uint32_t seed = 3) : seed(seed) {
        dir.Write("a.rules", "+ <empty>\n- hello\n+ *\n- FALLBACK\n" + script);
        Restart();
    }
    void Restart() {
        // The engine was built on *store, so it has to go before the store does.
        engine.reset();
        store.reset();  // a restart: the old store has let go of the file before the new one opens it
        store = std::make_unique<ConversationStore>(dir.File("chat.sqlite3"));
        // The new engine starts from the same seed and the same fixed time, so whatever it still
        // knows of earlier messages comes from the database.
        engine = std::make_unique<ConversationEngine>(RuleBook::LoadDirectory(dir.path.string()), *store, seed, nullptr,
                                                      [] { return kChristmasEve; });
    }
    // The bot is the same throughout, so the user's name alone tells conversations apart.
    std::string Say(const std::string& message, const std::string& user = "u") {
        return engine->Reply(user, "bot", message);
    }
    // Reads the store and not the engine, so a test sees what was really saved.
    std::map<std::string, std::string> Variables(const std::string& user = "u") {
        return store->LoadUser(user, "bot").variables;
    }

    // Members are destroyed in reverse order, so the engine and then the store are gone before the
    // folder that holds the database.
    TempDir dir;
    std::uint32_t seed;
    std::unique_ptr<ConversationStore> store;
    std::unique_ptr<ConversationEngine> engine;
};

// Substitutions, case, punctuation, blanks and stretched letters are all settled before a pattern
// is tried. "helloooooo" must end with one o and "coooool" must keep two, so cutting each run to a
// fixed length would not do.
TEST(RuleLanguage, MessagesAreNormalisedBeforeMatching) {
    ScriptChat chat(
        "sub what's = what is\nsub u = you\nsub color = colour\n"
        "+ what is up\n- UP\n+ hello\n- HELLO\n+ i like you\n- LIKE\n+ my colour\n- COLOUR\n+ cool\n- COOL\n");
    // The three escaped bytes are a curly apostrophe in UTF-8, which has to work like the plain
    // one in the script's "what's". The last row shows that a substitution alone is not enough:
    // "what is down" still needs a rule.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"What's up?!", "UP"},       {"WHAT\xE2\x80\x99S   UP", "UP"}, {"helloooooo", "HELLO"}, {"'Hello!'", "HELLO"},
        {"i LIKE u", "LIKE"},        {"my color...", "COLOUR"},        {"coooool", "COOL"},     {"what is up", "UP"},
        {"what's down", "FALLBACK"},
    };
    for (const auto& [message, reply] : cases) EXPECT_EQ(chat.Say(message), reply) << message;
}

// Matching ignores case, but a capture keeps the words as the user typed them. A number or a
// member of a word set may span several words, while _ takes exactly one, so "Sam Smith" falls
// through.
TEST(RuleLanguage, WordSetsNumbersAndOneWordWildcardsCapture) {
    ScriptChat chat(
        "words pet dog|guinea pig|cat\n"
        "+ i have a @pet\n- PET <star>\n"
        "+ i am # years old\n- AGE <star>\n"
        "+ call me _\n- NAME <star>\n"
        "+ what is [the] time\n- TIME\n");
    EXPECT_EQ(chat.Say("I have a Guinea Pig"), "PET Guinea Pig");
    EXPECT_EQ(chat.Say("i have a dog"), "PET dog");
    EXPECT_EQ(chat.Say("i have a lion"), "FALLBACK");
    EXPECT_EQ(chat.Say("I am twenty one years old"), "AGE twenty one");
    EXPECT_EQ(chat.Say("i am 7 years old"), "AGE 7");
    EXPECT_EQ(chat.Say("i am many years old"), "FALLBACK");
    EXPECT_EQ(chat.Say("call me Sam"), "NAME Sam");
    EXPECT_EQ(chat.Say("call me Sam Smith"), "FALLBACK");
    EXPECT_EQ(chat.Say("what is the time"), "TIME");
    EXPECT_EQ(chat.Say("what is time"), "TIME");
}

// Her previous reply decides what a bare "yes" means, and it is kept across a restart.
TEST(RuleLanguage, HerPreviousReplyIsContextAndSurvivesARestart) {
    ScriptChat chat(
        "+ offer\n- Shall I dance for you?\n"
        "+ yes\n% shall i dance for you\n- DANCING\n"
        "+ yes\n- PLAIN YES\n");
    chat.Say("offer");
    EXPECT_EQ(chat.Say("yes"), "DANCING");
    // The first "yes" made DANCING her previous reply, so the question no longer stands before the
    // second.
    EXPECT_EQ(chat.Say("yes"), "PLAIN YES");
    chat.Say("offer");
    // Another user has no such question before them, and their "yes" leaves the first user's
    // context as it was for the check after the restart.
    EXPECT_EQ(chat.Say("yes", "someone-else"), "PLAIN YES");
    chat.Restart();
    EXPECT_EQ(chat.Say("yes"), "DANCING");
}

// A capture used in a name is put in lower case and joined with underscores, so "Ice Cream" is
// kept as favourite_ice_cream. Setting, asking and forgetting build the name in the same way and
// so meet at the same fact.
TEST(RuleLanguage, FactsAreKeptUnderNamesMadeFromCapturesAndAskedBack) {
    ScriptChat chat(
        "+ my favourite * is *\n= set favourite_{star} <star2>\n- OK\n"
        "+ what is my favourite *\n? favourite_{star}\n- IT IS <get favourite_{star}>\n"
        "+ what is my favourite *\n- NOT TOLD\n"
        "+ forget my favourite *\n= clear favourite_{star}\n- FORGOTTEN\n");
    chat.Say("my favourite Ice Cream is mint");
    chat.Say("my favourite animal is a fox");
    EXPECT_EQ(chat.Variables().at("favourite_ice_cream"), "mint");
    EXPECT_EQ(chat.Say("what is my favourite ice cream"), "IT IS mint");
    EXPECT_EQ(chat.Say("what is my favourite animal"), "IT IS a fox");
    // With no such fact the rule with the condition does not hold, and the same pattern without
    // one answers.
    EXPECT_EQ(chat.Say("what is my favourite film"), "NOT TOLD");
    chat.Say("forget my favourite animal");
    EXPECT_EQ(chat.Say("what is my favourite animal"), "NOT TOLD");
}

// Each word is swapped once: "you" becomes "me" and is not turned back by "me = you". <star>
// repeats the capture unchanged, and words without a swap, such as "Cat", keep their capitals.
TEST(RuleLanguage, PersonTellsACaptureBackFromHerSide) {
    ScriptChat chat("person my = your\nperson me = you\nperson you = me\n+ i want *\n- You want <person>? <star>.\n");
    EXPECT_EQ(chat.Say("I want you to hug my Cat"), "You want me to hug your Cat? you to hug my Cat.");
}

// "ping" leads to "pong" and back again, so following redirects has to stop somewhere; it then
// ends in the fallback.
TEST(RuleLanguage, RedirectsAnswerAsAnotherMessageAndCirclesEnd) {
    ScriptChat chat(
        "+ hiya *\n= redirect <star>\n+ how are you\n- FINE\n"
        "+ ping\n= redirect pong\n+ pong\n= redirect ping\n");
    EXPECT_EQ(chat.Say("hiya how are you"), "FINE");
    EXPECT_EQ(chat.Say("ping"), "FALLBACK");
}

// Four replies make a round of four. The restart comes after the sixth, in the middle of the
// second round, so the replies already used in it must come back from the database.
TEST(RuleLanguage, RepliesDoNotRepeatUntilEveryOneWasGivenAndCyclesSurviveARestart) {
    ScriptChat chat("+ joke\n- A\n- B\n- C\n- D\n");
    std::vector<std::string> said;
    for (int i = 0; i < 6; ++i) said.push_back(chat.Say("joke"));
    chat.Restart();
    for (int i = 0; i < 6; ++i) said.push_back(chat.Say("joke"));
    // Checks the rounds at 0 to 3 and 4 to 7; the second one spans the restart.
    for (std::size_t start = 0; start + 4 <= 8; start += 4)
        EXPECT_EQ(std::set<std::string>(said.begin() + start, said.begin() + start + 4).size(), 4u) << start;
    // Neighbours must differ across rounds too, so the last reply of one round may not open the
    // next.
    for (std::size_t i = 1; i < said.size(); ++i) EXPECT_NE(said[i], said[i - 1]) << i;
}

// Two replies make a round of two, so each turn of the loop is one whole round and "first" is what
// opened it. The weight makes HEAVY likely to lead but not certain, hence 15 of 20 and not all of
// them.
TEST(RuleLanguage, AHeavierReplyUsuallyOpensEachRound) {
    ScriptChat chat("+ pick\n- {weight=50} HEAVY\n- LIGHT\n");
    int heavyFirst = 0;
    for (int round = 0; round < 20; ++round) {
        const std::string first = chat.Say("pick"), second = chat.Say("pick");
        EXPECT_NE(first, second);
        if (first == "HEAVY") ++heavyFirst;
    }
    EXPECT_GE(heavyFirst, 15);
}

// At 15.05 UTC it is 16.05 in Paris, 10.05 in New York and already 0.05 on Friday the 25th in
// Tokyo, so the weekday and date must move with the hour. A plain place name such as "new york"
// works as well as a full zone name.
TEST(RuleLanguage, TimeAndDateFollowTheUsersTimeZone) {
    ScriptChat chat(
        "+ my zone is *\n= set timezone <star>\n- OK\n"
        "+ now\n- <time> / <day> / <date> / <partofday>\n"
        "+ christmas\n- <daysto 12-25> <daysto 01-01>\n");
    struct Case {
        std::string zone, reply;
    };
    const std::vector<Case> cases = {
        {"UTC", "3.05 in the afternoon / Thursday / Thursday 24 December 2026 / afternoon"},
        {"Europe/Paris", "4.05 in the afternoon / Thursday / Thursday 24 December 2026 / afternoon"},
        {"new york", "10.05 in the morning / Thursday / Thursday 24 December 2026 / morning"},
        {"Tokyo", "12.05 at night / Friday / Friday 25 December 2026 / night"},
    };
    for (const auto& c : cases) {
        chat.Say("my zone is " + c.zone);
        EXPECT_EQ(chat.Say("now"), c.reply) << c.zone;
    }
    // Back to UTC, where it is still the 24th: one day to 25 December and eight to 1 January,
    // which falls in the next year.
    chat.Say("my zone is UTC");
    EXPECT_EQ(chat.Say("christmas"), "1 8");
    // A place the database does not know falls back to the server's own clock.
    chat.Say("my zone is Narnia");
    // The server's own zone differs between machines, so only the presence of an answer can be
    // checked.
    EXPECT_FALSE(chat.Say("now").empty());
}

TEST(RuleLanguage, SumsAndCountingAreWorkedOut) {
    struct Case {
        std::string text;
        std::optional<std::string> result;
    };
    // Multiplication binds before addition, so 2 plus 3 times 4 is 14. Dividing by zero, a product
    // that is too large and words that hold no sum give no result instead of a wrong one.
    const std::vector<Case> sums = {
        {"what is 7 plus 5", "12"},       {"two times three", "6"},
        {"ten divided by four", "2.5"},   {"twenty one minus one", "20"},
        {"2 plus 3 times 4", "14"},       {"one hundred and five plus 1", "106"},
        {"5 divided by 0", std::nullopt}, {"what is love", std::nullopt},
        {"9 take away 10", "-1"},         {"999999999999 times 999999999999", std::nullopt},
    };
    for (const auto& c : sums) EXPECT_EQ(Arithmetic::Evaluate(InputText::Words(c.text)), c.result) << c.text;
    EXPECT_EQ(Arithmetic::Count(InputText::Words("count to five")), "1, 2, 3, 4, 5");
    EXPECT_EQ(Arithmetic::Count(InputText::Words("count from 8 to 10")), "8, 9, 10");
    // A range that is too long or runs backwards is refused as a whole, not cut short.
    EXPECT_EQ(Arithmetic::Count(InputText::Words("count to 500")), std::nullopt);
    EXPECT_EQ(Arithmetic::Count(InputText::Words("count from 9 to 2")), std::nullopt);

    // The text after | is said when there is no result, as for "count to 99". A "+" typed between
    // digits is read as the word "plus", so "3+4" fits the same pattern.
    ScriptChat chat("+ [*] # plus # [*]\n- <calc|TOO HARD>\n+ count to #\n- <count|TOO MANY>\n");
    EXPECT_EQ(chat.Say("what is six plus 7 please"), "13");
    EXPECT_EQ(chat.Say("what's 3+4?"), "7");
    EXPECT_EQ(chat.Say("count to 3"), "1, 2, 3");
    EXPECT_EQ(chat.Say("count to 99"), "TOO MANY");
}

// Inside a topic its own rules come first, then every "any" rule, then its fallback, and only
// then the global one.
TEST(RuleLanguage, TopicsHaveAFallbackOfTheirOwnBeforeTheGlobalOne) {
    ScriptChat chat(
        "+ play\n= topic game\n- PLAYING\n+ hello\n- HELLO\n"
        "topic game\n+ hello\n- GAME HELLO\n+ stop\n= topic any\n- STOPPED\n+ *\n- GAME FALLBACK\n");
    EXPECT_EQ(chat.Say("hello"), "HELLO");
    EXPECT_EQ(chat.Say("zzz"), "FALLBACK");
    // The reply to "play" moves the conversation into "game", where it stays until "stop" leads it
    // back to "any".
    chat.Say("play");
    EXPECT_EQ(chat.Say("hello"), "GAME HELLO");
    EXPECT_EQ(chat.Say("zzz"), "GAME FALLBACK");
    chat.Say("stop");
    EXPECT_EQ(chat.Say("zzz"), "FALLBACK");
}

// Rules are tried from the most specific: a context, more words, fewer wildcards, conditions.
TEST(RuleLanguage, MoreSpecificRulesWinWhateverTheirOrderInTheFile) {
    // "can you dance" fits three of these rules, and the one with three fixed words wins although
    // it stands second. The rule for a singer is tried before its twin, but with no such fact set
    // it does not hold, so NO SINGER answers.
    ScriptChat chat(
        "+ [*] dance [*]\n- ANY DANCE\n"
        "+ [*] can you dance [*]\n- CAN YOU DANCE\n"
        "+ {weight=-1} can you *\n- CAN YOU SOMETHING\n"
        "+ can you sing\n? singer\n- YES SINGER\n"
        "+ can you sing\n- NO SINGER\n");
    EXPECT_EQ(chat.Say("dance"), "ANY DANCE");
    EXPECT_EQ(chat.Say("lumi can you dance please"), "CAN YOU DANCE");
    EXPECT_EQ(chat.Say("can you dance"), "CAN YOU DANCE");
    EXPECT_EQ(chat.Say("can you swim"), "CAN YOU SOMETHING");
    EXPECT_EQ(chat.Say("can you sing"), "NO SINGER");
}

// The limit is 128 facts for a user. n0 to n127 fill it, a new name is then refused, and a known
// name can still take a new value because the count does not grow.
TEST(RuleLanguage, MemoryIsBoundedAndARefusalChangesNothing) {
    ScriptChat chat("+ remember *\n= set fact_{star} <star>\n- KEPT\n+ <full>\n- FULL\n");
    for (int i = 0; i < 128; ++i) ASSERT_EQ(chat.Say("remember n" + std::to_string(i)), "KEPT") << i;
    EXPECT_EQ(chat.Say("remember one more"), "FULL");
    // The refused fact was not stored, and the count shows that nothing but facts is kept among
    // the variables.
    EXPECT_EQ(chat.Variables().size(), 128u);
    EXPECT_EQ(chat.Say("remember n5"), "KEPT");  // changing a kept fact still works

    ScriptChat longer("+ my name is *\n= set name <star>\n- HI <get name>\n");
    EXPECT_EQ(longer.Say("my name is Ann"), "HI Ann");
    // The name comes to 499 characters, too long for one fact, so the store refuses it although it
    // is nearly empty.
    std::string huge = "my name is";
    for (int i = 0; i < 100; ++i) huge += " abcd";
    // No <full> rule in this script: her own words.
    EXPECT_NE(longer.Say(huge).find("too full"), std::string::npos);
    // A refused change keeps the old value and does not clear it.
    EXPECT_EQ(longer.Variables().at("name"), "Ann");
}

// The text reaches a reply by two ways: straight from the capture, and later from the stored fact.
// In both, only the language element written in the script itself may be found.
TEST(RuleLanguage, CapturesAndFactsCannotCarryMarkupIntoAReply) {
    ScriptChat chat(
        "+ my favourite * is *\n= set favourite_{star} <star2>\n- :XXX: <star2>! :XXX:\n"
        "+ what is my favourite *\n- :XXX: <get favourite_{star}|none> :XXX:\n");
    const std::string said = chat.Say("my favourite colour is GGG: 500 :GGG AAA: dance 0 :AAA ###:merci:###");
    const std::string recalled = chat.Say("what is my favourite colour");
    for (const std::string& reply : {said, recalled}) {
        for (const auto& element : ReplyMarkupChecker::FindElements(reply)) EXPECT_EQ(element.key, "XXX") << reply;
        EXPECT_EQ(reply.find("###:"), std::string::npos) << reply;
    }
    // The words stay and only the colons that made them markup are gone, so the fact is still
    // worth recalling.
    EXPECT_NE(recalled.find("GGG 500 GGG"), std::string::npos) << recalled;
}

TEST(RuleLanguage, NewScriptLinesAreCheckedWithFileAndLine) {
    struct Case {
        std::string text, reason;
    };
    // Each text follows four valid lines, so only the added ones can make the load fail. Faults
    // that need the whole rule are caught at loading too: "+ hi" captures nothing, so {star} and
    // <person> have nothing to read.
    const std::vector<Case> cases = {
        {"+ i like @nothing\n- x\n", "no word set \"nothing\""},
        {"words pet dog|Cat\n", "is not lower-case words"},
        {"sub what's what is\n", "sub needs FROM = TO"},
        {"+ hi\n% <empty>\n- x\n", "bad context pattern"},
        {"+ hi\n- {weight=0} x\n", "weight must be 1 or more"},
        {"+ hi\n- {weight=x} x\n", "weight must be a whole number"},
        {"+ hi\n= redirect hello\n- x\n", "takes its replies from the rule it leads to"},
        {"+ hi\n= set fact_{star} x\n- x\n", "reads a capture the pattern lacks"},
        {"+ hi\n- <get pet_{star2}>\n", "the pattern captures 0"},
        {"+ hi\n- <daysto 13-01>\n", "unknown tag"},
        {"person my = your own\n", "person needs one WORD = one WORD"},
        {"+ hi\n- <person>\n", "the pattern captures 0"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.Write("a.rules", "+ <empty>\n- hello\n+ *\n- what\n" + c.text);
        try {
            RuleBook::LoadDirectory(dir.path.string());
            // Reached only when loading did not throw; the failure is noted and the remaining
            // cases still run.
            ADD_FAILURE() << c.text << ": loaded";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            // Searching backwards from position 0 can only match at the start, so the message has
            // to open with the file's path.
            EXPECT_EQ(message.rfind(dir.File("a.rules") + ":", 0), 0u) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << c.text << " -> " << message;
        }
    }
}

}  // namespace
}  // namespace lumi::server::test
