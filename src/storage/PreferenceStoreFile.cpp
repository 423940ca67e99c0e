// The store's file: its schema and format version, making a new one,
// checking that a file is one of ours before anything writes to it, and
// decoding its rows into entries.
//
// Sections:
//   the layout          the application id, format version and table
//   SQLite helpers      connections, statements, one-value queries
//   making a store      a new, empty store put in place whole
//   checking a file     what sits at the path, and its raw header
//   reading a store     its schema and integrity, then each row decoded or
//                       kept as unreadable with the reason
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Log.h"
#include "storage/PreferenceStore.h"
#include "storage/PreferenceStoreInternal.h"

namespace pillars::store {
namespace {

// --- the layout ------------------------------------------------------------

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

constexpr int kBusyTimeoutMs = 1000;

// --- the index's blocks ----------------------------------------------------
//
// SQLite keeps the index of a write-ahead log in PATH-shm, mapped into
// memory. It makes room for a page of it by writing that page's last byte
// and then writes the rest through the mapping. On a file system whose
// blocks are smaller than a page (ext4 with 1 KiB blocks, say) that leaves
// holes, and when the disk is full the kernel cannot fill one on a write
// through the mapping: the process dies of SIGBUS. So before a writable
// shared mapping is made, every block under it is allocated; on a full disk
// that fails as an ordinary "no space" error that SQLite reports, and the
// store is left as it was.

#if !defined(__EMSCRIPTEN__)
using MapCall = void* (*)(void*, size_t, int, int, int, off_t);
MapCall gSystemMap = nullptr;

extern "C" void* mapWithBlocks(void* address, size_t length, int protection, int flags, int fd,
                               off_t offset) {
    if ((protection & PROT_WRITE) != 0 && (flags & MAP_SHARED) != 0 && fd >= 0) {
        int rc = 0;
        do {
            rc = ::fallocate(fd, 0, offset, static_cast<off_t>(length));
        } while (rc != 0 && errno == EINTR);
        // Only a full disk (or quota) fails the mapping; a file system that
        // cannot allocate ahead is left to the kernel, as before.
        if (rc != 0 && (errno == ENOSPC || errno == EDQUOT)) {
            return MAP_FAILED;
        }
    }
    return gSystemMap(address, length, protection, flags, fd, offset);
}

void guardIndexMappings() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
        if (vfs == nullptr || vfs->iVersion < 3 || vfs->xGetSystemCall == nullptr) {
            return;
        }
        sqlite3_syscall_ptr found = vfs->xGetSystemCall(vfs, "mmap");
        if (found == nullptr) {
            return;
        }
        gSystemMap = reinterpret_cast<MapCall>(found);
        if (vfs->xSetSystemCall(vfs, "mmap", reinterpret_cast<sqlite3_syscall_ptr>(&mapWithBlocks)) !=
            SQLITE_OK) {
            gSystemMap = nullptr;
        }
    });
}
#else
void guardIndexMappings() {}
#endif

}  // namespace

// --- SQLite helpers --------------------------------------------------------

void DbCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void StatementFinalizer::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

fs::path sibling(const fs::path& path, std::string_view suffix) {
    fs::path out = path;
    out += std::string(suffix);
    return out;
}

Db openDb(const fs::path& path, int flags) {
    guardIndexMappings();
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

namespace {

std::optional<std::int64_t> queryInt(sqlite3* db, const char* sql) {
    Statement stmt = prepare(db, sql);
    if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW) {
        return std::nullopt;
    }
    return sqlite3_column_int64(stmt.get(), 0);
}

}  // namespace

bool createSchema(sqlite3* db) {
    std::string sql = "BEGIN; ";
    sql += kCreateTable;
    sql += "; PRAGMA application_id = " + std::to_string(kApplicationId) +
           "; PRAGMA user_version = " + std::to_string(kFormatVersion) + "; COMMIT;";
    return exec(db, sql.c_str());
}

// --- making a store ------------------------------------------------------

namespace {

bool nonEmptyFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0 && !ec;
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

}  // namespace

// A new store is built under a temporary name and renamed into place, so the
// real path only ever holds nothing or a complete store: a kill during the
// first start cannot leave a half-made file that the next start would refuse.
// The file is made 0600 before SQLite opens it, and its -wal and -shm take
// that mode from it.
bool createStoreFile(const fs::path& path, bool replace) {
    fs::path parent = path.parent_path();

    fs::path temp = sibling(path, ".new-" + std::to_string(::getpid()));
    auto cleanUp = [&temp] {
        for (std::string_view suffix : {"", "-journal", "-wal", "-shm"}) {
            removeQuietly(sibling(temp, suffix));
        }
    };
    cleanUp();
    try {
        int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            throw systemError(path, "cannot create a file in its folder", errno);
        }
        ::close(fd);
        Db db;
        try {
            db = openDb(temp, SQLITE_OPEN_READWRITE);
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
    int error = 0;
    if (replace) {
        error = ::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
    } else {
        // Another start may have put its own store there meanwhile, and
        // may be saving into it already.
#if defined(RENAME_NOREPLACE)
        error =
            ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
#else
        error = EINVAL;
#endif
        if (error == EINVAL || error == ENOSYS) {
            error = ::link(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
            if (error != 0 && error != EEXIST) {
                // Neither can refuse to replace (the browser's file
                // systems): looking first is the best there is.
                std::error_code ec;
                error = fs::exists(fs::symlink_status(path, ec))    ? EEXIST
                        : ::rename(temp.c_str(), path.c_str()) == 0 ? 0
                                                                    : errno;
            } else {
                removeQuietly(temp);
            }
        }
    }
    if (error == EEXIST && !replace) {
        cleanUp();
        return false;
    }
    if (error != 0) {
        cleanUp();
        throw systemError(path, "cannot put the new store in place", error);
    }
    syncPath(parent.empty() ? fs::path(".") : parent, O_RDONLY | O_DIRECTORY);
    return true;
}

fs::path resolvedStorePath(const fs::path& path) {
    fs::path real = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (fs::symlink_status(real, ec).type() != fs::file_type::symlink) {
            return real;
        }
        fs::path target = fs::read_symlink(real, ec);
        if (ec) {
            throw systemError(path, "cannot read the link", ec.value());
        }
        real = target.is_absolute() ? target : real.parent_path() / target;
    }
    throw PreferenceStoreError(path, "it cannot be opened (a loop of symbolic links)",
                               PreferenceStoreFault::CannotOpen);
}

void removeLeftovers(const fs::path& path) {
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const std::string prefix = path.filename().string() + ".new-";
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        // NAME.new-PID, or that with -journal, -wal or -shm after it.
        std::size_t digits = prefix.size();
        while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') {
            ++digits;
        }
        const std::string rest = name.substr(digits);
        if (digits == prefix.size() ||
            (!rest.empty() && rest != "-journal" && rest != "-wal" && rest != "-shm")) {
            continue;
        }
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) {
            continue;
        }
        std::error_code removed;
        if (fs::remove(it->path(), removed)) {
            log::line("preference store " + quoted(path) + ": removed " + quoted(it->path()) +
                      ", left by a start that was killed while it made the store");
        }
    }
}

void keepPrivate(const fs::path& path) {
    for (std::string_view suffix : {"", "-wal", "-shm"}) {
        const fs::path file = sibling(path, suffix);
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 077) != 0) {
            static_cast<void>(::chmod(file.c_str(), st.st_mode & 07700));
        }
    }
}

// --- checking a file -----------------------------------------------------

namespace {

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

}  // namespace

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

// --- reading a store -----------------------------------------------------

namespace {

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
// The file as a URI that opens it as unchanging: read without the log or its
// index, and without making either.
std::string immutableUri(const fs::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (char c : fs::absolute(path).string()) {
        auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || std::strchr("/-._~", c) != nullptr;
        if (plain && byte != 0) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xf];
        }
    }
    return uri + "?immutable=1";
}

SlotMap validateAndLoad(const fs::path& path, bool unchanging) {
    Db db = unchanging ? openDb(immutableUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI)
                       : openDb(path, SQLITE_OPEN_READONLY);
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

}  // namespace

SlotMap loadStore(const fs::path& path, LoadMode mode) {
    if (mode == LoadMode::Alone && !nonEmptyFile(sibling(path, "-wal"))) {
        // Everything is in the file itself, and no writer can start while
        // the look holds its lock.
        return validateAndLoad(path, true);
    }
    SidecarGuard sidecars(path);
    try {
        SlotMap slots = validateAndLoad(path, false);
        if (mode == LoadMode::Alone) {
            sidecars.removeNew();
        }
        return slots;
    } catch (const PreferenceStoreError&) {
        sidecars.removeNew();
        throw;
    }
}

}  // namespace pillars::store
