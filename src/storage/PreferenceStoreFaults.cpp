// Why a preference store could not be opened or saved, and the words the
// player and the log get for it: the disk's and other processes' faults are
// told apart from the file's own, so that only a damaged store is ever
// called damaged.
#include <cerrno>
#include <cstring>

#include <sqlite3.h>

#include "core/Log.h"
#include "storage/PreferenceStore.h"
#include "storage/PreferenceStoreInternal.h"

namespace pillars {
namespace store {

// Whatever in the path could steer a terminal is escaped, as in the log.
std::string quoted(const fs::path& path) { return "\"" + log::printable(path.string()) + "\""; }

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

// The system's error number is looked at only where SQLite says it came from
// the system, since it may otherwise be left over from an earlier, harmless
// failure.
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
        case SQLITE_IOERR: {
            // A full or read-only disk behind it is named as such; any other
            // system error keeps what SQLite says it was.
            const PreferenceStoreFault bySystem = faultOfErrno(sys);
            if (bySystem == PreferenceStoreFault::DiskFull || bySystem == PreferenceStoreFault::ReadOnly) {
                return bySystem;
            }
            return code == SQLITE_CANTOPEN ? PreferenceStoreFault::CannotOpen
                                           : PreferenceStoreFault::InputOutput;
        }
        default:
            return PreferenceStoreFault::Refused;
    }
}

namespace {

// How each fault is put: as the reason an open or a save failed, and in the
// note the player sees while saves fail. One table, so that a new fault
// cannot be given words in one place and forgotten in the other.
struct FaultWording {
    const char* reason;
    const char* unsaved;
};

FaultWording wordingOf(PreferenceStoreFault fault) {
    switch (fault) {
        case PreferenceStoreFault::DiskFull:
            return {"the disk is full", "the disk is full"};
        case PreferenceStoreFault::ReadOnly:
            return {"it cannot be written: the file, its folder or the disk is read-only",
                    "the store has become read-only"};
        case PreferenceStoreFault::CannotOpen:
            return {"it cannot be opened", "the store cannot be opened"};
        case PreferenceStoreFault::InputOutput:
            return {"the disk reported an error reading or writing it", "the disk reports errors"};
        case PreferenceStoreFault::InUse:
            return {"another process is using it", "another process holds the store"};
        case PreferenceStoreFault::Refused:
            break;
    }
    return {"it cannot be used", "the store refused the save"};
}

}  // namespace

std::string faultWords(PreferenceStoreFault fault) { return wordingOf(fault).reason; }

std::string faultWords(PreferenceStoreFault fault, std::string_view fileWords) {
    return fault == PreferenceStoreFault::Refused ? std::string(fileWords) : faultWords(fault);
}

PreferenceStoreError systemError(const fs::path& path, std::string_view what, int error) {
    PreferenceStoreFault fault = faultOfErrno(error);
    return PreferenceStoreError(
        path, faultWords(fault) + " (" + std::string(what) + ": " + std::strerror(error) + ")", fault);
}

PreferenceStoreError dbError(const fs::path& path, std::string_view what, sqlite3* db,
                             std::string_view damagedWords) {
    PreferenceStoreFault fault = faultOf(db);
    return PreferenceStoreError(
        path, faultWords(fault, damagedWords) + " (" + std::string(what) + ": " + describe(db) + ")", fault);
}

}  // namespace store

std::string unsavedProgressNote(PreferenceStoreFault fault) {
    return std::string("progress is not being saved: ") + store::wordingOf(fault).unsaved;
}

PreferenceStoreError::PreferenceStoreError(std::filesystem::path path, std::string reason,
                                           PreferenceStoreFault fault)
    : std::runtime_error("cannot open the preference store" +
                         (path.empty() ? "" : " " + store::quoted(path)) + ": " + reason),
      path_(std::move(path)),
      reason_(std::move(reason)),
      fault_(fault) {}

}  // namespace pillars
