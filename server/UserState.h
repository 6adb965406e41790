#pragma once

#include <map>
#include <set>
#include <string>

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
};

}  // namespace lumi::server
