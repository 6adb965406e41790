// lumi-levelgen: writes the built-in puzzle levels from Debian's word list, the same files for
// the same seed and inputs.
#include "Dictionary.h"
#include "LevelBuilder.h"
#include "WordFrequency.h"

#include "puzzle/GameLevelReader.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

void PrintUsage(std::FILE* out) {
    std::fputs(
        "usage: lumi-levelgen [--seed N] [--count N] [--out DIR] [--dict FILE] [--blocklist FILE] [--lm FILE]\n"
        "  --out DIR   resources root to write levels/ under (default: the source tree's resources)\n"
        "  --count N   only the first N levels of the sequence\n",
        out);
}

// Accepts text only if strtoll consumes all of it: "12" passes, "12x" stops at the x and fails.
// The copy is there because strtoll needs a terminating zero, which a string_view does not
// promise. Negative numbers parse; the caller checks the range.
bool ParseNumber(std::string_view text, long long& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const std::string copy(text);
    value = std::strtoll(copy.c_str(), &end, 10);
    return end != nullptr && *end == '\0';
}

void WriteLevel(const std::filesystem::path& file, const BuiltLevel& level) {
    // Keeps the keys in the order they are set, where plain json would sort them.
    nlohmann::ordered_json record;
    record["word"] = level.record.word;
    record["answers"] = level.record.answers;
    record["validWords"] = level.record.validWords;
    std::filesystem::create_directories(file.parent_path());
    // Binary mode keeps the line ends the same on every platform.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << record.dump(2) << '\n';
    // Closing flushes the buffer, so a write that fails only then is still seen by the check
    // below.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t seed = LevelBuilder::DefaultSeed;
    // -1 asks Build for the whole sequence.
    int count = -1;
    std::filesystem::path out = LUMI_SOURCE_DIR "/resources";
    std::filesystem::path dict = Dictionary::DefaultWordList();
    std::filesystem::path blocklist = Dictionary::DefaultBlocklist();
    std::filesystem::path lm = WordFrequency::DefaultModel();

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        // Every option past the help flags takes a value, so a lone last argument is an error.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "lumi-levelgen: %s needs a value\n", argv[i]);
            PrintUsage(stderr);
            return 2;
        }
        const std::string_view value = argv[++i];
        long long number = 0;
        // A number that fails to parse or is out of range makes the condition false and falls
        // through to the bad option branch, so "--seed -1" ends with exit code 2.
        if (arg == "--seed" && ParseNumber(value, number) && number >= 0) {
            seed = static_cast<uint64_t>(number);
        } else if (arg == "--count" && ParseNumber(value, number) && number >= 0 && number <= 1000000) {
            count = static_cast<int>(number);
        } else if (arg == "--out") {
            out = value;
        } else if (arg == "--dict") {
            dict = value;
        } else if (arg == "--blocklist") {
            blocklist = value;
        } else if (arg == "--lm") {
            lm = value;
        } else {
            // i already stands on the value, so the option's name is at i - 1.
            std::fprintf(stderr, "lumi-levelgen: bad option %s %s\n", argv[i - 1], argv[i]);
            PrintUsage(stderr);
            return 2;
        }
    }

    try {
        const auto start = std::chrono::steady_clock::now();
        const WordFrequency frequency(lm);
        const Dictionary dictionary = Dictionary::Load(dict, blocklist, frequency);
        LevelBuilder builder(dictionary, seed);
        // All levels are built before the first one is written, so a word list that runs out
        // leaves the existing files as they were.
        const std::vector<BuiltLevel> levels = builder.Build(count);
        const lumi::GameLevelReader reader(out);
        for (const BuiltLevel& level : levels) {
            // Taking the path from the reader keeps this tool free of a file layout of its own.
            WriteLevel(reader.LevelFile(level.world, level.subWorld, level.level), level);
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("lumi-levelgen: %zu levels (seed %llu) in %.0f ms under %s\n", levels.size(),
                    static_cast<unsigned long long>(seed), ms, (out / "levels").c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumi-levelgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
