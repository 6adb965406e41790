#pragma once

#include "script/ResponseToken.h"

#include <string>

namespace lumi {

// A piece of text to be spoken, kept exactly as it stood in the reply.
class StringToken final : public ResponseToken {
public:
    StringToken() = default;
    explicit StringToken(std::string text);

    TokenData GetTokenData() const override;
    nlohmann::json ToJson() const override;
    engine::Routine DoAction(ReplyPerformer& performer) override;

    std::string data;
};

}  // namespace lumi
