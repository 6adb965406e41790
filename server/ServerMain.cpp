// lumi-server: the conversation server on its own.
#include <CLI/CLI.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "ConversationServer.h"
#include "PushCommand.h"
#include "RuleChecker.h"

namespace {

// "HOST:PORT" into its parts; the port may be 0 for any free one.
void SplitAddress(const std::string& text, std::string& host, int& port) {
    // The last colon is the separator, because an IPv6 host has colons of its own: "[::1]:8080"
    // splits into "[::1]" and "8080".
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) throw std::runtime_error("\"" + text + "\" is not HOST:PORT");
    const std::string portText = text.substr(colon + 1);
    std::size_t used = 0;
    // Stays at -1 when stoi throws, for text without digits or a number too large for int, so the
    // range check below reports both.
    int value = -1;
    try {
        value = std::stoi(portText, &used);
    } catch (const std::exception&) {}
    // stoi stops at the first character it can't use: "80x" sets used to 2 while the size is 3,
    // and is refused.
    if (portText.empty() || used != portText.size() || value < 0 || value > 65535)
        throw std::runtime_error("\"" + text + "\" has no port from 0 to 65535");
    host = text.substr(0, colon);
    // inet_pton reads IPv6 addresses without brackets, so "[::1]" becomes "::1". The outputs are
    // written only once the port has passed its checks.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    port = value;
}

// Only this machine can reach the address: 127.0.0.0/8, ::1 or localhost.
bool IsLoopback(const std::string& host) {
    // Names are not resolved: apart from localhost, a host name counts as reachable from outside
    // even if it points to this machine.
    if (host == "localhost") return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// The default rules: ../share/lumi/server beside this program when installed, else the source
// tree it was built from.
std::string DefaultRulesDir() {
    std::error_code error;
    // The link gives the program's real path whatever the working directory is. The error_code
    // form reports failure without throwing, and the code then falls through to the build-time
    // folder.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && !program.empty()) {
        // Two levels up from the program: /usr/bin/lumi-server gives /usr/share/lumi/server.
        const std::filesystem::path installed = program.parent_path().parent_path() / "share" / "lumi" / "server";
        if (std::filesystem::is_directory(installed, error)) return installed.lexically_normal().string();
    }
#ifdef LUMI_DEV_RULES_DIR
    return LUMI_DEV_RULES_DIR;
#else
    return {};
#endif
}

}  // namespace

// The push subcommand is split off before option parsing and gets the arguments from "push" on, as
// its own argv. Otherwise the order is: parse, check rules and leave if asked to, block signals,
// validate addresses and files, start, wait, stop.
int main(int argc, char** argv) {
    // `lumi-server push ...` sends a puzzle to a running server instead of serving.
    if (argc > 1 && std::string(argv[1]) == "push") return lumi::server::PushCommand::Run(argc - 1, argv + 1);
    CLI::App app{"Lumi conversation server"};
    app.footer("lumi-server push --push-server URL --token-file FILE [--to ID] [--body TEXT] --puzzle FILE.json"
               " [--no-check]\n  sends a word puzzle through the push service (see lumi-server push --help)");
    std::string httpAddress = "127.0.0.1:8080", rawAddress = "127.0.0.1:1024", db = "lumi-server.sqlite3";
    lumi::server::ServerOptions options;
    // Set before --rules is declared, so that capture_default_str shows the folder found in the
    // help text.
    options.rulesDir = DefaultRulesDir();
    std::uint32_t seed = 0;
    app.add_option("--http", httpAddress, "HTTP address HOST:PORT")->capture_default_str();
    app.add_option("--raw", rawAddress, "raw TCP address HOST:PORT")->capture_default_str();
    app.add_option("--db", db, "SQLite file for users, feedback and events, or postgresql://... shared by several nodes")
        ->capture_default_str();
    app.add_option("--rules", options.rulesDir, "folder of .rules files")->capture_default_str();
    // The option object is kept because the value alone can't tell "not given" from a seed of 0.
    auto* seedOption = app.add_option("--seed", seed, "fixed seed for the random choices");
    std::string pushAddress = "127.0.0.1:8081", pushDb = "lumi-push.sqlite3";
    app.add_option("--push", pushAddress, "push channel address HOST:PORT (port 0: any free one)")
        ->capture_default_str();
    app.add_option("--push-db", pushDb, "SQLite file for push installations and notifications")
        ->capture_default_str();
    app.add_option("--admin-token-file", options.adminTokenFile,
                   "file holding the push admin token (without it the admin interface answers 403)");
    app.add_option("--max-push-connections", options.maxPushConnections,
                   "push connections held at once; beyond them new ones are refused at once")
        ->capture_default_str()
        ->check(CLI::Range(std::size_t{1}, std::size_t{1000000}));
    bool allowRemote = false;
    app.add_flag("--allow-remote", allowRemote, "listen on addresses other machines can reach");
    std::string socialDb = "lumi-social.sqlite3";
    app.add_option("--social-db", socialDb, "SQLite file of the sign-in provider's accounts, tokens and photos")
        ->capture_default_str();
    // One hour by default; the range check allows from 1 second to 30 days, 2592000 seconds.
    long tokenLifetime = 3600;
    app.add_option("--token-lifetime", tokenLifetime, "seconds an access token of the sign-in lasts")
        ->check(CLI::Range(1L, 30L * 24 * 3600))
        ->capture_default_str();
    std::string checkDir;
    app.add_option("--check-rules", checkDir,
                   "check the rules folder DIR, report every fault with file and line, and exit");
    // Returns from main by itself after --help or a bad option, so nothing below runs then.
    CLI11_PARSE(app, argc, argv);

    // Check mode ends here, before an address is looked at or a server object exists. The exit
    // status is 0 without problems and 1 otherwise, so scripts can rely on it.
    if (!checkDir.empty()) {
        const auto problems = lumi::server::RuleChecker::Check(checkDir);
        for (const auto& problem : problems)
            std::cerr << (problem.line > 0 ? problem.Text() : problem.file + ": " + problem.message) << '\n';
        // Problems without a line number were printed as file and message only; this line adds the
        // total.
        if (!problems.empty()) {
            std::cerr << "lumi-server: " << problems.size() << " problem(s) in " << checkDir << '\n';
            return 1;
        }
        std::cout << "lumi-server: " << checkDir << ": rules are sound" << std::endl;
        return 0;
    }

    // Wait for a stop signal on the main thread; the listeners must not receive it.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this must come before the
    // server is built. sigwait also needs its signals blocked: otherwise Ctrl-C would end the
    // process without reaching Stop.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a socket whose peer has gone then fails with EPIPE instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        SplitAddress(httpAddress, options.httpHost, options.httpPort);
        SplitAddress(rawAddress, options.rawHost, options.rawPort);
        SplitAddress(pushAddress, options.pushHost, options.pushPort);
        options.pushDbPath = pushDb;
        // Whoever knows a user id speaks as that user, and nothing here is encrypted.
        for (const std::string* host : {&options.httpHost, &options.rawHost, &options.pushHost}) {
            // The rule covers all three listeners: one address beyond loopback stops the start
            // unless --allow-remote is given, and with it each such address gets its warning.
            if (IsLoopback(*host)) continue;
            if (!allowRemote)
                throw std::runtime_error("\"" + *host +
                                         "\" is not a loopback address; give --allow-remote to listen on it");
            std::cerr << "lumi-server: warning: listening on " << *host
                      << ", which other machines can reach: user ids are bearer credentials, so put TLS in front"
                         " (a reverse proxy) and never expose this port directly\n";
        }
        options.dbPath = db;
        // Without --seed the optional stays empty, so the choices are not fixed.
        if (*seedOption) options.seed = seed;
        auto sameFile = [](const std::string& a, const std::string& b) {
            namespace fs = std::filesystem;
            // weakly_canonical resolves links and ".." but accepts a file that doesn't exist yet,
            // so "data/../a.sqlite3" and "a.sqlite3" compare equal on a first start too.
            return fs::weakly_canonical(fs::absolute(a)) == fs::weakly_canonical(fs::absolute(b));
        };
        // The plain comparison comes first and also catches ":memory:" given for both. A
        // postgresql: address is not a path, so the file comparison is skipped for it.
        if (socialDb == db || (!db.starts_with("postgresql:") && sameFile(socialDb, db)))
            throw std::runtime_error("--social-db must be a file of its own, not the --db file");
        options.socialDbPath = socialDb;
        options.tokenLifetime = std::chrono::seconds(tokenLifetime);
        lumi::server::ConversationServer server(options);
        server.Start();
        // The raw port is asked of the server, not taken from the options, where 0 stands for any
        // free port.
        std::cout << "lumi-server: HTTP " << server.BaseUrl() << " raw " << options.rawHost << ":" << server.RawPort()
                  << " push " << server.PushUrl() << std::endl;
        int received = 0;
        // The main thread sleeps here until SIGINT or SIGTERM arrives; Stop then runs as ordinary
        // code, not inside a signal handler.
        sigwait(&signals, &received);
        std::cout << "lumi-server: stopping" << std::endl;
        server.Stop();
    } catch (const std::exception& error) {
        std::cerr << "lumi-server: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
