#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "AdminToken.h"
#include "PushListener.h"
#include "PushService.h"
#include "ServerFixture.h"
#include "SqlitePushStore.h"

namespace lumi::server::test {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kToken = "s3cret-admin-token";

// A push listener on a free port over a SQLite file, with a short hold and a settable clock.
class PushChannelTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { Stop(); }

    void Start(std::string token = kToken, std::size_t maxConnections = 100) {
        store = std::make_unique<SqlitePushStore>(dir.File("push.sqlite3"));
        PushService::Limits limits;
        limits.hold = 1500ms;
        limits.sweep = 20ms;
        service = std::make_unique<PushService>(*store, limits, [this] { return now; });
        PushListener::Config config;
        config.adminToken = std::move(token);
        config.maxConnections = maxConnections;
        listener = std::make_unique<PushListener>(*service, config, [](std::string_view) {});
        listener->Start("127.0.0.1", 0);
    }
    void Stop() {
        if (listener) listener->Stop();
        listener.reset();
        service.reset();
        store.reset();
    }

    std::unique_ptr<httplib::Client> Client() const {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", listener->Port());
        client->set_connection_timeout(5s);
        client->set_read_timeout(5s);
        return client;
    }
    // Status and parsed body (null when it is not JSON).
    std::pair<int, json> Post(const std::string& path, const std::string& body, const std::string& token = kToken) {
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        auto response = Client()->Post(path.c_str(), headers, body, "application/json");
        if (!response) return {0, nullptr};
        return {response->status, json::parse(response->body, nullptr, false)};
    }
    json Register(const json& tags = json::object()) { return Post("/push/register", json{{"tags", tags}}.dump()).second; }
    json Poll(const json& who, const json& ack = json::array()) {
        return Post("/push/poll", json{{"id", who["id"]}, {"secret", who["secret"]}, {"ack", ack}}.dump()).second;
    }
    std::string PushTo(const std::string& to, const json& data = {{"word", "onw"}}) {
        const auto [status, answer] = Post("/admin/push", json{{"to", to}, {"body", "hello"}, {"data", data}}.dump());
        EXPECT_EQ(status, 200) << answer;
        return status == 200 ? answer["id"].get<std::string>() : std::string();
    }
    json Show(const std::string& id) {
        httplib::Headers headers{{"Authorization", std::string("Bearer ") + kToken}};
        auto response = Client()->Get(("/admin/installations/" + id).c_str(), headers);
        return response && response->status == 200 ? json::parse(response->body) : json();
    }

    TempDir dir;
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    std::unique_ptr<SqlitePushStore> store;
    std::unique_ptr<PushService> service;
    std::unique_ptr<PushListener> listener;
};

TEST_F(PushChannelTest, AdminInterfaceRefusesWithTheRightCode) {
    const std::string id = Register()["id"];
    const json good = {{"to", id}, {"body", "hi"}, {"data", {{"word", "onw"}}}};
    struct Case {
        const char* name;
        std::string body;
        std::string token;
        int status;
    } cases[] = {
        {"no token", good.dump(), "", 401},
        {"a wrong token", good.dump(), "not-the-token", 401},
        {"a token one letter short", good.dump(), std::string(kToken).substr(1), 401},
        {"not JSON", "{to:", kToken, 400},
        {"no recipient", json{{"body", "hi"}}.dump(), kToken, 400},
        {"a true value in data", json{{"to", id}, {"data", {{"flag", true}}}}.dump(), kToken, 400},
        {"an object in data", json{{"to", id}, {"data", {{"nested", {{"a", "b"}}}}}}.dump(), kToken, 400},
        {"a list in data", json{{"to", id}, {"data", {{"list", {1, 2}}}}}.dump(), kToken, 400},
        {"an unknown installation", json{{"to", "nobody"}}.dump(), kToken, 404},
        {"a body over 16 KB", json{{"to", id}, {"body", std::string(17000, 'x')}}.dump(), kToken, 413},
        {"a good request", good.dump(), kToken, 200},
    };
    for (const Case& c : cases) {
        const auto [status, answer] = Post("/admin/push", c.body, c.token);
        EXPECT_EQ(status, c.status) << c.name << ": " << answer;
        if (status != 200 && status != 413) {
            EXPECT_TRUE(answer.contains("error")) << c.name;
        }
    }
    // Only the good request was kept.
    EXPECT_EQ(Show(id)["pending"], 1);
    httplib::Headers wrong{{"Authorization", "Bearer nope"}};
    EXPECT_EQ(Client()->Get(("/admin/installations/" + id).c_str(), wrong)->status, 401);
    httplib::Headers right{{"Authorization", std::string("Bearer ") + kToken}};
    EXPECT_EQ(Client()->Get("/admin/installations/nobody", right)->status, 404);
}

TEST_F(PushChannelTest, WithoutAConfiguredTokenTheAdminInterfaceIsClosed) {
    Stop();
    Start("");
    const std::string id = Register()["id"];
    for (const std::string token : {"", "anything", ""}) {
        const auto [status, answer] = Post("/admin/push", json{{"to", id}}.dump(), token);
        EXPECT_EQ(status, 403) << answer;
    }
    EXPECT_EQ(service->Installation(id)->pending, 0u);
}

TEST_F(PushChannelTest, HeldPollIsAnsweredAsSoonAsSomethingIsPushed) {
    const json who = Register({{"gems_current", "5"}});
    auto poll = std::async(std::launch::async, [&] {
        const auto start = std::chrono::steady_clock::now();
        json answer = Poll(who);
        return std::make_pair(answer, std::chrono::steady_clock::now() - start);
    });
    // Wait for the poll to be held, then push: numbers in data arrive as decimal text.
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (service->Held() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
    ASSERT_EQ(service->Held(), 1u);
    EXPECT_TRUE(Show(who["id"])["connected"].get<bool>());
    const auto pushedAt = std::chrono::steady_clock::now();
    const std::string id = PushTo(who["id"], {{"word", "onw"}, {"bonus_gem", 25}, {"ratio", 1.5}});
    const auto [answer, took] = poll.get();
    ASSERT_EQ(answer["notifications"].size(), 1u) << answer;
    const json& notice = answer["notifications"][0];
    EXPECT_EQ(notice["id"], id);
    EXPECT_EQ(notice["body"], "hello");
    EXPECT_EQ(notice["data"], json({{"word", "onw"}, {"bonus_gem", "25"}, {"ratio", "1.5"}}));
    // Answered on the push, well before the hold time (1.5 s here) would have.
    EXPECT_LT(std::chrono::steady_clock::now() - pushedAt, 700ms);
    EXPECT_EQ(Show(who["id"])["tags"], json({{"gems_current", "5"}}));
}

TEST_F(PushChannelTest, QuietPollIsHeldForTheHoldTimeThenAnsweredEmpty) {
    const json who = Register();
    const auto start = std::chrono::steady_clock::now();
    const json answer = Poll(who);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(answer["notifications"], json::array());
    EXPECT_GE(took, 1450ms);
    EXPECT_LT(took, 5s);
    // A wrong secret or an unknown installation is 401, so the app registers again.
    EXPECT_EQ(Post("/push/poll", json{{"id", who["id"]}, {"secret", "guess"}}.dump()).first, 401);
    EXPECT_EQ(Post("/push/poll", json{{"id", "nobody"}, {"secret", who["secret"]}}.dump()).first, 401);
    EXPECT_EQ(Post("/push/poll", R"({"id": 5})").first, 400);
}

TEST_F(PushChannelTest, UnacknowledgedNotificationsComeAgainAlsoAfterARestartAndAcknowledgedOnesNever) {
    const json who = Register();
    const std::string first = PushTo(who["id"]);
    const std::string second = PushTo(who["id"]);
    ASSERT_EQ(Poll(who)["notifications"].size(), 2u);
    // Not acknowledged: delivered again, in order.
    json again = Poll(who)["notifications"];
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0]["id"], first);
    EXPECT_EQ(again[1]["id"], second);
    // What the app says it has in hand is not sent again on that connection: the poll is held.
    const auto start = std::chrono::steady_clock::now();
    const json held = Post("/push/poll", json{{"id", who["id"]}, {"secret", who["secret"]}, {"seen", {first, second}}}.dump()).second;
    EXPECT_EQ(held["notifications"], json::array());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1450ms);

    EXPECT_EQ(Post("/push/update", json{{"id", who["id"]}, {"secret", who["secret"]}, {"ack", {first}}}.dump()).first,
              200);
    Stop();
    Start();
    again = Poll(who)["notifications"];
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]["id"], second);
    // The acknowledgement rides on the next poll too; then nothing is left.
    EXPECT_EQ(Poll(who, {second})["notifications"], json::array());
    EXPECT_EQ(Show(who["id"])["pending"], 0);
}

TEST_F(PushChannelTest, AStarReachesEveryInstallationAndOldOrSurplusNotificationsGo) {
    const json a = Register(), b = Register();
    const auto [status, answer] = Post("/admin/push", json{{"to", "*"}, {"body", "all"}}.dump());
    ASSERT_EQ(status, 200);
    EXPECT_EQ(answer["recipients"], 2);
    EXPECT_EQ(Poll(a)["notifications"][0]["body"], "all");
    EXPECT_EQ(Poll(b)["notifications"][0]["body"], "all");

    // At most 100 wait; the oldest give way.
    const json c = Register();
    std::string firstKept;
    for (int i = 0; i < 103; ++i) {
        const std::string id = PushTo(c["id"]);
        if (i == 3) firstKept = id;
    }
    json waiting = Poll(c)["notifications"];
    ASSERT_EQ(waiting.size(), 100u);
    EXPECT_EQ(waiting[0]["id"], firstKept);

    // After 7 days an undelivered notification is gone, across a restart too.
    now += std::chrono::hours(24 * 7 + 1);
    EXPECT_EQ(Poll(c)["notifications"], json::array());
    Stop();
    Start();
    EXPECT_EQ(Show(c["id"])["pending"], 0);
}

TEST_F(PushChannelTest, TagsAreCheckedAndAnewerPollTakesThePlaceOfAnOlderOne) {
    const json who = Register();
    EXPECT_EQ(Post("/push/update", json{{"id", who["id"]}, {"secret", who["secret"]}, {"tags", {{"k", 5}}}}.dump()).first,
              400);
    EXPECT_EQ(
        Post("/push/update",
             json{{"id", who["id"]}, {"secret", who["secret"]}, {"tags", {{"k", std::string(300, 'v')}}}}.dump())
            .first,
        400);
    EXPECT_EQ(Post("/push/update", json{{"id", who["id"]}, {"secret", who["secret"]}, {"tags", {{"k", "v"}}}}.dump())
                  .first,
              200);
    EXPECT_EQ(Show(who["id"])["tags"], json({{"k", "v"}}));

    auto older = std::async(std::launch::async, [&] { return Poll(who); });
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (service->Held() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
    auto newer = std::async(std::launch::async, [&] { return Poll(who); });
    EXPECT_EQ(older.wait_for(1s), std::future_status::ready);  // answered empty at once, not after 1.5 s
    EXPECT_EQ(older.get()["notifications"], json::array());
    PushTo(who["id"]);
    EXPECT_EQ(newer.get()["notifications"].size(), 1u);
}

TEST_F(PushChannelTest, ConnectionsBeyondTheLimitAreRefusedAtOnce) {
    Stop();
    Start(kToken, 2);
    const json a = Register(), b = Register();
    auto first = std::async(std::launch::async, [&] { return Poll(a); });
    auto second = std::async(std::launch::async, [&] { return Poll(b); });
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (service->Held() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
    ASSERT_EQ(service->Held(), 2u);
    const auto start = std::chrono::steady_clock::now();
    auto response = Client()->Post("/push/register", "{}", "application/json");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 503);
    EXPECT_EQ(response->get_header_value("Retry-After"), "1");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 700ms);  // not after a held poll's 1.5 s
    first.get();
    second.get();
}

TEST(PushAdminToken, IsCreatedOwnerOnlyOnceAndReadBack) {
    TempDir dir;
    const std::filesystem::path file = dir.path / "push-admin-token";
    EXPECT_TRUE(AdminToken::CreateIfMissing(file));
    const std::string token = AdminToken::Read(file);
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_FALSE(AdminToken::CreateIfMissing(file));
    EXPECT_EQ(AdminToken::Read(file), token);
    dir.Write("empty", "  \n");
    EXPECT_THROW(AdminToken::Read(dir.path / "empty"), std::runtime_error);
    EXPECT_THROW(AdminToken::Read(dir.path / "missing"), std::runtime_error);
}

// The command an operator runs: checks the puzzle, sends it, prints the id; a refusal is exit 1.
TEST(PushCommandLine, SendsASoundPuzzleAndRefusesABadOne) {
    TempDir dir;
    dir.Write("token", std::string(kToken) + "\n");
    ServerOptions options;
    options.rulesDir = LUMI_SOURCE_DIR "/resources/server";
    options.rawPort = 0;
    options.dbPath = dir.File("server.sqlite3");
    options.pushPort = 0;
    options.adminTokenFile = dir.File("token");
    options.log = [](std::string_view) {};
    ConversationServer server(options);
    server.Start();
    ASSERT_EQ(server.PushUrl(), "http://127.0.0.1:" + std::to_string(server.PushPort()) + "/");
    const std::string installation = server.Push()->Register({}).id;

    dir.Write("good.json", R"({"word": "onw", "answer": "now|own|won", "valid_word": "now|own|won", "bonus_gem": "5"})");
    dir.Write("bad.json", R"({"word": "onw", "answer": "now|own|won", "valid_word": "now|own", "bonus_gem": "5"})");
    auto run = [&](const std::string& args) {
        const std::string out = dir.File("out.txt");
        const int status = std::system((std::string(LUMI_SERVER_PROGRAM) + " push --push-server " + server.PushUrl() +
                                        " --token-file " + dir.File("token") + " " + args + " >" + out + " 2>&1")
                                           .c_str());
        std::ifstream in(out);
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                              std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    };
    auto [code, text] = run("--to " + installation + " --body Bonus --puzzle " + dir.File("good.json"));
    EXPECT_EQ(code, 0) << text;
    // The id (16 hex digits), then the count.
    ASSERT_EQ(text.size(), 16 + std::string(" recipients 1\n").size()) << text;
    EXPECT_EQ(text.substr(16), " recipients 1\n");
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), 16u) << text;

    std::tie(code, text) = run("--puzzle " + dir.File("bad.json"));
    EXPECT_EQ(code, 1);
    EXPECT_NE(text.find("refused: the answer \"won\" is not among the valid words"), std::string::npos) << text;
    // --no-check leaves the judging to the app; the server carries it.
    std::tie(code, text) = run("--no-check --to " + installation + " --puzzle " + dir.File("bad.json"));
    EXPECT_EQ(code, 0) << text;
    std::tie(code, text) = run("--to nobody --puzzle " + dir.File("good.json"));
    EXPECT_EQ(code, 1);
    EXPECT_NE(text.find("404 no installation nobody"), std::string::npos) << text;
    EXPECT_EQ(server.Push()->Installation(installation)->pending, 2u);
}

}  // namespace
}  // namespace lumi::server::test
