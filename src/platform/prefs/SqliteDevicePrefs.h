#pragma once

#include "platform/prefs/DevicePrefs.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace lumi::platform {

// DevicePrefs kept in one SQLite file (`prefs.sqlite3` in the data dir). Every write is its
// own transaction in WAL mode with synchronous=FULL, so once a setter returns the value
// survives a killed process or a power cut; Save() therefore has nothing left to do.
// SetStrings writes several keys in one such transaction.
//
// A file that is not a valid database is renamed aside ("<name>.corrupt-YYYYmmdd-HHMMSS",
// with "-2", "-3"... when that name is taken), one error line says so, and a fresh store
// starts. A file that cannot be opened for other reasons (permissions, I/O) throws
// std::runtime_error: it is not ours to move.
class SqliteDevicePrefs final : public DevicePrefs {
public:
    explicit SqliteDevicePrefs(std::filesystem::path file,
                               std::chrono::milliseconds busyTimeout = std::chrono::milliseconds(2000));
    ~SqliteDevicePrefs() override;

    SqliteDevicePrefs(const SqliteDevicePrefs&) = delete;
    SqliteDevicePrefs& operator=(const SqliteDevicePrefs&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const override;
    bool SetInt(std::string_view key, int value) override;

    float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
    bool SetFloat(std::string_view key, float value) override;

    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
    bool SetString(std::string_view key, std::string_view value) override;

    // One transaction for all of them, durable once it returns true.
    bool SetStrings(const std::vector<StringWrite>& values) override;

    bool HasKey(std::string_view key) const override;
    bool DeleteKey(std::string_view key) override;
    std::vector<Entry> Keys() const override;
    void Save() override;

    const std::filesystem::path& File() const { return file_; }
    // Where a corrupt file was moved at open; empty when none was.
    const std::filesystem::path& MovedAsideTo() const { return movedAsideTo_; }

private:
    // Opens the file and prepares the statements; returns false when the file is not a
    // database (the caller moves it aside), throws on any other failure.
    bool OpenDatabase();
    void CloseDatabase();
    void MoveAside();
    // Steps a bound upsert/delete statement; logs and returns false on failure.
    bool StepWrite(sqlite3_stmt* statement, std::string_view key, std::string_view what);
    // Runs `read` on the row of `key` when it exists with `type`; locks the connection.
    template <typename Read>
    bool ReadTyped(std::string_view key, ValueType type, Read read) const;

    std::filesystem::path file_;
    std::filesystem::path movedAsideTo_;
    std::chrono::milliseconds busyTimeout_;
    mutable std::mutex lock_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* list_ = nullptr;
};

}  // namespace lumi::platform
