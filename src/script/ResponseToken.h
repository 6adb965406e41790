#pragma once

#include "engine/Routine.h"
#include "script/ReplyPerformer.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace lumi {

class ResponseToken;

// A token's children, owned, in parse order.
using TokenList = std::vector<std::unique_ptr<ResponseToken>>;

// A token's main datum: the child list (root, language part), a text (animation, emote,
// plain text, clip name) or an integer (gem count, mood red channel).
using TokenData = std::variant<std::reference_wrapper<const TokenList>, std::string, int>;

// The parsed form of one server reply, and the base of every token kind. Built as the root
// from the whole reply: one child per markup element in reply order, then the remaining plain
// text. The tree is at most three levels deep (root, language part, its pieces).
class ResponseToken {
public:
    // Larger replies are dropped unparsed.
    static constexpr std::size_t kMaxReplyBytes = std::size_t{1} << 20;
    // Every language element of a reply carries the same span of the reply, so a reply full
    // of bracket-separated language elements would copy itself once per element; the copies
    // together may hold at most this much text.
    static constexpr std::size_t kMaxLanguageBytes = std::size_t{4} << 20;

    // Empty, nothing parsed (the pieces of text and the token kinds start this way).
    ResponseToken() = default;
    // The root of a reply: parses it at once. Throws ReplyParseError when the reply cannot be
    // built; nothing of it is kept then.
    explicit ResponseToken(std::string_view response);
    virtual ~ResponseToken() = default;

    ResponseToken(const ResponseToken&) = delete;
    ResponseToken& operator=(const ResponseToken&) = delete;

    // The tree of a reply, or null after logging why it was dropped (a reply over 1 MiB, or
    // one that fails to parse). The conversation client goes on with the next message.
    static std::unique_ptr<ResponseToken> Build(std::string_view reply);

    // Parses a text into this token's fields or children; each kind reads its own data.
    virtual void FindTokens(std::string_view response);
    // The token's main datum; the root returns its child list.
    virtual TokenData GetTokenData() const;
    // One JSON object: "kind" and the kind's fields (and children where it has them).
    virtual nlohmann::json ToJson() const;
    // Performs the token through `performer`, as a routine of the component that runs the tree
    // (it must outlive the routine). The base (the root) runs the children one after another,
    // each waiting for the one before it to end.
    virtual engine::Routine DoAction(ReplyPerformer& performer);

    // Suppresses the visual and audible effects of this token and every descendant.
    void SetSimpleMode(bool mode);
    // Cuts an element's data out of `data` between `startkey` and `endkey` and appends the
    // token of that kind, built from the data. Throws ReplyParseError when the closing marker
    // has no blank before it or the data would start after its end.
    void ExtractDataFromIdentifier(std::string_view data, std::string_view startkey, std::string_view endkey);
    void AddChildToken(std::unique_ptr<ResponseToken> token);

    TokenList ChildTokenList;
    bool isSimpleMode = false;

protected:
    // Frame by frame while Lumi is speaking, then one frame more: how speaking tokens end.
    static engine::Routine WaitWhileSpeaking(const ReplyPerformer& performer);
    // The children as a JSON array, for the kinds that have them.
    nlohmann::json ChildrenToJson() const;

private:
    // Start and end of an element's data within `data`.
    static std::pair<std::size_t, std::size_t> ElementBounds(std::string_view data, std::string_view startkey,
                                                             std::string_view endkey);
    // Appends the token for `key` ("XXX", "AAA", ...) made from `elementData`.
    void AddElementToken(std::string_view key, std::string_view elementData);
};

}  // namespace lumi
