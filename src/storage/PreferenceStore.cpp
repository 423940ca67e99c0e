// The open store: entries held in memory, read and written there, and put on
// disk by save() in one transaction. What the file looks like, why an open or
// a save failed and the lock beside the store are in the files named in
// storage/PreferenceStoreInternal.h.
#include "storage/PreferenceStore.h"

#include <limits>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include <sqlite3.h>

#include "core/Log.h"
#include "storage/PreferencePath.h"
#include "storage/PreferenceStoreInternal.h"
#include "storage/SavedFiles.h"

namespace pillars {

using namespace store;

namespace {

PreferenceEntry entryOf(const std::string& key, const Slot& slot) {
    return PreferenceEntry{key, slot.kind, slot.intValue, slot.textValue, slot.problem};
}

std::vector<PreferenceEntry> valuesOf(const std::vector<SavedEntry>& save) {
    std::vector<PreferenceEntry> values;
    values.reserve(save.size());
    for (const SavedEntry& e : save) {
        values.push_back(e.value);
    }
    return values;
}

}  // namespace

// A save of the game's store writes a page or two; after this many pages in
// the log it is folded into the store, and then cut back to this size.
constexpr int kCheckpointPages = 8;
constexpr int kLogSizeLimit = 32 * 1024;

struct PreferenceStore::Impl {
    // First, so that it goes last: the connection is closed before another
    // process may take the store.
    StoreLock lock;
    fs::path path;
    bool readOnly = false;
    SlotMap slots;
    std::set<std::string, std::less<>> keepLarger;
    // Set by whichever thread commits; read by the game's.
    mutable std::mutex faultMutex;
    std::optional<PreferenceStoreFault> saveFault;
    // Keys are never removed, so iterators into the map stay valid.
    std::vector<SlotMap::iterator> dirty;
    PreferenceStore::SaveListener saveListener;
    PreferenceStore::FlushListener flushListener;

    // Used by one thread at a time: the game's, or the writer's once it runs.
    Db db;
    Statement begin;
    Statement upsert;
    Statement commit;
    Statement rollback;
    // Last, so that it stops before the connection it commits on closes.
    std::unique_ptr<StoreWriter> writer;

    const Slot* find(std::string_view key) const {
        auto it = slots.find(key);
        return it == slots.end() ? nullptr : &it->second;
    }

    // The slot a read of `kind` gets its value from, or null when there is
    // none; a key that holds something else reads as missing, and says why.
    const Slot* slotForRead(std::string_view key, PreferenceKind kind) const {
        const Slot* slot = find(key);
        if (slot == nullptr || slot->kind == kind) {
            return slot;
        }
        if (slot->kind == PreferenceKind::Unreadable) {
            log::line("preference \"" + std::string(key) + "\" was not written by this game (" +
                      slot->problem + "); read as missing");
        } else if (slot->kind == PreferenceKind::Text) {
            log::line("preference \"" + std::string(key) +
                      "\" holds a text, not an integer; read as missing");
        } else {
            log::line("preference \"" + std::string(key) +
                      "\" holds an integer, not a text; read as missing");
        }
        return nullptr;
    }

    // The slot a write of `kind` goes to, or null when the write would
    // change nothing (so an unchanged value costs no save).
    template <typename SameValue>
    Slot* slotForWrite(std::string_view key, PreferenceKind kind, SameValue sameValue) {
        if (readOnly) {
            throw std::logic_error("the preference store " + quoted(path) + " was opened for reading only");
        }
        auto it = slots.lower_bound(key);
        if (it == slots.end() || it->first != key) {
            it = slots.emplace_hint(it, std::string(key), Slot{});
        } else if (it->second.kind == PreferenceKind::Unreadable) {
            // Whatever put it there may need it; the game has no right to it.
            if (!it->second.writeRefused) {
                it->second.writeRefused = true;
                log::line("preference \"" + std::string(key) + "\" holds a row this game cannot read (" +
                          it->second.problem + "); it is kept as it is and the game's value is not saved");
            }
            return nullptr;
        } else if (it->second.kind == kind && sameValue(it->second)) {
            return nullptr;
        }
        Slot& slot = it->second;
        slot.kind = kind;
        slot.problem.clear();
        if (!slot.dirty) {
            slot.dirty = true;
            dirty.push_back(it);
        }
        return &slot;
    }

    void prepareStatements(const fs::path& where) {
        sqlite3* raw = db.get();
        begin = prepare(raw, "BEGIN IMMEDIATE");
        // ?5 keeps the larger of two integers: a value another writer put
        // on disk since this store was read is never lowered.
        upsert = prepare(raw,
                         "INSERT INTO prefs(key, kind, int_value, text_value) VALUES(?1, ?2, ?3, ?4) "
                         "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, "
                         "int_value = CASE WHEN ?5 AND prefs.kind = 1 AND excluded.kind = 1 "
                         "AND typeof(prefs.int_value) = 'integer' AND prefs.int_value > excluded.int_value "
                         "AND prefs.int_value <= 2147483647 THEN prefs.int_value "
                         "ELSE excluded.int_value END, "
                         "text_value = excluded.text_value "
                         "RETURNING int_value");
        commit = prepare(raw, "COMMIT");
        rollback = prepare(raw, "ROLLBACK");
        if (!begin || !upsert || !commit || !rollback) {
            throw PreferenceStoreError(where, "cannot prepare its statements: " + describe(raw));
        }
    }

    bool step(sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }

    bool upsertAll(const std::vector<SavedEntry>& entries, std::vector<KeptValue>& kept) {
        if (!step(begin.get())) {
            return false;
        }
        sqlite3_stmt* up = upsert.get();
        for (const SavedEntry& saved : entries) {
            const PreferenceEntry& e = saved.value;
            sqlite3_bind_text64(up, 1, e.key.data(), e.key.size(), SQLITE_STATIC, SQLITE_UTF8);
            if (e.kind == PreferenceKind::Integer) {
                sqlite3_bind_int64(up, 2, kKindInteger);
                sqlite3_bind_int64(up, 3, e.intValue);
                sqlite3_bind_null(up, 4);
            } else {
                sqlite3_bind_int64(up, 2, kKindText);
                sqlite3_bind_null(up, 3);
                sqlite3_bind_text64(up, 4, e.textValue.data(), e.textValue.size(), SQLITE_STATIC,
                                    SQLITE_UTF8);
            }
            const bool larger = e.kind == PreferenceKind::Integer && saved.keepLarger;
            sqlite3_bind_int(up, 5, larger ? 1 : 0);
            // The whole upsert is done by the first step; its row is the stored value.
            int rc = sqlite3_step(up);
            if (rc == SQLITE_ROW && larger) {
                kept.push_back(KeptValue{e.key, sqlite3_column_int64(up, 0)});
            }
            sqlite3_reset(up);
            sqlite3_clear_bindings(up);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                return false;
            }
        }
        return step(commit.get());
    }

    // The commit itself, on whichever thread saves. A failure is said once
    // for a run of them; what was on disk before stays as it was.
    bool commitEntries(const std::vector<SavedEntry>& entries, std::vector<KeptValue>& kept) {
        const std::size_t keptBefore = kept.size();
        if (!upsertAll(entries, kept)) {
            kept.resize(keptBefore);
            std::string why = describe(db.get());
            PreferenceStoreFault fault = faultOf(db.get());
            if (sqlite3_get_autocommit(db.get()) == 0) {
                step(rollback.get());
            }
            std::lock_guard lock(faultMutex);
            if (!saveFault) {
                log::error("cannot save the preference store " + quoted(path) + ": " +
                           faultWords(fault, "it refused the save") + " (" + why +
                           "); progress is not being saved; the game tries again at its next save");
            }
            saveFault = fault;
            return false;
        }
        std::lock_guard lock(faultMutex);
        if (saveFault) {
            saveFault.reset();
            log::line("preference store " + quoted(path) + " saved again; progress is being kept");
        }
        return true;
    }

    // A copy of every unsaved entry, as the game has it now.
    std::vector<SavedEntry> takeSnapshot() const {
        std::vector<SavedEntry> save;
        save.reserve(dirty.size());
        for (auto it : dirty) {
            save.push_back(
                SavedEntry{entryOf(it->first, it->second),
                           it->second.kind == PreferenceKind::Integer && keepLarger.contains(it->first)});
        }
        return save;
    }

    // The entries that keep the larger value and have no change of their
    // own: each save writes them again, so that a lower value another
    // writer put on disk meanwhile (a forced `prefs set`) is raised back.
    void addReassertions(std::vector<SavedEntry>& save) const {
        for (const std::string& key : keepLarger) {
            auto it = slots.find(key);
            if (it != slots.end() && it->second.kind == PreferenceKind::Integer && !it->second.dirty) {
                save.push_back(SavedEntry{entryOf(it->first, it->second), true});
            }
        }
    }

    void markSaved() {
        for (auto it : dirty) {
            it->second.dirty = false;
        }
        dirty.clear();
    }

    // A larger value another writer had put on disk is what reads give from
    // now on.
    void takeKept(const std::vector<KeptValue>& kept) {
        for (const KeptValue& k : kept) {
            auto it = slots.find(k.key);
            if (it != slots.end() && it->second.kind == PreferenceKind::Integer &&
                k.stored <= std::numeric_limits<std::int32_t>::max() && k.stored > it->second.intValue) {
                it->second.intValue = static_cast<std::int32_t>(k.stored);
            }
        }
    }

    bool failing() const {
        std::lock_guard lock(faultMutex);
        return saveFault.has_value();
    }
};

PreferenceStore::PreferenceStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Durability. Every commit goes to the write-ahead log with synchronous=FULL,
// which syncs the log before COMMIT returns. For the kill of the process
// alone NORMAL would be enough: the log is written with write() before the
// commit returns, and the kernel keeps it whatever happens to the process.
// FULL also keeps the last save across a power cut. The game's store commits
// on its writer thread, so the sync is never felt in a frame; only a flush
// (a pause, a scene change, leaving) waits for it, and then only when a save
// is still on its way.
PreferenceStore::PreferenceStore(const std::filesystem::path& path) : PreferenceStore(path, OpenOptions{}) {}

PreferenceStore::PreferenceStore(const std::filesystem::path& path, OpenOptions options)
    : impl_(std::make_unique<Impl>()) {
    impl_->path = path;
    // A link is followed: the store is made, locked and replaced at its
    // target, never in the link's place.
    const fs::path real = resolvedStorePath(path);
    for (int round = 0;; ++round) {
        // What is there is looked at before anything is made beside it.
        if (needsNewStore(real)) {
            std::error_code ec;
            if (!fs::exists(real, ec)) {
                if (!real.parent_path().empty()) {
                    if (std::error_code made = makePrivateFolders(real.parent_path())) {
                        throw systemError(path, "cannot create the folder " + quoted(real.parent_path()),
                                          made.value());
                    }
                }
                // Another start may win the race; its store is then the one.
                createStoreFile(real, false);
            }
        }
        impl_->lock.acquire(real, options.ignoreLock, options.lockWait);
        // An empty file: made into a store while it is held, then locked
        // again under its new inode.
        if (!needsNewStore(real)) {
            break;
        }
        if (round >= 3) {
            throw PreferenceStoreError(path, "it keeps being emptied while it is opened",
                                       PreferenceStoreFault::InUse);
        }
        if (round == 0) {
            log::line("preference store " + quoted(path) +
                      " is an empty file; a new store is made in its place");
        }
        createStoreFile(real, true);
        impl_->lock.release();
    }
    removeLeftovers(real);
    keepPrivate(real);

    impl_->slots = loadStore(real, LoadMode::Writer);

    impl_->db = openDb(real, SQLITE_OPEN_READWRITE);
    sqlite3* raw = impl_->db.get();
    if (sqlite3_db_readonly(raw, "main") == 1) {
        throw PreferenceStoreError(path, faultWords(PreferenceStoreFault::ReadOnly),
                                   PreferenceStoreFault::ReadOnly);
    }
    std::optional<std::string> mode = queryText(raw, "PRAGMA journal_mode = WAL");
    // The log is folded back into the store every few saves and cut back to
    // a small size, instead of growing to megabytes until the close: a game
    // keeps saving on a disk with little room left.
    if (!mode || !exec(raw, "PRAGMA synchronous = FULL") ||
        !exec(raw, ("PRAGMA wal_autocheckpoint = " + std::to_string(kCheckpointPages) +
                    "; PRAGMA journal_size_limit = " + std::to_string(kLogSizeLimit))
                       .c_str())) {
        throw dbError(path, "cannot set it up for writing", raw, "cannot set it up for writing");
    }
    if (*mode != "wal") {
        // A file system without shared memory; the rollback journal with
        // synchronous=FULL keeps the same guarantees, only slower.
        log::line("preference store " + quoted(path) + " runs with journal mode " + *mode);
    }
    impl_->prepareStatements(path);
    if (options.saveOnThread && storeThreadsAvailable()) {
        Impl* impl = impl_.get();
        impl_->writer = std::make_unique<StoreWriter>(
            [impl](const std::vector<SavedEntry>& entries, std::vector<KeptValue>& kept) {
                return impl->commitEntries(entries, kept);
            });
    }
}

PreferenceStore PreferenceStore::openInMemory() {
    auto impl = std::make_unique<Impl>();
    impl->db = openDb(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
    if (!createSchema(impl->db.get())) {
        throw PreferenceStoreError(":memory:", "cannot create a store: " + describe(impl->db.get()));
    }
    impl->prepareStatements(":memory:");
    return PreferenceStore(std::move(impl));
}

PreferenceStore PreferenceStore::openForReading(const std::filesystem::path& path) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->readOnly = true;
    const fs::path real = resolvedStorePath(path);
    if (needsNewStore(real)) {
        return PreferenceStore(std::move(impl));
    }
    // Held only while the file is read: a writer that starts meanwhile waits.
    StoreLock look;
    const bool alone = look.tryShared(real);
    impl->slots = loadStore(real, alone ? LoadMode::Alone : LoadMode::BesideWriter);
    return PreferenceStore(std::move(impl));
}

PreferenceStore::PreferenceStore(PreferenceStore&&) noexcept = default;
PreferenceStore& PreferenceStore::operator=(PreferenceStore&& other) noexcept {
    if (this != &other) {
        if (impl_ && !impl_->readOnly) {
            save();
            flush();
        }
        impl_ = std::move(other.impl_);
    }
    return *this;
}

PreferenceStore::~PreferenceStore() {
    if (!impl_ || impl_->readOnly) {
        return;
    }
    try {
        save();
        flush();
        closingSave();
    } catch (const std::exception& e) {
        log::error(std::string("cannot save the preference store: ") + e.what());
    }
}

std::int32_t PreferenceStore::readInt(std::string_view key) const { return readInt(key, 0); }

std::int32_t PreferenceStore::readInt(std::string_view key, std::int32_t fallback) const {
    const Slot* slot = impl_->slotForRead(key, PreferenceKind::Integer);
    return slot != nullptr ? slot->intValue : fallback;
}

void PreferenceStore::writeInt(std::string_view key, std::int32_t value) {
    Slot* slot = impl_->slotForWrite(key, PreferenceKind::Integer,
                                     [value](const Slot& old) { return old.intValue == value; });
    if (slot != nullptr) {
        slot->intValue = value;
        slot->textValue.clear();
    }
}

std::string PreferenceStore::readText(std::string_view key) const {
    const Slot* slot = impl_->slotForRead(key, PreferenceKind::Text);
    return slot != nullptr ? slot->textValue : std::string();
}

void PreferenceStore::writeText(std::string_view key, std::string_view value) {
    Slot* slot = impl_->slotForWrite(key, PreferenceKind::Text,
                                     [value](const Slot& old) { return old.textValue == value; });
    if (slot != nullptr) {
        slot->intValue = 0;
        slot->textValue.assign(value);
    }
}

bool PreferenceStore::has(std::string_view key) const { return impl_->find(key) != nullptr; }

void PreferenceStore::replaceUnreadable(std::string_view key) {
    // Such a slot is never among the unsaved ones, so no iterator points at it.
    auto it = impl_->slots.find(key);
    if (it != impl_->slots.end() && it->second.kind == PreferenceKind::Unreadable) {
        impl_->slots.erase(it);
    }
}

void PreferenceStore::keepLarger(std::string_view key) { impl_->keepLarger.emplace(key); }

std::optional<PreferenceStoreFault> PreferenceStore::saveFault() const {
    std::lock_guard lock(impl_->faultMutex);
    return impl_->saveFault;
}

bool PreferenceStore::save() {
    Impl& impl = *impl_;
    if (impl.writer) {
        impl.takeKept(impl.writer->takeKept());
    }
    if (impl.dirty.empty() || impl.readOnly) {
        return impl.writer ? !impl.failing() : true;
    }
    std::vector<SavedEntry> save = impl.takeSnapshot();
    if (impl.saveListener) {
        impl.saveListener(valuesOf(save));
    }
    impl.addReassertions(save);
    if (impl.writer) {
        // The entries are the thread's now, failures included.
        impl.markSaved();
        impl.writer->hand(std::move(save));
        return !impl.failing();
    }
    std::vector<KeptValue> kept;
    if (!impl.commitEntries(save, kept)) {
        return false;
    }
    impl.takeKept(kept);
    impl.markSaved();
    savedFilesChanged();
    return true;
}

// At close, the entries that keep the larger value are written once more,
// even with nothing else to save.
void PreferenceStore::closingSave() {
    Impl& impl = *impl_;
    if (!impl.dirty.empty() || impl.keepLarger.empty() || impl.failing()) {
        return;
    }
    std::vector<SavedEntry> save;
    impl.addReassertions(save);
    if (save.empty()) {
        return;
    }
    if (impl.writer) {
        impl.writer->hand(std::move(save));
        impl.writer->flush();
        return;
    }
    std::vector<KeptValue> kept;
    if (impl.commitEntries(save, kept)) {
        savedFilesChanged();
    }
}

bool PreferenceStore::flush() {
    Impl& impl = *impl_;
    if (impl.readOnly) {
        return true;
    }
    bool onDisk = true;
    if (impl.writer) {
        onDisk = impl.writer->flush();
        impl.takeKept(impl.writer->takeKept());
    } else if (impl.failing()) {
        // What failed is still among the unsaved entries.
        onDisk = save();
    }
    if (onDisk && impl.flushListener) {
        impl.flushListener();
    }
    return onDisk;
}

std::optional<PreferenceEntry> PreferenceStore::entry(std::string_view key) const {
    auto it = impl_->slots.find(key);
    if (it == impl_->slots.end()) {
        return std::nullopt;
    }
    return entryOf(it->first, it->second);
}

std::vector<PreferenceEntry> PreferenceStore::entries() const {
    std::vector<PreferenceEntry> out;
    out.reserve(impl_->slots.size());
    for (const auto& [key, slot] : impl_->slots) {
        out.push_back(entryOf(key, slot));
    }
    return out;
}

const std::filesystem::path& PreferenceStore::path() const { return impl_->path; }

void PreferenceStore::setSaveListener(SaveListener listener) { impl_->saveListener = std::move(listener); }

void PreferenceStore::setFlushListener(FlushListener listener) { impl_->flushListener = std::move(listener); }

}  // namespace pillars
