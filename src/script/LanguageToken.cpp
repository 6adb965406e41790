/*
 * Cuts a language part into child tokens, plain text and pronunciation blocks, then posts the
 * joined text to the chat and runs the children. FindTokens fills the child list that the other
 * methods read, so it has to run before them.
 */
#include "script/LanguageToken.h"

#include "script/ElementData.h"
#include "script/MarkupScanner.h"
#include "script/PronounceToken.h"
#include "script/StringToken.h"

#include <memory>
#include <nlohmann/json.hpp>

namespace lumi {

namespace {

// Every occurrence of `what` removed, in one left-to-right pass.
std::string RemoveAll(std::string_view text, std::string_view what) {
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    // The search runs over the source text, so a marker that forms only where two kept parts meet
    // stays in. An empty `what` would never move `from` forward and the loop would not end.
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, from)) {
        result.append(text.substr(from, at - from));
        from = at + what.size();
    }
    result.append(text.substr(from));
    return result;
}

}  // namespace

LanguageToken::LanguageToken(std::string_view data) { FindTokens(data); }

void LanguageToken::FindTokens(std::string_view data) {
    std::size_t from = 0;
    for (const MarkupScanner::Match& block : MarkupScanner::FindPronunciations(data)) {
        // Text before a block becomes a piece even when it is empty, as with a block at the very
        // start; only the rest after the last block is dropped when blank.
        AddChildToken(std::make_unique<StringToken>(std::string(data.substr(from, block.start - from))));
        const std::string_view blockText = data.substr(block.start, block.length);
        AddChildToken(
            std::make_unique<PronounceToken>(RemoveAll(RemoveAll(blockText, "###:"), ":###"), std::string(blockText)));
        from = block.start + block.length;
    }
    const std::string_view rest = data.substr(from);
    if (!ElementData::IsBlank(rest)) AddChildToken(std::make_unique<StringToken>(std::string(rest)));
}

// This refers to the token's own list instead of copying it, so the result must not outlive the
// token.
TokenData LanguageToken::GetTokenData() const { return std::cref(ChildTokenList); }

nlohmann::json LanguageToken::ToJson() const { return {{"kind", "Language"}, {"children", ChildrenToJson()}}; }

std::string LanguageToken::ChatText() const {
    std::string text;
    for (const auto& child : ChildTokenList) {
        if (const auto* piece = dynamic_cast<const StringToken*>(child.get())) {
            text.append(piece->data).append(" ");
        }
    }
    return text;
}

engine::Routine LanguageToken::DoAction(ReplyPerformer& performer) {
    // Posted to the chat in simple mode too; the pieces below know their own mode.
    performer.PostChatText(ChatText());
    // Each child finishes before the next one starts, which keeps speech and clips in order.
    for (auto& child : ChildTokenList) co_await child->DoAction(performer);
}

}  // namespace lumi
