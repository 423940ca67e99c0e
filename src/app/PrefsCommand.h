#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "app/CommandLine.h"

namespace pillars {

class PreferenceStoreError;

// `pillars prefs list | get KEY | set KEY int|text VALUE | move-aside
// [--force]`: looks at and edits the preference store from the shell.
//
// Exit codes: 0 done; 1 the store cannot be opened or saved (a game has it
// open, for `set` without --force), `get` finds no such key, or there is
// nothing to move aside or a game has it open; 2 the arguments are wrong (or
// `move-aside` without --force of a store that opens), and then nothing is
// opened, created or moved.
class PrefsCommand {
public:
    // Adds the `prefs` subcommand and its own subcommands to `parent`.
    explicit PrefsCommand(CLI::App& parent);

    bool chosen() const;

    // Carries out what was parsed, on the store at `path`, or at the default
    // place when no path was given.
    int run(const std::optional<std::filesystem::path>& path, std::ostream& out, std::ostream& err) const;

    // What every command says when the store cannot be opened: the reason,
    // that nothing was changed, and the ways out. `who` starts the line
    // ("pillars sim"); `given` is the --prefs path, if one was given, so that
    // the suggested command names it too.
    static void explainRefusal(const PreferenceStoreError& e, std::string_view who,
                               const std::optional<std::filesystem::path>& given, std::ostream& err);

    // Where `move-aside` puts the store at `path` with the time `stamp`
    // (YYYYMMDD-HHMMSS): "<path>.damaged-<stamp>", or with -1, -2, ... after
    // it, the first name that neither it nor its -wal, -shm or -journal
    // holds yet.
    static std::filesystem::path asideName(const std::filesystem::path& path, std::string_view stamp);

private:
    int list(const std::filesystem::path& path, std::ostream& out, std::ostream& err) const;
    int get(const std::filesystem::path& path, std::ostream& out, std::ostream& err) const;
    int set(const std::filesystem::path& path, std::ostream& err) const;
    int moveAside(const std::filesystem::path& path, std::ostream& out, std::ostream& err) const;

    CLI::App* command_ = nullptr;
    CLI::App* list_ = nullptr;
    CLI::App* get_ = nullptr;
    CLI::App* set_ = nullptr;
    CLI::App* moveAside_ = nullptr;
    std::string key_;
    std::string kind_;
    std::string value_;
    bool force_ = false;
    bool setForce_ = false;
};

}  // namespace pillars
