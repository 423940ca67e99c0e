#include "platform/PreferencePath.h"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "platform/PreferenceStore.h"

namespace pillars {
namespace {

std::optional<std::string> nonEmpty(const EnvironmentLookup& lookup, std::string_view name) {
    std::optional<std::string> value = lookup(name);
    if (value && value->empty()) {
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
        found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

}  // namespace

std::filesystem::path defaultPreferencePath(const EnvironmentLookup& lookup) {
    if (auto explicitPath = nonEmpty(lookup, "PILLARS_PREFS")) {
        return *explicitPath;
    }
    const std::filesystem::path inFolder = std::filesystem::path("pillars") / "prefs.sqlite3";
    // The base directory convention says relative values are to be ignored.
    if (auto dataHome = nonEmpty(lookup, "XDG_DATA_HOME"); dataHome && dataHome->front() == '/') {
        return std::filesystem::path(*dataHome) / inFolder;
    }
    std::optional<std::string> home = nonEmpty(lookup, "HOME");
    if (!home) {
        home = homeFromPasswordFile();
    }
    if (!home) {
        throw PreferenceStoreError("",
                                   "there is no home folder to keep it in; "
                                   "set PILLARS_PREFS or pass --prefs PATH");
    }
    return std::filesystem::path(*home) / ".local" / "share" / inFolder;
}

std::filesystem::path defaultPreferencePath() {
    return defaultPreferencePath([](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    });
}

}  // namespace pillars
