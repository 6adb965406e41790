#pragma once

#include <map>
#include <string>

namespace lumi::server {

// What the server remembers of one user talking to one bot.
struct UserState {
  std::string topic = "any";
  std::map<std::string, std::string> variables;
  std::string lastReply;  // the bot message a feedback line refers to
  long long turns = 0;
};

}  // namespace lumi::server
