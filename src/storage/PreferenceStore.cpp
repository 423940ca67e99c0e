#include "storage/PreferenceStore.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Log.h"
#include "storage/PreferencePath.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;

// "PILL" in the header's application id field: tells our stores apart from
// every other SQLite file, so a foreign database is refused, not adopted.
constexpr std::uint32_t kApplicationId = 0x50494C4C;
// The layout below. A later layout gets a higher number and a migration.
constexpr int kFormatVersion = 1;

// Compared verbatim with what SQLite keeps in its schema table, so it must
// never change without a new format version.
constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "int_value INTEGER, text_value TEXT) WITHOUT ROWID";

constexpr std::int64_t kKindInteger = 1;
constexpr std::int64_t kKindText = 2;

constexpr int kBusyTimeoutMs = 1000;

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

std::string describe(sqlite3* db) {
    std::string text = sqlite3_errmsg(db);
    int sys = sqlite3_system_errno(db);
    if (sys != 0) {
        text += " (";
        text += std::strerror(sys);
        text += ")";
    }
    return text;
}

fs::path sibling(const fs::path& path, std::string_view suffix) {
    fs::path out = path;
    out += std::string(suffix);
    return out;
}

PreferenceStoreFault faultOfErrno(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return PreferenceStoreFault::DiskFull;
        case EROFS:
        case EACCES:
        case EPERM:
            return PreferenceStoreFault::ReadOnly;
        case EIO:
            return PreferenceStoreFault::InputOutput;
        default:
            return PreferenceStoreFault::CannotOpen;
    }
}

// What the disk or another process did, when that is what failed; Refused
// when SQLite found fault with the file itself. The system's error number is
// looked at only where SQLite says it came from the system, since it may
// otherwise be left over from an earlier, harmless failure.
PreferenceStoreFault faultOf(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db) & 0xff;
    const int sys = sqlite3_system_errno(db);
    switch (code) {
        case SQLITE_FULL:
            return PreferenceStoreFault::DiskFull;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return PreferenceStoreFault::ReadOnly;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return PreferenceStoreFault::InUse;
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR:
            if (sys == ENOSPC || sys == EDQUOT) {
                return PreferenceStoreFault::DiskFull;
            }
            if (sys == EROFS || sys == EACCES || sys == EPERM) {
                return PreferenceStoreFault::ReadOnly;
            }
            return code == SQLITE_CANTOPEN ? PreferenceStoreFault::CannotOpen
                                           : PreferenceStoreFault::InputOutput;
        default:
            return PreferenceStoreFault::Refused;
    }
}

// The start of a reason for each fault that is not the file's own.
std::string faultWords(PreferenceStoreFault fault) {
    switch (fault) {
        case PreferenceStoreFault::DiskFull:
            return "the disk is full";
        case PreferenceStoreFault::ReadOnly:
            return "it cannot be written: the file, its folder or the disk is read-only";
        case PreferenceStoreFault::CannotOpen:
            return "it cannot be opened";
        case PreferenceStoreFault::InputOutput:
            return "the disk reported an error reading or writing it";
        case PreferenceStoreFault::InUse:
            return "another process is using it";
        case PreferenceStoreFault::Refused:
            break;
    }
    return "it cannot be used";
}

PreferenceStoreError systemError(const fs::path& path, std::string_view what, int error) {
    PreferenceStoreFault fault = faultOfErrno(error);
    return PreferenceStoreError(
        path, faultWords(fault) + " (" + std::string(what) + ": " + std::strerror(error) + ")", fault);
}

PreferenceStoreError dbError(const fs::path& path, std::string_view what, sqlite3* db,
                             std::string_view damagedWords) {
    PreferenceStoreFault fault = faultOf(db);
    std::string words =
        fault == PreferenceStoreFault::Refused ? std::string(damagedWords) : faultWords(fault);
    return PreferenceStoreError(path, words + " (" + std::string(what) + ": " + describe(db) + ")", fault);
}

bool nonEmptyFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0 && !ec;
}

Db openDb(const fs::path& path, int flags) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        if (raw == nullptr) {
            throw PreferenceStoreError(path, std::string("SQLite cannot open it: ") + sqlite3_errstr(rc),
                                       PreferenceStoreFault::CannotOpen);
        }
        PreferenceStoreFault fault = faultOf(raw);
        if (fault == PreferenceStoreFault::Refused) {
            fault = PreferenceStoreFault::CannotOpen;
        }
        throw PreferenceStoreError(
            path, faultWords(fault) + " (SQLite cannot open it: " + describe(raw) + ")", fault);
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    return db;
}

Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
        return nullptr;
    }
    return Statement(raw);
}

// Runs statements that return nothing we need; false on the first failure.
bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The first column of the first row of a one-value query, as text.
std::optional<std::string> queryText(sqlite3* db, const char* sql) {
    Statement stmt = prepare(db, sql);
    if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW) {
        return std::nullopt;
    }
    const unsigned char* text = sqlite3_column_text(stmt.get(), 0);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

std::optional<std::int64_t> queryInt(sqlite3* db, const char* sql) {
    Statement stmt = prepare(db, sql);
    if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW) {
        return std::nullopt;
    }
    return sqlite3_column_int64(stmt.get(), 0);
}

bool createSchema(sqlite3* db) {
    std::string sql = "BEGIN; ";
    sql += kCreateTable;
    sql += "; PRAGMA application_id = " + std::to_string(kApplicationId) +
           "; PRAGMA user_version = " + std::to_string(kFormatVersion) + "; COMMIT;";
    return exec(db, sql.c_str());
}

void syncPath(const fs::path& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void removeQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// A new store is built under a temporary name and renamed into place, so the
// real path only ever holds nothing or a complete store: a kill during the
// first start cannot leave a half-made file that the next start would refuse.
void createStoreFile(const fs::path& path) {
    fs::path parent = path.parent_path();

    fs::path temp = sibling(path, ".new-" + std::to_string(::getpid()));
    auto cleanUp = [&temp] {
        for (std::string_view suffix : {"", "-journal", "-wal", "-shm"}) {
            removeQuietly(sibling(temp, suffix));
        }
    };
    cleanUp();
    try {
        Db db;
        try {
            db = openDb(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        } catch (const PreferenceStoreError& e) {
            throw PreferenceStoreError(path, "cannot create a file in its folder: " + e.reason(), e.fault());
        }
        if (!exec(db.get(), "PRAGMA synchronous = FULL") || !createSchema(db.get())) {
            throw dbError(path, "cannot create a new store", db.get(), "cannot create a new store");
        }
        // The journal mode lives in the file header; setting it here means the
        // store is in WAL mode from its first commit on.
        std::optional<std::string> mode = queryText(db.get(), "PRAGMA journal_mode = WAL");
        if (!mode) {
            throw dbError(path, "cannot create a new store", db.get(), "cannot create a new store");
        }
    } catch (...) {
        cleanUp();
        throw;
    }
    // Closing the only connection folded everything into the main file.
    syncPath(temp, O_RDONLY);
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        cleanUp();
        throw systemError(path, "cannot put the new store in place", ec.value());
    }
    syncPath(parent.empty() ? fs::path(".") : parent, O_RDONLY | O_DIRECTORY);
}

// Looks at the raw header before SQLite gets the file, so that text files,
// random bytes and other programs' databases are turned away untouched.
void checkHeader(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        int error = errno;
        PreferenceStoreFault fault = faultOfErrno(error);
        // Not being allowed to read it is no sign of it being read-only.
        if (fault == PreferenceStoreFault::ReadOnly) {
            fault = PreferenceStoreFault::CannotOpen;
        }
        throw PreferenceStoreError(path, std::string("cannot read it: ") + std::strerror(error), fault);
    }
    std::array<unsigned char, 100> header{};
    in.read(reinterpret_cast<char*>(header.data()), header.size());
    auto got = static_cast<std::size_t>(in.gcount());
    if (got < header.size()) {
        throw PreferenceStoreError(
            path, "it is not a preference store (only " + std::to_string(got) + " bytes long)");
    }
    static constexpr char kMagic[] = "SQLite format 3";  // with its terminating zero
    if (std::memcmp(header.data(), kMagic, sizeof kMagic) != 0) {
        throw PreferenceStoreError(path, "it is not a preference store (not an SQLite database)");
    }
    auto big32 = [&header](std::size_t at) {
        return (std::uint32_t{header[at]} << 24) | (std::uint32_t{header[at + 1]} << 16) |
               (std::uint32_t{header[at + 2]} << 8) | std::uint32_t{header[at + 3]};
    };
    if (big32(68) != kApplicationId) {
        throw PreferenceStoreError(path,
                                   "it is an SQLite database of another program, "
                                   "not a pillars preference store");
    }

    // SQLite reads the missing end of a cut file as zeros and may find nothing
    // wrong with that, so a store cut short is caught by its length. A log
    // with saves in it may hold pages the file does not have yet; then SQLite
    // reads them from there and the length says nothing.
    if (nonEmptyFile(sibling(path, "-wal"))) {
        return;
    }
    std::uint32_t pageSize = (std::uint32_t{header[16]} << 8) | std::uint32_t{header[17]};
    if (pageSize == 1) {
        pageSize = 65536;
    }
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) {
        return;  // SQLite turns that away itself
    }
    std::error_code ec;
    std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        throw PreferenceStoreError(path, "cannot look at it: " + ec.message(), faultOfErrno(ec.value()));
    }
    if (size % pageSize != 0) {
        throw PreferenceStoreError(path, "it is cut short (" + std::to_string(size) +
                                             " bytes, not a whole number of pages of " +
                                             std::to_string(pageSize) + ")");
    }
    // The page count in the header holds only while the two counters agree.
    std::uintmax_t pages = big32(28);
    if (pages != 0 && big32(24) == big32(92) && size < pages * pageSize) {
        throw PreferenceStoreError(path, "it is cut short (" + std::to_string(size / pageSize) + " of its " +
                                             std::to_string(pages) + " pages)");
    }
}

struct Slot {
    PreferenceKind kind = PreferenceKind::Integer;
    std::int32_t intValue = 0;
    std::string textValue;
    std::string problem;
    bool dirty = false;
    // A write to an unreadable row has been refused and said so.
    bool writeRefused = false;
};

using SlotMap = std::map<std::string, Slot, std::less<>>;

Slot classifyRow(sqlite3_stmt* row) {
    Slot slot;
    slot.kind = PreferenceKind::Unreadable;
    std::int64_t kind = sqlite3_column_int64(row, 1);
    if (sqlite3_column_type(row, 1) != SQLITE_INTEGER) {
        slot.problem = "its kind is not a number";
    } else if (kind == kKindInteger) {
        std::int64_t value = sqlite3_column_int64(row, 2);
        if (sqlite3_column_type(row, 2) != SQLITE_INTEGER) {
            slot.problem = "an integer entry without an integer value";
        } else if (value < std::numeric_limits<std::int32_t>::min() ||
                   value > std::numeric_limits<std::int32_t>::max()) {
            slot.problem = "the integer " + std::to_string(value) + " is outside 32 bits";
        } else {
            slot.kind = PreferenceKind::Integer;
            slot.intValue = static_cast<std::int32_t>(value);
        }
    } else if (kind == kKindText) {
        if (sqlite3_column_type(row, 3) != SQLITE_TEXT) {
            slot.problem = "a text entry without a text value";
        } else {
            slot.kind = PreferenceKind::Text;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 3));
            slot.textValue.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(row, 3)));
        }
    } else {
        slot.problem = "unknown kind " + std::to_string(kind);
    }
    return slot;
}

// Checks, on a connection that cannot write, that the file is a store of
// ours in a format we know, and reads every entry. Reading all of it here
// also brings a truncated or damaged file to light before anything is written.
SlotMap validateAndLoad(const fs::path& path) {
    Db db = openDb(path, SQLITE_OPEN_READONLY);
    sqlite3* raw = db.get();
    // A full or failing disk makes reads fail too; that is not the file's fault.
    auto damaged = [&](std::string_view what) {
        return dbError(path, what, raw, "it is damaged or cut short");
    };

    std::optional<std::int64_t> appId = queryInt(raw, "PRAGMA application_id");
    if (!appId) {
        throw damaged("cannot read its header");
    }
    if (*appId != kApplicationId) {
        throw PreferenceStoreError(path,
                                   "it is an SQLite database of another program, "
                                   "not a pillars preference store");
    }
    std::optional<std::int64_t> version = queryInt(raw, "PRAGMA user_version");
    if (!version) {
        throw damaged("cannot read its format");
    }
    if (*version > kFormatVersion) {
        throw PreferenceStoreError(
            path, "it was written by a newer version of pillars (format " + std::to_string(*version) + ")");
    }
    if (*version != kFormatVersion) {
        throw PreferenceStoreError(path, "it has an unknown format " + std::to_string(*version));
    }

    Statement schema = prepare(raw, "SELECT type, name, sql FROM sqlite_master");
    if (!schema) {
        throw damaged("cannot read its tables");
    }
    int objects = 0;
    bool expected = true;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(schema.get())) == SQLITE_ROW) {
        ++objects;
        auto column = [&](int i) {
            const unsigned char* text = sqlite3_column_text(schema.get(), i);
            return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
        };
        expected = expected && column(0) == "table" && column(1) == "prefs" && column(2) == kCreateTable;
    }
    if (rc != SQLITE_DONE) {
        throw damaged("cannot read its tables");
    }
    if (objects != 1 || !expected) {
        throw PreferenceStoreError(path, "its tables are not those of a preference store");
    }

    // The full check, not the quick one: only it finds keys out of order, and
    // in a store with those a saved value can hide behind an older row of the
    // same key and be lost on the next start.
    std::optional<std::string> check = queryText(raw, "PRAGMA integrity_check");
    if (!check) {
        throw damaged("cannot check it");
    }
    if (*check != "ok") {
        throw PreferenceStoreError(path, "it is damaged (" + *check + ")");
    }

    SlotMap slots;
    Statement rows = prepare(raw, "SELECT key, kind, int_value, text_value FROM prefs");
    if (!rows) {
        throw damaged("cannot read its entries");
    }
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        if (sqlite3_column_type(rows.get(), 0) != SQLITE_TEXT) {
            log::line("preference store " + quoted(path) + ": skipping an entry whose key is not text");
            continue;
        }
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 0));
        std::string name(key, static_cast<std::size_t>(sqlite3_column_bytes(rows.get(), 0)));
        slots.insert_or_assign(std::move(name), classifyRow(rows.get()));
    }
    if (rc != SQLITE_DONE) {
        throw damaged("cannot read its entries");
    }
    return slots;
}

// Looks at what sits at the path before anything is opened: true when there
// is no store yet (no file, or an empty one) and one is to be made.
bool needsNewStore(const fs::path& path) {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (ec && status.type() != fs::file_type::not_found) {
        throw PreferenceStoreError(path, "cannot look at it: " + ec.message(),
                                   PreferenceStoreFault::CannotOpen);
    }
    if (status.type() == fs::file_type::directory) {
        throw PreferenceStoreError(path, "it is a folder, not a file");
    }
    if (fs::exists(status) && status.type() != fs::file_type::regular) {
        throw PreferenceStoreError(path, "it is not a regular file");
    }
    if (fs::exists(status) && fs::file_size(path, ec) > 0) {
        checkHeader(path);
        return false;
    }
    // A log without its database would be replayed into a new store.
    if (nonEmptyFile(sibling(path, "-wal"))) {
        throw PreferenceStoreError(path, "there is no store here but a leftover write-ahead log " +
                                             quoted(sibling(path, "-wal")) + " sits next to it");
    }
    return true;
}

// The validation's read-only connection may leave an empty -wal or -shm next
// to a file it then refuses; those are ours to take away again.
class SidecarGuard {
public:
    explicit SidecarGuard(const fs::path& path) : wal_(sibling(path, "-wal")), shm_(sibling(path, "-shm")) {
        std::error_code ec;
        hadWal_ = fs::exists(wal_, ec);
        hadShm_ = fs::exists(shm_, ec);
    }
    void removeNew() const {
        if (!hadWal_) {
            removeQuietly(wal_);
        }
        if (!hadShm_) {
            removeQuietly(shm_);
        }
    }

private:
    fs::path wal_;
    fs::path shm_;
    bool hadWal_ = false;
    bool hadShm_ = false;
};

// The process number written into a lock file by its holder, when it can be read.
std::optional<long> lockHolder(int fd) {
    char buffer[32] = {};
    ssize_t got = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (got <= 0) {
        return std::nullopt;
    }
    char* end = nullptr;
    long pid = std::strtol(buffer, &end, 10);
    return pid > 0 && end != buffer ? std::optional<long>(pid) : std::nullopt;
}

// An exclusive flock on PATH.lock, for as long as the store is open. The
// kernel drops it when the process ends in any way, so a killed game never
// leaves its store locked. The file is removed again on a clean close; a
// newcomer that locked a file just removed sees so and tries again, which
// keeps two holders from ever locking two different files.
class StoreLock {
public:
    StoreLock() = default;
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    ~StoreLock() { release(); }

    // Throws InUse when another process holds it, unless `ignoreHolder`.
    void acquire(const fs::path& store, bool ignoreHolder) {
        const fs::path lockPath = sibling(store, ".lock");
        for (int attempt = 0; attempt < 100; ++attempt) {
            int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) {
                throw systemError(store, "cannot make its lock file " + quoted(lockPath), errno);
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                int error = errno;
                std::optional<long> holder = lockHolder(fd);
                ::close(fd);
                if (error != EWOULDBLOCK) {
                    throw systemError(store, "cannot lock " + quoted(lockPath), error);
                }
                if (ignoreHolder) {
                    log::line("preference store " + quoted(store) +
                              " is in use by another pillars; opened all the same");
                    return;
                }
                throw PreferenceStoreError(
                    store,
                    "another pillars" +
                        (holder ? " (process " + std::to_string(*holder) + ")" : std::string()) +
                        " has it open; one game at a time can use a store",
                    PreferenceStoreFault::InUse);
            }
            struct stat held {};
            struct stat named {};
            if (::fstat(fd, &held) == 0 && ::stat(lockPath.c_str(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                fd_ = fd;
                path_ = lockPath;
                const std::string pid = std::to_string(::getpid()) + "\n";
                // Only for the message another process shows; a full disk may refuse it.
                const bool named = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) ==
                                                                  static_cast<ssize_t>(pid.size());
                static_cast<void>(named);
                return;
            }
            ::close(fd);
        }
        throw PreferenceStoreError(store, "cannot lock " + quoted(lockPath) + ": it keeps being replaced",
                                   PreferenceStoreFault::InUse);
    }

    void release() {
        if (fd_ >= 0) {
            ::unlink(path_.c_str());
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
    fs::path path_;
};

}  // namespace

std::string unsavedProgressNote(PreferenceStoreFault fault) {
    const char* why = "the store refused the save";
    switch (fault) {
        case PreferenceStoreFault::DiskFull:
            why = "the disk is full";
            break;
        case PreferenceStoreFault::ReadOnly:
            why = "the store has become read-only";
            break;
        case PreferenceStoreFault::InputOutput:
            why = "the disk reports errors";
            break;
        case PreferenceStoreFault::InUse:
            why = "another process holds the store";
            break;
        case PreferenceStoreFault::CannotOpen:
            why = "the store cannot be opened";
            break;
        case PreferenceStoreFault::Refused:
            break;
    }
    return std::string("progress is not being saved: ") + why;
}

PreferenceStoreError::PreferenceStoreError(std::filesystem::path path, std::string reason,
                                           PreferenceStoreFault fault)
    : std::runtime_error("cannot open the preference store" + (path.empty() ? "" : " " + quoted(path)) +
                         ": " + reason),
      path_(std::move(path)),
      reason_(std::move(reason)),
      fault_(fault) {}

struct PreferenceStore::Impl {
    // First, so that it goes last: the connection is closed before another
    // process may take the store.
    StoreLock lock;
    fs::path path;
    bool readOnly = false;
    SlotMap slots;
    std::set<std::string, std::less<>> keepLarger;
    std::optional<PreferenceStoreFault> saveFault;
    // Keys are never removed, so iterators into the map stay valid.
    std::vector<SlotMap::iterator> dirty;
    PreferenceStore::SaveListener saveListener;

    Db db;
    Statement begin;
    Statement upsert;
    Statement commit;
    Statement rollback;

    const Slot* find(std::string_view key) const {
        auto it = slots.find(key);
        return it == slots.end() ? nullptr : &it->second;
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

    // The integers as they stand on disk after the upserts, for the keys
    // that keep the larger value.
    std::vector<std::pair<SlotMap::iterator, std::int64_t>> kept;

    bool writeDirty() {
        kept.clear();
        if (!step(begin.get())) {
            return false;
        }
        sqlite3_stmt* up = upsert.get();
        for (auto it : dirty) {
            const std::string& key = it->first;
            const Slot& slot = it->second;
            sqlite3_bind_text64(up, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
            if (slot.kind == PreferenceKind::Integer) {
                sqlite3_bind_int64(up, 2, kKindInteger);
                sqlite3_bind_int64(up, 3, slot.intValue);
                sqlite3_bind_null(up, 4);
            } else {
                sqlite3_bind_int64(up, 2, kKindText);
                sqlite3_bind_null(up, 3);
                sqlite3_bind_text64(up, 4, slot.textValue.data(), slot.textValue.size(), SQLITE_STATIC,
                                    SQLITE_UTF8);
            }
            const bool larger = slot.kind == PreferenceKind::Integer && keepLarger.contains(key);
            sqlite3_bind_int(up, 5, larger ? 1 : 0);
            // The whole upsert is done by the first step; its row is the stored value.
            int rc = sqlite3_step(up);
            if (rc == SQLITE_ROW && larger) {
                kept.emplace_back(it, sqlite3_column_int64(up, 0));
            }
            sqlite3_reset(up);
            sqlite3_clear_bindings(up);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                return false;
            }
        }
        return step(commit.get());
    }
};

PreferenceStore::PreferenceStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Durability. Every commit goes to the write-ahead log with synchronous=FULL,
// which syncs the log before COMMIT returns. For the kill of the process
// alone NORMAL would be enough: the log is written with write() before the
// commit returns, and the kernel keeps it whatever happens to the process.
// FULL also keeps the last save across a power cut, and the game saves only a
// handful of times per run (at its end, on a reward claim, at the first start),
// so the extra sync is not felt.
PreferenceStore::PreferenceStore(const std::filesystem::path& path) : PreferenceStore(path, OpenOptions{}) {}

PreferenceStore::PreferenceStore(const std::filesystem::path& path, OpenOptions options)
    : impl_(std::make_unique<Impl>()) {
    impl_->path = path;
    // What is there is looked at before anything is made beside it.
    bool fresh = needsNewStore(path);
    if (fresh && !path.parent_path().empty()) {
        if (std::error_code ec = makePrivateFolders(path.parent_path())) {
            throw systemError(path, "cannot create the folder " + quoted(path.parent_path()), ec.value());
        }
    }
    impl_->lock.acquire(path, options.ignoreLock);
    // Another process may have made it in the meantime.
    if (fresh && needsNewStore(path)) {
        createStoreFile(path);
    }

    SidecarGuard sidecars(path);
    try {
        impl_->slots = validateAndLoad(path);
    } catch (const PreferenceStoreError&) {
        sidecars.removeNew();
        throw;
    }

    impl_->db = openDb(path, SQLITE_OPEN_READWRITE);
    sqlite3* raw = impl_->db.get();
    if (sqlite3_db_readonly(raw, "main") == 1) {
        throw PreferenceStoreError(path, faultWords(PreferenceStoreFault::ReadOnly),
                                   PreferenceStoreFault::ReadOnly);
    }
    std::optional<std::string> mode = queryText(raw, "PRAGMA journal_mode = WAL");
    if (!mode || !exec(raw, "PRAGMA synchronous = FULL")) {
        throw dbError(path, "cannot set it up for writing", raw, "cannot set it up for writing");
    }
    if (*mode != "wal") {
        // A file system without shared memory; the rollback journal with
        // synchronous=FULL keeps the same guarantees, only slower.
        log::line("preference store " + quoted(path) + " runs with journal mode " + *mode);
    }
    impl_->prepareStatements(path);
}

bool PreferenceStore::inUse(const std::filesystem::path& path) {
    int fd = ::open(sibling(path, ".lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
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
    if (needsNewStore(path)) {
        return PreferenceStore(std::move(impl));
    }
    SidecarGuard sidecars(path);
    try {
        impl->slots = validateAndLoad(path);
    } catch (const PreferenceStoreError&) {
        sidecars.removeNew();
        throw;
    }
    return PreferenceStore(std::move(impl));
}

PreferenceStore::PreferenceStore(PreferenceStore&&) noexcept = default;
PreferenceStore& PreferenceStore::operator=(PreferenceStore&& other) noexcept {
    if (this != &other) {
        if (impl_ && !impl_->readOnly) {
            save();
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
    } catch (const std::exception& e) {
        log::error(std::string("cannot save the preference store: ") + e.what());
    }
}

std::int32_t PreferenceStore::readInt(std::string_view key) const { return readInt(key, 0); }

std::int32_t PreferenceStore::readInt(std::string_view key, std::int32_t fallback) const {
    const Slot* slot = impl_->find(key);
    if (slot == nullptr) {
        return fallback;
    }
    switch (slot->kind) {
        case PreferenceKind::Integer:
            return slot->intValue;
        case PreferenceKind::Text:
            log::line("preference \"" + std::string(key) +
                      "\" holds a text, not an integer; read as missing");
            return fallback;
        case PreferenceKind::Unreadable:
            break;
    }
    log::line("preference \"" + std::string(key) + "\" was not written by this game (" + slot->problem +
              "); read as missing");
    return fallback;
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
    const Slot* slot = impl_->find(key);
    if (slot == nullptr) {
        return {};
    }
    switch (slot->kind) {
        case PreferenceKind::Text:
            return slot->textValue;
        case PreferenceKind::Integer:
            log::line("preference \"" + std::string(key) +
                      "\" holds an integer, not a text; read as missing");
            return {};
        case PreferenceKind::Unreadable:
            break;
    }
    log::line("preference \"" + std::string(key) + "\" was not written by this game (" + slot->problem +
              "); read as missing");
    return {};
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

std::optional<PreferenceStoreFault> PreferenceStore::saveFault() const { return impl_->saveFault; }

bool PreferenceStore::save() {
    Impl& impl = *impl_;
    if (impl.dirty.empty() || impl.readOnly) {
        return true;
    }
    if (impl.saveListener) {
        std::vector<PreferenceEntry> changed;
        changed.reserve(impl.dirty.size());
        for (auto it : impl.dirty) {
            const Slot& slot = it->second;
            changed.push_back(
                PreferenceEntry{it->first, slot.kind, slot.intValue, slot.textValue, slot.problem});
        }
        impl.saveListener(changed);
    }
    if (!impl.writeDirty()) {
        std::string why = describe(impl.db.get());
        PreferenceStoreFault fault = faultOf(impl.db.get());
        if (sqlite3_get_autocommit(impl.db.get()) == 0) {
            impl.step(impl.rollback.get());
        }
        // Said once: a game on a full disk would otherwise say it at every
        // save. What was saved before stays on disk as it was.
        if (!impl.saveFault) {
            std::string words = fault == PreferenceStoreFault::Refused ? std::string("it refused the save")
                                                                       : faultWords(fault);
            log::error("cannot save the preference store " + quoted(impl.path) + ": " + words + " (" + why +
                       "); progress is not being saved; the game tries again at its next save");
        }
        impl.saveFault = fault;
        return false;
    }
    for (auto& [it, stored] : impl.kept) {
        if (stored >= std::numeric_limits<std::int32_t>::min() &&
            stored <= std::numeric_limits<std::int32_t>::max()) {
            it->second.intValue = static_cast<std::int32_t>(stored);
        }
    }
    impl.kept.clear();
    for (auto it : impl.dirty) {
        it->second.dirty = false;
    }
    impl.dirty.clear();
    if (impl.saveFault) {
        impl.saveFault.reset();
        log::line("preference store " + quoted(impl.path) + " saved again; progress is being kept");
    }
    return true;
}

std::optional<PreferenceEntry> PreferenceStore::entry(std::string_view key) const {
    auto it = impl_->slots.find(key);
    if (it == impl_->slots.end()) {
        return std::nullopt;
    }
    const Slot& slot = it->second;
    return PreferenceEntry{it->first, slot.kind, slot.intValue, slot.textValue, slot.problem};
}

std::vector<PreferenceEntry> PreferenceStore::entries() const {
    std::vector<PreferenceEntry> out;
    out.reserve(impl_->slots.size());
    for (const auto& [key, slot] : impl_->slots) {
        out.push_back(PreferenceEntry{key, slot.kind, slot.intValue, slot.textValue, slot.problem});
    }
    return out;
}

const std::filesystem::path& PreferenceStore::path() const { return impl_->path; }

void PreferenceStore::setSaveListener(SaveListener listener) { impl_->saveListener = std::move(listener); }

}  // namespace pillars
