#pragma once

#include "app/AppOptions.h"

#include <string>

namespace lumi {

// Reads the command line, then lumi.toml (beside the data or given by --config) for what the
// command line left unset.
class CommandLine {
public:
    struct Result {
        AppOptions options;
        // Set when the program should exit at once (help, a bad flag, a bad config file).
        std::optional<int> exitCode;
        std::string message;
    };

    static Result Parse(int argc, char** argv);
    // Fills unset options from a TOML file; throws std::runtime_error naming the file and
    // the problem.
    static void ApplyConfigFile(AppOptions& options, const std::filesystem::path& file, bool required);
};

}  // namespace lumi
