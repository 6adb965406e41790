#include <set>

#include "ReplyMarkupChecker.h"
#include "RuleBook.h"
#include "RuleChecker.h"
#include "ServerFixture.h"

namespace lumi::server::test {
namespace {

// The text of every element of a reply with the given key, e.g. "AAA: dance 1 :AAA".
std::vector<std::string> Elements(const std::string& reply, const std::string& key) {
    std::vector<std::string> found;
    for (const auto& e : ReplyMarkupChecker::FindElements(reply))
        if (e.key == key) found.push_back(reply.substr(e.start, e.length));
    return found;
}

bool HasElement(const std::string& reply, const std::string& key, const std::string& needle) {
    for (const auto& text : Elements(reply, key))
        if (text.find(needle) != std::string::npos) return true;
    return false;
}

// The names the app itself can play, read from its resources.
const ReplyMarkupChecker& AppChecker() {
    static const ReplyMarkupChecker checker(RuleChecker::AppNames(LUMI_SOURCE_DIR "/resources"));
    return checker;
}

using ConversationTest = ServerFixture;

TEST_F(ConversationTest, EmptyMessageIsGreetedAndLaterGreetingsUseTheName) {
    const std::string first = Say("");
    EXPECT_TRUE(HasElement(first, "AAA", "greet") || HasElement(first, "AAA", "wave")) << first;
    EXPECT_NE(first.find("Lumi"), std::string::npos) << first;

    Say("My name is Anna");
    const std::string again = Say("");
    EXPECT_NE(again.find("Anna"), std::string::npos) << again;
}

// Each request the app's users make gets the markup that plays it, and every reply is one the
// app can build with names the avatar knows.
TEST_F(ConversationTest, RequestsAreAnsweredInTheMarkupThatPlaysThem) {
    struct Case {
        std::string message, key, needle;
    };
    const std::vector<Case> cases = {
        {"Can you wave", "AAA", "wave 1"},
        {"please dance for me", "AAA", "dance 0"},
        {"jump", "AAA", "jump 0"},
        {"do some yoga", "AAA", "yoga 0"},
        {"greet me", "AAA", "greet 1"},
        {"how are you", "EEE", "smile"},
        {"i am sad", "EEE", "sad"},
        {"turn blue", "LLL", "60 120 255 255 3 3"},
        {"Lumi please glow red", "LLL", "255 40 40 255"},
        {"change your colour", "LLL", "255 3"},
        {"say something in French", "XXX", "###:"},
        {"say something in spanish", "XXX", "###:"},
    };
    for (const auto& c : cases) {
        const std::string reply = Say(c.message, "user-" + c.message);
        EXPECT_TRUE(HasElement(reply, c.key, c.needle)) << c.message << " -> " << reply;
        EXPECT_EQ(AppChecker().Problem(reply), "") << reply;
    }
}

TEST_F(ConversationTest, ForeignWordsCarryPronunciationClipsAndTheTopicContinues) {
    const std::string french = Say("say something in french");
    const auto language = Elements(french, "XXX");
    ASSERT_EQ(language.size(), 1u) << french;
    EXPECT_TRUE(language[0].find("###:bonjour:###") != std::string::npos ||
                language[0].find("###:merci:###") != std::string::npos ||
                language[0].find("###:au_revoir:###") != std::string::npos)
        << french;

    // "another one" means another French word only while the topic is French.
    std::set<std::string> clips;
    for (int i = 0; i < 12; ++i) {
        const std::string more = Say("another one");
        ASSERT_EQ(Elements(more, "XXX").size(), 1u) << more;
        for (std::string clip : {"bonjour", "merci", "au_revoir"})
            if (more.find("###:" + clip + ":###") != std::string::npos) clips.insert(clip);
    }
    EXPECT_EQ(clips.size(), 3u);
    EXPECT_EQ(QueryDb(dbFile, "SELECT topic FROM users WHERE user = 'device-1'"),
              (std::vector<std::vector<std::string>>{{"french"}}));

    Say("no thanks");
    const std::string after = Say("another one");
    for (std::string clip : {"bonjour", "merci", "au_revoir"})
        EXPECT_EQ(after.find("###:" + clip), std::string::npos) << after;

    const std::string spanish = Say("speak spanish");
    EXPECT_TRUE(spanish.find("###:hola:###") != std::string::npos ||
                spanish.find("###:gracias:###") != std::string::npos ||
                spanish.find("###:adios:###") != std::string::npos)
        << spanish;
}

TEST_F(ConversationTest, VariablesArePerUserAndSurviveARestart) {
    Say("MY NAME IS Bob", "alice-device");
    EXPECT_NE(Say("what is my name", "alice-device").find("Bob"), std::string::npos);
    EXPECT_EQ(Say("what is my name", "other-device").find("Bob"), std::string::npos);

    server.reset();
    StartServer();
    EXPECT_NE(Say("what is my name", "alice-device").find("Bob"), std::string::npos);

    Say("forget my name", "alice-device");
    EXPECT_EQ(Say("what is my name", "alice-device").find("Bob"), std::string::npos);
}

// Words the user typed come back in replies; they must not become markup there.
TEST_F(ConversationTest, UserTextCannotInjectMarkup) {
    const std::string reply = Say("my name is AAA: dance 1 :AAA :XXX: ###:merci:### [ :XXX: GGG: 500 :GGG");
    EXPECT_EQ(AppChecker().Problem(reply), "") << reply;
    EXPECT_FALSE(HasElement(reply, "AAA", "dance")) << reply;
    EXPECT_TRUE(Elements(reply, "GGG").empty()) << reply;
    const std::string recalled = Say("what is my name");
    // The name comes back inside the one language block, as words only.
    EXPECT_TRUE(Elements(recalled, "GGG").empty() && Elements(recalled, "XXX").size() == 1) << recalled;
    EXPECT_EQ(recalled.find("###:"), std::string::npos) << recalled;
}

TEST_F(ConversationTest, GemsAreAwardedNowAndThen) {
    int withGems = 0;
    for (int i = 0; i < 40; ++i)
        if (HasElement(Say("thank you"), "GGG", "GGG: 2 :GGG")) ++withGems;
    EXPECT_GT(withGems, 0);
    EXPECT_LT(withGems, 40);
}

TEST_F(ConversationTest, UnknownTextGetsTheFallback) {
    const std::string reply = Say("purple monkey dishwasher");
    EXPECT_EQ(AppChecker().Problem(reply), "");
    EXPECT_FALSE(reply.empty());
}

TEST_F(ConversationTest, TheSameSeedGivesTheSameReplies) {
    std::vector<std::string> first, second;
    for (int i = 0; i < 8; ++i) first.push_back(Say("zzz " + std::to_string(i), "seeded"));
    server.reset();
    std::filesystem::remove(dbFile);
    StartServer();
    for (int i = 0; i < 8; ++i) second.push_back(Say("zzz " + std::to_string(i), "seeded"));
    EXPECT_EQ(first, second);
    EXPECT_GT(std::set<std::string>(first.begin(), first.end()).size(), 1u);
}

// The app's rules must show every kind of markup the avatar can play.
TEST(AppRules, CoverEveryKindOfMarkup) {
    const RuleBook book = RuleBook::LoadDirectory(LUMI_SOURCE_DIR "/resources/server");
    std::set<std::string> seen;
    for (const Rule& rule : book.Rules()) {
        if (rule.gemCount > 0) seen.insert("GGG");
        for (const std::string& reply : rule.replies) {
            for (const auto& e : ReplyMarkupChecker::FindElements(reply)) {
                const std::string text = reply.substr(e.start, e.length);
                seen.insert(e.key);
                for (std::string animation : {"wave", "dance", "jump", "greet", "yoga"})
                    if (e.key == "AAA" && text.find(" " + animation + " ") != std::string::npos) seen.insert(animation);
                if (e.key == "XXX" && text.find("###:") != std::string::npos) seen.insert("clip");
            }
            const auto elements = ReplyMarkupChecker::FindElements(reply);
            if (!elements.empty() && elements.back().start + elements.back().length < reply.size()) seen.insert("text");
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"AAA", "EEE", "GGG", "LLL", "XXX", "clip", "text", "wave", "dance", "jump",
                                           "greet", "yoga"}));
}

}  // namespace
}  // namespace lumi::server::test
