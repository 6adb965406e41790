/*
 * Drives the server's raw TCP port from outside: an exchange sends one message, normally made of
 * user, bot and data, then collects the reply and whether the peer closed. Tests on the full
 * server also read its database file afterwards, so they check both the answer and the rows it
 * left. The data decides the path: chat text, a ":log" feedback line, a braced variable list or a
 * JSON object. The last test runs a listener by itself with a handler it can hold, which makes the
 * worker and queue limits observable.
 */
#include <future>

#include "InputText.h"
#include "RawListener.h"
#include "ServerFixture.h"

namespace lumi::server::test {
namespace {

using RawExchangeTest = ServerFixture;

TEST_F(RawExchangeTest, ChatOverTheRawPortIsAnsweredAndClosed) {
    const auto result = RawExchange(server->RawPort(), RawMessage("device-1", "Milo", "please dance"));
    EXPECT_TRUE(result.closed);
    EXPECT_NE(result.reply.find("AAA: dance 0 :AAA"), std::string::npos) << result.reply;
}

TEST_F(RawExchangeTest, FeedbackLinesAreStoredWithTheBotMessageTheyRate) {
    const std::string rated = Say("how old are you");
    const auto good = RawExchange(server->RawPort(), RawMessage("device-1", "Milo", ":log device-1 GOODFB"));
    EXPECT_NE(good.reply.find("Thank you"), std::string::npos) << good.reply;
    // The acknowledgement of the first rating must not become the message being rated: both rows
    // below expect the text that Say returned.
    RawExchange(server->RawPort(), RawMessage("device-1", "Milo", ":log device-1 BADFB"));
    EXPECT_EQ(QueryDb(dbFile, "SELECT user, subject, kind, bot_message FROM feedback ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"device-1", "device-1", "GOODFB", rated},
                                                     {"device-1", "device-1", "BADFB", rated}}));

    const auto bad = RawExchange(server->RawPort(), RawMessage("device-1", "Milo", ":log device-1 MAYBE"));
    // rfind with start 0 can match only at the beginning, so this is a prefix test. The count of 2
    // below shows that the refused kind added no row.
    EXPECT_EQ(bad.reply.rfind("error:", 0), 0u) << bad.reply;
    EXPECT_EQ(QueryDb(dbFile, "SELECT count(*) FROM feedback"), (std::vector<std::vector<std::string>>{{"2"}}));
}

TEST_F(RawExchangeTest, AvatarVariablesAreKeptForTheUser) {
    const auto result = RawExchange(
        server->RawPort(),
        RawMessage(
            "device-1", "Milo",
            "{clothing_top: clothingID_swimtop, clothing_bottom: clothingID_swimbot, location: , gemCount: 10}"));
    EXPECT_EQ(result.reply, "ok");
    EXPECT_EQ(QueryDb(dbFile, "SELECT name, value FROM variables WHERE user = 'device-1' ORDER BY name"),
              (std::vector<std::vector<std::string>>{{"clothing_bottom", "clothingID_swimbot"},
                                                     {"clothing_top", "clothingID_swimtop"},
                                                     {"gemCount", "10"},
                                                     {"location", ""}}));
    EXPECT_EQ(RawExchange(server->RawPort(), RawMessage("device-1", "Milo", "{gemCount 10}")).reply.rfind("error:", 0),
              0u);

    // Outside names are bounded per user; a refused message changes nothing.
    std::vector<std::string> replies;
    for (int batch = 0; batch < 3; ++batch) {
        std::string data = "{";
        // Steps of 100 keep the names apart: v0 to v59, v100 to v159, v200 to v259.
        for (int i = 0; i < 60; ++i) data += (i ? ", v" : "v") + std::to_string(batch * 100 + i) + ": x";
        replies.push_back(RawExchange(server->RawPort(), RawMessage("device-1", "Milo", data + "}")).reply);
    }
    EXPECT_EQ(replies[0], "ok");
    EXPECT_EQ(replies[1], "ok");
    EXPECT_EQ(replies[2].rfind("error:", 0), 0u) << replies[2];
    // Four names from the first message plus two batches of 60 make 124; a third would make 184.
    // Exactly 124 means that not even part of the refused batch was written.
    EXPECT_EQ(QueryDb(dbFile, "SELECT count(*) FROM variables WHERE user = 'device-1'"),
              (std::vector<std::vector<std::string>>{{"124"}}));
}

TEST_F(RawExchangeTest, QuotesInAVariableAreTextAndOnlyAJsonObjectIsAddressData) {
    const auto send = [this](const std::string& data) {
        return RawExchange(server->RawPort(), RawMessage("device-1", "Milo", data)).reply;
    };
    EXPECT_EQ(send("{location: the \"Blue\" house, nick: \"Zo\"}"), "ok");
    EXPECT_EQ(send("{\"city\": \"Oslo\", \"zip\": \"0150\"}"), "ok");
    EXPECT_EQ(send("{\"city\": \"Oslo\"").rfind("error:", 0), 0u);  // neither JSON nor NAME: VALUE
    // Quotes stay in the value, even when they enclose all of it. Having just these two rows also
    // proves that city and zip did not become variables.
    EXPECT_EQ(QueryDb(dbFile, "SELECT name, value FROM variables WHERE user = 'device-1' ORDER BY name"),
              (std::vector<std::vector<std::string>>{{"location", "the \"Blue\" house"}, {"nick", "\"Zo\""}}));
    EXPECT_EQ(QueryDb(dbFile, "SELECT name, value FROM events"),
              (std::vector<std::vector<std::string>>{{"address_data", "{\"city\":\"Oslo\",\"zip\":\"0150\"}"}}));
}

TEST_F(RawExchangeTest, OversizeOrBrokenMessagesAreDroppedAndTheServerGoesOn) {
    // Data past 8 KB: the connection is closed without a reply, whether or not the NULs came.
    auto over = RawExchange(server->RawPort(), RawMessage("device-1", "Milo", std::string(9000, 'a')));
    EXPECT_TRUE(over.closed);
    EXPECT_EQ(over.reply, "");
    over = RawExchange(server->RawPort(), "device-1" + std::string(1, '\0') + std::string(20000, 'b'));
    EXPECT_TRUE(over.closed);
    EXPECT_EQ(over.reply, "");
    const auto badText = RawExchange(server->RawPort(), RawMessage("device-1", "Milo", "\xff\xfe"));
    EXPECT_EQ(badText.reply.rfind("error:", 0), 0u);
    EXPECT_NE(RawExchange(server->RawPort(), RawMessage("device-1", "Milo", "")).reply, "");
}

TEST_F(RawExchangeTest, RepliesStayWithin2000BytesWithoutCuttingACharacter) {
    std::string longText;
    // "ü " takes three bytes, so the text is 2100 bytes: under the 8 KB message limit but over the
    // reply limit. A cut at a fixed byte could split the two bytes of ü.
    for (int i = 0; i < 700; ++i) longText += "ü ";
    const auto result = RawExchange(server->RawPort(), RawMessage("device-1", "Milo", "do you like " + longText));
    EXPECT_LE(result.reply.size(), 2000u);
    EXPECT_GT(result.reply.size(), 1900u);
    EXPECT_TRUE(InputText::IsValidUtf8(result.reply));
}

// The listener alone, with short limits, to show its bounds.
TEST(RawListenerBounds, ASilentPeerIsDroppedAndExtraConnectionsAreRefused) {
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    // Only the first call blocks. The flag has no lock, which relies on limits.workers being 1,
    // and it also keeps entered from being set twice, which would throw.
    bool first = true;
    RawListener::Limits limits;
    limits.exchangeTime = std::chrono::milliseconds(300);
    limits.workers = 1;
    limits.maxWaiting = 1;
    RawListener listener(
        [&](const std::string&, const std::string&, const std::string& data) {
            if (first) {
                first = false;
                entered.set_value();
                // If the test returns early on a failed ASSERT, the destructor of busy waits for
                // its exchange to end; the five seconds keep the handler from holding that up
                // forever.
                released.wait_for(std::chrono::seconds(5));
            }
            return "got " + data;
        },
        nullptr, limits);
    listener.Start("127.0.0.1", 0);

    const auto start = std::chrono::steady_clock::now();
    // Nothing is sent, so the 300 ms limit has to end this; three seconds leaves room for a slow
    // machine.
    const auto silent = ReadRaw(ConnectRaw(listener.Port()));
    EXPECT_TRUE(silent.closed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

    // One exchange holds the only worker, one waits, the next is closed at once.
    auto busy =
        std::async(std::launch::async, [&] { return RawExchange(listener.Port(), RawMessage("u", "b", "one")); });
    // The worker must be inside the handler before the next connection arrives, or that one could
    // be taken up at once instead of filling the one waiting place.
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const int waitingFd = ConnectRaw(listener.Port());  // accepted before the next connection
    const std::string two = RawMessage("u", "b", "two");
    ::send(waitingFd, two.data(), two.size(), MSG_NOSIGNAL);
    const auto refused = RawExchange(listener.Port(), RawMessage("u", "b", "three"));
    EXPECT_TRUE(refused.closed);
    EXPECT_EQ(refused.reply, "");
    // Must precede busy.get(), which would otherwise block until the handler's own wait runs out.
    release.set_value();
    EXPECT_EQ(busy.get().reply, "got one");
    EXPECT_EQ(ReadRaw(waitingFd).reply, "got two");
    listener.Stop();
}

}  // namespace
}  // namespace lumi::server::test
