#pragma once

#include "script/ResponseToken.h"

#include <string>
#include <string_view>

namespace lumi {

// The language part of a reply: its text goes to the chat log, and it is spoken piece by
// piece with the phrase clips of its pronunciation blocks in between.
class LanguageToken final : public ResponseToken {
public:
    LanguageToken() = default;
    explicit LanguageToken(std::string_view data);

    // Alternating text pieces and pronunciation blocks ("###:" ... ":###", one line each).
    void FindTokens(std::string_view data) override;
    TokenData GetTokenData() const override;
    nlohmann::json ToJson() const override;
    engine::Routine DoAction(ReplyPerformer& performer) override;

    // The text posted to the chat: each text piece followed by one blank.
    std::string ChatText() const;
};

}  // namespace lumi
