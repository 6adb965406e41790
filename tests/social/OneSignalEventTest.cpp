/*
 * Checks the exact tags, and their order, that OneSignalEvent sends through the current services'
 * push service. The test fills a store kept in memory, installs a recorder as the push service,
 * calls the senders and compares the recorded pairs.
 */
#include "social/OneSignalEvent.h"

#include "platform/push/PushService.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"
#include "support/MemoryDevicePrefs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace lumi {
namespace {

class TagRecorder final : public platform::PushService {
public:
    void Initialize(std::string_view, OpenedHandler, bool) override {}
    void ProvideUserConsent(bool) override {}
    void SetInFocusDisplaying(std::string_view) override {}
    // Copies both views into strings, since the text behind them may not outlive the call.
    void SendTag(std::string_view key, std::string_view value) override { sent.emplace_back(key, value); }
    std::vector<std::pair<std::string, std::string>> sent;
};

// Operators read a tally together with the balance it changed, so the balance comes second.
TEST(OneSignalEvent, SendsEachTallyThenTheBalanceAndTheWordGameInItsFormat) {
    platform::Services services;
    services.prefs = std::make_unique<platform::MemoryDevicePrefs>();
    services.store = std::make_unique<platform::PlayerDataStore>(*services.prefs);
    auto recorder = std::make_unique<TagRecorder>();
    // Taken before the move: ownership passes to services, but the recorder stays at the same
    // address, so the reference remains good while services lives.
    TagRecorder& tags = *recorder;
    services.push = std::move(recorder);
    platform::Services::SetCurrent(&services);
    services.store->IncreaseFunds("coins", 40);
    services.store->IncreasePlayerData("gems_earned", 25);
    services.store->IncreasePlayerData("gems_spent", 3);

    OneSignalEvent::SendEanredGemTag();
    OneSignalEvent::SendSpentGemTag();
    OneSignalEvent::SendCurrentWordGameLevel(1, "Forest", 7);
    // Services is a local object, so the global pointer must be cleared before the test returns.
    platform::Services::SetCurrent(nullptr);
    // The 40 coins are what gems_current reports; earning 25 and spending 3 are separate tallies
    // that leave it unchanged.
    EXPECT_EQ(tags.sent, (std::vector<std::pair<std::string, std::string>>{{"gems_earned", "25"},
                                                                           {"gems_current", "40"},
                                                                           {"gems_spent", "3"},
                                                                           {"gems_current", "40"},
                                                                           {"word_game", "world-1-Forest-7"}}));
}

}  // namespace
}  // namespace lumi
