#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <httplib.h>
#include "SqliteStoreBackend.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConversationServer.h"

namespace lumi::server::test {

// A fresh folder under the system temp dir, removed with the object.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumi-server-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string File(const std::string& name) const { return (path / name).string(); }
    void Write(const std::string& name, const std::string& text) const { std::ofstream(path / name) << text; }
    std::filesystem::path path;
};

// What a raw peer got back: the bytes, and whether the server closed the connection in time.
struct RawResult {
    std::string reply;
    bool closed = false;
};

// A connected socket to 127.0.0.1:port.
inline int ConnectRaw(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("connect failed");
    }
    return fd;
}

// Reads until the server closes or the wait ends, then closes the socket.
inline RawResult ReadRaw(int fd, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    RawResult result;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    char buffer[4096];
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            result.closed = true;
            break;
        }
        result.reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return result;
}

// One raw exchange with a bounded wait: send everything, then read until the server closes.
inline RawResult RawExchange(int port, const std::string& bytes,
                             std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    const int fd = ConnectRaw(port);
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return ReadRaw(fd, wait);
}

inline std::string RawMessage(const std::string& user, const std::string& bot, const std::string& data) {
    return user + std::string(1, '\0') + bot + std::string(1, '\0') + data + std::string(1, '\0');
}

// Rows of a query on the server's database file, every column as text.
inline std::vector<std::vector<std::string>> QueryDb(const std::string& file, const std::string& sql);

// The request ids (and messages) a user's row keeps, oldest first.
inline std::vector<std::vector<std::string>> StoredAnswers(const std::string& file, const std::string& user,
                                                           bool withMessages = false) {
    const auto rows = QueryDb(file, "SELECT answers FROM users WHERE user = '" + user + "'");
    std::vector<std::vector<std::string>> out;
    if (rows.empty()) return out;
    for (const auto& answer : lumi::server::SqliteStoreBackend::DecodeAnswers(rows[0][0])) {
        out.push_back({answer.rid});
        if (withMessages) out.back().push_back(answer.message);
    }
    return out;
}

// Rows of a query on the server's database file, every column as text.
inline std::vector<std::vector<std::string>> QueryDb(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + file);
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(message);
    }
    std::vector<std::vector<std::string>> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            row.emplace_back(text ? text : "");
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// A running server on free ports with the app's real rules and a database file of its own.
class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override { StartServer(); }
    void TearDown() override { server.reset(); }

    void StartServer(std::optional<std::uint32_t> seed = 7) {
        ServerOptions options;
        options.rulesDir = LUMI_SOURCE_DIR "/resources/server";
        options.rawPort = 0;
        options.dbPath = dbFile;
        options.seed = seed;
        options.log = [](std::string_view) {};
        options.clock = clock;
        server = std::make_unique<ConversationServer>(options);
        server->Start();
        client = std::make_unique<httplib::Client>("127.0.0.1", server->HttpPort());
        client->set_connection_timeout(std::chrono::seconds(5));
        client->set_read_timeout(std::chrono::seconds(5));
    }

    // One chat turn as the app posts it; returns the reply text (fails the test on a non-200).
    std::string Say(const std::string& message, const std::string& user = "device-1") {
        const std::string body = "user=" + httplib::detail::encode_query_param(user) +
                                 "&send=Milo&message=" + httplib::detail::encode_query_param(message);
        auto response = client->Post("/ui.php", body, "application/x-www-form-urlencoded");
        if (!response) {
            ADD_FAILURE() << "no response to \"" << message << "\"";
            return {};
        }
        EXPECT_EQ(response->status, 200) << response->body;
        return response->body;
    }

    TempDir dir;
    std::string dbFile = dir.File("server.sqlite3");
    std::function<std::chrono::system_clock::time_point()> clock;  // empty: the system clock
    std::unique_ptr<ConversationServer> server;
    std::unique_ptr<httplib::Client> client;
};

}  // namespace lumi::server::test
