#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "replay/InputScript.h"

namespace pillars {

class SceneRegistry;

// The checks the commands make on the files they are given, all before
// anything is opened, so that a typo never creates a store or overwrites a
// file.

// Whether a file can be written at `path`. Opens it for adding, which
// changes nothing, and removes it again if it was not there: what a command
// writes is only written once its work is done.
bool canWrite(const std::filesystem::path& path);

// Whether `a` and `b` name one file: the same file where both exist, else
// the same place once made absolute.
bool samePlace(const std::filesystem::path& a, const std::filesystem::path& b);

// A file a command was given, with what its messages call it: the option
// that named it ("--record") or what it is ("the input file").
struct NamedFile {
    std::string name;
    std::filesystem::path path;
};

// The preference store the command would open, as a file it must not write
// over; none when no default place can be found, which is said when the
// store is opened.
std::vector<NamedFile> storeToKeep(const std::optional<std::filesystem::path>& prefsPath);

// Every file a command writes must be one of its own: written over the store
// or an input it would destroy it, added to the store it would damage it.
// Returns what is wrong when two of `written` name one file, or one of them
// is one of `kept`.
std::optional<std::string> outputClash(const std::vector<NamedFile>& written,
                                       const std::vector<NamedFile>& kept);

// The build list as messages show it: "0 tutorial, 1 classic, ...".
std::string buildListText(const SceneRegistry& scenes);

// An input script read from its file, or what is wrong with it.
struct ScriptFile {
    std::vector<ScriptEvent> events;
    std::optional<std::string> problem;
};

// Reads and parses the input script at `path`, which messages call `called`
// ("the input script"). With `scenes`, every load in it must name one of
// them, which only the build list can tell.
ScriptFile readScriptFile(const std::filesystem::path& path, std::string_view called,
                          const SceneRegistry* scenes);

}  // namespace pillars
