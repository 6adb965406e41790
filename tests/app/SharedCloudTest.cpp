#include "app/LumiApp.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace lumi;

namespace {

// Two installations (data dirs) sharing one saved-games folder, as two devices on one account.
struct SharedCloudTest : ::testing::Test {
    lumi::testing::TempDir cloud, first, second;

    std::unique_ptr<LumiApp> Launch(const std::filesystem::path& dataDir) {
        AppOptions options;
        options.dataDir = dataDir;
        options.cloudFolder = cloud.path();
        options.headless = true;
        auto app = std::make_unique<LumiApp>(options);
        app->Start();
        app->Advance(2.0, 1.0f / 60);  // past sign-in and the first launch's cloud load
        return app;
    }
    static platform::PlayerDataStore& Store() { return *platform::Services::Current().store; }
    std::string CloudText() {
        std::ifstream in(cloud.path() / "local" / "user_data", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    bool CloudHasCoins(int coins) {
        return CloudText().find("\"coins\":" + std::to_string(coins)) != std::string::npos;
    }
};

// The award made just before quitting still reaches the cloud.
TEST_F(SharedCloudTest, TheSaveAtQuitReachesTheCloud) {
    auto app = Launch(first.path());
    Store().IncreaseFunds("coins", 13);
    app->Stop();
    EXPECT_TRUE(CloudHasCoins(13)) << CloudText();
}

// A new installation takes the cloud copy on its first launch instead of overwriting it;
// a later launch of an installation with its own document keeps that document.
TEST_F(SharedCloudTest, ANewInstallationStartsFromTheCloudCopy) {
    auto app = Launch(first.path());
    Store().IncreaseFunds("coins", 13);
    app->Stop();

    app = Launch(second.path());
    EXPECT_EQ(Store().GetFunds("coins"), 13);
    Store().IncreaseFunds("coins", 1);
    app->Stop();
    EXPECT_TRUE(CloudHasCoins(14)) << CloudText();

    // The first installation has its own document (13): it keeps it, and its save wins.
    app = Launch(first.path());
    EXPECT_EQ(Store().GetFunds("coins"), 13);
    app->Stop();
    EXPECT_TRUE(CloudHasCoins(13)) << CloudText();
}

}  // namespace
