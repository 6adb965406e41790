/*
 * Opens an SQLite file, runs the quick check and renames a damaged file together with its
 * journals. MoveAsideIfDamaged belongs before the store opens the same path, since an open
 * connection would go on using the renamed file.
 */
#include "app/DatabaseFileCheck.h"

#include "platform/prefs/DevicePrefs.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumi {

namespace {
// Extended result codes keep the primary code in the low byte: 267 (SQLITE_CORRUPT_VTAB) & 0xff is
// 11, SQLITE_CORRUPT.
bool IsDamageCode(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}
}  // namespace

bool DatabaseFileCheck::IsDamaged(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    sqlite3* raw = nullptr;
    // Read-write, so that a WAL left by a crash is replayed as the store itself would.
    int code = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite usually hands back a handle even when opening fails, and it must be closed, so it is
    // owned before the code is examined.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    if (code != SQLITE_OK) return IsDamageCode(db ? sqlite3_extended_errcode(db.get()) : code);
    sqlite3_stmt* check = nullptr;
    code = sqlite3_prepare_v2(db.get(), "PRAGMA quick_check", -1, &check, nullptr);
    if (code != SQLITE_OK) return IsDamageCode(sqlite3_extended_errcode(db.get()));
    int step = sqlite3_step(check);
    bool healthy =
        step == SQLITE_ROW && std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    // Read before finalize, which can change the connection's error code.
    int stepCode = sqlite3_extended_errcode(db.get());
    sqlite3_finalize(check);
    // A row means the check ran, and any text but "ok" is damage. Without a row the error decides:
    // SQLITE_BUSY gives false.
    if (step == SQLITE_ROW) return !healthy;
    return IsDamageCode(stepCode);
}

std::optional<std::filesystem::path> DatabaseFileCheck::MoveAsideIfDamaged(const std::filesystem::path& file) {
    if (!IsDamaged(file)) return std::nullopt;
    const std::string base = file.string() + "." + platform::DevicePrefs::CorruptSuffix();
    std::filesystem::path target = base;
    // A taken name gets -2, then -3, so an earlier rescue is not overwritten.
    for (int n = 2; std::filesystem::exists(target); ++n) target = base + "-" + std::to_string(n);
    std::error_code ec;
    std::filesystem::rename(file, target, ec);
    if (ec)
        throw std::runtime_error(file.string() + " is not a valid database and cannot be moved aside: " + ec.message());
    // The journal files belong to the damaged file; left in place they would be replayed into
    // the fresh one.
    for (const char* companion : {"-wal", "-shm"}) {
        std::filesystem::path from = file.string() + companion;
        if (std::filesystem::exists(from)) std::filesystem::rename(from, target.string() + companion, ec);
    }
    return target;
}

}  // namespace lumi
