#include "script/StringToken.h"

#include "avatar/AvatarSpeechController.h"
#include "conversation/UIChatController.h"
#include "core/ApplicationManager.h"
#include "engine/Waits.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace lumi {

StringToken::StringToken(std::string text) : data(std::move(text)) {}

TokenData StringToken::GetTokenData() const { return data; }

nlohmann::json StringToken::ToJson() const { return {{"kind", "String"}, {"data", data}}; }


engine::Routine StringToken::DoAction(engine::Component*) {
    if (isSimpleMode) {
        co_await engine::NextFrame();
        co_return;
    }
    auto* speech = AvatarSpeechController::Instance();
    if (!speech) co_return;
    auto* manager = ApplicationManager::Instance();
    bool showBubble = UIChatController::instance && !(manager && manager->isAvatarChatting);
    speech->Speak(data, showBubble);
    // Speech starts when the engine reports it, so the flag is looked at only after a while.
    co_await engine::WaitForSeconds(0.25);
    co_await engine::NextFrame();
    co_await WaitWhileSpeaking();
}

}  // namespace lumi
