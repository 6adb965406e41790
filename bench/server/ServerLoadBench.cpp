// The server under many connections on loopback: kept-alive clients posting turns against the
// same clients asking the trivial GET /, a turn's p99 with slow-header connections open, and
// how many synced commits 1,000 concurrent turns cost. Every phase is bounded in time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ConversationServer.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// These threads all run the one io_context in Run. Each client is a single coroutine that takes
// its steps in turn, so it needs no strand even when it moves from thread to thread.
constexpr int kClientThreads = 4;

// Callers fill this by position, as in {clients, length, requestsPerClient, request,
// slowConnections}, so a new or moved field changes what their numbers mean.
struct Phase {
    int clients = 1;
    // The sending window, counted from the shared start. With requestsPerClient set it is still
    // the upper bound.
    std::chrono::milliseconds length{3000};
    int requestsPerClient = 0;  // 0: as many as fit in the length
    // Called from several threads at once, so it must not change shared state without a lock.
    std::function<std::string(int client, int n)> request;
    int slowConnections = 0;  // opened beside the clients, each sending its header a byte a second
};

// ok counts answers with status 200. failed counts other statuses, plus one for each client that
// an exception ended.
struct Outcome {
    double seconds = 0;
    std::size_t ok = 0, failed = 0;
    double p50Ms = 0, p99Ms = 0;
    // A phase with a fixed number of requests has seconds at 0, and its rate then reads 0 instead
    // of dividing by zero.
    double PerSecond() const { return seconds > 0 ? static_cast<double>(ok) / seconds : 0; }
};

// The coroutine keeps references to phase, latencies and failed across its suspensions, so Run
// must hold all three until its threads are joined. Each client has its own latencies and failed
// slot, which is why neither is locked.
asio::awaitable<void> Client(tcp::endpoint server, Clock::time_point start, Clock::time_point end, const Phase& phase,
                             int id, std::vector<double>& latencies, std::size_t& failed) {
    // Any exception, whether a refused connection, a timeout or a broken read, ends this client
    // for the rest of the phase. It does not reconnect, so a lost connection also lowers the load.
    try {
        beast::tcp_stream stream(co_await asio::this_coro::executor);
        stream.expires_after(10s);
        co_await stream.async_connect(server, asio::use_awaitable);
        // A client that connects after the start finds the timer already expired and begins at
        // once.
        asio::steady_timer wait(co_await asio::this_coro::executor, start);
        co_await wait.async_wait(asio::use_awaitable);
        // Kept outside the loop because a read may take in bytes past the end of one response, and
        // the next read on the same connection needs them.
        beast::flat_buffer buffer;
        // The end is tested before sending, not after. A request sent just before it is still
        // waited for and counted.
        for (int n = 0; Clock::now() < end && (phase.requestsPerClient == 0 || n < phase.requestsPerClient); ++n) {
            const std::string request = phase.request(id, n);
            // Taken after the request text is built, so that building it is not part of the
            // latency.
            const auto sent = Clock::now();
            // Renewed for each request. One limit of ten seconds covers both the write and the
            // read of the answer.
            stream.expires_after(10s);
            co_await asio::async_write(stream, asio::buffer(request), asio::use_awaitable);
            http::response<http::string_body> response;
            co_await http::async_read(stream, buffer, response, asio::use_awaitable);
            // A refused request leaves no latency, so fast errors cannot flatter the percentiles.
            // The connection stays in use for the next one.
            if (response.result_int() != 200) {
                ++failed;
                continue;
            }
            latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        }
    } catch (const std::exception&) {
        ++failed;
    }
}

// A slowloris peer: a header that never ends, a byte a second; reconnects when closed.
asio::awaitable<void> SlowPeer(tcp::endpoint server, Clock::time_point end) {
    // The inner loop leaves by an exception when a write fails, and this loop then opens a new
    // connection until the time is up.
    while (Clock::now() < end) {
        try {
            tcp::socket socket(co_await asio::this_coro::executor);
            co_await socket.async_connect(server, asio::use_awaitable);
            // There is no blank line at the end, so the server keeps waiting for the rest of the
            // X-Slow value.
            const std::string start = "POST /ui.php HTTP/1.1\r\nHost: x\r\nX-Slow: ";
            co_await asio::async_write(socket, asio::buffer(start), asio::use_awaitable);
            while (Clock::now() < end) {
                asio::steady_timer tick(co_await asio::this_coro::executor, 1s);
                co_await tick.async_wait(asio::use_awaitable);
                // The length of 1 leaves out the literal's terminating zero, which would otherwise
                // be sent as well.
                co_await asio::async_write(socket, asio::buffer("a", 1), asio::use_awaitable);
            }
        } catch (const std::exception&) {}
    }
}

// Client i talks to ports[i % ports.size()].
Outcome Run(const std::vector<int>& ports, const Phase& phase) {
    // All coroutines are spawned before the threads start, because run() returns at once when the
    // context has no work. It also returns when the last coroutine ends, so the phase stops
    // without being told to.
    asio::io_context context;
    std::vector<tcp::endpoint> servers;
    for (int port : ports)
        servers.emplace_back(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
    // Slow peers go to the first port, even when the clients are spread over several.
    const tcp::endpoint server = servers.front();
    // Sized once and never grown: the clients hold references to the elements, and a reallocation
    // would leave those dangling.
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(phase.clients));
    std::vector<std::size_t> failed(static_cast<std::size_t>(phase.clients), 0);
    // The four seconds cover the clients' delayed start. With 8 clients and slow peers they start
    // after 500 + 4 + 1500 = 2004 ms and send until 5004 ms, while the slow peers go on until
    // about 7000 ms.
    const auto slowEnd = Clock::now() + phase.length + 4s;
    for (int i = 0; i < phase.slowConnections; ++i) asio::co_spawn(context, SlowPeer(server, slowEnd), asio::detached);
    // Everyone connects first, then all start together.
    const auto start =
        Clock::now() + std::chrono::milliseconds(500 + phase.clients / 2) + (phase.slowConnections ? 1500ms : 0ms);
    const auto end = start + phase.length;
    for (int i = 0; i < phase.clients; ++i)
        asio::co_spawn(context, Client(servers[static_cast<std::size_t>(i) % servers.size()], start, end, phase, i,
                                       latencies[i], failed[i]),
                       asio::detached);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClientThreads; ++i) threads.emplace_back([&context] { context.run(); });
    // The results are read without locks below, which is sound because no client runs after the
    // joins.
    for (auto& thread : threads) thread.join();
    Outcome outcome;
    std::vector<double> all;
    for (std::size_t i = 0; i < latencies.size(); ++i) {
        all.insert(all.end(), latencies[i].begin(), latencies[i].end());
        outcome.failed += failed[i];
    }
    outcome.ok = all.size();
    // The rate is taken over the planned window, not the measured time. A fixed number of requests
    // may be done long before the window ends, so no rate is given for it.
    outcome.seconds = phase.requestsPerClient ? 0 : std::chrono::duration<double>(phase.length).count();
    if (!all.empty()) {
        std::sort(all.begin(), all.end());
        // With 200 latencies the median is element 100 and the p99 element 198. A single latency
        // serves as both, and with none they stay 0.
        outcome.p50Ms = all[all.size() / 2];
        outcome.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return outcome;
}

Outcome Run(int port, const Phase& phase) { return Run(std::vector<int>{port}, phase); }

// Takes the two arguments to fit Phase::request but needs neither. HTTP/1.1 keeps the connection
// open unless told otherwise.
std::string Get(int, int) { return "GET / HTTP/1.1\r\nHost: x\r\n\r\n"; }

// As the app posts it, with a request id of its own per message.
std::string Turn(int client, int n) {
    static const char* lines[] = {"please%20dance", "what%20is%20my%20name", "tell%20me%20a%20joke", "hello"};
    // Sixteen hex digits and the terminating zero. Client 3's message 10 gives 000000030000000a.
    char rid[17];
    std::snprintf(rid, sizeof rid, "%08x%08x", static_cast<unsigned>(client), static_cast<unsigned>(n));
    // Each client is a user of its own, load-0, load-1 and so on. The message lines are already
    // percent-encoded and can go into the form as they are.
    const std::string body =
        "user=load-" + std::to_string(client) + "&send=Milo&message=" + lines[n % 4] + "&rid=" + rid;
    // The length must match the body exactly, since on a kept-alive connection it is what
    // separates this request from the next.
    return "POST /ui.php HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct Server {
    // A database file of its own, or the database at `db` (removed neither before nor after).
    explicit Server(const std::string& db = {}) : shared(!db.empty()) {
        // The text goes on as dbPath unchanged, so it may also be the address of a PostgreSQL
        // cluster.
        if (shared) file = db;
        if (!shared) std::remove(file.c_str());
        lumi::server::ServerOptions options;
        options.rulesDir = LUMI_SOURCE_DIR "/resources/server";
        options.rawPort = 0;
        options.dbPath = file;
        options.seed = 1;
        // Log lines are dropped, so that printing them does not weigh on the figures.
        options.log = [](std::string_view) {};
        server = std::make_unique<lumi::server::ConversationServer>(options);
        server->Start();
    }
    ~Server() {
        // The server goes first, so that its files are no longer in use when they are removed. The
        // -wal and -shm files are those SQLite keeps beside a database in WAL mode.
        server.reset();
        if (!shared)
            for (const char* suffix : {"", "-wal", "-shm"}) std::remove((file + suffix).c_str());
    }
    bool shared = false;
    // A fixed path, so two servers without a `db` must not be alive at the same time.
    std::string file = "/tmp/lumi-server-load-bench.sqlite3";
    std::unique_ptr<lumi::server::ConversationServer> server;
};

// The prefix keeps two outcomes apart in one set of counters, which are keyed by name.
void Report(benchmark::State& state, const std::string& prefix, const Outcome& outcome) {
    state.counters[prefix + "_per_s"] = outcome.PerSecond();
    state.counters[prefix + "_p99_ms"] = outcome.p99Ms;
    state.counters[prefix + "_failed"] = static_cast<double>(outcome.failed);
}

// 2,000 kept-alive clients: turns against the trivial GET in the same run and set-up.
void BM_TurnsAgainstTrivialGet(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Server server;
        const Outcome get = Run(server.server->HttpPort(), {clients, 3000ms, 0, Get, 0});
        // Read after the GET phase, so that the difference covers the turns alone.
        const auto commitsBefore = server.server->StoreCommits();
        const Outcome turns = Run(server.server->HttpPort(), {clients, 3000ms, 0, Turn, 0});
        const auto commits = static_cast<double>(server.server->StoreCommits() - commitsBefore);
        // How many turns share a commit: 6,000 turns over 60 commits give 100.
        state.counters["turns_per_sync"] = commits > 0 ? static_cast<double>(turns.ok) / commits : 0;
        Report(state, "get", get);
        Report(state, "turn", turns);
        state.counters["turn_p50_ms"] = turns.p50Ms;
        state.counters["ratio"] = get.PerSecond() > 0 ? turns.PerSecond() / get.PerSecond() : 0;
    }
}

// A normal turn's p99 with 500 slow-header connections open, against the same with none.
void BM_TurnWithSlowHeaders(benchmark::State& state) {
    for (auto _ : state) {
        Server server;
        const Outcome idle = Run(server.server->HttpPort(), {8, 3000ms, 0, Turn, 0});
        const Outcome slow = Run(server.server->HttpPort(), {8, 3000ms, 0, Turn, 500});
        Report(state, "idle", idle);
        Report(state, "slow", slow);
        // 1 means the slow connections cost nothing; 2 ms idle against 3 ms with them gives 1.5.
        state.counters["p99_ratio"] = idle.p99Ms > 0 ? slow.p99Ms / idle.p99Ms : 0;
    }
}

// Synced commits for 1,000 turns posted at once by 1,000 clients.
void BM_SyncsPer1000ConcurrentTurns(benchmark::State& state) {
    for (auto _ : state) {
        Server server;
        const auto before = server.server->StoreCommits();
        // One request each, all released at the same start. The ten seconds are a bound, not a
        // running time, and Outcome has no rate here, so the counters are set directly instead of
        // through Report.
        const Outcome turns = Run(server.server->HttpPort(), {1000, 10000ms, 1, Turn, 0});
        state.counters["turns"] = static_cast<double>(turns.ok);
        state.counters["failed"] = static_cast<double>(turns.failed);
        state.counters["syncs"] = static_cast<double>(server.server->StoreCommits() - before);
    }
}

// A throwaway PostgreSQL cluster (scripts/pg-throwaway) in a temporary folder.
struct Cluster {
    Cluster() {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/lumi-pg-bench-XXXXXX";
        if (::mkdtemp(pattern)) dir = pattern;
        const std::string command = std::string(LUMI_SOURCE_DIR "/scripts/pg-throwaway start ") + dir;
        if (FILE* out = ::popen(command.c_str(), "r")) {
            char line[512];
            // The script's first line of output is the address. An empty address is how a failed
            // start shows, and a non-zero exit status clears one that was already read.
            if (std::fgets(line, sizeof line, out)) address = line;
            if (::pclose(out) != 0) address.clear();
        }
        while (!address.empty() && address.back() == '\n') address.pop_back();
    }
    ~Cluster() {
        // When the stop fails the folder is left alone, as the cluster may still be running in it.
        if (std::system((std::string(LUMI_SOURCE_DIR "/scripts/pg-throwaway stop ") + dir).c_str()) != 0) return;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir, address;
};

// Several nodes on one PostgreSQL database: two nodes against one, 400 clients in all.
void BM_PostgresTwoNodesAgainstOne(benchmark::State& state) {
    for (auto _ : state) {
        // Declared before the nodes, so that it outlives them.
        Cluster cluster;
        if (cluster.address.empty()) {
            state.SkipWithError("no throwaway PostgreSQL cluster");
            return;
        }
        Outcome one, two;
        {
            Server a(cluster.address);
            one = Run(a.server->HttpPort(), {400, 3000ms, 0, Turn, 0});
        }
        {
            Server a(cluster.address), b(cluster.address);
            // Even clients go to the first node and odd ones to the second, 200 each. The total
            // load is the same as for one node, so a ratio of 2 would be perfect scaling.
            two = Run({a.server->HttpPort(), b.server->HttpPort()}, {400, 3000ms, 0, Turn, 0});
        }
        Report(state, "one_node", one);
        Report(state, "two_nodes", two);
        state.counters["ratio"] = one.PerSecond() > 0 ? two.PerSecond() / one.PerSecond() : 0;
    }
}

}  // namespace

// Real time is used here and below because the work happens on other threads, which the main
// thread's CPU time would miss. One iteration is a whole experiment, and the counters are
// overwritten, not summed, by another.
BENCHMARK(BM_PostgresTwoNodesAgainstOne)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TurnsAgainstTrivialGet)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TurnWithSlowHeaders)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_SyncsPer1000ConcurrentTurns)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_MAIN();
