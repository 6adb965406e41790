#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumi::platform {

// Outcome of a saved-games request; its text form goes into the cloud component's log lines.
enum class SavedGameStatus { Success, AuthenticationError, BadInputError, InternalError };

std::string_view SavedGameStatusText(SavedGameStatus status);

// An opened saved game: what Read and Commit work on.
struct SavedGameHandle {
    std::string name;
    std::string description;
};

// The game-services account and its saved games. Every completion arrives on the main thread
// a frame or more after the call, never inside it.
class SavedGames {
public:
    using Bytes = std::vector<std::uint8_t>;
    using SignInCallback = std::function<void(bool signedIn)>;
    using OpenCallback = std::function<void(SavedGameStatus, const SavedGameHandle&)>;
    using ReadCallback = std::function<void(SavedGameStatus, const Bytes&)>;
    using CommitCallback = std::function<void(SavedGameStatus, const SavedGameHandle&)>;

    virtual ~SavedGames() = default;

    virtual void SignIn(SignInCallback done) = 0;
    virtual bool IsSignedIn() const = 0;
    // Opens (or, when new, prepares) the saved game `name`.
    virtual void Open(std::string_view name, OpenCallback done) = 0;
    // A saved game never committed reads as no bytes.
    virtual void Read(const SavedGameHandle& handle, ReadCallback done) = 0;
    // Replaces the saved game's data and description; the callback gets the updated handle.
    virtual void Commit(const SavedGameHandle& handle, const Bytes& data, std::string_view description,
                        CommitCallback done) = 0;
};

}  // namespace lumi::platform
