#include "script/PronounceToken.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace lumi {

PronounceToken::PronounceToken(std::string clip, std::string blockText)
    : clipName(std::move(clip)), text(std::move(blockText)) {}

TokenData PronounceToken::GetTokenData() const { return clipName; }

nlohmann::json PronounceToken::ToJson() const {
    return {{"kind", "Pronounce"}, {"clipName", clipName}, {"text", text}};
}

}  // namespace lumi
