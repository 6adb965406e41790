/*
 * Builds small resource folders, runs the rule checker on them and compares the problems it
 * returns, each with a file, a line and a message. The checker reads the rules folder and also
 * looks beside it for the animation list and the sound clips, so rules that parse can still be
 * faulty. The helper class writes those neighbours and puts a fixed prelude before the rules a
 * test hands it, which shifts their line numbers by three. The last test goes through the command
 * line instead.
 */
#include <cstdlib>

#include "RuleChecker.h"
#include "ServerFixture.h"

namespace lumi::server::test {
namespace {

// A resources folder like the app's: rules/, avatar/animations.json and para/.
class CheckerFolder {
public:
    CheckerFolder() {
        std::filesystem::create_directories(dir.path / "rules");
        std::filesystem::create_directories(dir.path / "avatar");
        std::filesystem::create_directories(dir.path / "para");
        dir.Write(
            "avatar/animations.json",
            R"({"states": [{"name": "dance", "layer": 0}, {"name": "wave", "layer": 1}], "emoteMorphs": ["smile"]})");
        dir.Write("para/merci.wav", "RIFF");
    }
    std::string Rules(const std::string& text) {
        dir.Write("rules/a.rules", "animations dance wave jump\nemotes smile\nclips merci bonjour\n" + text);
        return (dir.path / "rules").string();
    }
    TempDir dir;
};

TEST(RuleChecker, TheShippedRulesAreSound) {
    const auto problems = RuleChecker::Check(LUMI_SOURCE_DIR "/resources/server");
    for (const auto& problem : problems) ADD_FAILURE() << problem.Text();
}

// Faults that load but would misbehave are reported with file and line, all of them at once.
TEST(RuleChecker, ReportsEveryFaultWithFileAndLine) {
    CheckerFolder folder;
    const std::string dir = folder.Rules(
        "+ <empty>\n- hi\n"                              // 4
        "+ hello\n- a\n"                                 // 6
        "+ hello\n- b\n"                                 // 8: duplicate
        "+ [*] dance [*]\n- AAA: dance 0 :AAA\n"         // 10
        "+ [*] dance *\n- c\n"                           // 12: never matches, the one above wins
        "+ jump\n- AAA: jump 0 :AAA\n"                   // 15: jump is not the app's
        "+ wave\n- AAA: wave 0 :AAA\n"                   // 17: wave is on layer 1
        "+ french\n- :XXX: ###:bonjour:### :XXX:\n"      // 19: no such clip file
        "+ who\n- <get nickname>\n"                      // 21: never set
        "+ broken line\n- AAA: wave 1 :AAA\nnonsense\n"  // 24: not a line of the language
        "+ *\n- what\n");
    const auto problems = RuleChecker::Check(dir);
    const std::string file = dir + "/a.rules";
    // Listed by line, since problems are compared index by index. A bad trigger is reported at its
    // "+" line and a bad reply at its "-" line: the trigger for jump is on 14, its fault on 15.
    const std::vector<std::pair<int, std::string>> expected = {
        {8, "duplicate trigger \"hello\""},
        {12, "can never match"},
        {15, "unknown animation \"jump\""},
        {17, "has no state on layer 0"},
        {19, "unknown pronunciation clip \"bonjour\""},
        {21, "\"nickname\" is read but never set"},
        {24, "unknown line \"nonsense\""},
    };
    // Must be an ASSERT, as the loop below indexes problems up to the size of expected. The lambda
    // lists what was found and runs only on failure.
    ASSERT_EQ(problems.size(), expected.size()) << [&] {
        std::string all;
        for (const auto& p : problems) all += p.Text() + "\n";
        return all;
    }();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(problems[i].file, file);
        EXPECT_EQ(problems[i].line, expected[i].first) << problems[i].Text();
        EXPECT_NE(problems[i].message.find(expected[i].second), std::string::npos) << problems[i].Text();
    }
}

TEST(RuleChecker, VariablesSetByCapturesOrTheAppCountAsSet) {
    CheckerFolder folder;
    // "my * is *" builds the variable's name from the first wildcard, so my_pet is never set
    // literally; the checker has to accept my_{star} as covering it. location counts through the
    // external line, with no rule setting it.
    const auto problems =
        RuleChecker::Check(folder.Rules("external location\n"
                                        "+ <empty>\n- hi <get location|there>\n"
                                        "+ my * is *\n= set my_{star} <star2>\n- ok\n"
                                        "+ what is my pet\n? my_pet\n- <get my_pet>\n"
                                        "+ *\n- what\n"));
    for (const auto& problem : problems) ADD_FAILURE() << problem.Text();
}

TEST(RuleChecker, MissingRulesOrResourcesAreErrors) {
    TempDir empty;
    EXPECT_FALSE(RuleChecker::Check(empty.File("nowhere")).empty());
    CheckerFolder folder;
    // These rules have no fault of their own, so removing the animation list leaves exactly one
    // problem to find.
    const std::string dir = folder.Rules("+ <empty>\n- hi\n+ *\n- what\n");
    std::filesystem::remove(folder.dir.path / "avatar" / "animations.json");
    const auto problems = RuleChecker::Check(dir);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].message.find("animations.json"), std::string::npos) << problems[0].Text();
}

// The command line: exit 0 on the shipped rules, 1 with the fault on stderr otherwise.
TEST(RuleChecker, TheCommandExitsNonZeroOnAFault) {
    const std::string program = LUMI_SERVER_PROGRAM;
    EXPECT_EQ(std::system((program + " --check-rules " LUMI_SOURCE_DIR "/resources/server >/dev/null 2>&1").c_str()),
              0);
    CheckerFolder folder;
    const std::string dir = folder.Rules("+ <empty>\n- hi\n+ *\n- AAA: fly 1 :AAA\n");
    const std::string out = folder.dir.File("out.txt");
    const int status = std::system((program + " --check-rules " + dir + " >" + out + " 2>&1").c_str());
    // std::system returns a wait status, not the exit code; WEXITSTATUS has a meaning only if
    // WIFEXITED is true.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(dir + "/a.rules:7: unknown animation \"fly\""), std::string::npos) << text;
}

}  // namespace
}  // namespace lumi::server::test
