#include "storage/PreferencePath.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "storage/PreferenceStore.h"

namespace pillars {
namespace {

// The base directory convention says relative values are to be ignored; a
// relative HOME would put the files wherever the game happens to start.
std::optional<std::string> absolute(const EnvironmentLookup& lookup, std::string_view name) {
    std::optional<std::string> value = lookup(name);
    if (value && (value->empty() || value->front() != '/')) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> homeFromPasswordFile() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> homeFolder(const EnvironmentLookup& lookup) {
    std::optional<std::string> home = absolute(lookup, "HOME");
    if (!home) {
        home = homeFromPasswordFile();
    }
    if (!home) {
        return std::nullopt;
    }
    return std::filesystem::path(*home);
}

std::optional<std::string> processEnvironment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::filesystem::path> gameFolder(GameFolder which, const EnvironmentLookup& lookup) {
    const bool data = which == GameFolder::Data;
    if (auto base = absolute(lookup, data ? "XDG_DATA_HOME" : "XDG_STATE_HOME")) {
        return std::filesystem::path(*base) / "pillars";
    }
    std::optional<std::filesystem::path> home = homeFolder(lookup);
    if (!home) {
        return std::nullopt;
    }
    return *home / ".local" / (data ? "share" : "state") / "pillars";
}

std::filesystem::path defaultPreferencePath(const EnvironmentLookup& lookup) {
    if (auto explicitPath = lookup("PILLARS_PREFS"); explicitPath && !explicitPath->empty()) {
        return *explicitPath;
    }
    std::optional<std::filesystem::path> folder = gameFolder(GameFolder::Data, lookup);
    if (!folder) {
        throw PreferenceStoreError("",
                                   "there is no home folder to keep it in; "
                                   "set PILLARS_PREFS or pass --prefs PATH",
                                   PreferenceStoreFault::CannotOpen);
    }
    return *folder / "prefs.sqlite3";
}

std::filesystem::path defaultPreferencePath() { return defaultPreferencePath(processEnvironment); }

std::error_code makePrivateFolders(const std::filesystem::path& folder) {
    std::filesystem::path made;
    for (const std::filesystem::path& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) == 0 || errno == EEXIST) {
            continue;
        }
        // A folder above that cannot be made or looked at is no failure as
        // long as the rest can be (a home folder one may not list, say).
        int error = errno;
        struct stat there {};
        if (::stat(made.c_str(), &there) == 0 && S_ISDIR(there.st_mode)) {
            continue;
        }
        return {error, std::generic_category()};
    }
    struct stat there {};
    if (::stat(folder.c_str(), &there) != 0) {
        return {errno, std::generic_category()};
    }
    if (!S_ISDIR(there.st_mode)) {
        return std::make_error_code(std::errc::not_a_directory);
    }
    return {};
}

}  // namespace pillars
