#include <cstdio>
#include <memory>
#include <string>

#include "ConversationServer.h"
#include "ConversationStore.h"
#include "PostgresStoreBackend.h"
#include "ServerFixture.h"

namespace lumi::server::test {
namespace {

// A PostgreSQL cluster of its own in a temporary folder, on a Unix socket there, for one test.
class ThrowawayCluster {
public:
    ThrowawayCluster() {
        const std::string command = std::string(LUMI_SOURCE_DIR "/scripts/pg-throwaway start '") +
                                    dir.path.string() + "' 2>" + dir.File("start.err");
        if (FILE* out = ::popen(command.c_str(), "r")) {
            char line[512];
            if (std::fgets(line, sizeof line, out)) address = line;
            const int status = ::pclose(out);
            if (status != 0) address.clear();
        }
        while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) address.pop_back();
    }
    ~ThrowawayCluster() {
        const std::string command = std::string(LUMI_SOURCE_DIR "/scripts/pg-throwaway stop '") + dir.path.string() + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "the throwaway cluster did not stop cleanly\n");
    }
    ThrowawayCluster(const ThrowawayCluster&) = delete;
    ThrowawayCluster& operator=(const ThrowawayCluster&) = delete;

    TempDir dir;
    std::string address;  // empty when it could not start
};

class Node {
public:
    explicit Node(const std::string& db) {
        ServerOptions options;
        options.rulesDir = LUMI_SOURCE_DIR "/resources/server";
        options.rawPort = 0;
        options.dbPath = db;
        options.seed = 7;
        options.log = [](std::string_view) {};
        server = std::make_unique<ConversationServer>(options);
        server->Start();
        client = std::make_unique<httplib::Client>("127.0.0.1", server->HttpPort());
        client->set_read_timeout(std::chrono::seconds(10));
    }
    std::string Say(const std::string& message, const std::string& rid = {}) {
        std::string body = "user=device-1&send=Milo&message=" + httplib::detail::encode_query_param(message);
        if (!rid.empty()) body += "&rid=" + rid;
        auto response = client->Post("/ui.php", body, "application/x-www-form-urlencoded");
        if (!response) return "(no answer)";
        EXPECT_EQ(response->status, 200) << response->body;
        return response->body;
    }

    std::unique_ptr<ConversationServer> server;
    std::unique_ptr<httplib::Client> client;
};

// Two nodes on one database, one user whose turns alternate between them: every turn sees what
// the other node's last turn kept (her previous reply, facts, answered request ids).
TEST(PostgresNodes, TwoNodesServeOneUserConsistently) {
    ThrowawayCluster cluster;
    ASSERT_FALSE(cluster.address.empty()) << "the throwaway PostgreSQL cluster did not start";
    Node a(cluster.address), b(cluster.address);

    EXPECT_NE(a.Say("").find("What is your name?"), std::string::npos);
    b.Say("Sam");  // read as her question's answer only if b sees a's last reply
    EXPECT_NE(a.Say("what is my name").find("Sam"), std::string::npos);
    b.Say("I have a dog called Rex");
    EXPECT_NE(a.Say("what is my dog called").find("Rex"), std::string::npos);

    // A post sent again to the other node gets the stored reply, not a second turn.
    const std::string first = a.Say("tell me a joke", "00000000000000aa");
    EXPECT_EQ(b.Say("tell me a joke", "00000000000000aa"), first);
}

TEST(PostgresNodes, AnUnreachableDatabaseIsAClearErrorWithoutItsPassword) {
    try {
        ConversationStore store("postgresql://lumi:s3cret@127.0.0.1:1/none?connect_timeout=2");
        FAIL() << "opened an unreachable database";
    } catch (const std::runtime_error& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("PostgreSQL at postgresql://lumi:***@127.0.0.1:1/none"), std::string::npos) << text;
        EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    }
    EXPECT_EQ(PostgresStoreBackend::Redacted("postgresql:///db?host=/tmp&password=pw&user=x"),
              "postgresql:///db?host=/tmp&password=***&user=x");
}

}  // namespace
}  // namespace lumi::server::test
