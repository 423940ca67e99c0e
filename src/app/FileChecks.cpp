#include "app/FileChecks.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/Log.h"
#include "engine/SceneRegistry.h"
#include "storage/PreferencePath.h"
#include "storage/PreferenceStore.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;

// A path in a message, with whatever could steer the terminal escaped.
std::string shownPath(const fs::path& path) { return log::printable(path.string()); }

// At most `limit` bytes, and one more when there are: a file, a device or
// a pipe that never ends is read no further than that.
std::optional<std::string> readFile(const fs::path& path, std::size_t limit) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text;
    std::array<char, 65536> buffer{};
    while (text.size() <= limit && in) {
        in.read(buffer.data(),
                static_cast<std::streamsize>(std::min(buffer.size(), limit + 1 - text.size())));
        text.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

bool canWrite(const fs::path& path) {
    std::error_code ec;
    if (path.empty() || fs::is_directory(path, ec)) {
        return false;
    }
    bool existed = fs::exists(path, ec);
    {
        std::ofstream probe(path, std::ios::app | std::ios::binary);
        if (!probe) {
            return false;
        }
    }
    if (!existed) {
        fs::remove(path, ec);
    }
    return true;
}

bool samePlace(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) {
        return true;
    }
    return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
}

std::vector<NamedFile> storeToKeep(const std::optional<fs::path>& prefsPath) {
    std::vector<NamedFile> kept;
    try {
        kept.push_back({"the preference store", prefsPath ? *prefsPath : defaultPreferencePath()});
    } catch (const PreferenceStoreError&) {
        // Said when the store is opened.
    }
    return kept;
}

std::optional<std::string> outputClash(const std::vector<NamedFile>& written,
                                       const std::vector<NamedFile>& kept) {
    for (std::size_t i = 0; i < written.size(); ++i) {
        for (std::size_t j = i + 1; j < written.size(); ++j) {
            if (samePlace(written[i].path, written[j].path)) {
                return written[i].name + " and " + written[j].name + " name the same file \"" +
                       shownPath(written[i].path) + "\"";
            }
        }
        for (const NamedFile& other : kept) {
            if (samePlace(written[i].path, other.path)) {
                return written[i].name + " \"" + shownPath(written[i].path) + "\" is " + other.name;
            }
        }
    }
    return std::nullopt;
}

std::string buildListText(const SceneRegistry& scenes) {
    std::string out;
    for (const SceneInfo* s : scenes.all()) {
        out += out.empty() ? "" : ", ";
        out += std::to_string(s->buildPosition) + " " + s->name;
    }
    return out.empty() ? "(empty)" : out;
}

ScriptFile readScriptFile(const fs::path& path, std::string_view called, const SceneRegistry* scenes) {
    ScriptFile script;
    std::optional<std::string> text = readFile(path, kMaxScriptBytes);
    if (!text) {
        script.problem = "cannot read " + std::string(called) + " " + shownPath(path);
        return script;
    }
    if (text->size() > kMaxScriptBytes) {
        script.problem = shownPath(path) + ": " + std::string(called) + " is longer than " +
                         std::to_string(kMaxScriptBytes >> 20) + " MiB; nothing was run";
        return script;
    }
    try {
        script.events = parseInputScript(*text);
    } catch (const InputScriptError& e) {
        script.problem = shownPath(path) + ":" + std::to_string(e.line()) + ": " + e.reason();
        return script;
    }
    if (scenes != nullptr) {
        for (const ScriptEvent& e : script.events) {
            if (e.action == ScriptAction::Load && scenes->find(e.name) == nullptr) {
                script.problem = shownPath(path) + ":" + std::to_string(e.line) + ": no scene named \"" +
                                 log::printable(e.name) + "\"; the build list: " + buildListText(*scenes);
                return script;
            }
        }
    }
    return script;
}

}  // namespace pillars
