#include "PostgresStoreBackend.h"

#include <pqxx/pqxx>

#include <regex>
#include <stdexcept>

namespace lumi::server {
namespace {

// "user" is a reserved word in PostgreSQL, so the column is always quoted.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS users (\"user\" TEXT NOT NULL, bot TEXT NOT NULL, topic TEXT NOT NULL,"
    " last_reply TEXT NOT NULL, turns BIGINT NOT NULL, updated_at TEXT NOT NULL, PRIMARY KEY (\"user\", bot));"
    "CREATE TABLE IF NOT EXISTS variables (\"user\" TEXT NOT NULL, bot TEXT NOT NULL, name TEXT NOT NULL,"
    " value TEXT NOT NULL, PRIMARY KEY (\"user\", bot, name));"
    "CREATE TABLE IF NOT EXISTS feedback (id BIGSERIAL PRIMARY KEY, \"user\" TEXT NOT NULL, bot TEXT NOT NULL,"
    " subject TEXT NOT NULL, kind TEXT NOT NULL, bot_message TEXT NOT NULL, received_at TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS events (id BIGSERIAL PRIMARY KEY, \"user\" TEXT NOT NULL, bot TEXT NOT NULL,"
    " name TEXT NOT NULL, value TEXT NOT NULL, wire TEXT NOT NULL, received_at TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS reply_cycles (\"user\" TEXT NOT NULL, bot TEXT NOT NULL, rule TEXT NOT NULL,"
    " cycle TEXT NOT NULL, PRIMARY KEY (\"user\", bot, rule));"
    "CREATE TABLE IF NOT EXISTS answered (\"user\" TEXT NOT NULL, bot TEXT NOT NULL, seq BIGINT NOT NULL,"
    " rid TEXT NOT NULL, message TEXT NOT NULL, reply TEXT NOT NULL, PRIMARY KEY (\"user\", bot, seq));";

// The same text as SQLite's datetime('now'), so both backends store times alike.
#define LUMI_NOW "to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')"

struct Prepared {
    const char* name;
    const char* sql;
};
const Prepared kStatements[] = {
    {"load_user", "SELECT topic, last_reply, turns FROM users WHERE \"user\" = $1 AND bot = $2"},
    {"load_vars", "SELECT name, value FROM variables WHERE \"user\" = $1 AND bot = $2"},
    {"load_cycles", "SELECT rule, cycle FROM reply_cycles WHERE \"user\" = $1 AND bot = $2"},
    {"load_answered", "SELECT rid, message, reply, seq FROM answered WHERE \"user\" = $1 AND bot = $2 ORDER BY seq"},
    {"save_user",
     "INSERT INTO users (\"user\", bot, topic, last_reply, turns, updated_at) VALUES ($1, $2, $3, $4, $5, " LUMI_NOW
     ") ON CONFLICT (\"user\", bot) DO UPDATE SET topic = excluded.topic, last_reply = excluded.last_reply,"
     " turns = excluded.turns, updated_at = excluded.updated_at"},
    {"clear_vars", "DELETE FROM variables WHERE \"user\" = $1 AND bot = $2"},
    {"set_var", "INSERT INTO variables (\"user\", bot, name, value) VALUES ($1, $2, $3, $4)"},
    {"save_cycle",
     "INSERT INTO reply_cycles (\"user\", bot, rule, cycle) VALUES ($1, $2, $3, $4)"
     " ON CONFLICT (\"user\", bot, rule) DO UPDATE SET cycle = excluded.cycle"},
    {"clear_answered", "DELETE FROM answered WHERE \"user\" = $1 AND bot = $2"},
    {"keep_answer", "INSERT INTO answered (\"user\", bot, seq, rid, message, reply) VALUES ($1, $2, $3, $4, $5, $6)"},
    {"add_feedback",
     "INSERT INTO feedback (\"user\", bot, subject, kind, bot_message, received_at) VALUES ($1, $2, $3, $4, $5, " LUMI_NOW
     ")"},
    {"add_event",
     "INSERT INTO events (\"user\", bot, name, value, wire, received_at) VALUES ($1, $2, $3, $4, $5, " LUMI_NOW ")"},
};

}  // namespace

struct PostgresStoreBackend::Session {
    explicit Session(const std::string& url) : connection(url) {}
    // The batch's transaction; throws when none is open.
    pqxx::dbtransaction& Open() {
        if (!transaction) throw std::runtime_error("database: no transaction is open");
        return *transaction;
    }
    pqxx::connection connection;
    std::unique_ptr<pqxx::dbtransaction> transaction;
};

std::string PostgresStoreBackend::Redacted(const std::string& url) {
    // postgresql://user:secret@host/db -> postgresql://user:***@host/db; password=... in a query too.
    static const std::regex userinfo(R"(^(postgres(?:ql)?://[^:/@?]*):[^@/?]*@)");
    static const std::regex parameter(R"(([?&]password=)[^&]*)");
    return std::regex_replace(std::regex_replace(url, userinfo, "$1:***@"), parameter, "$1***");
}

PostgresStoreBackend::PostgresStoreBackend(const std::string& url) : address(Redacted(url)) {
    try {
        session = std::make_unique<Session>(url);
        pqxx::connection& connection = session->connection;
        {
            pqxx::work setup(connection);
            // Nodes starting together must not create the same tables at once.
            setup.exec("SELECT pg_advisory_xact_lock(7243010)");
            setup.exec(kSchema);
            setup.commit();
        }
        for (const auto& statement : kStatements) connection.prepare(statement.name, statement.sql);
    } catch (const std::exception& error) {
        // libpq's messages name the host and user, never the password.
        throw std::runtime_error("PostgreSQL at " + address + ": " + error.what());
    }
}

PostgresStoreBackend::~PostgresStoreBackend() = default;

void PostgresStoreBackend::Begin() {
    try {
        session->transaction = std::make_unique<pqxx::work>(session->connection);
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("database: ") + error.what());
    }
}

void PostgresStoreBackend::Savepoint() { session->Open().exec0("SAVEPOINT one_write"); }
void PostgresStoreBackend::ReleaseSavepoint() { session->Open().exec0("RELEASE SAVEPOINT one_write"); }

void PostgresStoreBackend::RollbackToSavepoint() noexcept {
    try {
        session->Open().exec0("ROLLBACK TO SAVEPOINT one_write");
        session->Open().exec0("RELEASE SAVEPOINT one_write");
    } catch (const std::exception&) {
        // The transaction is unusable; its commit will fail and say so.
    }
}

void PostgresStoreBackend::Commit() {
    auto& transaction = session->transaction;
    if (!transaction) return;  // nothing was written
    try {
        transaction->commit();
        transaction.reset();
    } catch (const std::exception& error) {
        transaction.reset();
        throw std::runtime_error(std::string("database: ") + error.what());
    }
}

void PostgresStoreBackend::Rollback() noexcept {
    auto& transaction = session->transaction;
    try {
        if (transaction) transaction->abort();
    } catch (const std::exception&) {
    }
    transaction.reset();
}

UserState PostgresStoreBackend::LoadUser(const std::string& user, const std::string& bot) {
    try {
        // Inside the open batch, so this node's writes not yet committed are seen too.
        auto& transaction = session->transaction;
        std::unique_ptr<pqxx::dbtransaction> own;
        if (!transaction) own = std::make_unique<pqxx::read_transaction>(session->connection);
        pqxx::dbtransaction& t = transaction ? *transaction : *own;
        UserState state;
        const pqxx::result row = t.exec_prepared("load_user", user, bot);
        if (!row.empty()) {
            state.topic = row[0][0].as<std::string>();
            state.lastReply = row[0][1].as<std::string>();
            state.turns = row[0][2].as<long long>();
        }
        for (const auto& var : t.exec_prepared("load_vars", user, bot))
            state.variables[var[0].as<std::string>()] = var[1].as<std::string>();
        for (const auto& cycle : t.exec_prepared("load_cycles", user, bot))
            state.replyCycles[cycle[0].as<std::string>()] = cycle[1].as<std::string>();
        for (const auto& answer : t.exec_prepared("load_answered", user, bot))
            state.answered.push_back({answer[0].as<std::string>(), answer[1].as<std::string>(),
                                      answer[2].as<std::string>(), answer[3].as<long long>()});
        if (own) own->commit();
        return state;
    } catch (const pqxx::failure& error) {
        throw std::runtime_error(std::string("database: ") + error.what());
    }
}

void PostgresStoreBackend::WriteUser(const std::string& user, const std::string& bot, const UserState*,
                                     UserState& after) {
    // Another node may have written since: everything is written again, not a difference.
    try {
        pqxx::dbtransaction& t = session->Open();
        t.exec_prepared("save_user", user, bot, after.topic, after.lastReply, after.turns);
        t.exec_prepared("clear_vars", user, bot);
        for (const auto& [name, value] : after.variables) t.exec_prepared("set_var", user, bot, name, value);
        for (const auto& rule : after.changedCycles) {
            const auto it = after.replyCycles.find(rule);
            if (it != after.replyCycles.end()) t.exec_prepared("save_cycle", user, bot, rule, it->second);
        }
        if (after.answeredChanged) {
            t.exec_prepared("clear_answered", user, bot);
            long long seq = 0;
            for (auto& answer : after.answered) {
                answer.seq = seq++;
                t.exec_prepared("keep_answer", user, bot, answer.seq, answer.rid, answer.message, answer.reply);
            }
        }
    } catch (const pqxx::failure& error) {
        throw std::runtime_error(std::string("database: ") + error.what());
    }
}

void PostgresStoreBackend::AddFeedback(const std::string& user, const std::string& bot, const std::string& subject,
                                       const std::string& kind, const std::string& botMessage) {
    try {
        session->Open().exec_prepared("add_feedback", user, bot, subject, kind, botMessage);
    } catch (const pqxx::failure& error) {
        throw std::runtime_error(std::string("database: ") + error.what());
    }
}

void PostgresStoreBackend::AddEvents(const std::string& user, const std::string& bot, const std::string& wireText,
                                     const std::vector<std::pair<std::string, std::string>>& events) {
    try {
        for (const auto& [name, value] : events)
            session->Open().exec_prepared("add_event", user, bot, name, value, wireText);
    } catch (const pqxx::failure& error) {
        throw std::runtime_error(std::string("database: ") + error.what());
    }
}

}  // namespace lumi::server
