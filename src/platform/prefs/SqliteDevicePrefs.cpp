/*
 * Keeps preferences in one SQLite table whose rows hold a key, a type name and a value. The
 * constructor opens and checks the file; a corrupt one is renamed and a fresh store opened in its
 * place, while other errors throw. OpenDatabase prepares four statements that the accessors reuse,
 * so each accessor holds lock_ from binding until StatementScope has reset the statement. That
 * order relies on declaring the guard before the scope, since locals are destroyed in reverse.
 * Reads compare the stored type name with the one asked for before touching the value.
 */
#include "platform/prefs/SqliteDevicePrefs.h"

#include "engine/Log.h"

#include <sqlite3.h>

#include <charconv>
#include <stdexcept>
#include <system_error>

namespace lumi::platform {

namespace {

using engine::Log;

std::string_view TypeText(DevicePrefs::ValueType type) { return DevicePrefs::TypeName(type); }

// Narrowed back to float to get the shortest text that reads back the same: 0.1f is stored as the
// double 0.10000000149..., yet prints as "0.1". to_chars adds no NUL, so the string is built from
// the range.
std::string FloatText(double value) {
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, static_cast<float>(value));
    return ec == std::errc() ? std::string(text, end) : std::to_string(value);
}

// Extended codes carry the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
// 0xff is 11, SQLITE_CORRUPT.
bool IsNotADatabase(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// SQLITE_STATIC makes SQLite keep the pointer without copying, so `text` must stay alive until the
// bindings are cleared. StatementScope does that before the accessor returns.
void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// Resets and clears a statement when the scope ends, whatever path leaves it.
struct StatementScope {
    sqlite3_stmt* statement;
    ~StatementScope() {
        // A statement that has been stepped refuses new bindings until it is reset, so without
        // this the next accessor would fail.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

}  // namespace

SqliteDevicePrefs::SqliteDevicePrefs(std::filesystem::path file, std::chrono::milliseconds busyTimeout)
    : file_(std::move(file)), busyTimeout_(busyTimeout) {
    // A bare file name has no folder to create and skips this.
    if (file_.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file_.parent_path(), ec);
        if (ec) {
            throw std::runtime_error("Cannot create the folder of preferences file " + file_.string() + ": " +
                                     ec.message());
        }
    }
    // False means a corrupt file and nothing else; other failures have already thrown.
    if (OpenDatabase()) {
        return;
    }
    // Closed before the rename so that SQLite no longer holds the file and the second open starts
    // from null handles.
    CloseDatabase();
    MoveAside();
    Log::Error("Preferences file " + file_.string() + " is not a valid database; moved it aside to " +
               movedAsideTo_.string() + " and started a fresh store");
    if (!OpenDatabase()) {
        // A constructor that throws never reaches the destructor, so the handles are released
        // here.
        CloseDatabase();
        throw std::runtime_error("Preferences file " + file_.string() + " is still unreadable after a fresh start");
    }
}

SqliteDevicePrefs::~SqliteDevicePrefs() { CloseDatabase(); }

// Returns true with all statements ready, or false for a corrupt file, leaving the handles for the
// caller to close. On any other error it closes them itself and throws.
bool SqliteDevicePrefs::OpenDatabase() {
    int code = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](std::string_view step) -> bool {
        // db_ is null when SQLite couldn't even allocate the connection; then only the returned
        // code is left to go by.
        int extended = db_ ? sqlite3_extended_errcode(db_) : code;
        if (IsNotADatabase(extended)) {
            return false;
        }
        // Copied into a string first, because the text of sqlite3_errmsg belongs to the connection
        // about to be closed.
        std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        CloseDatabase();
        throw std::runtime_error("Cannot open preferences file " + file_.string() + " (" + std::string(step) +
                                 "): " + message);
    };
    if (code != SQLITE_OK) {
        return fail("open");
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout_.count()));

    // journal_mode answers with the mode in force; anything but "wal" means the durability
    // promise does not hold, so it is an error rather than a silent downgrade.
    sqlite3_stmt* mode = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) != SQLITE_OK) {
        return fail("journal mode");
    }
    int step = sqlite3_step(mode);
    // Copied out before the finalize, which frees the column text.
    std::string modeName =
        step == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)) : std::string();
    sqlite3_finalize(mode);
    if (step != SQLITE_ROW) {
        return fail("journal mode");
    }
    if (modeName != "wal") {
        CloseDatabase();
        throw std::runtime_error("Preferences file " + file_.string() + " refuses WAL mode (" + modeName + ")");
    }
    // In WAL mode a lower setting may lose the latest commits in a power cut; FULL syncs the log
    // at each commit.
    if (sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail("synchronous");
    }

    // A damaged page would otherwise surface later as a failed write; catch it while the
    // file can still be moved aside (the store is a handful of rows, the check is cheap).
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) {
        return fail("check");
    }
    // A sound database gives the single row "ok"; otherwise the rows describe the damage, so the
    // first row settles it.
    step = sqlite3_step(check);
    bool healthy =
        step == SQLITE_ROW && std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    if (step != SQLITE_ROW) {
        return fail("check");
    }
    if (!healthy) {
        return false;
    }

    // `value` has no declared type, so SQLite stores what was bound unchanged: the text "007"
    // stays text and doesn't become 7. The table must exist before the statements below are
    // prepared, since preparing against a missing table fails.
    if (sqlite3_exec(db_,
                     "CREATE TABLE IF NOT EXISTS prefs ("
                     "key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NOT NULL)",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail("create table");
    }
    // Pairs each SQL text with the member that receives its statement. The upsert replaces the
    // type along with the value, so a key can change type when it is written again.
    struct {
        const char* sql;
        sqlite3_stmt** statement;
    } statements[] = {
        {"SELECT type, value FROM prefs WHERE key = ?1", &select_},
        {"INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
         "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value",
         &upsert_},
        {"DELETE FROM prefs WHERE key = ?1", &delete_},
        {"SELECT key, type, value FROM prefs ORDER BY key", &list_},
    };
    for (auto& [sql, statement] : statements) {
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) != SQLITE_OK) {
            return fail("prepare");
        }
    }
    return true;
}

// Statements go first, because sqlite3_close refuses to close a connection that still has some.
// Finalizing null does nothing and the pointers are cleared, so this also works on a half-opened
// database and when called twice.
void SqliteDevicePrefs::CloseDatabase() {
    for (sqlite3_stmt** statement : {&select_, &upsert_, &delete_, &list_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

// Needs the database closed. Throws if the main file can't be renamed, as a fresh store can't be
// started over it.
void SqliteDevicePrefs::MoveAside() {
    std::string base = file_.string() + "." + CorruptSuffix();
    std::filesystem::path target = base;
    // A second damaged file within the same second finds the name taken and gets "-2", the next
    // "-3".
    for (int n = 2; std::filesystem::exists(target); ++n) {
        target = base + "-" + std::to_string(n);
    }
    std::error_code ec;
    std::filesystem::rename(file_, target, ec);
    if (ec) {
        throw std::runtime_error("Preferences file " + file_.string() +
                                 " is not a valid database and cannot be moved aside: " + ec.message());
    }
    // The journal files belong to the damaged file; left in place they would be replayed
    // into the fresh one.
    for (const char* companion : {"-wal", "-shm"}) {
        std::filesystem::path from = file_.string() + companion;
        if (std::filesystem::exists(from)) {
            // The companions take the new base name, so they still match the file they belong to.
            std::filesystem::rename(from, target.string() + companion, ec);
        }
    }
    movedAsideTo_ = target;
}

// Runs `read` on the current row only if the key exists with the type asked for. It runs under
// lock_ and must copy what it needs, as the row is gone once the scope resets the statement.
template <typename Read>
bool SqliteDevicePrefs::ReadTyped(std::string_view key, ValueType type, Read read) const {
    std::lock_guard guard(lock_);
    StatementScope scope{select_};
    BindText(select_, 1, key);
    int step = sqlite3_step(select_);
    if (step == SQLITE_ROW) {
        auto stored = reinterpret_cast<const char*>(sqlite3_column_text(select_, 0));
        if (stored && std::string_view(stored) == TypeText(type)) {
            read(select_);
            return true;
        }
        return false;
    }
    // SQLITE_DONE just means that there is no such key, which isn't worth a log line.
    if (step != SQLITE_DONE) {
        Log::Error("Preferences read failed for key '" + std::string(key) + "': " + sqlite3_errmsg(db_));
    }
    return false;
}

int SqliteDevicePrefs::GetInt(std::string_view key, int defaultValue) const {
    // Starts as the default and is overwritten only on a match, so ReadTyped's result can be
    // ignored; the other getters do the same.
    int value = defaultValue;
    ReadTyped(key, ValueType::Int, [&](sqlite3_stmt* row) { value = sqlite3_column_int(row, 1); });
    return value;
}

float SqliteDevicePrefs::GetFloat(std::string_view key, float defaultValue) const {
    float value = defaultValue;
    ReadTyped(key, ValueType::Float,
              [&](sqlite3_stmt* row) { value = static_cast<float>(sqlite3_column_double(row, 1)); });
    return value;
}

std::string SqliteDevicePrefs::GetString(std::string_view key, std::string_view defaultValue) const {
    std::string value(defaultValue);
    ReadTyped(key, ValueType::String, [&](sqlite3_stmt* row) {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
        // The byte count is asked for after the text, so it describes that text; using it keeps
        // NUL bytes inside the value.
        value.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(row, 1)));
    });
    return value;
}

// The caller holds lock_ and has bound the values. Holding the lock also keeps another accessor
// from replacing the error message before it is logged.
bool SqliteDevicePrefs::StepWrite(sqlite3_stmt* statement, std::string_view key, std::string_view what) {
    int step = sqlite3_step(statement);
    if (step == SQLITE_DONE) {
        return true;
    }
    Log::Error("Preferences " + std::string(what) + " failed for key '" + std::string(key) +
               "': " + sqlite3_errmsg(db_));
    return false;
}

bool SqliteDevicePrefs::SetInt(std::string_view key, int value) {
    std::lock_guard guard(lock_);
    StatementScope scope{upsert_};
    BindText(upsert_, 1, key);
    BindText(upsert_, 2, TypeText(ValueType::Int));
    sqlite3_bind_int(upsert_, 3, value);
    return StepWrite(upsert_, key, "write");
}

bool SqliteDevicePrefs::SetFloat(std::string_view key, float value) {
    std::lock_guard guard(lock_);
    StatementScope scope{upsert_};
    BindText(upsert_, 1, key);
    BindText(upsert_, 2, TypeText(ValueType::Float));
    sqlite3_bind_double(upsert_, 3, value);
    return StepWrite(upsert_, key, "write");
}

bool SqliteDevicePrefs::SetString(std::string_view key, std::string_view value) {
    std::lock_guard guard(lock_);
    StatementScope scope{upsert_};
    BindText(upsert_, 1, key);
    BindText(upsert_, 2, TypeText(ValueType::String));
    BindText(upsert_, 3, value);
    return StepWrite(upsert_, key, "write");
}

bool SqliteDevicePrefs::SetStrings(const std::vector<StringWrite>& values) {
    std::lock_guard guard(lock_);
    // IMMEDIATE takes the write lock at once, so a rival writer makes this fail here and not after
    // some keys are written.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        Log::Error(std::string("Preferences write of several keys could not begin: ") + sqlite3_errmsg(db_));
        return false;
    }
    for (const auto& [key, value] : values) {
        // Scoped to one pass, so the statement is reset before the next pair is bound and before
        // COMMIT.
        StatementScope scope{upsert_};
        BindText(upsert_, 1, key);
        BindText(upsert_, 2, TypeText(ValueType::String));
        BindText(upsert_, 3, value);
        if (!StepWrite(upsert_, key, "write")) {
            // If the third of five keys fails, this undoes the first two. It also ends the
            // transaction, without which the next BEGIN would be refused.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        Log::Error(std::string("Preferences write of several keys could not commit: ") + sqlite3_errmsg(db_));
        // A failed COMMIT can leave the transaction open, for example when the database is busy.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

bool SqliteDevicePrefs::HasKey(std::string_view key) const {
    std::lock_guard guard(lock_);
    StatementScope scope{select_};
    BindText(select_, 1, key);
    // The stored type doesn't matter here, so a key can exist while a getter of another type still
    // returns its default.
    return sqlite3_step(select_) == SQLITE_ROW;
}

bool SqliteDevicePrefs::DeleteKey(std::string_view key) {
    std::lock_guard guard(lock_);
    StatementScope scope{delete_};
    BindText(delete_, 1, key);
    // Deleting a key that isn't there also ends in SQLITE_DONE, so it counts as success.
    return StepWrite(delete_, key, "delete");
}

std::vector<DevicePrefs::Entry> SqliteDevicePrefs::Keys() const {
    std::lock_guard guard(lock_);
    StatementScope scope{list_};
    std::vector<Entry> entries;
    int step;
    // `step` outlives the loop to tell a finished listing from a failed one; after a failure the
    // rows read so far are still returned.
    while ((step = sqlite3_step(list_)) == SQLITE_ROW) {
        Entry entry;
        // Copied into the entry because the column pointer is good only until the next step.
        entry.key = reinterpret_cast<const char*>(sqlite3_column_text(list_, 0));
        std::string_view type = reinterpret_cast<const char*>(sqlite3_column_text(list_, 1));
        if (type == TypeText(ValueType::Int)) {
            entry.type = ValueType::Int;
            entry.value = std::to_string(sqlite3_column_int(list_, 2));
        } else if (type == TypeText(ValueType::Float)) {
            entry.type = ValueType::Float;
            entry.value = FloatText(sqlite3_column_double(list_, 2));
        } else {
            // A type name other than "int" or "float" is listed as a string.
            entry.type = ValueType::String;
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(list_, 2));
            entry.value.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(list_, 2)));
        }
        entries.push_back(std::move(entry));
    }
    if (step != SQLITE_DONE) {
        Log::Error(std::string("Preferences listing failed: ") + sqlite3_errmsg(db_));
    }
    return entries;
}

void SqliteDevicePrefs::Save() {
    // Every setter has already committed with synchronous=FULL.
}

}  // namespace lumi::platform
