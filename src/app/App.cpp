#include "app/App.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/CommandLine.h"
#include "app/DisplayCheck.h"
#include "app/ExitCodes.h"
#include "app/FileChecks.h"
#include "app/GameServices.h"
#include "app/IconCommand.h"
#include "app/NumberText.h"
#include "app/PrefsCommand.h"
#include "app/SimCommand.h"
#include "app/Version.h"
#include "app/WindowGame.h"
#include "engine/SceneRegistry.h"
#include "scenes/BuildList.h"
#include "storage/PreferencePath.h"

namespace pillars {
namespace {

constexpr const char* kDescription =
    "pillars: a one-touch game. The hero stands on a pillar; hold anywhere on the screen to grow a "
    "stick, let go to drop it across the gap. Land it on the next pillar to walk over and score, "
    "land it on the pillar's centre for a bonus; too short or too long and the hero falls.\n\n"
    "The preference store (best score, bones, wallet, settings, ad flags) is kept at "
    "$PILLARS_PREFS, else $XDG_DATA_HOME/pillars/prefs.sqlite3, else "
    "~/.local/share/pillars/prefs.sqlite3; --prefs PATH overrides all three and may be given "
    "before or after the subcommand. One game at a time owns a store: a window or `sim` on a store "
    "that another one has open stops with exit code 1.\n\n"
    "With no subcommand, or with `play`, the game is played in a window, the largest of its shape "
    "that fits the screen at the first start and where it was left after that; where no display is "
    "named (DISPLAY, WAYLAND_DISPLAY), the headless demo `sim --autoplay --seconds 60` runs instead, and "
    "a named display that does not answer ends the start with exit code 1 (SDL_VIDEODRIVER=offscreen or "
    "dummy runs without one). --screenshot FILE.png --frames N plays N frames of 1/60 s in the window "
    "(with --input SCRIPT and --seed N if given) and writes the last picture, at 540x960 whatever the "
    "screen (also when the game is left sooner). `sim` runs the game headless with scripted or "
    "automatic input.";

// Where the game's own files are once installed, and how the program finds
// them (cmake/InstallDirs.cmake).
#ifdef PILLARS_INSTALLED_DATA_DIR
constexpr const char* kDataFolder = PILLARS_INSTALLED_DATA_DIR;
constexpr const char* kDataFound = "found at " PILLARS_DATA_FROM_BIN " from the program's folder";
#else
constexpr const char* kDataFolder = "/share/pillars";
constexpr const char* kDataFound = "found beside the program";
#endif

// The end of `pillars --help`: the manual page's sections after the commands.
std::string footer() {
    return helpList(
               "Controls",
               {
                   {"left mouse button, a finger",
                    "The one touch: hold to grow the stick, let go to drop it; tap while the hero "
                    "walks to flip it under the line for bones, and back"},
                   {"Up, Down, Left, Right; pad d-pad, left stick",
                    "Move the focus ring to the nearest button that way"},
                   {"Tab, Shift+Tab", "The next, or the previous, button in reading order"},
                   {"Return, Enter, Space; pad a, start",
                    "Press the focused button (with no ring shown, the screen's default one); in a "
                    "run, the one touch, as a held finger"},
                   {"Escape, Backspace; pad b, back", "Back: pauses a run, asks before leaving the menu"},
                   {"F11", "Full screen on and off"},
                   {"F3", "Frame statistics"},
                   {"F12",
                    "A screenshot, pillars-YYYYMMDD-HHMMSS.png in $PILLARS_SCREENSHOT_DIR, else the "
                    "pictures folder ($XDG_PICTURES_DIR), else ~/Pictures, else the data folder"},
               }) +
           "\n" +
           helpList(
               "Environment",
               {
                   {"PILLARS_PREFS", "The preference store, where --prefs is not given"},
                   {"XDG_DATA_HOME",
                    "Holds pillars/prefs.sqlite3 where PILLARS_PREFS is not set (else ~/.local/share)"},
                   {"XDG_STATE_HOME",
                    "Holds pillars/analytics.jsonl where --analytics is not given (else ~/.local/state)"},
                   {"PILLARS_REMOTE_CONFIG",
                    "Where the remote configuration is fetched from, where --remote-config is not given"},
                   {"PILLARS_ANALYTICS_URL",
                    "The analytics collector (https://), where --analytics-url is not given"},
                   {"PILLARS_SCREENSHOT_DIR",
                    "The folder F12 writes its screenshots to, before the pictures folder"},
                   {"PILLARS_FONT",
                    "The font file the text is drawn with, in place of the one fontconfig finds; a file "
                    "that is no font leaves the game's own letters"},
                   {"DISPLAY, WAYLAND_DISPLAY",
                    "The display the window opens on; with neither, the headless demo plays instead"},
               }) +
           "\n" +
           helpList(
               "Files",
               {
                   {"~/.local/share/pillars/prefs.sqlite3",
                    "The preference store, and beside it SQLite's -wal and -shm files while a game "
                    "has it open"},
                   {"~/.local/state/pillars/analytics.jsonl", "The analytics events, one JSON object a line"},
                   {"~/.local/state/pillars/window.txt", "Where the window was left, for the next start"},
                   {std::string(kDataFolder) + "/remote-config.json",
                    std::string("The game's own remote configuration, ") + kDataFound},
               }) +
           "\n" +
           helpList("Exit status",
                    {
                        {"0", "Done"},
                        {"1",
                         "The work could not be done (e.g. the store cannot be opened, or another game "
                         "has it open)"},
                        {"2", "Wrong command line, and then nothing is run or written"},
                        {"128+N", "Ended by signal N (TERM, INT, HUP), after saving"},
                    }) +
           "\n" +
           helpList("See also", {
                                    {"xdg-open(1)", "Opens the menu's link to more games"},
                                    {"fc-match(1)", "Names the font fontconfig finds"},
                                    {"sqlite3(1)", "Reads a preference store (as `pillars prefs list` does)"},
                                });
}

int playDemo(const std::optional<std::filesystem::path>& path, std::ostream& out, std::ostream& err) {
    err << "pillars: no display available; playing the headless demo instead "
           "(sim --autoplay --seconds 60)\n";
    return SimCommand::runDemo(path, out, err);
}

// What the messages call the window's --input.
constexpr const char* kInputCalled = "the input script";

std::optional<std::string> clashingFiles(const WindowGameOptions& window,
                                         const std::optional<std::filesystem::path>& prefsPath) {
    std::vector<NamedFile> written;
    if (window.screenshot) {
        written.push_back({"--screenshot", *window.screenshot});
    }
    if (!window.services.analyticsFile.empty()) {
        written.push_back({"--analytics", window.services.analyticsFile});
    }
    std::vector<NamedFile> kept = storeToKeep(prefsPath);
    if (window.input) {
        kept.push_back({kInputCalled, *window.input});
    }
    if (std::optional<std::string> clash = outputClash(written, kept)) {
        return clash;
    }
    return ServiceOptions::foreignAnalyticsFile(window.services);
}

}  // namespace

int App::run(const std::vector<std::string>& args) {
    CLI::App cli(kDescription, "pillars");
    cli.set_version_flag("--version", versionText(),
                         "Print the name and version (and the git describe of a build "
                         "from a checkout), then exit");
    useHelpLayout(cli);
    cli.footer(footer());
    std::string prefsPath;
    CLI::Option* prefsOption =
        cli.add_option("--prefs", prefsPath, "The preference store to use")->type_name("PATH");
    cli.require_subcommand(0, 1);

    std::string screenshotText;
    std::string framesText;
    std::string inputText;
    std::string seedText;
    CLI::Option* screenshotOption =
        cli.add_option("--screenshot", screenshotText, "Write the last picture of the window here (PNG)")
            ->type_name("FILE");
    CLI::Option* framesOption =
        cli.add_option("--frames", framesText, "Play this many frames of 1/60 s in the window, then stop")
            ->type_name("N");
    CLI::Option* inputOption =
        cli.add_option("--input", inputText, "Play an input script in the window")->type_name("FILE");
    CLI::Option* seedOption = cli.add_option("--seed", seedText, "The game's random seed")->type_name("N");

    PrefsCommand prefs(cli);
    SimCommand sim(cli);
    IconCommand icon(cli);
    ServiceOptions services(cli, false);
    addSubcommand(cli, "play", "Play the game in a window (without a display: the headless demo)", "");

    try {
        // CLI11 takes its arguments last first.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        cli.parse(reversed);
    } catch (const CLI::ParseError& e) {
        int code = cli.exit(e, out_, err_);
        return code == 0 ? 0 : kBadArguments;
    }

    // The options of the window game are the whole program's, so that they
    // may come before `play` or without it; given with another command they
    // would be taken and then ignored.
    if (prefs.chosen() || sim.chosen() || icon.chosen()) {
        const char* command = prefs.chosen() ? "prefs" : sim.chosen() ? "sim" : "paint-icon";
        const CLI::App* chosen = cli.get_subcommand(command);
        for (const CLI::Option* option : cli.get_options()) {
            if (option != prefsOption && option != cli.get_help_ptr() && option->count() > 0) {
                const std::string name = option->get_name();
                err_ << "pillars: " << name << " is not an option of `" << command << "`"
                     << (chosen->get_option_no_throw(name) != nullptr
                             ? "; give it after `" + std::string(command) + "`"
                             : std::string())
                     << "\n";
                return kBadArguments;
            }
        }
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
    if (icon.chosen()) {
        return icon.run(err_);
    }

    WindowGameOptions window;
    window.prefsPath = path;
    if (framesOption->count() > 0) {
        window.frames = parseWhole<std::uint64_t>(framesText);
        if (!window.frames || *window.frames == 0) {
            err_ << "pillars: --frames needs a whole number above 0, not '" << framesText << "'\n";
            return kBadArguments;
        }
    }
    if (seedOption->count() > 0) {
        // The window takes 0 for "from the clock", which is what no --seed does.
        std::optional<std::uint64_t> seed = parseWhole<std::uint64_t>(seedText);
        if (!seed || *seed == 0) {
            err_ << "pillars: --seed needs a whole number from 1 to 18446744073709551615, not '" << seedText
                 << "'\n";
            return kBadArguments;
        }
        window.seed = *seed;
    }
    if (inputOption->count() > 0) {
        // The window reads its script again when it starts; this only finds
        // what is wrong with it (the loads included, which only the build
        // list can tell) while nothing has been opened yet.
        SceneRegistry scenes;
        addGameScenes(scenes);
        if (std::optional<std::string> problem = readScriptFile(inputText, kInputCalled, &scenes).problem) {
            err_ << "pillars: " << *problem << "\n";
            return kBadArguments;
        }
        window.input = std::filesystem::path(inputText);
    }
    if (screenshotOption->count() > 0) {
        if (!window.frames) {
            err_ << "pillars: --screenshot needs --frames N\n";
            return kBadArguments;
        }
        if (!canWrite(screenshotText)) {
            err_ << "pillars: cannot write the screenshot to \"" << screenshotText << "\"\n";
            return kBadArguments;
        }
        window.screenshot = std::filesystem::path(screenshotText);
    }
    if (std::optional<std::string> message = services.read(window.services)) {
        err_ << "pillars: " << *message << "\n";
        return kBadArguments;
    }
    if (std::optional<std::string> clash = clashingFiles(window, path)) {
        err_ << "pillars: " << *clash << "\n";
        return kBadArguments;
    }
    // A window played by hand fits the screen and keeps its place for the
    // next start. One that plays a number of frames (for a picture) opens
    // at the game's own size, whatever the screen, so that its pictures
    // are the same everywhere, and neither reads nor changes the place.
    if (!window.frames) {
        window.fitDisplay = true;
        if (std::optional<std::filesystem::path> state = gameFolder(GameFolder::State, processEnvironment)) {
            window.placeFile = *state / "window.txt";
        }
    }
    if (!hasDisplay()) {
        if (window.screenshot || window.frames || window.input) {
            err_ << "pillars: --screenshot, --frames and --input need a display (DISPLAY or "
                    "WAYLAND_DISPLAY)\n";
            return kBadArguments;
        }
        return playDemo(path, out_, err_);
    }
    return runWindowGame(window, out_, err_);
}

int App::run(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return run(args);
}

}  // namespace pillars
