#pragma once

#include "script/ResponseToken.h"

#include <string>
#include <string_view>

namespace lumi {

// An animation to queue: a name and its layer, as in "wave 2" or "wave_2".
class AnimationToken final : public ResponseToken {
public:
    AnimationToken() = default;
    explicit AnimationToken(std::string_view data);

    // The name first, then the layer number; throws ReplyParseError without a layer.
    void FindTokens(std::string_view data) override;
    TokenData GetTokenData() const override;
    nlohmann::json ToJson() const override;
    engine::Routine DoAction(ReplyPerformer& performer) override;

    int animationLayer = 0;
    std::string animationName;
};

}  // namespace lumi
