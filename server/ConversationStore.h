#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "UserState.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lumi::server {

// Per-user state, feedback lines and client events in one SQLite file. Every write is one
// durable transaction (WAL, synchronous=FULL); calls may come from any thread.
class ConversationStore {
 public:
  // Throws std::runtime_error naming the file when it cannot be opened or is not a database.
  explicit ConversationStore(const std::string& path);
  ~ConversationStore();
  ConversationStore(const ConversationStore&) = delete;
  ConversationStore& operator=(const ConversationStore&) = delete;

  UserState LoadUser(const std::string& user, const std::string& bot);
  void SaveUser(const std::string& user, const std::string& bot, const UserState& state);
  void AddFeedback(const std::string& user, const std::string& bot, const std::string& subject,
                   const std::string& kind, const std::string& botMessage);
  void AddEvents(const std::string& user, const std::string& bot, const std::string& wireText,
                 const std::vector<std::pair<std::string, std::string>>& events);

 private:
  void Execute(const char* sql);
  // The statement for a SQL text, prepared on first use and kept; callers hold the mutex.
  sqlite3_stmt* Prepared(const char* sql);

  std::mutex mutex;
  sqlite3* db = nullptr;
  std::string path;
  std::map<std::string, sqlite3_stmt*> statements;
};

}  // namespace lumi::server
