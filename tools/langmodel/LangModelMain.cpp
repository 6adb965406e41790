// lumi-langmodel: builds the voice recognizer's domain language model (a back-off trigram model
// in ARPA form) and its pronunciation dictionary from the conversation server's rules and the
// app's own phrases. Fails, naming them, when a word has no pronunciation.
#include "Pronunciations.h"
#include "RuleCorpus.h"
#include "ToolArguments.h"
#include "TrigramModel.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* kUsage =
    "usage: lumi-langmodel [--rules DIR] [--phrases FILE] [--extra-dict FILE] [--dict FILE] [--out DIR]\n"
    "  --rules DIR        the server's rule files (default: resources/server)\n"
    "  --phrases FILE     the app's own phrases (default: tools/langmodel/phrases.txt)\n"
    "  --extra-dict FILE  pronunciations the dictionary lacks (default: tools/langmodel/extra.dict)\n"
    "  --dict FILE        the base dictionary (default: Debian's cmudict-en-us.dict)\n"
    "  --out DIR          where lumi.lm and lumi.dict go (default: resources/voice)\n";

}  // namespace

int main(int argc, char** argv) {
    const fs::path source = LUMI_SOURCE_DIR;
    fs::path rules = source / "resources/server", phrases = source / "tools/langmodel/phrases.txt";
    fs::path extra = source / "tools/langmodel/extra.dict", out = source / "resources/voice";
    fs::path dict = "/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict";
    ToolArguments arguments("lumi-langmodel", kUsage);
    arguments.Path("--rules", rules);
    arguments.Path("--phrases", phrases);
    arguments.Path("--extra-dict", extra);
    arguments.Path("--dict", dict);
    arguments.Path("--out", out);
    if (const auto exit = arguments.Parse(argc, argv)) return *exit;
    try {
        const RuleCorpus corpus(rules);
        // Each pattern weighs the same, and each of the app's phrases as much as a pattern: a
        // pattern with a wildcard would otherwise outweigh one without forty times over.
        constexpr std::size_t kPerPattern = 40;
        std::vector<std::string> sentences = corpus.Sentences(kPerPattern, 7, false, true);
        const auto own = RuleCorpus::ReadPhrases(phrases);
        for (std::size_t copy = 0; copy < kPerPattern; ++copy) sentences.insert(sentences.end(), own.begin(), own.end());
        // Every word of the rule book can be heard, even one no drawn sentence holds.
        std::set<std::string> drawn;
        for (const auto& sentence : sentences) {
            std::istringstream in(sentence);
            for (std::string word; in >> word;) drawn.insert(word);
        }
        for (const auto& word : corpus.Vocabulary())
            if (!drawn.contains(word)) sentences.push_back(word);
        const TrigramModel model(sentences);

        Pronunciations pronunciations;
        pronunciations.Load(dict);
        pronunciations.Load(extra);
        const auto words = model.Vocabulary();
        if (const auto missing = pronunciations.Missing(words); !missing.empty()) {
            std::string list;
            for (const auto& word : missing) list += " " + word;
            std::fprintf(stderr, "lumi-langmodel: no pronunciation for%s (add them to %s)\n", list.c_str(),
                         extra.c_str());
            return 1;
        }
        fs::create_directories(out);
        model.WriteArpa(out / "lumi.lm");
        pronunciations.Write(out / "lumi.dict", words);
        std::printf("%zu sentences, %zu words -> %s\n", sentences.size(), words.size(), out.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lumi-langmodel: %s\n", error.what());
        return 1;
    }
    return 0;
}
