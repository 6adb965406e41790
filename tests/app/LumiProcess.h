#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The lumi program run as a user runs it (headless unless asked otherwise), its stdin and stdout on pipes held by the
// test (stderr goes to /dev/null). Killed when it goes out of scope while still running.
struct LumiProcess {
    using Clock = std::chrono::steady_clock;

    pid_t pid = -1;
    int input = -1;    // write end of its stdin
    int output = -1;   // read end of its stdout; once full, every write of lumi's blocks
    std::string seen;  // what ReadUntil has read so far

    // `extra`: one more option and its value (such as "--log-file", PATH), when given.
    explicit LumiProcess(const std::filesystem::path& dir, const std::string& extra = {},
                         const std::string& extraValue = {}) {
        std::vector<std::string> arguments{"--data-dir", dir.string(), "--headless"};
        if (!extra.empty()) arguments.insert(arguments.end(), {extra, extraValue});
        Start(arguments, {});
    }
    // Run with exactly these arguments, with `environment` ("NAME=VALUE") set over the test's.
    LumiProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
        Start(arguments, environment);
    }
    ~LumiProcess() {
        Kill();
        if (input >= 0) close(input);
        if (output >= 0) close(output);
    }
    LumiProcess(const LumiProcess&) = delete;
    LumiProcess& operator=(const LumiProcess&) = delete;

    // Reads until `text` has been printed after the first `from` characters of the output, and
    // gives where it starts; nothing when `limit` passes first or the output ends.
    std::optional<std::size_t> FindAfter(std::size_t from, const std::string& text,
                                         std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = Clock::now() + limit;
        for (;;) {
            if (seen.size() > from)
                if (const std::size_t at = seen.find(text, from); at != std::string::npos) return at;
            if (Clock::now() > deadline || !ReadSome()) return std::nullopt;
        }
    }
    // The exit status once it ended, or nothing when `limit` passed first.
    std::optional<int> WaitFor(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        do {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (Clock::now() < deadline);
        return std::nullopt;
    }
    // One line of input; false when it could not be written whole.
    bool Send(const std::string& line) {
        const std::string text = line + "\n";
        return write(input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // Reads its output until `text` has been printed; false when `limit` passes first or the
    // output ends.
    bool ReadUntil(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(30)) {
        return FindAfter(0, text, limit).has_value();
    }
    // SIGKILL, as a crash or a kill -9 ends it: nothing of the quit sequence runs.
    void Kill() {
        if (pid <= 0) return;
        if (waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }

private:
    void Start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        // Made before the fork: the child only execs.
        std::vector<char*> argv{const_cast<char*>(LUMI_EXECUTABLE)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        const auto overridden = [&](std::string_view variable) {
            for (const std::string& e : environment)
                if (variable.substr(0, variable.find('=') + 1) == e.substr(0, e.find('=') + 1)) return true;
            return false;
        };
        for (char** variable = environ; *variable; ++variable)
            if (!overridden(*variable)) envp.push_back(*variable);
        for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            for (int fd : {in[0], in[1], out[0], out[1], null}) close(fd);
            execve(LUMI_EXECUTABLE, argv.data(), envp.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input = in[1];
        output = out[0];
    }
    // Waits up to 100 ms for output and appends it; false once the output has ended.
    bool ReadSome() {
        pollfd ready{output, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) return true;
        char buffer[4096];
        const ssize_t n = read(output, buffer, sizeof buffer);
        if (n <= 0) return false;
        seen.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
};

