/*
 * Reads the avatar's values into fields and sends them as text; PostValues sends the fields as
 * they stand, so GetValues has to run first for current ones.
 */
#include "conversation/VariableManager.h"

#include "conversation/ChatScriptManager.h"
#include "platform/prefs/DevicePrefs.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"

namespace lumi {

void VariableManager::GetValues() {
    auto& services = platform::Services::Current();
    clothing_top = services.prefs->GetString("selectedTop", "clothingID_swimtop");
    clothing_bottom = services.prefs->GetString("selectedBot", "clothingID_swimbot");
    gemCount = gemBalance ? gemBalance() : services.store->GetFunds("coins");
}

std::string VariableManager::ValuesText() const {
    // An unset location leaves a gap: "..., location: , gemCount: 5}".
    return "{clothing_top: " + clothing_top + ", clothing_bottom: " + clothing_bottom + ", location: " + location +
           ", gemCount: " + std::to_string(gemCount) + "}";
}

void VariableManager::PostValues() {
    // Without a client nothing is sent.
    if (auto* client = ChatScriptManager::Instance()) client->SendDataNoResponse(ValuesText(), "variables");
}

}  // namespace lumi
