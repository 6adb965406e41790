// Lumi's own rule book over HTTP, as a new user meets it.
#include <map>
#include <set>

#include "ReplyMarkupChecker.h"
#include "RuleChecker.h"
#include "ServerFixture.h"

namespace lumi::server::test {
namespace {

// 2026-03-02 16:20:00 UTC, a Monday.
const auto kMonday = std::chrono::system_clock::time_point(std::chrono::seconds(1772468400));

// Built on first use and then shared, so the app's names are gathered from the resources folder
// once per test run.
const ReplyMarkupChecker& AppChecker() {
    static const ReplyMarkupChecker checker(RuleChecker::AppNames(LUMI_SOURCE_DIR "/resources"));
    return checker;
}

// What she says: the text of the language element.
std::string Said(const std::string& reply) {
    // Takes off the five characters of ":XXX:" at each end and keeps the blanks inside: ":XXX: Hi
    // :XXX:" has length 14 and gives the 4 characters " Hi ". Only the first language element
    // counts; a reply without one is returned whole.
    for (const auto& e : ReplyMarkupChecker::FindElements(reply))
        if (e.key == "XXX") return reply.substr(e.start + 5, e.length - 10);
    return reply;
}

// Key and needle must match in the same element. The search covers the element's markers too, so a
// needle may be a complete element such as "GGG: 3 :GGG".
bool Has(const std::string& reply, const std::string& key, const std::string& needle) {
    for (const auto& e : ReplyMarkupChecker::FindElements(reply))
        if (e.key == key && reply.substr(e.start, e.length).find(needle) != std::string::npos) return true;
    return false;
}

class CompanionTest : public ServerFixture {
protected:
    // The fixed clock is set before the base SetUp runs. The expected "4.20 in the afternoon" and
    // "Monday" depend on it.
    void SetUp() override {
        clock = [] { return kMonday; };
        ServerFixture::SetUp();
    }
    // Reads the database file directly instead of asking the server, so it shows what was really
    // stored. A variable that is missing and one stored empty both give an empty text.
    std::string Variable(const std::string& name, const std::string& user = "device-1") {
        const auto rows =
            QueryDb(dbFile, "SELECT value FROM variables WHERE user = '" + user + "' AND name = '" + name + "'");
        return rows.empty() ? "" : rows[0][0];
    }
    // The replies nonsense gets, over enough tries to see every one.
    std::set<std::string> Fallbacks() {
        // The nonsense goes out under a user of its own, so it does not disturb the conversation
        // of device-1. The three different lines are sent in turn, and the set keeps each distinct
        // reply once.
        std::set<std::string> replies;
        for (int i = 0; i < 40; ++i) replies.insert(Say("blorp zindle quax " + std::to_string(i % 3), "nonsense"));
        return replies;
    }
};

// One user's conversation, line by line: what each reply must show.
TEST_F(CompanionTest, AConversationIsUnderstoodAndRemembered) {
    struct Step {
        std::string line;
        std::string key;     // "XXX" text, or a markup element, or "VAR" for a stored variable
        std::string needle;  // for VAR: "name=value"
    };
    // The order matters, since all steps belong to one conversation: the empty line makes her ask
    // for a name, which is why a bare "Sam" is stored as one. Questions come after the facts they
    // ask about, and "no" is only meaningful as the answer to the French phrase before it.
    const std::vector<Step> steps = {
        {"", "XXX", "What is your name?"},
        {"Sam", "VAR", "name=Sam"},
        {"what is my name", "XXX", "Sam"},
        {"what's your name", "XXX", "Lumi"},
        {"where do you live", "XXX", "ho"},
        {"I'm ten years old", "VAR", "age=ten"},
        {"how old am I", "XXX", "ten"},
        {"my favourite animal is a fox", "VAR", "favourite_animal=fox"},
        {"what is my favourite animal", "XXX", "fox"},
        {"I have a dog called Rex", "VAR", "pet_dog=Rex"},
        {"what is my dog called", "XXX", "Rex"},
        {"my birthday is in May", "VAR", "birthday=May"},
        {"when is my birthday", "XXX", "May"},
        {"my time zone is UTC", "VAR", "timezone=UTC"},
        {"what time is it", "XXX", "4.20 in the afternoon"},
        {"what day is it", "XXX", "Monday"},
        {"what is 7 plus 5", "XXX", "12"},
        {"two times three", "XXX", "6"},
        {"count to five", "XXX", "1, 2, 3, 4, 5"},
        {"please dance for me", "AAA", "dance 0"},
        {"can you do yoga", "AAA", "yoga 0"},
        {"turn blue", "LLL", "60 120 255 255"},
        {"i am sad", "EEE", "sad"},
        {"someone at school is bullying me", "XXX", "grown-up"},
        {"i feel lonely", "EEE", "sad"},
        {"you are stupid", "EEE", "sad"},
        {"thank you", "EEE", "smile"},
        {"tell me a riddle", "XXX", "?"},
        {"say something in french", "XXX", "###:"},
        {"no", "XXX", "Au revoir"},
        {"bye", "AAA", "wave"},
    };
    for (const auto& step : steps) {
        const std::string reply = Say(step.line);
        // An empty problem text means that the checker accepts the reply; this is asked of each
        // step, whatever else the step looks for.
        EXPECT_EQ(AppChecker().Problem(reply), "") << step.line << " -> " << reply;
        if (step.key == "VAR") {
            const auto eq = step.needle.find('=');
            // The file is read right after the reply arrives, so a variable must already be stored
            // by the time the user sees the answer.
            EXPECT_EQ(Variable(step.needle.substr(0, eq)), step.needle.substr(eq + 1)) << step.line << " -> " << reply;
        } else if (step.key == "XXX") {
            EXPECT_NE(Said(reply).find(step.needle), std::string::npos) << step.line << " -> " << reply;
        } else {
            EXPECT_TRUE(Has(reply, step.key, step.needle)) << step.line << " -> " << reply;
        }
    }
}

// "yes" answers the offer she just made; a joke asked four times is four jokes, and a restart
// in between keeps what she knows, where she was and which jokes she told.
TEST_F(CompanionTest, OffersJokesAndMemorySurviveARestart) {
    Say("");
    Say("Sam");
    std::string offer;
    // Her reply to this line varies, so it is repeated up to ten times until one contains the
    // offer. The assertion after the loop stops the test if none did.
    for (int i = 0; i < 10 && Said(offer).find("Shall I dance for you?") == std::string::npos; ++i)
        offer = Say("i am upset");
    ASSERT_NE(Said(offer).find("Shall I dance for you?"), std::string::npos) << offer;
    // The old server must be gone before the new one starts, because a database file accepts only
    // one store at a time.
    server.reset();
    StartServer();
    EXPECT_TRUE(Has(Say("yes please"), "AAA", "dance")) << "yes after the offer";

    std::set<std::string> jokes;
    for (int i = 0; i < 4; ++i) jokes.insert(Say("tell me a joke"));
    server.reset();
    StartServer();
    for (int i = 0; i < 4; ++i) jokes.insert(Say("tell me a joke"));
    // Four jokes before the restart and four after it must all differ, so the list of jokes
    // already told has to survive in the database.
    EXPECT_EQ(jokes.size(), 8u);
    EXPECT_NE(Said(Say("what is my name")).find("Sam"), std::string::npos);
    // This is the ninth request, and even then she must not answer as she does to nonsense.
    EXPECT_EQ(Fallbacks().count(Say("tell me a joke")), 0u);
}

TEST_F(CompanionTest, ARiddleIsJudgedAgainstTheOneSheAsked) {
    // Each clue is a piece of one riddle's text and leads to its answer, so the test need not know
    // in which order the riddles come.
    const std::map<std::string, std::string> answers = {
        {"keys", "piano"},   {"wetter", "towel"},         {"face and two hands", "clock"},
        {"holes", "sponge"}, {"never comes down", "age"}, {"neck", "bottle"}};
    int judged = 0;
    for (int i = 0; i < 6; ++i) {
        const std::string riddle = Said(Say("tell me a riddle"));
        for (const auto& [clue, answer] : answers) {
            if (riddle.find(clue) == std::string::npos) continue;
            const std::string reply = Say("is it a " + answer);
            // A right answer is recognised by its reward of three coins.
            EXPECT_TRUE(Has(reply, "GGG", "GGG: 3 :GGG")) << riddle << " -> " << reply;
            ++judged;
        }
    }
    // Six rounds must give six judged answers. A riddle matching no clue would lower the count,
    // and one matching two would raise it.
    EXPECT_EQ(judged, 6);
    Say("tell me a riddle");
    // A wrong guess gets the offer of another riddle.
    EXPECT_NE(Said(Say("is it a glorp")).find("Want another riddle?"), std::string::npos);
}

TEST_F(CompanionTest, AStoryIsToldInTurnsAndEnds) {
    Say("tell me a story");
    Say("a dragon");
    Say("a tiny fairy");
    const std::string end = Say("a golden key");
    EXPECT_NE(Said(end).find("The end"), std::string::npos) << end;
    // Once the story has ended the stored topic must be back to "any", or the user's next line
    // would still be taken as part of the story.
    EXPECT_EQ(QueryDb(dbFile, "SELECT topic FROM users WHERE user = 'device-1'"),
              (std::vector<std::vector<std::string>>{{"any"}}));
}

// Text of any kind gets an ordinary reply the app can play, never an error.
TEST_F(CompanionTest, AnyUtf8TextGetsAnOrdinaryReply) {
    // The two number lines test arithmetic limits: 99999999999999 does not fit in 32 bits, and its
    // square, about 1e28, does not fit in 64. All lines go to the same user, so each one also
    // meets the state left by those before it.
    const std::vector<std::string> lines = {
        "\xF0\x9F\x98\x80\xF0\x9F\x98\x80",              // emoji
        "\xE4\xBD\xA0\xE5\xA5\xBD",                      // Chinese
        "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",      // Arabic
        "e\xCC\x81\xCC\x81\xCC\x81",                     // combining marks
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",  // joined emoji
        "my name is \xF0\x9F\xA6\x84",
        "''''''",
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "my favourite \xF0\x9F\x8D\x95 is \xF0\x9F\x8D\x95",
        "what is 99999999999999 times 99999999999999",
        "count to 99999999999999",
    };
    for (const auto& line : lines) {
        const std::string reply = Say(line);
        EXPECT_FALSE(reply.empty()) << line;
        EXPECT_EQ(AppChecker().Problem(reply), "") << line << " -> " << reply;
    }
}

// Everyday lines of a child (written here, not taken from anywhere): varied answers, few
// fallbacks, and no reply that answers everything.
TEST_F(CompanionTest, EverydayLinesGetVariedRelevantReplies) {
    const std::vector<std::string> lines = {
        "hello",
        "how are you",
        "im fine",
        "i went to the park today",
        "i like swimming",
        "my cat is called Tom",
        "what is my cat called",
        "we had pasta for dinner",
        "i love ice cream",
        "what is your favourite food",
        "do you have a pet",
        "my sister is five",
        "i have a test tomorrow",
        "i got a sticker at school",
        "my teacher was cross",
        "its sunny",
        "i dont want to go to bed",
        "are you a real elf",
        "can you fly",
        "what are you doing",
        "tell me a joke",
        "haha",
        "another joke",
        "knock knock",
        "what do you want for christmas",
        "i made a snowman",
        "do you like dogs",
        "i am bored",
        "lets play a game",
        "what is your house like",
        "whats the time",
        "i am 8",
        "how old am i",
        "my best friend is Lily",
        "who is my best friend",
        "i watched frozen",
        "can you sing",
        "i like drawing",
        "i play the piano",
        "good night",
    };
    // Opens the conversation; its reply is not counted.
    Say("");
    std::map<std::string, int> counts;
    for (const auto& line : lines) ++counts[Say(line)];
    // A reply counts as a fallback only if it is identical to one that nonsense received.
    const auto fallbacks = Fallbacks();
    int fallbackCount = 0, most = 0;
    for (const auto& [reply, count] : counts) {
        if (fallbacks.contains(reply)) fallbackCount += count;
        most = std::max(most, count);
    }
    // A double, so that the divisions below keep their fractions. For these 40 lines the bounds
    // mean at least 24 different replies, no reply more than 4 times and at most 6 fallbacks.
    const double total = static_cast<double>(lines.size());
    EXPECT_GE(counts.size() / total, 0.6);
    EXPECT_LE(most / total, 0.1);
    EXPECT_LE(fallbackCount / total, 0.15);
    // Nonsense gets fallbacks that vary and point somewhere.
    EXPECT_GE(fallbacks.size(), 4u);
    // Each fallback must contain a question, so that the user is given something to answer.
    for (const auto& reply : fallbacks) EXPECT_NE(Said(reply).find('?'), std::string::npos) << reply;
}

}  // namespace
}  // namespace lumi::server::test
