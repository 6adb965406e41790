#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

// The command line of a generator tool: "--flag VALUE" pairs and --help. Each flag names where
// its value goes; a flag the tool does not know, or one without its value, is a usage error.
class ToolArguments {
public:
    ToolArguments(std::string program, std::string usage);

    void Path(const std::string& flag, std::filesystem::path& target);
    void Number(const std::string& flag, double& target);

    // None when the tool goes on; otherwise the exit code (0 after --help, 2 on misuse, with the
    // usage printed).
    std::optional<int> Parse(int argc, char** argv);

private:
    std::string program_;
    std::string usage_;
    std::map<std::string, std::function<bool(const std::string&)>> flags_;  // false: a bad value
};
