#include "script/StringToken.h"

#include "engine/Waits.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace lumi {

StringToken::StringToken(std::string text) : data(std::move(text)) {}

TokenData StringToken::GetTokenData() const { return data; }

nlohmann::json StringToken::ToJson() const { return {{"kind", "String"}, {"data", data}}; }

engine::Routine StringToken::DoAction(ReplyPerformer& performer) {
    if (isSimpleMode) {
        co_await engine::NextFrame();
        co_return;
    }
    performer.Speak(data);
    // Speech starts when the engine reports it, so the flag is looked at only after a while.
    co_await engine::WaitForSeconds(0.25);
    co_await engine::NextFrame();
    co_await WaitWhileSpeaking(performer);
}

}  // namespace lumi
