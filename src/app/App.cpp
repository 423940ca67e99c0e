#include "app/App.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>

#include <CLI/CLI.hpp>

#include "app/PrefsCommand.h"
#include "app/SimCommand.h"

namespace pillars {
namespace {

constexpr int kBadArguments = 2;

constexpr const char* kDescription =
    "pillars: a one-touch game. The hero stands on a pillar; hold anywhere on the screen to grow a "
    "stick, let go to drop it across the gap. Land it on the next pillar to walk over and score, "
    "land it on the pillar's centre for a bonus; too short or too long and the hero falls.\n\n"
    "The preference store (best score, bones, wallet, settings, ad flags) is kept at "
    "$PILLARS_PREFS, else $XDG_DATA_HOME/pillars/prefs.sqlite3, else "
    "~/.local/share/pillars/prefs.sqlite3; --prefs PATH overrides all three and may be given "
    "before or after the subcommand.\n\n"
    "With no subcommand, or with `play`, the game is played; until its window is built, that is the "
    "headless demo, `sim --autoplay --seconds 60`. `sim` runs the game headless with scripted or "
    "automatic input.\n\n"
    "Exit codes: 0 done, 1 the work could not be done, 2 wrong command line.";

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

int playDemo(const std::optional<std::filesystem::path>& path, std::ostream& out, std::ostream& err) {
    if (hasDisplay()) {
        err << "pillars: the game window is not built yet; playing the headless demo instead "
               "(sim --autoplay --seconds 60)\n";
    } else {
        err << "pillars: no display available; playing the headless demo instead "
               "(sim --autoplay --seconds 60)\n";
    }
    return SimCommand::runDemo(path, out, err);
}

}  // namespace

int App::run(const std::vector<std::string>& args) {
    CLI::App cli(kDescription, "pillars");
    std::string prefsPath;
    CLI::Option* prefsOption =
        cli.add_option("--prefs", prefsPath, "The preference store to use")->type_name("PATH");
    cli.require_subcommand(0, 1);

    PrefsCommand prefs(cli);
    SimCommand sim(cli);
    CLI::App* play =
        cli.add_subcommand("play", "Play the game (until its window is built: the headless demo)");
    play->fallthrough();

    try {
        // CLI11 takes its arguments last first.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        cli.parse(reversed);
    } catch (const CLI::ParseError& e) {
        int code = cli.exit(e, out_, err_);
        return code == 0 ? 0 : kBadArguments;
    }

    std::optional<std::filesystem::path> path;
    if (prefsOption->count() > 0) {
        if (prefsPath.empty()) {
            err_ << "pillars: --prefs needs a path\n";
            return kBadArguments;
        }
        path = prefsPath;
    }

    if (prefs.chosen()) {
        return prefs.run(path, out_, err_);
    }
    if (sim.chosen()) {
        return sim.run(path, out_, err_);
    }
    return playDemo(path, out_, err_);
}

int App::run(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return run(args);
}

}  // namespace pillars
