/*
 * Posts forms to the running server over HTTP and compares the status, the body and the rows left
 * in its database. Refused requests must store nothing; an answered chat adds a turn to the user's
 * row and is remembered under the request's id, if it has one, so a repeat can be answered without
 * a new turn. The start-up tests leave the fixture aside: they construct servers with options of
 * their own, or run the real program through the shell and read its exit code and output.
 */
#include "ServerFixture.h"

namespace lumi::server::test {
namespace {

using RequestsTest = ServerFixture;

TEST_F(RequestsTest, HeadOfTheBaseAddressAnswersTheProbe) {
    EXPECT_EQ(server->BaseUrl(), "http://127.0.0.1:" + std::to_string(server->HttpPort()) + "/");
    auto response = client->Head("/");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
}

TEST_F(RequestsTest, BadFormsAreRefusedWithAReason) {
    struct Case {
        std::string name, body, contentType;
        int status;
    };
    const std::string form = "application/x-www-form-urlencoded";
    // The codes fall into three groups: 400 for fields that are absent, empty, repeated or do not
    // decode to valid text, 413 for sizes, 415 for another content type. The 8 KB case is one byte
    // past the limit at 8193. %G1 fails because G is no hex digit, %01 because it decodes to a
    // control character.
    const std::vector<Case> cases = {
        {"missing user", "send=Milo&message=hi", form, 400},
        {"missing message", "user=u&send=Milo", form, 400},
        {"empty user", "user=&send=Milo&message=hi", form, 400},
        {"field twice", "user=u&send=Milo&message=a&message=b", form, 400},
        {"broken escape", "user=u&send=Milo&message=%G1", form, 400},
        {"not UTF-8", "user=u&send=Milo&message=%FF%FE", form, 400},
        {"control character", "user=u&send=Milo&message=a%01b", form, 400},
        {"message over 8 KB", "user=u&send=Milo&message=" + std::string(8 * 1024 + 1, 'a'), form, 413},
        {"user over limit", "user=" + std::string(300, 'u') + "&send=Milo&message=hi", form, 413},
        {"body over 64 KB", "user=u&send=Milo&message=" + std::string(70 * 1024, 'a'), form, 413},
        {"not a form", "{\"user\":\"u\"}", "application/json", 415},
    };
    for (const auto& c : cases) {
        auto response = client->Post("/ui.php", c.body, c.contentType.c_str());
        ASSERT_TRUE(response) << c.name;
        EXPECT_EQ(response->status, c.status) << c.name << ": " << response->body;
    }
    // Refused requests leave no user behind, and the server still answers.
    EXPECT_TRUE(QueryDb(dbFile, "SELECT user FROM users").empty());
    // Has to follow the check of the users table, since an answered chat creates a user row.
    EXPECT_FALSE(Say("hello").empty());
}

TEST_F(RequestsTest, ARepeatedRequestIdGetsTheStoredReplyEvenAfterARestart) {
    // Returns status and body as one string, or an empty one when no answer came, so that later
    // comparisons fail instead of dereferencing nothing. The message goes into the form as is, so
    // callers escape it themselves.
    const auto post = [this](const std::string& message, const std::string& rid) {
        auto response =
            client->Post("/ui.php", "user=device-1&send=Milo&message=" + message + (rid.empty() ? "" : "&rid=" + rid),
                         "application/x-www-form-urlencoded");
        EXPECT_TRUE(response);
        return response ? std::to_string(response->status) + " " + response->body : std::string();
    };
    // Needs an accepted post first: with no row for the user, [0][0] would index an empty result.
    const auto turns = [this] { return QueryDb(dbFile, "SELECT turns FROM users WHERE user = 'device-1'")[0][0]; };
    const std::string first = post("tell%20me%20a%20joke", "00112233445566ff");
    ASSERT_TRUE(first.starts_with("200 ")) << first;
    EXPECT_EQ(post("tell%20me%20a%20joke", "00112233445566ff"), first);
    EXPECT_EQ(turns(), "1");
    // Destroying the server discards what it held in memory, so the matching reply after the
    // restart must come from the database file.
    server.reset();
    StartServer();
    EXPECT_EQ(post("tell%20me%20a%20joke", "00112233445566ff"), first);
    EXPECT_EQ(turns(), "1");

    // A new id, the same id with another message, and no id at all are each a turn.
    EXPECT_TRUE(post("tell%20me%20a%20joke", "00112233445566fe").starts_with("200 "));
    EXPECT_TRUE(post("hello", "00112233445566ff").starts_with("200 "));
    EXPECT_TRUE(post("hello", "").starts_with("200 "));
    EXPECT_EQ(turns(), "4");
    // Only the last few ids are kept.
    for (int i = 0; i < 8; ++i) post("hello", "aaaaaaaaaaaaaa0" + std::to_string(i));
    // Four turns plus eight posts make 12, and those eight push the first id out, so its repeat
    // counts as turn 13.
    post("tell%20me%20a%20joke", "00112233445566ff");
    EXPECT_EQ(turns(), "13");
    EXPECT_EQ(StoredAnswers(dbFile, "device-1").size(), 8u);
    // Long posts leave fewer remembered, as all of them are written with each answer; the
    // newest always is.
    const std::string longer(3000, 'a');
    post(longer, "bbbbbbbbbbbbbb01");
    post(longer + "b", "bbbbbbbbbbbbbb02");
    // Messages of 3000 and 3001 bytes are not kept together, so the second drives out the first
    // along with the short ones. Repeating the second is therefore free and leaves 15 turns, while
    // repeating the first makes turn 16.
    EXPECT_EQ(StoredAnswers(dbFile, "device-1"), (std::vector<std::vector<std::string>>{{"bbbbbbbbbbbbbb02"}}));
    EXPECT_EQ(turns(), "15");
    post(longer + "b", "bbbbbbbbbbbbbb02");
    EXPECT_EQ(turns(), "15");
    post(longer, "bbbbbbbbbbbbbb01");
    EXPECT_EQ(turns(), "16");

    // Too short, a last character that is no hex digit, and one character too many; the ids
    // accepted above have 16 hex digits.
    for (const std::string bad : {"123", "00112233445566fg", "00112233445566ff0"})
        EXPECT_TRUE(post("hello", bad).starts_with("400 ")) << bad;
}

TEST_F(RequestsTest, EscapedTextIsDecodedAsTheClientSentIt) {
    // %C3%A9 is the two-byte UTF-8 form of é and %20 a space, so the user is stored as "dévice 1".
    auto response = client->Post("/ui.php", "user=d%C3%A9vice%201&send=Milo&message=my%20name%20is%20Zo%C3%A9",
                                 "application/x-www-form-urlencoded");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_NE(response->body.find("Zoé"), std::string::npos) << response->body;
    EXPECT_EQ(QueryDb(dbFile, "SELECT value FROM variables WHERE user = 'dévice 1' AND name = 'name'"),
              (std::vector<std::vector<std::string>>{{"Zoé"}}));
}

TEST_F(RequestsTest, ClientEventsAreStoredInOrder) {
    const std::string form = "application/x-www-form-urlencoded";
    // Only the first colon splits an event, so user_open_chat:10:30_AM gives the value 10:30_AM.
    auto response = client->Post(
        "/event.php",
        "user=device-1&bot=Milo&event=[{user_open_chat:10:30_AM},{event_started:Jack_Box},{user_close_chat:10:31_AM}]",
        form);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "stored 3 events");
    EXPECT_EQ(QueryDb(dbFile, "SELECT user, bot, name, value FROM events ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"device-1", "Milo", "user_open_chat", "10:30_AM"},
                                                     {"device-1", "Milo", "event_started", "Jack_Box"},
                                                     {"device-1", "Milo", "user_close_chat", "10:31_AM"}}));

    auto empty = client->Post("/event.php", "user=device-1&bot=Milo&event=[]", form);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->body, "stored 0 events");
}

TEST_F(RequestsTest, MalformedEventListsStoreNothing) {
    const std::string form = "application/x-www-form-urlencoded";
    // The second list opens with a valid event, so the empty table at the end shows that a list is
    // stored whole or not at all.
    for (std::string event : {"[{user_open_chat:10:30_AM}", "[{ok:1},{broken}]", "[{a:1}{b:2}]", "[{a:1},]", "hello"}) {
        auto response = client->Post("/event.php", "user=device-1&bot=Milo&event=" + event, form);
        ASSERT_TRUE(response) << event;
        EXPECT_EQ(response->status, 400) << event;
    }
    auto noUser = client->Post("/event.php", "bot=Milo&event=[{a:1}]", form);
    ASSERT_TRUE(noUser);
    EXPECT_EQ(noUser->status, 400);
    EXPECT_TRUE(QueryDb(dbFile, "SELECT id FROM events").empty());
}

TEST(ServerStartUp, ABadDatabaseFileOrABusyPortIsAClearError) {
    TempDir dir;
    dir.Write("not.sqlite3", std::string(4096, 'x'));
    ServerOptions options;
    options.rulesDir = LUMI_SOURCE_DIR "/resources/server";
    options.dbPath = dir.File("not.sqlite3");
    options.log = [](std::string_view) {};
    try {
        ConversationServer server(options);
        FAIL() << "a text file was taken for a database";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(options.dbPath), std::string::npos) << error.what();
    }

    // A new database file is readable by its owner only.
    options.dbPath = dir.File("new.sqlite3");
    { ConversationServer created(options); }
    EXPECT_EQ(std::filesystem::status(options.dbPath).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Each server gets its own in-memory database, so they share no file and the clash below is
    // about the port.
    options.dbPath = ":memory:";
    options.rawPort = 0;
    ConversationServer first(options);
    first.Start();
    // Port 0 lets the system choose, so the real number is known only after Start. Constructing
    // the second server succeeds; the port is taken in Start, which is what throws.
    options.rawPort = first.RawPort();
    ConversationServer second(options);
    EXPECT_THROW(second.Start(), std::runtime_error);
    first.Stop();
    first.Stop();  // a second stop does nothing
}

TEST(ServerStartUp, LumiServerListensBeyondThisMachineOnlyWhenAllowed) {
    TempDir dir;
    const std::string program = LUMI_SERVER_PROGRAM;
    // One open address for each option, IPv4 and then IPv6, plus a host name, which is refused as
    // well.
    for (const std::string args : {"--http 0.0.0.0:0 --raw 127.0.0.1:0", "--http 127.0.0.1:0 --raw [::]:0",
                                   "--http example.org:0 --raw 127.0.0.1:0"}) {
        const std::string out = dir.File("out.txt");
        const int status =
            std::system((program + " " + args + " --db " + dir.File("db.sqlite3") + " >" + out + " 2>&1").c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << args;
        std::ifstream in(out);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("is not a loopback address; give --allow-remote"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace lumi::server::test
