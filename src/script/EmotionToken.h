#pragma once

#include "script/ResponseToken.h"

#include <string>
#include <string_view>

namespace lumi {

// An emote to play: a name, then its value and its time as whole numbers ("smile 80 3").
class EmotionToken final : public ResponseToken {
public:
    EmotionToken() = default;
    explicit EmotionToken(std::string_view data);

    // Throws ReplyParseError when the value or the time is missing.
    void FindTokens(std::string_view data) override;
    TokenData GetTokenData() const override;
    nlohmann::json ToJson() const override;
    engine::Routine DoAction(ReplyPerformer& performer) override;

    float emoValue = 0;
    float emoTime = 0;
    std::string emoName;
};

}  // namespace lumi
