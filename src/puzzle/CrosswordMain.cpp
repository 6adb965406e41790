// lumi-crossword [--rtl] WORD...: lays the words out as the word-link board would and prints
// one line per placed word, in placement order: "X Y WORD H" or "X Y WORD V".
#include "puzzle/CrosswordGenerator.h"
#include "puzzle/Utf16.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

void PrintUsage(std::FILE* out) { std::fputs("usage: lumi-crossword [--rtl] WORD...\n", out); }

}  // namespace

int main(int argc, char** argv) {
    bool rtl = false;
    bool optionsDone = false;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && arg == "--rtl") {
            rtl = true;
        } else if (!optionsDone && (arg == "--help" || arg == "-h")) {
            PrintUsage(stdout);
            return 0;
        } else if (!optionsDone && arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            std::fprintf(stderr, "lumi-crossword: unknown option %s\n", argv[i]);
            PrintUsage(stderr);
            return 2;
        } else if (!arg.empty()) {
            words.emplace_back(arg);
        }
    }

    lumi::CrosswordGenerator generator;
    try {
        generator.SetWords(words);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "lumi-crossword: %s\n", e.what());
        return 2;
    }
    generator.RTL = rtl;
    for (const lumi::CrossedWord& placed : generator.Generate()) {
        const std::string word = lumi::Utf16::ToUtf8(placed.word);
        std::printf("%d %d %s %c\n", placed.position.x, placed.position.y, word.c_str(), placed.horizontal ? 'H' : 'V');
    }
    return 0;
}
