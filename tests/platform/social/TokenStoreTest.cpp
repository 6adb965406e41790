/*
 * Saves a SocialSession through TokenStore, loads it back and checks the file's permissions, then
 * overwrites the file with damaged text to see it refused.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "platform/social/TokenStore.h"
#include "support/TempDir.h"

namespace lumi::platform {
namespace {

TEST(TokenStoreTest, SessionRoundTripsOwnerOnlyAndADamagedFileIsSignedOut) {
    lumi::testing::TempDir dir;
    const TokenStore store(dir.path() / "session.json");
    std::string error;
    // A file that does not exist is simply the signed-out state: no session and no error. Damage
    // differs by filling in the error.
    EXPECT_FALSE(store.Load(error));
    EXPECT_TRUE(error.empty());

    SocialSession session;
    session.provider = "embedded";
    session.accessToken = "access";
    session.refreshToken = "refresh";
    session.expiresAt = 1234;
    session.userId = "100000000000001";
    session.name = "Ada";
    session.pictureWidth = session.pictureHeight = 128;
    session.minAge = 21;
    store.Save(session);
    struct stat info {};
    ASSERT_EQ(::stat(store.File().c_str(), &info), 0);
    // The mask drops the file type bits from st_mode, leaving read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const auto loaded = store.Load(error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->refreshToken, "refresh");
    EXPECT_EQ(loaded->expiresAt, 1234);
    EXPECT_EQ(loaded->minAge, 21);
    // maxAge was not set above, so its default has to survive the round trip.
    EXPECT_EQ(loaded->maxAge, 0);

    for (const std::string damaged :
         {"", "{", "[]", R"({"provider":"embedded"})",
          R"({"provider":"p","access_token":"","refresh_token":"r","expires_at":1,"user_id":"u","name":"n"})"}) {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before Load opens it.
        std::ofstream(store.File()) << damaged;
        // Without this, the message from the previous case could satisfy the check.
        error.clear();
        EXPECT_FALSE(store.Load(error)) << damaged;
        EXPECT_NE(error.find("damaged"), std::string::npos) << damaged;
    }
    store.Remove();
    EXPECT_FALSE(std::filesystem::exists(store.File()));
}

}  // namespace
}  // namespace lumi::platform
