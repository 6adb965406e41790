#pragma once

#include "app/AppOptions.h"

#include <string>
#include <vector>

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
        // Things in the config file that were left alone (unknown sections and keys), for the
        // log once it is set up.
        std::vector<std::string> warnings;
    };

    // The longest --quit-after, in seconds (a week).
    static constexpr double kMaxQuitAfterSeconds = 604800;

    static Result Parse(int argc, char** argv);
    // Fills unset options from a TOML file and returns its warnings; throws std::runtime_error
    // naming the file, the key and its line when a value has the wrong type.
    static std::vector<std::string> ApplyConfigFile(AppOptions& options, const std::filesystem::path& file,
                                                    bool required);
    // True for "http://HOST..." and "https://HOST...".
    static bool IsHttpAddress(std::string_view address);
};

}  // namespace lumi
