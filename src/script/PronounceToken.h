#pragma once

#include "script/ResponseToken.h"

#include <string>

namespace lumi {

// A pronunciation block of a language part: the phrase clip named by its inside.
class PronounceToken final : public ResponseToken {
public:
    PronounceToken() = default;
    // `clip` is the clip name; `blockText` the block as written, markers included.
    PronounceToken(std::string clip, std::string blockText);

    TokenData GetTokenData() const override;
    nlohmann::json ToJson() const override;
    engine::Routine DoAction(ReplyPerformer& performer) override;

    std::string clipName;
    std::string text;
};

}  // namespace lumi
