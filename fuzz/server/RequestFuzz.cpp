// Feeds arbitrary request bodies to the server's chat and event handling, as the HTTP side
// hands them over. Every request must be answered exactly once, within a bounded time, with a
// success or a refusal (400, 413, 415); a 500 means outside input broke something inside.
// The first byte picks the path and the content type; the rest is the body.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "ConversationServer.h"

namespace {

using lumi::server::ConversationServer;
using lumi::server::HttpListener;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// The in-memory database keeps every user, event and feedback row the inputs make, as a real
// one would, so the server is made afresh now and then to keep the fuzzer within its memory.
ConversationServer& Server() {
    static constexpr int kRunsPerServer = 100000;
    static std::unique_ptr<ConversationServer> server;
    static int runs = 0;
    if (!server || ++runs % kRunsPerServer == 0) {
        server.reset();
        lumi::server::ServerOptions options;
        options.rulesDir = LUMI_SOURCE_DIR "/resources/server";
        options.dbPath = ":memory:";
        options.seed = 1;
        options.log = [](std::string_view) {};
        server = std::make_unique<ConversationServer>(options);
    }
    return *server;
}

struct Answered {
    std::mutex mutex;
    std::condition_variable done;
    int calls = 0;
    HttpListener::Answer answer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    HttpListener::Request request;
    request.method = "POST";
    request.path = data[0] & 1 ? "/event.php" : "/ui.php";
    request.contentType = data[0] & 2 ? "text/plain" : "application/x-www-form-urlencoded";
    request.body.assign(reinterpret_cast<const char*>(data) + 1, size - 1);

    auto answered = std::make_shared<Answered>();
    Server().Handle(request, [answered](HttpListener::Answer answer) {
        std::lock_guard lock(answered->mutex);
        ++answered->calls;
        answered->answer = std::move(answer);
        answered->done.notify_all();
    });
    std::unique_lock lock(answered->mutex);
    Check(answered->done.wait_for(lock, std::chrono::seconds(5), [&] { return answered->calls > 0; }),
          "request not answered within 5 s");
    Check(answered->calls == 1, "request answered more than once");
    const int status = answered->answer.status;
    Check(status == 200 || status == 400 || status == 413 || status == 415, "unexpected status (500?)");
    if (request.contentType != "application/x-www-form-urlencoded") Check(status == 415, "wrong type accepted");
    return 0;
}
