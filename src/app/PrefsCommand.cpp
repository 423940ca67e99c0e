#include "app/PrefsCommand.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <ostream>
#include <vector>

#include <CLI/CLI.hpp>
#include <fcntl.h>

#include "app/ExitCodes.h"
#include "app/NumberText.h"
#include "core/Log.h"
#include "prefs/PrefKeys.h"
#include "storage/PreferencePath.h"
#include "storage/PreferenceStore.h"

namespace pillars {
namespace {

// Whatever is not an Integer is called text, so an Unreadable entry has to be dealt with before
// this is asked; list() skips such entries first.
std::string_view kindName(PreferenceKind kind) { return kind == PreferenceKind::Integer ? "int" : "text"; }

// Keeps each entry of `list` on one line, and whatever a store holds away
// from the terminal's controls.
std::string escaped(std::string_view text) { return log::printable(text); }

// A path in a message: quoted, with whatever could steer the terminal escaped.
std::string shown(const std::filesystem::path& path) { return "\"" + log::printable(path.string()) + "\""; }

namespace fs = std::filesystem;

// The files SQLite may keep beside a store, each part of it.
constexpr std::array<std::string_view, 3> kSideFiles{"-wal", "-shm", "-journal"};

// Appends to the file name as it stands, with no separator and without replacing an extension:
// "a/prefs.db" and "-wal" give "a/prefs.db-wal", which is where SQLite looks for it.
fs::path withSuffix(const fs::path& path, std::string_view suffix) {
    fs::path out = path;
    out += std::string(suffix);
    return out;
}

// Anything at all there, a dangling link included.
bool occupied(const fs::path& path) {
    std::error_code ec;
    // symlink_status does not follow a link, so one that points nowhere still counts. A path that
    // cannot be examined, say in a folder without permission, has a type other than not_found and
    // so counts as occupied too.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// The path as one word for a shell, so that the suggested command can be
// pasted whatever the path holds.
std::string shellWord(const std::string& text) {
    bool plain = !text.empty() && text.front() != '-';
    for (char c : text) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("_./+-=:,@%").find(c) != std::string_view::npos;
        plain = plain && safe;
    }
    if (plain) {
        return text;
    }
    // Bytes that would steer the terminal are written as escapes the shell
    // turns back into them.
    if (!log::isPlain(text)) {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string out = "$'";
        for (char c : text) {
            auto byte = static_cast<unsigned char>(c);
            bool safe = byte >= 0x20 && byte < 0x7f && c != '\'' && c != '\\';
            if (safe) {
                out += c;
            } else {
                out += "\\x";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xf];
            }
        }
        return out + "'";
    }
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// move-aside works on exactly the stores that the game refuses for what is
// in them; a full disk or a read-only folder says nothing against the store.
bool refusedByTheGame(const fs::path& path) {
    // Opening the store is the test itself, and the opened store is dropped at once. Faults other
    // than Refused, such as InUse or DiskFull, give false just as a successful opening does.
    try {
        PreferenceStore::openForReading(path);
        return false;
    } catch (const PreferenceStoreError& e) {
        return e.fault() == PreferenceStoreFault::Refused;
    }
}

// Local time to the second, 15 characters such as 20300102-030405. Two moves within one second get
// the same stamp, which is why asideName() can add a number.
std::string timeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return buffer;
}

// 0, or the errno of the failure; EEXIST when something is at `to`.
int renameWithoutClobbering(const fs::path& from, const fs::path& to) {
#if defined(RENAME_NOREPLACE)
    // With this flag the kernel checks the target and renames in one step, so a file that appears
    // at `to` at the last moment is not overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // These two codes can mean that the file system or the kernel does not know the flag, so the
    // plain way below is tried. Any other error, EEXIST included, is the answer.
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
#endif
    // A file system that cannot refuse by itself.
    if (occupied(to)) {
        // Plain rename() replaces an existing file, so the target is looked at first and the same
        // EEXIST is returned as above, which lets callers handle both ways alike.
        return EEXIST;
    }
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// The end of `prefs --help`.
std::string footer() {
    return "The store holds the best score, the bones, the wallet, the chosen hero, the sound switch, "
           "the tutorial marker, the ad flags and the ad ids. --prefs PATH may follow any subcommand.\n"
           "A store that cannot be opened (damaged, cut short, not one of ours) is never changed: "
           "`move-aside` renames it out of the way, and the game then starts with a new one.\n\n" +
           helpList("Exit status",
                    {
                        {"0", "Done"},
                        {"1",
                         "The store cannot be opened or saved, `get` finds no such key, or there is "
                         "nothing to move aside or a game has it open"},
                        {"2",
                         "Wrong arguments (or `move-aside` of a store that opens, without --force), and "
                         "then no file is opened, created or moved"},
                    });
}

}  // namespace

void PrefsCommand::explainRefusal(const PreferenceStoreError& e, std::string_view who,
                                  const std::optional<fs::path>& given, std::ostream& err) {
    err << who << ": " << e.what() << "\n";
    // An error that names no file leaves nothing to say about a store, so the reason alone is
    // printed.
    if (e.path().empty()) {
        return;
    }
    err << "Nothing there has been changed. ";
    // Refused is the one fault that leaves the switch and goes on to the question of whether
    // move-aside would help; the others return with advice of their own.
    switch (e.fault()) {
        case PreferenceStoreFault::InUse:
            err << "Close the other game first, or choose another file with --prefs PATH.\n";
            return;
        case PreferenceStoreFault::DiskFull:
            err << "The store itself is not damaged: free some space on the disk and start again.\n";
            return;
        case PreferenceStoreFault::ReadOnly:
            err << "The store itself is not damaged: make it and its folder writable, or choose another "
                   "file with --prefs PATH.\n";
            return;
        case PreferenceStoreFault::CannotOpen:
        case PreferenceStoreFault::InputOutput:
            err << "This says nothing against the store itself: check the disk and the path, or choose "
                   "another file with --prefs PATH.\n";
            return;
        case PreferenceStoreFault::Refused:
            break;
    }
    // Asked afresh, because the error may come from opening the store for writing, while
    // move-aside judges by opening it for reading. If that works, move-aside would decline without
    // --force, so it is not suggested.
    if (refusedByTheGame(e.path())) {
        err << "Run `pillars prefs move-aside"
            << (given ? " --prefs " + shellWord(given->string()) : std::string())
            << "` to move it aside (the game then starts with a new store), or choose another file with "
               "--prefs PATH.\n";
    } else {
        err << "Choose another file with --prefs PATH.\n";
    }
}

fs::path PrefsCommand::asideName(const fs::path& path, std::string_view stamp) {
    const std::string base = path.string() + ".damaged-" + std::string(stamp);
    // The first try is the bare name, then come -1, -2 and so on. If "p.damaged-S" exists and
    // "p.damaged-S-1-wal" is left over from something else, the answer is "p.damaged-S-2".
    for (int n = 0;; ++n) {
        fs::path candidate = n == 0 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        bool free = !occupied(candidate);
        for (std::string_view suffix : kSideFiles) {
            // SQLite pairs side files with a store by name alone, so a stray -wal at the new name
            // would be taken for part of the moved store.
            free = free && !occupied(withSuffix(candidate, suffix));
        }
        if (free) {
            return candidate;
        }
    }
}

PrefsCommand::PrefsCommand(CLI::App& parent) {
    command_ = addSubcommand(parent, "prefs", "Look at or change the stored preferences", footer());
    // Checked in run(): CLI11's own check comes before an unknown word is
    // named, and "A subcommand is required" would hide the typo.
    command_->require_subcommand(0, 1);

    list_ = addSubcommand(
        *command_, "list", "Print every entry as KEY<TAB>int|text<TAB>VALUE, sorted by key",
        "Tabs, newlines and backslashes inside a key or a text are written as \\t, \\n and \\\\, "
        "so that every entry stays on one line; other control characters, broken UTF-8 and the "
        "characters that reorder text are written as \\xHH or \\uHHHH.");

    get_ = addSubcommand(
        *command_, "get", "Print the value stored under KEY",
        "Exit code 1 when there is no such key; the value is printed as stored, unless it holds control "
        "characters, broken UTF-8 or characters that reorder text: then it is printed escaped as in `list`, "
        "and a note says so on standard error.");
    get_->add_option("KEY", key_, "The key")->required();

    set_ = addSubcommand(
        *command_, "set", "Store VALUE under KEY as an int or a text, and save",
        "An int is a whole number from -2147483648 to 2147483647. A key the game reads itself must be "
        "set with the kind the game reads it as, since the game would take any other kind as missing: "
        "`set best text 5` is refused with exit code 2. Other keys take either kind.\n"
        "A store a game has open is not changed (exit code 1), nor a key holding a row the game cannot "
        "read, unless --force is given; the game then still keeps the higher best score.");
    set_->add_option("KEY", key_, "The key")->required();
    set_->add_option("KIND", kind_, "int or text")->required();
    set_->add_option("VALUE", value_, "The value")->required();
    set_->add_flag(
        "--force", setForce_,
        "Set it even though a game has the store open or the key holds a row the game cannot read");

    moveAside_ = addSubcommand(
        *command_, "move-aside",
        "Rename a store the game cannot open (and its -wal, -shm, -journal) out of the way",
        "The store goes to <name>.damaged-YYYYMMDD-HHMMSS (with -1, -2, ... after it when that is taken; "
        "nothing is ever overwritten), and each file's new place is printed. Its side files keep their "
        "endings, so the moved store opens with them as it was. A store that opens is left where it is, "
        "exit code 2, unless --force is given.");
    moveAside_->add_flag("--force", force_, "Move the store aside even though it opens");
}

bool PrefsCommand::chosen() const { return command_->parsed(); }

int PrefsCommand::run(const std::optional<std::filesystem::path>& path, std::ostream& out,
                      std::ostream& err) const {
    // Arguments are checked before any path is looked at, so that a typo
    // never creates or touches a store.
    if (!list_->parsed() && !get_->parsed() && !set_->parsed() && !moveAside_->parsed()) {
        err << "pillars prefs: say what to do: list, get KEY, set KEY int|text VALUE or move-aside\n";
        return kBadArguments;
    }
    if (set_->parsed()) {
        // Both accepted words fill this in and any other returns, so it holds a value wherever it
        // is read below.
        std::optional<PreferenceKind> kind;
        if (kind_ == "int") {
            kind = PreferenceKind::Integer;
        } else if (kind_ == "text") {
            kind = PreferenceKind::Text;
        } else {
            err << "pillars prefs set: the kind must be int or text, not \"" << kind_ << "\"\n";
            return kBadArguments;
        }
        // Parsing straight into 32 bits makes an overflow fail like a typo: 2147483647 passes,
        // 2147483648 does not. The number is not kept; set() parses the same text again.
        if (kind == PreferenceKind::Integer && !parseWhole<std::int32_t>(value_)) {
            err << "pillars prefs set: \"" << value_
                << "\" is not a whole number from -2147483648 to 2147483647\n";
            return kBadArguments;
        }
        // A key without a known kind skips this check and may be stored either way.
        if (std::optional<PreferenceKind> known = gameKindOf(key_); known && *known != *kind) {
            err << "pillars prefs set: the game reads \"" << key_ << "\" as " << kindName(*known)
                << ", so it cannot be set as " << kind_ << "\n";
            return kBadArguments;
        }
    }

    try {
        // Looked up inside the try, so that a PreferenceStoreError raised here would be explained
        // like one from the store.
        std::filesystem::path where = path ? *path : defaultPreferencePath();
        if (list_->parsed()) {
            return list(where, out, err);
        }
        if (get_->parsed()) {
            return get(where, out, err);
        }
        if (moveAside_->parsed()) {
            return moveAside(where, out, err);
        }
        return set(where, err);
    } catch (const PreferenceStoreError& e) {
        explainRefusal(e, "pillars prefs", path, err);
        // explainRefusal() serves other commands too and cannot name this way out, which only
        // `set` has.
        if (set_->parsed() && e.fault() == PreferenceStoreFault::InUse) {
            err << "`pillars prefs set --force` sets it all the same.\n";
        }
        return kFailed;
    }
}

int PrefsCommand::list(const std::filesystem::path& path, std::ostream& out, std::ostream& err) const {
    PreferenceStore store = PreferenceStore::openForReading(path);
    for (const PreferenceEntry& entry : store.entries()) {
        // A row that cannot be read is reported on `err` and left out of `out`, so the output
        // keeps its three columns. It does not change the exit code.
        if (entry.kind == PreferenceKind::Unreadable) {
            err << "pillars prefs list: skipping \"" << escaped(entry.key) << "\", not written by the game ("
                << escaped(entry.problem) << ")\n";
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
    return 0;
}

int PrefsCommand::get(const std::filesystem::path& path, std::ostream& out, std::ostream& err) const {
    PreferenceStore store = PreferenceStore::openForReading(path);
    std::optional<PreferenceEntry> entry = store.entry(key_);
    if (!entry) {
        err << "pillars prefs get: there is no \"" << escaped(key_) << "\" in " << shown(path) << "\n";
        return kFailed;
    }
    switch (entry->kind) {
        case PreferenceKind::Integer:
            out << entry->intValue << '\n';
            break;
        case PreferenceKind::Text:
            if (log::isPlain(entry->textValue)) {
                out << entry->textValue << '\n';
                break;
            }
            // Said on the side, so that the escaped form is not taken for
            // what is stored.
            out << escaped(entry->textValue) << '\n';
            err << "pillars prefs get: \"" << escaped(key_)
                << "\" holds characters that are not printed as they stand; shown escaped as in `list`\n";
            break;
        case PreferenceKind::Unreadable:
            err << "pillars prefs get: \"" << escaped(key_) << "\" was not written by the game ("
                << escaped(entry->problem) << ")\n";
            return kFailed;
    }
    return 0;
}

int PrefsCommand::set(const std::filesystem::path& path, std::ostream& err) const {
    PreferenceStore store(path, PreferenceStore::OpenOptions{.ignoreLock = setForce_});
    if (std::optional<PreferenceEntry> old = store.entry(key_);
        old && old->kind == PreferenceKind::Unreadable) {
        if (!setForce_) {
            err << "pillars prefs set: \"" << key_ << "\" holds a row the game cannot read (" << old->problem
                << "); it is left as it is; give --force to replace it\n";
            return kFailed;
        }
        store.replaceUnreadable(key_);
    }
    if (kind_ == "int") {
        store.writeInt(key_, *parseWhole<std::int32_t>(value_));
    } else {
        store.writeText(key_, value_);
    }
    if (!store.save()) {
        err << "pillars prefs set: could not save to " << shown(path) << "\n";
        return kFailed;
    }
    return 0;
}

int PrefsCommand::moveAside(const fs::path& path, std::ostream& out, std::ostream& err) const {
    std::vector<std::string_view> sideFiles;
    for (std::string_view suffix : kSideFiles) {
        if (occupied(withSuffix(path, suffix))) {
            sideFiles.push_back(suffix);
        }
    }
    const bool store = occupied(path);
    if (!store && sideFiles.empty()) {
        err << "pillars prefs move-aside: there is nothing at " << shown(path) << " to move aside\n";
        return kFailed;
    }
    // A game that has it open would go on saving into the moved file.
    if (PreferenceStore::inUse(path)) {
        err << "pillars prefs move-aside: another pillars has the store at " << shown(path)
            << " open, so it stays where it is; close that game first\n";
        return kFailed;
    }
    // A store that cannot be opened for another reason than what is in it
    // (a loop of links, a disk error) gets the same verdict as from every
    // other command.
    if (!force_) {
        try {
            PreferenceStore::openForReading(path);
        } catch (const PreferenceStoreError& e) {
            if (e.fault() != PreferenceStoreFault::Refused) {
                throw;
            }
        }
    }
    if (!force_ && !refusedByTheGame(path)) {
        err << "pillars prefs move-aside: the store at " << shown(path)
            << " opens as it is, so it stays where it is; give --force to move it aside all the same\n";
        return kBadArguments;
    }

    // The name is taken again if something took it in the meantime.
    fs::path aside;
    for (;;) {
        aside = asideName(path, timeStamp());
        if (!store) {
            break;
        }
        int error = renameWithoutClobbering(path, aside);
        if (error == 0) {
            out << "moved " << shown(path) << " to " << shown(aside) << "\n";
            break;
        }
        if (error != EEXIST) {
            err << "pillars prefs move-aside: cannot move " << shown(path) << " to " << shown(aside) << ": "
                << std::strerror(error) << "\n";
            return kFailed;
        }
    }
    int code = 0;
    for (std::string_view suffix : sideFiles) {
        fs::path from = withSuffix(path, suffix);
        fs::path to = withSuffix(aside, suffix);
        if (int error = renameWithoutClobbering(from, to); error != 0) {
            err << "pillars prefs move-aside: cannot move " << shown(from) << " to " << shown(to) << ": "
                << std::strerror(error) << "\n";
            code = kFailed;
            continue;
        }
        out << "moved " << shown(from) << " to " << shown(to) << "\n";
    }
    return code;
}

}  // namespace pillars
