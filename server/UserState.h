#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace lumi::server {

// What the server remembers of one user talking to one bot.
struct UserState {
    std::string topic = "any";
    std::map<std::string, std::string> variables;
    std::string lastReply;  // her last chat reply: the context of the next turn, the message feedback refers to
    long long turns = 0;
    // Per rule (by its key): the replies given in the current cycle, as "LAST;USED,USED,...".
    std::map<std::string, std::string> replyCycles;
    // The cycles changed by this turn; only these are written back.
    std::set<std::string> changedCycles;
    // The last few chat posts that carried a request id, oldest first, with the reply each got:
    // a post sent again is answered from here instead of running a second turn.
    struct Answered {
        std::string rid, message, reply;
        long long seq = -1;  // its place in the store; -1 until written
    };
    std::vector<Answered> answered;
    bool answeredChanged = false;  // only then are they written back
    // The store's batch that was open when this was read (0: none), so a write based on a
    // batch that then failed is refused rather than keeping what failed.
    std::uint64_t readBatch = 0;
};

}  // namespace lumi::server
