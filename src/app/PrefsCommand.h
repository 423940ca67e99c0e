#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace pillars {

// `pillars prefs list | get KEY | set KEY int|text VALUE`: looks at and edits
// the preference store from the shell.
//
// Exit codes: 0 done; 1 the store cannot be opened or saved, or `get` finds
// no such key; 2 the arguments are wrong, and then nothing is opened or
// created.
class PrefsCommand {
public:
    // Adds the `prefs` subcommand and its own subcommands to `parent`.
    explicit PrefsCommand(CLI::App& parent);

    bool chosen() const;

    // Carries out what was parsed, on the store at `path`, or at the default
    // place when no path was given.
    int run(const std::optional<std::filesystem::path>& path, std::ostream& out, std::ostream& err) const;

private:
    int list(const std::filesystem::path& path, std::ostream& out, std::ostream& err) const;
    int get(const std::filesystem::path& path, std::ostream& out, std::ostream& err) const;
    int set(const std::filesystem::path& path, std::ostream& err) const;

    CLI::App* command_ = nullptr;
    CLI::App* list_ = nullptr;
    CLI::App* get_ = nullptr;
    CLI::App* set_ = nullptr;
    std::string key_;
    std::string kind_;
    std::string value_;
};

}  // namespace pillars
