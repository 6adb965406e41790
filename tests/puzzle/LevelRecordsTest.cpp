/*
 * Holds the committed level records to the rules of the game data: their number, letters, word
 * lists, board layouts, difficulty and blocked words. AllRecords loads them once through
 * GameLevelReader, in LevelSequence order, and the tests share that list. Two further tests run
 * the level generator as a command, to compare its files with the committed ones and to see it
 * refuse bad options.
 */
#include "CommandRunner.h"

#include "puzzle/CrosswordGenerator.h"
#include "puzzle/GameLevelReader.h"
#include "puzzle/LevelSequence.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using lumi::CrosswordGenerator;
using lumi::GameLevel;
using lumi::GameLevelReader;
using lumi::LevelSequence;

const std::filesystem::path kResources = LUMI_SOURCE_DIR "/resources";

// Empty pieces are dropped: "ate||tea" gives ate and tea, and an empty list gives no words.
std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> pieces;
    std::stringstream in(list);
    for (std::string piece; std::getline(in, piece, '|');) {
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
    }
    return pieces;
}

// Counts a to z by position, so tea gives one each at 0, 4 and 19. Other characters are skipped,
// so a caller that must rule them out has to check for them itself.
std::array<int, 26> Letters(const std::string& word) {
    std::array<int, 26> counts{};
    for (char c : word) {
        if (c >= 'a' && c <= 'z') {
            ++counts[c - 'a'];
        }
    }
    return counts;
}

// A letter may be used as often as the wheel holds it: from tae, eat fits, but tee needs two e's
// and finds one.
bool FormableFrom(const std::string& word, const std::string& wheel) {
    const auto need = Letters(word);
    const auto have = Letters(wheel);
    for (int c = 0; c < 26; ++c) {
        if (need[c] > have[c]) {
            return false;
        }
    }
    return true;
}

// Binary mode keeps line endings as they are, so comparing two results compares the bytes. A file
// that can't be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Record {
    int world, subWorld, level, index;
    GameLevel data;
};

// Every committed record of the sequence, read once.
const std::vector<Record>& AllRecords() {
    // Built on the first call and kept for the rest of the run. If Load throws, the initialisation
    // doesn't count as done, so the next call starts over.
    static const std::vector<Record> records = [] {
        std::vector<Record> all;
        const GameLevelReader reader(kResources);
        int index = 0;
        for (int w = 0; w < LevelSequence::WorldCount; ++w) {
            for (int s = 0; s < LevelSequence::SubWorldCount; ++s) {
                for (int l = 0; l < LevelSequence::LevelCount(w, s); ++l) {
                    all.push_back(Record{w, s, l, index++, reader.Load(w, s, l)});
                }
            }
        }
        return all;
    }();
    return records;
}

TEST(LevelSequence, CountsPerSubWorld) {
    EXPECT_EQ(LevelSequence::LevelCount(0, 0), 12);
    EXPECT_EQ(LevelSequence::LevelCount(4, 4), 57);
    EXPECT_EQ(LevelSequence::LevelCount(0, 1), 18);
    EXPECT_EQ(LevelSequence::LevelCount(9, 4), 18);
    EXPECT_EQ(LevelSequence::LevelCount(10, 0), 0);
    EXPECT_EQ(LevelSequence::LevelCount(0, 5), 0);
    EXPECT_EQ(LevelSequence::LevelCount(-1, 0), 0);
    // Fifty subworlds: two with their own counts and 48 with 18 levels, so 12 + 57 + 864 = 933.
    EXPECT_EQ(LevelSequence::TotalLevelCount(), 12 + 57 + 48 * 18);
    EXPECT_TRUE(LevelSequence::Contains(0, 0, 11));
    EXPECT_FALSE(LevelSequence::Contains(0, 0, 12));
    EXPECT_FALSE(LevelSequence::Contains(0, 0, -1));
}

TEST(LevelRecords, ExactlyOneRecordPerLevelOfTheSequence) {
    ASSERT_NO_THROW(AllRecords());
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kResources / "levels")) {
        // Counts whatever regular file lies under levels, so a stray one fails the test just as a
        // missing one does.
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, LevelSequence::TotalLevelCount());
    EXPECT_EQ(static_cast<int>(AllRecords().size()), LevelSequence::TotalLevelCount());
}

TEST(LevelRecords, AnswersAreFormableValidAndOrderedByLength) {
    std::set<std::string> wheels;
    for (const Record& r : AllRecords()) {
        SCOPED_TRACE(GameLevelReader::LevelAddress(r.world, r.subWorld, r.level));
        const auto answers = Split(r.data.answers);
        const auto valid = Split(r.data.validWords);
        const std::set<std::string> validSet(valid.begin(), valid.end());
        EXPECT_EQ(validSet.size(), valid.size()) << "duplicate valid word";
        for (const std::string& word : valid) {
            // FormableFrom skips characters outside a to z, so this check is what rejects them.
            EXPECT_TRUE(std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; })) << word;
            EXPECT_TRUE(FormableFrom(word, r.data.word)) << word;
        }
        for (const std::string& answer : answers) {
            EXPECT_TRUE(FormableFrom(answer, r.data.word)) << answer;
            EXPECT_EQ(validSet.count(answer), 1u) << answer;
        }
        // Only length matters here; words of equal length may come in any order.
        EXPECT_TRUE(std::is_sorted(answers.begin(), answers.end(),
                                   [](const std::string& a, const std::string& b) { return a.size() < b.size(); }));
        // Some answer uses the whole wheel, and no two levels share a wheel.
        EXPECT_TRUE(std::any_of(answers.begin(), answers.end(),
                                [&](const std::string& a) { return a.size() == r.data.word.size(); }));
        // Sorting the letters makes anagrams equal: tea and ate both become aet, and the second
        // insert reports a repeat.
        std::string wheel = r.data.word;
        std::sort(wheel.begin(), wheel.end());
        EXPECT_TRUE(wheels.insert(wheel).second) << "wheel used twice: " << r.data.word;
    }
}

TEST(LevelRecords, EveryAnswerIsPlacedOnTheBoard) {
    for (const Record& r : AllRecords()) {
        const auto answers = Split(r.data.answers);
        for (bool rtl : {false, true}) {
            CrosswordGenerator generator;
            generator.SetWords(answers);
            generator.RTL = rtl;
            // Generate leaves out words it can't cross with the board, so an equal count means
            // that nothing was dropped. Both directions are tried because they can give different
            // layouts.
            EXPECT_EQ(generator.Generate().size(), answers.size())
                << GameLevelReader::LevelAddress(r.world, r.subWorld, r.level) << " rtl " << rtl;
        }
    }
}

TEST(LevelRecords, DifficultyRisesAlongTheSequence) {
    const auto& records = AllRecords();
    EXPECT_EQ(records.front().data.word.size(), 3u);
    EXPECT_EQ(Split(records.front().data.answers).size(), 3u);
    EXPECT_EQ(records.back().data.word.size(), 7u);
    EXPECT_GE(Split(records.back().data.answers).size(), 8u);
    // Neighbours are compared from index 1; an equal wheel size is allowed, a smaller one isn't.
    for (std::size_t i = 1; i < records.size(); ++i) {
        EXPECT_GE(records[i].data.word.size(), records[i - 1].data.word.size()) << i;
    }
}

TEST(LevelRecords, NoBlockedWordAppears) {
    std::ifstream in(LUMI_SOURCE_DIR "/tools/levelgen/blocklist.txt");
    std::set<std::string> blocked;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') {
            blocked.insert(line);
        }
    }
    // An unreadable file would leave the set empty, and the loop below would pass without testing
    // anything.
    ASSERT_GT(blocked.size(), 100u);
    for (const Record& r : AllRecords()) {
        // Answers need no pass of their own, as another test requires them to be among the valid
        // words.
        for (const std::string& word : Split(r.data.validWords)) {
            EXPECT_EQ(blocked.count(word), 0u) << word;
        }
    }
}

TEST(LevelRecords, ToolRecreatesTheCommittedFiles) {
    const auto out = std::filesystem::temp_directory_path() / ("lumi-levelgen-" + std::to_string(::getpid()));
    std::filesystem::remove_all(out);
    const auto run = lumi::testing::RunCommand(LUMI_LEVELGEN_PATH, {"--out", out.string()}, true);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    int compared = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out / "levels")) {
        if (!entry.is_regular_file()) {
            continue;
        }
        // The relative path starts with levels, so the same path works under kResources.
        const auto relative = std::filesystem::relative(entry.path(), out);
        EXPECT_EQ(ReadFile(entry.path()), ReadFile(kResources / relative)) << relative;
        ++compared;
    }
    // The loop sees just the files the tool wrote; the count catches any it left out.
    EXPECT_EQ(compared, LevelSequence::TotalLevelCount());
    std::filesystem::remove_all(out);
}

TEST(LevelRecords, ToolRefusesBadInputWithoutWriting) {
    const auto out = std::filesystem::temp_directory_path() / ("lumi-levelgen-bad-" + std::to_string(::getpid()));
    // The folder must be absent at the start for the final check to mean anything.
    std::filesystem::remove_all(out);
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--dict", "/nonexistent/words"}, "cannot read the word list"},
        {{"--blocklist", "/nonexistent/blocklist"}, "cannot read the blocklist"},
        {{"--lm", "/nonexistent/model.lm.bin"}, "cannot read the language model"},
        {{"--count", "many"}, "bad option"},
    };
    for (const auto& [args, message] : cases) {
        std::vector<std::string> all = {"--out", out.string()};
        all.insert(all.end(), args.begin(), args.end());
        const auto run = lumi::testing::RunCommand(LUMI_LEVELGEN_PATH, all, true);
        EXPECT_NE(run.exitCode, 0) << message;
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    }
    // Checked once after all four runs: the tool must refuse before it creates the output folder.
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
