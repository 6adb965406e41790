#pragma once

#include <string>

namespace lumi::platform {
class PlayerDataStore;
}

namespace lumi {

// Several changes to the player document written to the device as one save: between
// construction and Commit the store keeps changes in memory, and Commit persists the whole
// document once. A kill at any moment therefore finds either all of the changes or none.
// Without Commit (an exception on the way) nothing is written; the store resumes writing
// through at the next change.
class StoreBatch {
public:
    explicit StoreBatch(platform::PlayerDataStore& store);
    ~StoreBatch();
    StoreBatch(const StoreBatch&) = delete;
    StoreBatch& operator=(const StoreBatch&) = delete;

    platform::PlayerDataStore& store() { return store_; }
    // The one write; `key` goes to the data-changed listeners.
    void Commit(const std::string& key);

private:
    platform::PlayerDataStore& store_;
    bool wasMemoryOnly_;
    bool open_ = true;
};

}  // namespace lumi
