/*
 * Lets tests run an external program through the shell and get back its exit code and output.
 */
#pragma once

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace lumi::testing {

struct CommandResult {
    // Stays -1 if the pipe could not be opened, and is also -1 if the shell did not exit normally.
    int exitCode = -1;
    std::string output;  // stdout, then stderr when asked for
};

// Runs a program with arguments quoted for the shell, bounded by coreutils' timeout.
inline CommandResult RunCommand(const std::string& program, const std::vector<std::string>& args,
                                bool withStderr = false, int timeoutSeconds = 120) {
    const auto quote = [](const std::string& text) {
        std::string quoted = "'";
        for (char c : text) {
            // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
            // escaped quote and opens it again: it's becomes 'it'\''s'.
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return quoted + "'";
    };
    // On expiry timeout itself exits with 124, which then arrives as the exit code.
    std::string command = "timeout " + std::to_string(timeoutSeconds) + " " + quote(program);
    for (const std::string& arg : args) {
        command += " " + quote(arg);
    }
    command += withStderr ? " 2>&1" : " 2>/dev/null";

    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    std::size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        // Appends by length, so zero bytes in the output are kept.
        result.output.append(buffer.data(), read);
    }
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace lumi::testing
