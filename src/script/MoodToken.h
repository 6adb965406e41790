#pragma once

#include "script/ResponseToken.h"

#include <string_view>

namespace lumi {

// A mood change: light colour and wind, six whole numbers "R G B A windTime windforce".
class MoodToken final : public ResponseToken {
public:
    MoodToken() = default;
    explicit MoodToken(std::string_view data);

    // With fewer than six numbers every field stays 0; throws ReplyParseError when six or
    // more pieces are there but one of the first six is empty.
    void FindTokens(std::string_view data) override;
    TokenData GetTokenData() const override;
    nlohmann::json ToJson() const override;
    engine::Routine DoAction(ReplyPerformer& performer) override;

    int r = 0;
    int g = 0;
    int b = 0;
    int a = 0;
    float windforce = 0;
    float windTime = 0;
};

}  // namespace lumi
