#include "app/MenuSceneBuilder.h"
#include "core/ApplicationManager.h"
#include "core/GPG_CloudSaveSystem.h"
#include "platform/store/PlayerDataStore.h"
#include "support/CoreFixture.h"

#include <fstream>
#include <iterator>

using namespace lumi;

namespace {

struct CloudSyncTest : lumi::testing::CoreFixture {
    std::string CloudText() {
        std::ifstream in(dir.path() / "cloud" / "local" / "user_data", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void LoadMenu() {
        engine->Scenes().RegisterScene("Menu", MenuSceneBuilder(ConversationSettings{}));
        engine->Scenes().LoadScene("Menu");
    }
};

// A change made while signed out is written once the sign-in succeeds.
TEST_F(CloudSyncTest, AChangeBeforeSignInIsSavedAfterIt) {
    auto& cloud = GPG_CloudSaveSystem::Instance();
    services->store->IncreaseFunds("coins", 4);
    bool signedIn = false;
    cloud.SignIn([&](bool ok) { signedIn = ok; });
    Advance(0.5);
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(cloud.saveDataResult, 2);
    EXPECT_NE(CloudText().find("\"coins\":4"), std::string::npos) << CloudText();
}

// A store change in the frame the first launch's cloud load opens must not pass for a save:
// the load still ends, the cloud copy is taken, and it is not overwritten by the fresh one.
TEST_F(CloudSyncTest, AStoreChangeDuringTheFirstLaunchLoadLeavesTheLoadWhole) {
    {
        // The cloud already holds another installation's 13 gems.
        auto& cloud = GPG_CloudSaveSystem::Instance();
        cloud.SignIn(nullptr);
        cloud.saveString = R"({"Currency":{"coins":13}})";
        cloud.SaveToCloud();
        Advance(0.1);
        ASSERT_EQ(cloud.saveDataResult, 2);
    }
    InstallServices();  // this installation starts signed out, as at launch
    LoadMenu();
    auto& cloud = GPG_CloudSaveSystem::Instance();
    const char* loadStarted = "Loading game progress from the cloud.";
    for (int frame = 0; frame < 600 && !log->Contains(loadStarted); ++frame) engine->Step(1.0f / 60);
    ASSERT_TRUE(log->Contains(loadStarted));
    services->store->SetPlayerData("touched", 1);  // lands in the same frame
    Advance(1.0);
    EXPECT_EQ(cloud.loadDataResult, 2);
    EXPECT_EQ(prefs->GetInt("INSTALL_INIT", 0), 1);
    EXPECT_EQ(services->store->GetFunds("coins"), 13);
    EXPECT_NE(CloudText().find("\"coins\":13"), std::string::npos) << CloudText();
}

// Saved games that never answer an open: the first launch waits 10 s, then carries on.
class SilentSavedGames final : public platform::SavedGames {
public:
    void SignIn(SignInCallback done) override {
        signedIn_ = true;
        if (done) done(true);
    }
    bool IsSignedIn() const override { return signedIn_; }
    void Open(std::string_view, OpenCallback) override {}
    void Read(const platform::SavedGameHandle&, ReadCallback) override {}
    void Commit(const platform::SavedGameHandle&, const Bytes&, std::string_view, CommitCallback) override {}

private:
    bool signedIn_ = false;
};

TEST_F(CloudSyncTest, AFirstLaunchLoadThatNeverAnswersIsGivenUpAfterTenSeconds) {
    GPG_CloudSaveSystem::ResetInstance();
    services->savedGames = std::make_unique<SilentSavedGames>();
    GPG_CloudSaveSystem::Instance().MirrorStore(*services->store);
    LoadMenu();
    Advance(10.5);
    EXPECT_EQ(prefs->GetInt("INSTALL_INIT", 0), 0);  // still waiting
    Advance(1.0);
    EXPECT_EQ(prefs->GetInt("INSTALL_INIT", 0), 1);
    EXPECT_EQ(GPG_CloudSaveSystem::Instance().loadDataResult, -1);
    EXPECT_TRUE(ApplicationManager::Instance()->NeedTutorial);
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "did not finish within 10 s"), 1);
}

}  // namespace
