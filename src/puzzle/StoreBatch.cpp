/*
 * The constructor notes the store's mode and turns on memory-only; Commit restores that mode
 * before Save, and the destructor restores it without a Commit.
 */
#include "puzzle/StoreBatch.h"

#include "platform/store/PlayerDataStore.h"

namespace lumi {

StoreBatch::StoreBatch(platform::PlayerDataStore& store) : store_(store), wasMemoryOnly_(store.IsMemoryOnly()) {
    store_.SetMemoryOnly(true);
}

StoreBatch::~StoreBatch() {
    if (open_) store_.SetMemoryOnly(wasMemoryOnly_);
}

void StoreBatch::Commit(const std::string& key) {
    open_ = false;
    store_.SetMemoryOnly(wasMemoryOnly_);
    store_.Save(key);
}

}  // namespace lumi
