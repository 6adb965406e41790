/*
 * Checks that faulty rule files are refused with a message that leads to the fault, and that
 * patterns and reply markup are read as the rules expect. Rule files are written to a temporary
 * folder for each case and loaded either by starting a whole server or by RuleBook alone, which
 * must throw. Patterns and markup are tested directly on strings, with no files or server. The
 * start-up cases share a fixed opening text, on which their expected line numbers depend.
 */
#include "ReplyMarkupChecker.h"
#include "RuleBook.h"
#include "RulePattern.h"
#include "ServerFixture.h"

namespace lumi::server::test {
namespace {

const std::string kNames =
    "animations wave dance\n"
    "emotes smile\n"
    "clips bonjour\n";
// The greeting and the fallback that each folder needs stand in a file of their own, so a refusal
// comes from b.rules alone.
const std::string kMinimal = "+ <empty>\n- Hello\n+ *\n- What?\n";

// A rules folder whose bad file makes the server refuse to start, naming the file and line.
TEST(RuleScript, AFaultyRuleFileStopsStartUpNamingFileAndLine) {
    struct Case {
        std::string name, text;
        int line;
        std::string reason;
    };
    // A fault in a reply is reported at the reply's line, 5, but a rule without a reply at the
    // line of its "+", 4. An unknown topic is also reported at the rule's line, while bad gems are
    // reported at their own.
    const std::vector<Case> cases = {
        {"unknown animation", "+ hi\n- AAA: fly 1 :AAA Hi\n", 5, "unknown animation \"fly\""},
        {"capital inside element", "+ hi\n- AAA: wAve 1 :AAA Hi\n", 5, "outside a complete element"},
        {"no blank before close", "+ hi\n- EEE: smile 80 2:EEE Hi\n", 5, "needs a blank"},
        {"emote without time", "+ hi\n- EEE: smile 80 :EEE Hi\n", 5, "needs a value and a time"},
        {"mood with five numbers", "+ hi\n- LLL: 1 2 3 4 5 :LLL Hi\n", 5, "six whole numbers"},
        {"zero gems", "+ hi\n- GGG: 0 :GGG Hi\n", 5, "positive"},
        {"unknown clip", "+ hi\n- :XXX: Hola ###:hola:### :XXX:\n", 5, "unknown pronunciation clip \"hola\""},
        {"two language elements", "+ hi\n- :XXX: a :XXX: [ :XXX: b :XXX:\n", 5, "more than one language element"},
        {"reply before rule", "- Hi\n", 4, "before any \"+\""},
        {"rule without reply", "+ hi\n+ ho\n- x\n", 4, "no reply"},
        {"unknown tag", "+ hi\n- Hi <name>\n", 5, "unknown tag <name>"},
        {"star past captures", "+ hi *\n- Hi <star2>\n", 5, "<star2> but the pattern captures 1"},
        {"tag inside element", "+ dance *\n- AAA: <star> 1 :AAA\n", 5, "may not stand inside a AAA element"},
        {"bad pattern", "+ Hello There\n- x\n", 4, "bad pattern"},
        {"unclosed choice", "+ (a|b\n- x\n", 4, "unclosed"},
        {"unknown topic", "+ hi\n= topic nowhere\n- x\n", 4, "topic \"nowhere\" has no rules"},
        {"bad gems", "+ hi\n= gems 5 150\n- x\n", 5, "PERCENT of 0 to 100"},
        {"unknown line", "hello\n", 4, "unknown line"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.Write("a.rules", kMinimal);
        dir.Write("b.rules", kNames + c.text);
        ServerOptions options;
        options.rulesDir = dir.path.string();
        // The database lives in memory, so no case leaves one behind.
        options.dbPath = ":memory:";
        try {
            // The constructor itself loads the rules and must throw; the server is never run.
            ConversationServer server(options);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            // The message has to begin with the path, the line and a colon, not merely contain
            // them.
            EXPECT_EQ(message.rfind(dir.File("b.rules") + ":" + std::to_string(c.line) + ": ", 0), 0u)
                << c.name << ": " << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << c.name << ": " << message;
        }
    }
}

TEST(RuleScript, AFolderWithoutGreetingFallbackOrFilesIsRefused) {
    // "+ hi *" is no fallback because it still asks for the word "hi". A file with no rules at all
    // is refused for the missing greeting.
    for (const auto& [text, reason] :
         std::vector<std::pair<std::string, std::string>>{{"+ *\n- x\n", "no \"+ <empty>\" rule"},
                                                          {"+ <empty>\n- x\n+ hi *\n- y\n", "no fallback"},
                                                          {"", "no \"+ <empty>\" rule"}}) {
        TempDir dir;
        dir.Write("a.rules", text);
        // The inner handler checks the wording and throws again, so that EXPECT_THROW still sees
        // the exception.
        EXPECT_THROW(
            try { RuleBook::LoadDirectory(dir.path.string()); } catch (const std::runtime_error& error) {
                EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
                throw;
            },
            std::runtime_error);
    }
    // A folder without rule files and a path that does not exist are both refused.
    TempDir empty;
    EXPECT_THROW(RuleBook::LoadDirectory(empty.path.string()), std::runtime_error);
    EXPECT_THROW(RuleBook::LoadDirectory(empty.File("missing")), std::runtime_error);
}

// A pattern must cover the whole message. * needs at least one word, while [*] may take none and
// then captures an empty string. An earlier wildcard takes as little as it can, so "* and *"
// splits "cats and dogs and birds" at the first "and". A choice is captured too, as it was typed.
TEST(RuleScript, PatternsMatchWordsWildcardsAndChoices) {
    struct Case {
        std::string pattern, message;
        bool matches;
        std::vector<std::string> stars;
    };
    const std::vector<Case> cases = {
        {"hello", "Hello!", true, {}},
        {"hello", "hello there", false, {}},
        {"my name is *", "My name is Anna Maria", true, {"Anna Maria"}},
        {"my name is *", "my name is", false, {}},
        {"[*] dance [*]", "dance", true, {"", ""}},
        {"[*] dance [*]", "can you dance for me", true, {"can you", "for me"}},
        {"* and *", "cats and dogs and birds", true, {"cats", "dogs and birds"}},
        {"(hi|good morning) lumi", "Good morning, Lumi", true, {"Good morning"}},
        {"(hi|good morning) lumi", "good lumi", false, {}},
        {"i'm *", "I'm happy", true, {"happy"}},
    };
    for (const auto& c : cases) {
        const RulePattern pattern(c.pattern);
        std::vector<std::string> stars;
        EXPECT_EQ(pattern.Match(InputText::Words(c.message), stars), c.matches) << c.pattern << " / " << c.message;
        // Captures are compared only after a match; what a failed one leaves in stars is not
        // checked.
        if (c.matches) {
            EXPECT_EQ(stars, c.stars) << c.pattern << " / " << c.message;
        }
    }
    // Several wildcards over a message at the size limit still answer at once.
    std::string longMessage;
    // 1500 words and none of the letters the pattern asks for, so no way of sharing them out among
    // the wildcards can succeed.
    for (int i = 0; i < 1500; ++i) longMessage += "la ";
    std::vector<std::string> stars;
    EXPECT_FALSE(RulePattern("* x * y * z").Match(InputText::Words(longMessage), stars));
}

// The checker reads replies as the app's parser does.
TEST(ReplyMarkup, ElementsAreFoundWithTheAppsGrammar) {
    // The known names are given in the order animations, emotes, clips.
    const ReplyMarkupChecker checker({{"wave", "dance"}, {"smile"}, {"bonjour", "merci"}});
    struct Case {
        std::string reply, problem;
    };
    // An empty problem means that the reply is accepted. The blank after an opening mark may be
    // missing, the one before the closing mark may not, and a layer number may be joined to its
    // name by an underscore.
    const std::vector<Case> cases = {
        {"Hello AAA: wave 1 :AAA :XXX: Bonjour ###:bonjour:### :XXX:", ""},
        {"AAA: wave_2 :AAA", ""},
        {"AAA:wave 1 :AAA", ""},
        {"AAA: 2 wave :AAA", "needs a layer number"},
        {"AAA: 2 wave 1 :AAA", "must start with the name"},
        {"AAA: :AAA", "needs a blank"},
        {"AAA: Angry 1 :AAA", "outside a complete element"},
        {"EEE: smile 0.5 2 :EEE", "unknown emote \"smile.\""},
        {"LLL: 255 0 0 255 3 5 :LLL", ""},
        {"LLL: 256 0 0 255 3 5 :LLL", "0 to 255"},
        {"LLL: red 0 0 255 3 5 :LLL", "six whole numbers"},
        {"GGG: 5 :GGG", ""},
        {"GGG: five :GGG", "positive whole number"},
        {":XXX: ###:a:### :XXX:", "unknown pronunciation clip \"a\""},
        {":XXX: ###:merci\n:### :XXX:", "unclosed pronunciation block"},
        {":XXX: Hi AAA: wave 1 :AAA :XXX:", "inside a language element"},
        {"Say ###:merci:### aloud", "outside a complete element"},
    };
    for (const auto& c : cases) {
        const std::string problem = checker.Problem(c.reply);
        // An empty expected text would be found in any problem at all, so accepted replies need an
        // exact comparison.
        if (c.problem.empty()) {
            EXPECT_EQ(problem, "") << c.reply;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.reply << " -> " << problem;
        }
    }
    // The language element runs from the first :XXX: to the last one before the bracket, so three
    // marks make one element of 25 characters and not two.
    const auto elements = ReplyMarkupChecker::FindElements("A :XXX: one :XXX: two :XXX: [ AAA: wave 1 :AAA");
    // A wrong count stops the test here, before the elements are read by index.
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].key, "XXX");
    EXPECT_EQ(elements[0].length, std::string(":XXX: one :XXX: two :XXX:").size());
    EXPECT_EQ(elements[1].key, "AAA");
}

}  // namespace
}  // namespace lumi::server::test
