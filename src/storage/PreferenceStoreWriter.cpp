// The thread a store commits its saves on, so that the game's frame never
// waits for the disk: it hands the changed entries over and goes on.
#include <iterator>
#include <utility>

#include "storage/PreferenceStoreInternal.h"
#include "storage/SavedFiles.h"

namespace pillars::store {
namespace {

// Puts `entry` into `unsaved` in place of an older value of its key.
void merge(std::vector<SavedEntry>& unsaved, SavedEntry&& entry) {
    for (SavedEntry& held : unsaved) {
        if (held.value.key == entry.value.key) {
            held = std::move(entry);
            return;
        }
    }
    unsaved.push_back(std::move(entry));
}

}  // namespace

StoreWriter::StoreWriter(CommitEntries commit) : commit_(std::move(commit)), thread_([this] { run(); }) {}

StoreWriter::~StoreWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_one();
    thread_.join();
}

void StoreWriter::hand(std::vector<SavedEntry> save) {
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(save));
        ++handedCount_;
    }
    work_.notify_one();
}

bool StoreWriter::flush() {
    std::unique_lock lock(mutex_);
    if (waiting_.empty() && triedCount_ == handedCount_ && !failing_) {
        return true;
    }
    // An empty save: it makes the thread try again what failed before.
    waiting_.emplace_back();
    const std::uint64_t target = ++handedCount_;
    work_.notify_one();
    tried_.wait(lock, [&] { return triedCount_ >= target; });
    return !failing_;
}

std::vector<KeptValue> StoreWriter::takeKept() {
    std::lock_guard lock(mutex_);
    return std::exchange(kept_, {});
}

void StoreWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return !waiting_.empty() || stopping_; });
        if (waiting_.empty()) {
            return;
        }
        // Every save waiting now goes in this one transaction.
        std::vector<std::vector<SavedEntry>> taken = std::exchange(waiting_, {});
        const std::uint64_t upTo = handedCount_;
        lock.unlock();

        for (std::vector<SavedEntry>& save : taken) {
            for (SavedEntry& entry : save) {
                merge(unsaved_, std::move(entry));
            }
        }
        bool saved = true;
        std::vector<KeptValue> kept;
        if (!unsaved_.empty()) {
            saved = commit_(unsaved_, kept);
            if (saved) {
                unsaved_.clear();
                savedFilesChanged();
            }
        }

        lock.lock();
        failing_ = !saved;
        kept_.insert(kept_.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
        triedCount_ = upTo;
        tried_.notify_all();
    }
}

}  // namespace pillars::store
