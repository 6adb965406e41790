/*
 * Turns a marked-up reply into a tree of tokens and performs that tree child by child. The scanner
 * finds the elements, ElementBounds cuts the data out of each, and AddElementToken builds the
 * matching child; whatever lies outside the elements is joined into one closing text token. Errors
 * travel as exceptions up to Build, which logs them and returns null. Simple mode is a flag copied
 * down the tree, so it has to be set after parsing and before DoAction.
 */
#include "script/ResponseToken.h"

#include "engine/Log.h"
#include "engine/Waits.h"
#include "script/AnimationToken.h"
#include "script/CoinToken.h"
#include "script/ElementData.h"
#include "script/EmotionToken.h"
#include "script/LanguageToken.h"
#include "script/MarkupScanner.h"
#include "script/MoodToken.h"
#include "script/ReplyParseError.h"
#include "script/StringToken.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <optional>

namespace lumi {

namespace {

// string_view::rfind calls memcmp at every position; comparing inline keeps the backward
// search over a long language span cheap.
std::size_t LastIndexOf(std::string_view text, std::string_view what) {
    if (what.empty() || what.size() > text.size()) return std::string_view::npos;
    // Starts one past the last possible position because the test decrements first: with 10
    // characters and a 4-character pattern, pos runs from 6 down to 0. Testing before the
    // decrement ends the loop at 0 although the type is unsigned.
    for (std::size_t pos = text.size() - what.size() + 1; pos-- > 0;) {
        std::size_t k = 0;
        while (k < what.size() && text[pos + k] == what[k]) ++k;
        if (k == what.size()) return pos;
    }
    return std::string_view::npos;
}

}  // namespace

// During construction the virtual call resolves to this class's own FindTokens, so a derived kind
// has to parse from its own constructor.
ResponseToken::ResponseToken(std::string_view response) { FindTokens(response); }

std::unique_ptr<ResponseToken> ResponseToken::Build(std::string_view reply) {
    try {
        return std::make_unique<ResponseToken>(reply);
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("Reply dropped: ") + error.what());
        return nullptr;
    }
}

void ResponseToken::FindTokens(std::string_view response) {
    if (response.size() > kMaxReplyBytes) {
        throw ReplyParseError("the reply of " + std::to_string(response.size()) + " bytes is larger than 1 MiB");
    }
    const std::vector<MarkupScanner::Match> matches = MarkupScanner::FindElements(response);

    // Every language element cuts the same span out of the whole reply: cut it once.
    std::optional<std::string_view> languageData;
    std::size_t languageBytes = 0;

    for (const MarkupScanner::Match& match : matches) {
        const std::string_view key = MarkupScanner::KeyName(match.kind);
        const std::string_view text = response.substr(match.start, match.length);
        std::string line;
        line.reserve(key.size() + text.size() + 32);
        line.append(key).append(" = ").append(text).append(":");
        line.append(std::to_string(match.start)).append(":").append(std::to_string(match.length));
        engine::Log::Message(line);

        if (match.kind == MarkupScanner::Kind::XXX) {
            if (!languageData) {
                // Spans from the first opening marker to the last closing one, across the whole
                // reply and not just this match.
                const auto [start, end] = ElementBounds(response, ":XXX:", ":XXX:");
                languageData = response.substr(start, end - start);
            }
            languageBytes += languageData->size();
            // Checked before the copy is made. With a span of 900,000 bytes four elements pass
            // (3,600,000), and the fifth throws, as 4,500,000 exceeds 4,194,304.
            if (languageBytes > kMaxLanguageBytes) {
                throw ReplyParseError("the language elements would hold more than " +
                                      std::to_string(kMaxLanguageBytes >> 20) + " MiB of text");
            }
            AddElementToken(key, *languageData);
        } else {
            ExtractDataFromIdentifier(text, MarkupScanner::StartKey(match.kind), MarkupScanner::EndKey(match.kind));
        }
    }

    // Collects the gaps between matches, which must be in ascending order and must not overlap, or
    // `match.start - from` would wrap. In a 12-byte reply a match at 3 of length 5 leaves bytes 0
    // to 2 and 8 to 11.
    std::string plain;
    plain.reserve(response.size());
    std::size_t from = 0;
    for (const MarkupScanner::Match& match : matches) {
        plain.append(response.substr(from, match.start - from));
        from = match.start + match.length;
    }
    plain.append(response.substr(from));
    // The text keeps its blanks as they stood; a remainder of nothing but blanks adds no child.
    if (!ElementData::IsBlank(plain)) AddChildToken(std::make_unique<StringToken>(std::move(plain)));
}

// Hands out a reference, not a copy: it is valid only as long as this token lives.
TokenData ResponseToken::GetTokenData() const { return std::cref(ChildTokenList); }

nlohmann::json ResponseToken::ToJson() const {
    return {{"kind", "Response"}, {"simple", isSimpleMode}, {"children", ChildrenToJson()}};
}

nlohmann::json ResponseToken::ChildrenToJson() const {
    nlohmann::json children = nlohmann::json::array();
    for (const auto& child : ChildTokenList) children.push_back(child->ToJson());
    return children;
}

void ResponseToken::SetSimpleMode(bool mode) {
    isSimpleMode = mode;
    // Reaches only children that exist now; one added later keeps its own flag, false by default.
    for (auto& child : ChildTokenList) child->SetSimpleMode(mode);
}

void ResponseToken::ExtractDataFromIdentifier(std::string_view data, std::string_view startkey,
                                              std::string_view endkey) {
    const auto [start, end] = ElementBounds(data, startkey, endkey);
    std::string key;
    for (char c : startkey) {
        if (c != ':') key.push_back(c);
    }
    AddElementToken(key, data.substr(start, end - start));
}

std::pair<std::size_t, std::size_t> ResponseToken::ElementBounds(std::string_view data, std::string_view startkey,
                                                                 std::string_view endkey) {
    std::string key;
    for (char c : startkey) {
        if (c != ':') key.push_back(c);
    }
    // One blank after the opening marker is optional and not part of the data.
    const std::string opening = std::string(startkey) + " ";
    // ":XXX: a :XXX:" gives start 6 and end 7, so the data is "a". Without the first blank,
    // ":XXX:a :XXX:" takes the other branch and gives 5 and 6.
    std::size_t start = data.find(opening);
    if (start != std::string_view::npos) {
        start += opening.size();
    } else {
        // Right after the first opening marker. For a language element `data` is the whole
        // reply, which need not begin with the marker.
        const std::size_t marker = data.find(startkey);
        start = (marker == std::string_view::npos ? 0 : marker) + startkey.size();
    }
    // One blank before the closing marker is required.
    const std::string closing = " " + std::string(endkey);
    // Searching from the back lets the data itself contain the closing marker.
    const std::size_t end = LastIndexOf(data, closing);
    if (end == std::string_view::npos) {
        throw ReplyParseError("the " + key + " element has no blank before its closing marker \"" +
                              std::string(endkey) + "\" in \"" + ElementData::Excerpt(data) + "\"");
    }
    // Happens when both markers share a single blank: ":XXX: :XXX:" gives start 6 and end 5. With
    // two blanks both are 6, and the data is validly empty.
    if (start > end) {
        throw ReplyParseError("the " + key + " element's data would start after its end in \"" +
                              ElementData::Excerpt(data) + "\"");
    }
    return {start, end};
}

// A key outside this list adds nothing and raises no error.
void ResponseToken::AddElementToken(std::string_view key, std::string_view elementData) {
    if (key == "GGG") {
        AddChildToken(std::make_unique<CoinToken>(elementData));
    } else if (key == "XXX") {
        AddChildToken(std::make_unique<LanguageToken>(elementData));
    } else if (key == "AAA") {
        AddChildToken(std::make_unique<AnimationToken>(elementData));
    } else if (key == "EEE") {
        AddChildToken(std::make_unique<EmotionToken>(elementData));
    } else if (key == "LLL") {
        AddChildToken(std::make_unique<MoodToken>(elementData));
    }
}

void ResponseToken::AddChildToken(std::unique_ptr<ResponseToken> token) {
    if (token) ChildTokenList.push_back(std::move(token));
}

engine::Routine ResponseToken::DoAction(ReplyPerformer& performer) {
    // The loop is suspended between children, so ChildTokenList must not change until the routine
    // has ended.
    for (auto& child : ChildTokenList) co_await child->DoAction(performer);
}

engine::Routine ResponseToken::WaitWhileSpeaking(const ReplyPerformer& performer) {
    while (performer.IsSpeaking()) co_await engine::NextFrame();
    co_await engine::NextFrame();
}

}  // namespace lumi
