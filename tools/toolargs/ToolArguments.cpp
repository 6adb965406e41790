/*
 * Maps each registered flag to a function that converts its value and stores it in the caller's
 * variable. Flags are registered first; Parse then walks the pairs and stops at the first help
 * request or error.
 */
#include "ToolArguments.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

ToolArguments::ToolArguments(std::string program, std::string usage)
    : program_(std::move(program)), usage_(std::move(usage)) {}

void ToolArguments::Path(const std::string& flag, std::filesystem::path& target) {
    // Captures a reference, so the target must outlive Parse.
    flags_[flag] = [&target](const std::string& value) {
        target = value;
        return !value.empty();
    };
}

void ToolArguments::Number(const std::string& flag, double& target) {
    flags_[flag] = [&target](const std::string& value) {
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        // Rejects empty text and trailing characters, as in 12x, and leaves the target as it was.
        if (end == value.c_str() || *end != '\0') return false;
        target = number;
        return true;
    };
}

std::optional<int> ToolArguments::Parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage_.c_str(), stdout);
            return 0;
        }
        const auto flag = flags_.find(arg);
        // The order matters: the bounds check comes before the value is read.
        if (flag == flags_.end() || i + 1 >= argc || !flag->second(argv[i + 1])) {
            std::fprintf(stderr, "%s: unknown, incomplete or bad argument %s\n", program_.c_str(), arg.c_str());
            std::fputs(usage_.c_str(), stderr);
            return 2;
        }
        ++i;
    }
    return std::nullopt;
}
