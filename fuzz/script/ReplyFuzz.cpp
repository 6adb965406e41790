// Feeds arbitrary bytes to the reply parser. Beyond not crashing, every input must either
// build a tree of at most three levels whose JSON serialises, or fail with ReplyParseError;
// short inputs are also matched against a backtracking engine applying the same rules.

#include "engine/Log.h"
#include "script/LanguageToken.h"
#include "script/MarkupScanner.h"
#include "script/ReplyJson.h"
#include "script/ReplyParseError.h"
#include "script/ResponseToken.h"
#include "script/StringToken.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <string_view>

namespace {

using lumi::MarkupScanner;
using lumi::ResponseToken;

// Aborts rather than throws, so a broken invariant ends the process as a crash on the current
// input and cannot end up in a catch block.
void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// A leaf counts as 1, so a root whose child has a child of its own gives 3, the most the caller
// accepts.
int Depth(const ResponseToken& token) {
    int deepest = 0;
    for (const auto& child : token.ChildTokenList) deepest = std::max(deepest, Depth(*child));
    return deepest + 1;
}

bool AllSimple(const ResponseToken& token) {
    if (!token.isSimpleMode) return false;
    for (const auto& child : token.ChildTokenList) {
        if (!AllSimple(*child)) return false;
    }
    return true;
}

// Walks the matches of both engines in step, elements in the first pass and blocks in the second.
// Index, start and length must agree, and so must the final count, so a missed, shifted or extra
// match aborts.
void CheckAgainstRegex(std::string_view text) {
    static const std::regex elements(
        R"((:XXX:[^\[]*:XXX:)|(AAA:[^A]*:AAA)|(EEE:[^E]*:EEE)|(GGG:[^G]*:GGG)|(LLL:[^L]*:LLL))");
    // The lazy star closes a block at the first end mark: "###:a:### ###:b:###" gives two matches
    // of length 9, at 0 and 10, where a greedy star would give one of length 19.
    static const std::regex blocks("###:[^\\n]*?:###");
    const std::string copy(text);
    for (int pass = 0; pass < 2; ++pass) {
        const auto found = pass == 0 ? MarkupScanner::FindElements(copy) : MarkupScanner::FindPronunciations(copy);
        std::size_t index = 0;
        for (auto it = std::sregex_iterator(copy.begin(), copy.end(), pass == 0 ? elements : blocks);
             it != std::sregex_iterator(); ++it, ++index) {
            // Must come before the next check, which reads found[index].
            Check(index < found.size(), "scanner missed a match");
            Check(found[index].start == static_cast<std::size_t>(it->position()) &&
                      found[index].length == static_cast<std::size_t>(it->length()),
                  "scanner match differs from the reference");
        }
        Check(index == found.size(), "scanner found an extra match");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        lumi::engine::Log::RemoveAllSinks();
        return true;
    }();
    (void)quiet;

    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    // Backtracking can cost much time and stack on long input, so only short replies get the
    // comparison.
    if (size <= 512) CheckAgainstRegex(reply);

    std::unique_ptr<ResponseToken> root;
    try {
        root = std::make_unique<ResponseToken>(reply);
    } catch (const lumi::ReplyParseError&) {
        // The other two ways into the parser must agree with the constructor's refusal: a null
        // tree, and exit code 1.
        Check(ResponseToken::Build(reply) == nullptr, "Build kept a reply that fails");
        Check(lumi::ReplyJson::ParseReplyToJson(reply, false).exitCode == 1, "JSON hid a failure");
        return 0;
    }
    Check(Depth(*root) <= 3, "tree deeper than three levels");
    // Written as i + 1 < size because size() - 1 would wrap round on an empty list. With three
    // children, 0 and 1 are checked and 2 may be plain text.
    for (std::size_t i = 0; i + 1 < root->ChildTokenList.size(); ++i) {
        Check(dynamic_cast<const lumi::StringToken*>(root->ChildTokenList[i].get()) == nullptr,
              "plain text token not last");
    }
    root->SetSimpleMode(true);
    Check(AllSimple(*root), "simple mode not set on every token");

    const auto json = lumi::ReplyJson::ParseReplyToJson(reply, true);
    Check(json.exitCode == 0, "JSON failed for a tree that builds");
    Check(json.line.find('\n') == std::string::npos, "JSON is not one line");
    // With exceptions off, bad JSON comes back as a discarded value, which has to be ruled out
    // before "kind" is read.
    const auto parsed = nlohmann::json::parse(json.line, nullptr, false);
    Check(!parsed.is_discarded() && parsed["kind"] == "Response", "JSON does not parse back");
    Check(parsed["children"].size() == root->ChildTokenList.size(), "JSON children differ");
    return 0;
}
