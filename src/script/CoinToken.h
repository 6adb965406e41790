#pragma once

#include "script/ResponseToken.h"

#include <string_view>

namespace lumi {

// A gem award: the element's data is one integer.
class CoinToken final : public ResponseToken {
public:
    CoinToken() = default;
    explicit CoinToken(std::string_view data);

    // Throws ReplyParseError unless the data is an integer (blanks around, a sign allowed).
    void FindTokens(std::string_view data) override;
    TokenData GetTokenData() const override;
    nlohmann::json ToJson() const override;
    engine::Routine DoAction(ReplyPerformer& performer) override;

    int coinValue = 0;
};

}  // namespace lumi
