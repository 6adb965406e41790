#include "script/StringToken.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace lumi {

StringToken::StringToken(std::string text) : data(std::move(text)) {}

TokenData StringToken::GetTokenData() const { return data; }

nlohmann::json StringToken::ToJson() const { return {{"kind", "String"}, {"data", data}}; }

}  // namespace lumi
