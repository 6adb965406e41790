/*
 * Keeps each saved game in a file under the account's folder, with the description in a header
 * ahead of the data. SignIn must succeed first; until then Open, Read and Commit answer
 * AuthenticationError. File work happens inside the call itself, but the answer goes out through
 * the poster, with the outcome as a status. Each call checks the name again before making a path
 * of it, because a handle carries its name as plain text.
 */
#include "platform/savedgames/DirectorySavedGames.h"

#include "engine/Log.h"
#include "platform/device/AtomicFile.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace lumi::platform {

namespace {

using engine::Log;

// A saved-game file: this line, the description's length in bytes and a newline, the
// description, then the data. A file without it (dropped into the folder by hand) is all data.
constexpr std::string_view kMagic = "LUMISAVE 1\n";

struct SavedFile {
    std::string description;
    SavedGames::Bytes data;
};

// nullopt when the file cannot be read or its header is damaged; a missing file is empty.
std::optional<SavedFile> ReadSavedFile(const std::filesystem::path& file) {
    std::error_code ec;
    // exists returns false both for a missing file and for a failed check; ec tells them apart. A
    // missing file counts as an empty game, so a name never saved before can still be opened.
    if (!std::filesystem::exists(file, ec)) {
        return ec ? std::nullopt : std::optional<SavedFile>(SavedFile{});
    }
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !in.is_open()) {
        Log::Error("Cannot read saved game file " + file.string());
        return std::nullopt;
    }
    SavedFile saved;
    std::string_view body = text;
    if (body.substr(0, kMagic.size()) == kMagic) {
        body.remove_prefix(kMagic.size());
        std::size_t newline = body.find('\n');
        std::size_t length = 0;
        auto [end, parseError] =
            std::from_chars(body.data(), body.data() + (newline == std::string_view::npos ? 0 : newline), length);
        // For a body of "5\nLevelABC", 10 bytes with the newline at 1, the description may take up
        // to 10 - 1 - 1 = 8 bytes; 5 fits, leaving "ABC" as data. The number must run right up to
        // the newline, so "5x" is refused. Going by length lets a description contain newlines
        // itself.
        if (newline == std::string_view::npos || parseError != std::errc() || end != body.data() + newline ||
            length > body.size() - newline - 1) {
            Log::Error("Saved game file " + file.string() + " has a damaged header");
            return std::nullopt;
        }
        body.remove_prefix(newline + 1);
        saved.description = std::string(body.substr(0, length));
        body.remove_prefix(length);
    }
    saved.data.assign(body.begin(), body.end());
    return saved;
}

}  // namespace

DirectorySavedGames::DirectorySavedGames(Config config, MainThreadPoster poster)
    : config_(std::move(config)), poster_(std::move(poster)) {
    if (config_.folder.empty()) {
        throw std::invalid_argument("Saved games need a folder");
    }
    if (!poster_) {
        throw std::invalid_argument("Saved games need a main-thread poster");
    }
}

// An accepted name is a single path component: separators are refused, and the ban on a leading
// dot also rules out "." and "..". So "slot-1.sav" passes, while "../x" and "a/b" do not.
bool DirectorySavedGames::IsValidName(std::string_view name) {
    if (name.empty() || name.size() > 100 || name.front() == '.') {
        return false;
    }
    for (char c : name) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold for bytes above 127.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

void DirectorySavedGames::SignIn(SignInCallback done) {
    bool ok = false;
    if (!config_.enabled) {
        Log::Message("Saved games are switched off in the configuration; sign-in refused");
    } else if (!IsValidName(config_.account)) {
        Log::Error("Saved games account name \"" + config_.account + "\" is not a valid folder name");
    } else {
        std::error_code ec;
        // A folder that already exists is not an error, so signing in again succeeds.
        std::filesystem::create_directories(AccountFolder(), ec);
        if (ec) {
            Log::Error("Cannot create saved games folder " + AccountFolder().string() + ": " + ec.message());
        } else {
            ok = true;
        }
    }
    // A refused sign-in also ends an earlier successful one.
    signedIn_ = ok;
    poster_([done = std::move(done), ok] {
        if (done) {
            done(ok);
        }
    });
}

void DirectorySavedGames::Open(std::string_view name, OpenCallback done) {
    SavedGameStatus status = SavedGameStatus::Success;
    // The handle carries the requested name back even when opening fails; its description is
    // filled in only on success.
    SavedGameHandle handle{std::string(name), {}};
    if (!signedIn_) {
        status = SavedGameStatus::AuthenticationError;
    } else if (!IsValidName(name)) {
        status = SavedGameStatus::BadInputError;
    } else if (auto saved = ReadSavedFile(FileOf(name))) {
        handle.description = std::move(saved->description);
    } else {
        status = SavedGameStatus::InternalError;
    }
    poster_([done = std::move(done), status, handle = std::move(handle)] {
        if (done) {
            done(status, handle);
        }
    });
}

// Goes by the handle's name alone and reads the file afresh, so it returns what is stored now, not
// what was there at Open. A game never saved gives Success with no bytes.
void DirectorySavedGames::Read(const SavedGameHandle& handle, ReadCallback done) {
    SavedGameStatus status = SavedGameStatus::Success;
    Bytes data;
    if (!signedIn_) {
        status = SavedGameStatus::AuthenticationError;
    } else if (!IsValidName(handle.name)) {
        status = SavedGameStatus::BadInputError;
    } else if (auto saved = ReadSavedFile(FileOf(handle.name))) {
        data = std::move(saved->data);
    } else {
        status = SavedGameStatus::InternalError;
    }
    poster_([done = std::move(done), status, data = std::move(data)] {
        if (done) {
            done(status, data);
        }
    });
}

void DirectorySavedGames::Commit(const SavedGameHandle& handle, const Bytes& data, std::string_view description,
                                 CommitCallback done) {
    SavedGameStatus status = SavedGameStatus::Success;
    // The new description goes back in the handle whatever the outcome, so the status has to be
    // looked at first.
    SavedGameHandle updated{handle.name, std::string(description)};
    if (!signedIn_) {
        status = SavedGameStatus::AuthenticationError;
    } else if (!IsValidName(handle.name)) {
        status = SavedGameStatus::BadInputError;
    } else {
        // Must match what ReadSavedFile parses. The size counts bytes, not characters: a
        // description of "é" in UTF-8 writes 2. Nothing compares the file with its state at Open,
        // so the last commit wins.
        std::string file(kMagic);
        file += std::to_string(description.size());
        file += '\n';
        file += description;
        file.append(data.begin(), data.end());
        try {
            AtomicFile::Write(FileOf(handle.name), file);
        } catch (const std::system_error& error) {
            Log::Error(std::string("Saved game commit failed: ") + error.what());
            status = SavedGameStatus::InternalError;
        }
    }
    poster_([done = std::move(done), status, updated = std::move(updated)] {
        if (done) {
            done(status, updated);
        }
    });
}

}  // namespace lumi::platform
