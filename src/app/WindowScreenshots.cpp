#include "app/WindowScreenshots.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "render/Png.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> absoluteValue(const EnvironmentLookup& lookup, std::string_view name) {
    std::optional<std::string> value = lookup(name);
    if (!value || value->empty() || value->front() != '/') {
        return std::nullopt;
    }
    return fs::path(*value);
}

bool sameFolder(const fs::path& a, const fs::path& b) {
    return a.lexically_normal().string() == b.lexically_normal().string() ||
           (a / "").lexically_normal() == (b / "").lexically_normal();
}

std::string stamp(std::chrono::system_clock::time_point when) {
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

std::optional<fs::path> picturesDirIn(const std::string& userDirs, const fs::path& home) {
    std::istringstream in(userDirs);
    std::string line;
    std::optional<fs::path> found;
    while (std::getline(in, line)) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
            continue;
        }
        std::size_t end = line.find('"', start + key.size());
        if (end == std::string::npos) {
            continue;
        }
        std::string value = line.substr(start + key.size(), end - start - key.size());
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            found = home / value.substr(std::min<std::size_t>(value.size(), 6));
        } else if (!value.empty() && value.front() == '/') {
            found = fs::path(value);
        }
    }
    return found;
}

std::vector<fs::path> screenshotFolders(const EnvironmentLookup& lookup) {
    std::vector<fs::path> folders;
    if (std::optional<std::string> own = lookup("PILLARS_SCREENSHOT_DIR"); own && !own->empty()) {
        folders.emplace_back(*own);
    }
    const std::optional<fs::path> home = homeFolder(lookup);
    std::optional<fs::path> pictures = absoluteValue(lookup, "XDG_PICTURES_DIR");
    if (!pictures && home) {
        fs::path config = absoluteValue(lookup, "XDG_CONFIG_HOME").value_or(*home / ".config");
        std::ifstream in(config / "user-dirs.dirs");
        std::ostringstream text;
        text << in.rdbuf();
        pictures = picturesDirIn(text.str(), *home);
    }
    if (pictures && !(home && sameFolder(*pictures, *home))) {
        folders.push_back(*pictures);
    }
    if (home) {
        fs::path usual = *home / "Pictures";
        if (!pictures || !sameFolder(*pictures, usual)) {
            folders.push_back(usual);
        }
    }
    if (std::optional<fs::path> data = gameFolder(GameFolder::Data, lookup)) {
        folders.push_back(*data);
    }
    return folders;
}

SavedShot saveScreenshot(const PixelImage& image, const std::vector<fs::path>& folders,
                         std::chrono::system_clock::time_point when) {
    SavedShot saved;
    const std::string base = "pillars-" + stamp(when);
    for (const fs::path& folder : folders) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        auto note = [&saved, &folder](const std::string& why) {
            saved.problem += (saved.problem.empty() ? "" : "; ") + folder.string() + ": " + why;
        };
        if (ec) {
            note(ec.message());
            continue;
        }
        // Claim a free name first: O_EXCL makes the claim and the check one.
        int claimError = 0;
        for (int n = 1; n < 1000; ++n) {
            fs::path path = folder / (base + (n == 1 ? "" : "-" + std::to_string(n)) + ".png");
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) {
                claimError = errno;
                if (claimError == EEXIST) {
                    continue;
                }
                break;
            }
            ::close(fd);
            if (writePng(path, image)) {
                saved.path = path;
                saved.problem.clear();
                return saved;
            }
            claimError = errno != 0 ? errno : EIO;
            fs::remove(path, ec);
            break;
        }
        note(std::strerror(claimError != 0 ? claimError : EEXIST));
    }
    if (saved.problem.empty()) {
        saved.problem = "no folder to write it to (no home folder)";
    }
    return saved;
}

}  // namespace pillars
