#include "app/PrefsCommand.h"

#include <charconv>
#include <cstdint>
#include <ostream>

#include <CLI/CLI.hpp>

#include "platform/PreferencePath.h"
#include "platform/PreferenceStore.h"
#include "prefs/PrefKeys.h"

namespace pillars {
namespace {

constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

std::string_view kindName(PreferenceKind kind) { return kind == PreferenceKind::Integer ? "int" : "text"; }

std::optional<std::int32_t> parseInt(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Keeps each entry of `list` on one line whatever its text holds.
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void reportUnopenable(const PreferenceStoreError& e, std::ostream& err) {
    err << "pillars: " << e.what() << "\n";
    if (!e.path().empty()) {
        err << "Nothing there has been changed. Move it aside (the game then starts with a new store)"
               " or choose another file with --prefs PATH.\n";
    }
}

}  // namespace

PrefsCommand::PrefsCommand(CLI::App& parent) {
    command_ = parent.add_subcommand("prefs", "Look at or change the stored preferences");
    command_->footer(
        "The store holds the best score, the bones, the wallet, the chosen hero, the sound switch, "
        "the tutorial marker, the ad flags and the ad ids. --prefs PATH may follow any subcommand.\n"
        "Exit codes: 0 done; 1 the store cannot be opened or saved, or `get` finds no such key; "
        "2 wrong arguments, and then no file is opened or created.");
    command_->require_subcommand(1);
    // Lets --prefs, an option of the whole program, come after a subcommand too.
    command_->fallthrough();

    list_ =
        command_->add_subcommand("list", "Print every entry as KEY<TAB>int|text<TAB>VALUE, sorted by key");
    list_->footer(
        "Tabs, newlines and backslashes inside a key or a text are written as \\t, \\n and \\\\, "
        "so that every entry stays on one line.");
    list_->fallthrough();

    get_ = command_->add_subcommand("get", "Print the value stored under KEY");
    get_->add_option("KEY", key_, "The key")->required();
    get_->footer("Exit code 1 when there is no such key; the value is printed as stored.");
    get_->fallthrough();

    set_ = command_->add_subcommand("set", "Store VALUE under KEY as an int or a text, and save");
    set_->add_option("KEY", key_, "The key")->required();
    set_->add_option("KIND", kind_, "int or text")->required();
    set_->add_option("VALUE", value_, "The value")->required();
    set_->footer(
        "An int is a whole number from -2147483648 to 2147483647. A key the game reads itself must be "
        "set with the kind the game reads it as, since the game would take any other kind as missing: "
        "`set best text 5` is refused with exit code 2. Other keys take either kind.");
    set_->fallthrough();
}

bool PrefsCommand::chosen() const { return command_->parsed(); }

int PrefsCommand::run(const std::optional<std::filesystem::path>& path, std::ostream& out,
                      std::ostream& err) const {
    // Arguments are checked before any path is looked at, so that a typo
    // never creates or touches a store.
    if (set_->parsed()) {
        std::optional<PreferenceKind> kind;
        if (kind_ == "int") {
            kind = PreferenceKind::Integer;
        } else if (kind_ == "text") {
            kind = PreferenceKind::Text;
        } else {
            err << "pillars prefs set: the kind must be int or text, not \"" << kind_ << "\"\n";
            return kBadArguments;
        }
        if (kind == PreferenceKind::Integer && !parseInt(value_)) {
            err << "pillars prefs set: \"" << value_
                << "\" is not a whole number from -2147483648 to 2147483647\n";
            return kBadArguments;
        }
        if (std::optional<PreferenceKind> known = gameKindOf(key_); known && *known != *kind) {
            err << "pillars prefs set: the game reads \"" << key_ << "\" as " << kindName(*known)
                << ", so it cannot be set as " << kind_ << "\n";
            return kBadArguments;
        }
    }

    std::filesystem::path where;
    try {
        where = path ? *path : defaultPreferencePath();
    } catch (const PreferenceStoreError& e) {
        reportUnopenable(e, err);
        return kFailed;
    }
    if (list_->parsed()) {
        return list(where, out, err);
    }
    if (get_->parsed()) {
        return get(where, out, err);
    }
    return set(where, err);
}

int PrefsCommand::list(const std::filesystem::path& path, std::ostream& out, std::ostream& err) const {
    try {
        PreferenceStore store = PreferenceStore::openForReading(path);
        for (const PreferenceEntry& entry : store.entries()) {
            if (entry.kind == PreferenceKind::Unreadable) {
                err << "pillars prefs list: skipping \"" << entry.key << "\", not written by the game ("
                    << entry.problem << ")\n";
                continue;
            }
            out << escaped(entry.key) << '\t' << kindName(entry.kind) << '\t';
            if (entry.kind == PreferenceKind::Integer) {
                out << entry.intValue;
            } else {
                out << escaped(entry.textValue);
            }
            out << '\n';
        }
    } catch (const PreferenceStoreError& e) {
        reportUnopenable(e, err);
        return kFailed;
    }
    return 0;
}

int PrefsCommand::get(const std::filesystem::path& path, std::ostream& out, std::ostream& err) const {
    try {
        PreferenceStore store = PreferenceStore::openForReading(path);
        std::optional<PreferenceEntry> entry = store.entry(key_);
        if (!entry) {
            err << "pillars prefs get: there is no \"" << key_ << "\" in " << path << "\n";
            return kFailed;
        }
        switch (entry->kind) {
            case PreferenceKind::Integer:
                out << entry->intValue << '\n';
                break;
            case PreferenceKind::Text:
                out << entry->textValue << '\n';
                break;
            case PreferenceKind::Unreadable:
                err << "pillars prefs get: \"" << key_ << "\" was not written by the game (" << entry->problem
                    << ")\n";
                return kFailed;
        }
    } catch (const PreferenceStoreError& e) {
        reportUnopenable(e, err);
        return kFailed;
    }
    return 0;
}

int PrefsCommand::set(const std::filesystem::path& path, std::ostream& err) const {
    try {
        PreferenceStore store(path);
        if (kind_ == "int") {
            store.writeInt(key_, *parseInt(value_));
        } else {
            store.writeText(key_, value_);
        }
        if (!store.save()) {
            err << "pillars prefs set: could not save to " << path << "\n";
            return kFailed;
        }
    } catch (const PreferenceStoreError& e) {
        reportUnopenable(e, err);
        return kFailed;
    }
    return 0;
}

}  // namespace pillars
