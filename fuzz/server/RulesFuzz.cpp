// Feeds arbitrary text to the rule-book loader. It must load or refuse with std::runtime_error
// (a clear message naming the file); a book that loads must answer any message with a rule and
// expand its replies without throwing.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "RuleBook.h"

namespace {

using lumi::server::RuleBook;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<RuleBook> book;
    try {
        book = RuleBook::LoadTexts({{"fuzz.rules", text}}, "fuzz");
    } catch (const std::runtime_error& error) {
        Check(std::string(error.what()).find("fuzz") != std::string::npos, "refusal does not say where");
        return 0;
    }
    std::map<std::string, std::string> variables{{"name", "Sam"}};
    for (const char* message : {"hello", "my name is sam", "what is my name", "", "1 plus 2"}) {
        const auto words = book->Words(message);
        const auto match = book->Find("any", lumi::server::RulePattern::Special::None, words, {}, variables);
        if (!match.rule) continue;
        for (const auto& reply : match.rule->replies) {
            const std::string expanded =
                RuleBook::Expand(reply, {match.stars, variables, std::chrono::system_clock::time_point{}, message,
                                         &book->PersonTable()});
            (void)expanded;
        }
    }
    return 0;
}
