#pragma once

namespace lumi::server {

// `lumi-server push`: checks a puzzle file with the app's rules, sends it through the admin
// interface, prints the notification id. Exit 0 when sent, 1 when refused (with the reason on
// stderr), 2 for a command line it cannot use.
class PushCommand {
public:
    static int Run(int argc, char** argv);
};

}  // namespace lumi::server
