// One lumi-server holding 10,000 idle installations of another process (this one): its memory
// growth, its CPU while they wait, a push to one of them (p99, to the client's receipt) while
// they wait, and a push to "*" until every one has it. Loopback only, bounded in time.
#include <benchmark/benchmark.h>

#include <utility>  // Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AdminClient.h"
#include "Percentile.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr int kInstallations = 10000;
constexpr int kClientThreads = 4;
constexpr int kSinglePushes = 200;
constexpr auto kIdleWindow = 30s;  // covers one round of held polls timing out and coming back

// /proc/<pid>/statm counts memory in pages, so this is the factor to kB: a page of 4,096 bytes
// gives 4.
long PageKb() { return ::sysconf(_SC_PAGESIZE) / 1024; }

// Resident memory (kB) and CPU time (s) of a process, from /proc.
double RssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/statm");
    // The second number is the resident set in pages. Both stay 0 when the file cannot be read,
    // and the result is then 0.
    long size = 0, resident = 0;
    in >> size >> resident;
    return static_cast<double>(resident * PageKb());
}
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Field 2 is the program's name in parentheses and may itself hold spaces, so splitting starts
    // after the last ')'. Skipping it and one space lands on field 3, which is why the loop counts
    // from 3.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    // Fields 14 and 15 are user and system time in clock ticks: at 100 ticks a second, 150 + 50
    // ticks make 2.0 s.
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Server {
    pid_t pid = -1;
    std::string pushUrl;
    tcp::endpoint push;
};

// Forks and runs the server on ports the system picks (port 0), then blocks until its first line
// of output, which tells the push address. Throws when the pipe cannot be made or that line names
// no push address.
Server StartServer(const fs::path& dir) {
    std::ofstream(dir / "token") << "bench-token\n";
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    Server server;
    server.pid = ::fork();
    if (server.pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        const std::string db = (dir / "server.sqlite3").string(), pushDb = (dir / "push.sqlite3").string(),
                          token = (dir / "token").string();
        ::execl(LUMI_SERVER_PROGRAM, "lumi-server", "--http", "127.0.0.1:0", "--raw", "127.0.0.1:0", "--push",
                "127.0.0.1:0", "--db", db.c_str(), "--push-db", pushDb.c_str(), "--admin-token-file", token.c_str(),
                nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    // With the parent's write end closed, a child that exits early ends the read loop below
    // instead of leaving it blocked.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const auto at = line.find(" push http://");
    if (at == std::string::npos) throw std::runtime_error("lumi-server did not start: " + line);
    // Skips " push ", six characters, and keeps all that follows, so the URL must be the last
    // thing on the line.
    server.pushUrl = line.substr(at + 6);
    // Drops the seven characters of the scheme and the closing slash: of a 22-character URL, the
    // 14 from position 7 are host and port.
    const std::string hostPort = server.pushUrl.substr(7, server.pushUrl.size() - 8);
    const auto colon = hostPort.rfind(':');
    server.push = tcp::endpoint(asio::ip::make_address(hostPort.substr(0, colon)),
                                static_cast<unsigned short>(std::stoi(hostPort.substr(colon + 1))));
    return server;
}

// What the clients saw: per notification id, how many received it and when the last did.
struct Receipts {
    std::mutex mutex;
    std::map<std::string, std::pair<int, Clock::time_point>> byId;
    std::atomic<int> holding{0};  // clients with a poll out
    // Counts caught exceptions, not clients: an installation that fails three times adds three.
    std::atomic<int> failed{0};
    std::atomic<bool> stop{false};
    std::atomic<int> registered{0};
    std::atomic<bool> poll{false};  // every installation registers before any polls
    // Runs on the client threads. The time is taken under the lock and replaces the former one, so
    // an entry ends up with its latest receipt.
    void Got(const std::string& id) {
        std::lock_guard lock(mutex);
        auto& entry = byId[id];
        ++entry.first;
        entry.second = Clock::now();
    }
    // An id not received yet gives a count of 0, so callers can ask in a loop until it rises.
    std::pair<int, Clock::time_point> Of(const std::string& id) {
        std::lock_guard lock(mutex);
        const auto found = byId.find(id);
        return found == byId.end() ? std::pair<int, Clock::time_point>{0, {}} : found->second;
    }
};

// Sends one POST and reads its JSON answer, leaving the connection open for the next call. The
// caller keeps the buffer because a read may take in bytes beyond the response. A status other
// than 200 throws, which sends Installation to its reconnect path.
asio::awaitable<json> Exchange(beast::tcp_stream& stream, beast::flat_buffer& buffer, const std::string& path,
                               const json& body) {
    http::request<http::string_body> request{http::verb::post, path, 11};
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::content_type, "application/json");
    request.body() = body.dump();
    request.prepare_payload();
    // One limit covers the write and the read, so a held poll must be answered within 60 s or the
    // exchange fails.
    stream.expires_after(60s);
    co_await http::async_write(stream, request, asio::use_awaitable);
    http::response<http::string_body> response;
    co_await http::async_read(stream, buffer, response, asio::use_awaitable);
    if (response.result_int() != 200) throw std::runtime_error("status " + std::to_string(response.result_int()));
    co_return json::parse(response.body());
}

// One idle installation: registers, then keeps a poll out, acknowledging what it receives.
asio::awaitable<void> Installation(tcp::endpoint server, Receipts& receipts, std::vector<std::string>& ids, int n) {
    beast::flat_buffer buffer;
    // ack and who live outside the attempts: a reconnect keeps the identity instead of registering
    // again, and ids whose poll failed go out with the next one.
    std::vector<std::string> ack;
    json who;
    // Each pass is one connection, so an installation gives up after 50 of them.
    for (int attempt = 0; attempt < 50 && !receipts.stop; ++attempt) {
        try {
            beast::tcp_stream stream(co_await asio::this_coro::executor);
            stream.expires_after(30s);
            co_await stream.async_connect(server, asio::use_awaitable);
            if (who.is_null()) {
                const json empty = json::object();
                const std::string path = "/push/register";
                who = co_await Exchange(stream, buffer, path, empty);
                // Each installation writes its own slot of a vector sized beforehand. The id is
                // stored before the counter rises, so a full count means every slot is filled.
                ids[static_cast<std::size_t>(n)] = who["id"];
                ++receipts.registered;
            }
            // Registered clients park here until the benchmark has measured the memory that
            // registration alone takes.
            while (!receipts.poll && !receipts.stop) {
                asio::steady_timer wait(co_await asio::this_coro::executor, 20ms);
                co_await wait.async_wait(asio::use_awaitable);
            }
            while (!receipts.stop) {
                // Raised before the request is sent, so it can run slightly ahead of what the
                // server holds; the benchmark sleeps another second before measuring.
                ++receipts.holding;
                json answer;
                json body = json::object();
                body["id"] = who["id"];
                body["secret"] = who["secret"];
                body["ack"] = ack;
                const std::string path = "/push/poll";
                try {
                    answer = co_await Exchange(stream, buffer, path, body);
                } catch (...) {
                    // Keeps the count balanced when the exchange throws; the outer handler then
                    // counts the failure.
                    --receipts.holding;
                    throw;
                }
                --receipts.holding;
                // Reached only after an answer, so the ids sent with that poll can go. The ones
                // received now take their place and are acknowledged by the next poll.
                ack.clear();
                for (const json& notice : answer["notifications"]) {
                    const std::string id = notice["id"].get<std::string>();
                    receipts.Got(id);
                    ack.push_back(id);
                }
            }
            co_return;
        } catch (const std::exception&) {
            ++receipts.failed;
        }
        // The pause stands after the handler because co_await is not allowed inside a catch block.
        asio::steady_timer pause(co_await asio::this_coro::executor, 200ms);
        co_await pause.async_wait(asio::use_awaitable);
    }
}


// Takes one server through registration, held polls, an idle window, single pushes and a push to
// all. Each wait for clients has a deadline after which the run goes on, so holding, one_delivered
// and star_reached tell how many clients or pushes the other figures cover.
void BM_TenThousandIdleInstallations(benchmark::State& state) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // Each process needs a descriptor per connection, over 10,000 in all, so the soft limit is
    // raised to the hard one.
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);  // the server, forked below, inherits it
    char pattern[] = "/tmp/lumi-push-idle-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    for (auto _ : state) {
        Server server = StartServer(dir);
        std::this_thread::sleep_for(500ms);
        const double baseRss = RssKb(server.pid);

        // Receipts and ids are declared before the context so that they outlive it: coroutines
        // still suspended at the end hold references to both and are destroyed with the context.
        Receipts receipts;
        std::vector<std::string> ids(kInstallations);
        asio::io_context context;
        // Without the guard, run() could return before the first installation is spawned, and its
        // thread would end.
        auto guard = asio::make_work_guard(context);
        std::vector<std::thread> threads;
        for (int t = 0; t < kClientThreads; ++t) threads.emplace_back([&] { context.run(); });
        // Apps come online over a few seconds (2,000 a second), not all in the same instant.
        for (int n = 0; n < kInstallations; ++n) {
            asio::co_spawn(context, Installation(server.push, receipts, ids, n), asio::detached);
            if (n % 20 == 19) std::this_thread::sleep_for(10ms);
        }
        // One deadline serves both waits: if registration takes 100 s, the polls have 20 s left to
        // go out.
        const auto settle = Clock::now() + 120s;
        while (receipts.registered < kInstallations && Clock::now() < settle) std::this_thread::sleep_for(50ms);
        std::this_thread::sleep_for(1s);
        const double registeredRss = RssKb(server.pid);
        state.counters["rss_registered_mb"] = (registeredRss - baseRss) / 1024.0;
        receipts.poll = true;
        while (receipts.holding < kInstallations && Clock::now() < settle) std::this_thread::sleep_for(50ms);
        state.counters["holding"] = receipts.holding.load();
        std::this_thread::sleep_for(1s);
        state.counters["rss_growth_mb"] = (RssKb(server.pid) - baseRss) / 1024.0;
        state.counters["rss_holding_mb"] = (RssKb(server.pid) - registeredRss) / 1024.0;

        // When the variable is set, the file it names receives the server's pid just before the
        // idle window opens.
        if (const char* mark = std::getenv("LUMI_BENCH_PID_FILE")) std::ofstream(mark) << server.pid << '\n';
        const double cpuBefore = CpuSeconds(server.pid);
        const auto idleStart = Clock::now();
        std::this_thread::sleep_for(kIdleWindow);
        // Divides by the time measured, since a sleep may overrun: 0.6 s of CPU in 30 s is 2%.
        const double idleSeconds = std::chrono::duration<double>(Clock::now() - idleStart).count();
        state.counters["idle_cpu_pct"] = 100.0 * (CpuSeconds(server.pid) - cpuBefore) / idleSeconds;
        state.counters["rss_growth_after_idle_mb"] = (RssKb(server.pid) - baseRss) / 1024.0;

        const lumi::server::AdminClient admin(server.pushUrl, "bench-token");
        std::vector<double> single;
        for (int i = 0; i < kSinglePushes; ++i) {
            // 7919 shares no factor with 10,000, so the 200 pushes go to 200 different
            // installations spread over the range: 0, 7919, 5838, 3757 and so on.
            const std::string& to = ids[static_cast<std::size_t>((i * 7919) % kInstallations)];
            const auto sent = Clock::now();
            const json answer = json::parse(admin.Post("/admin/push", json{{"to", to}, {"body", "one"}}.dump()).body);
            const std::string id = answer.value("id", "");
            const auto wait = Clock::now() + 2s;
            // The client may have the push before Post returns; its receipt is already stored
            // under the id, and the loop then ends at once.
            std::pair<int, Clock::time_point> got{0, {}};
            while ((got = receipts.Of(id)).first == 0 && Clock::now() < wait) std::this_thread::sleep_for(50us);
            // Uses the time the client noted, so the 50 us steps of the loop do not enter the
            // sample. A push not seen within 2 s adds no sample.
            if (got.first > 0) single.push_back(std::chrono::duration<double, std::milli>(got.second - sent).count());
            std::this_thread::sleep_for(5ms);
        }
        state.counters["one_delivered"] = static_cast<double>(single.size());
        state.counters["one_median_ms"] = lumi::bench::Percentile(single, 0.5);
        // With all 200 samples the index is 198, so this is the second largest.
        state.counters["one_p99_ms"] = lumi::bench::Percentile(single, 0.99);

        const auto sent = Clock::now();
        const json answer = json::parse(admin.Post("/admin/push", json{{"to", "*"}, {"body", "all"}}.dump()).body);
        const std::string id = answer.value("id", "");
        const auto wait = Clock::now() + 10s;
        std::pair<int, Clock::time_point> got{0, {}};
        while ((got = receipts.Of(id)).first < kInstallations && Clock::now() < wait) std::this_thread::sleep_for(1ms);
        state.counters["star_recipients"] = answer.value("recipients", 0);
        state.counters["star_reached"] = got.first;
        // The time of the last receipt so far. After a timeout it covers only the star_reached
        // clients, and it is -1 when there were none.
        state.counters["star_all_ms"] =
            got.first > 0 ? std::chrono::duration<double, std::milli>(got.second - sent).count() : -1;
        // Read before shutdown, so connections broken by stopping the server are not counted.
        state.counters["client_failures"] = receipts.failed.load();

        // The flag goes up before the server is stopped, so a client whose poll breaks off leaves
        // its attempt loop instead of reconnecting. The threads are joined before the context and
        // the receipts they use go away.
        receipts.stop = true;
        ::kill(server.pid, SIGTERM);
        ::waitpid(server.pid, nullptr, 0);
        guard.reset();
        context.stop();
        for (auto& thread : threads) thread.join();
    }
    fs::remove_all(dir);
}
// One iteration holds its own samples and sleeps at least 30 s; the results are the counters, not
// the time per iteration.
BENCHMARK(BM_TenThousandIdleInstallations)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
