#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/CommandLine.h"

namespace pillars {

class ServiceOptions;

// `pillars sim`: runs the game headless at a fixed step, with input from a
// script, from the autoplayer or from nobody, and reports what happened.
// This class is its command line and the checks of every value given;
// SimSession.h runs what it asks for.
//
// Standard output gets every line the game logs, exactly as the log writes
// it; standard error gets one summary line at the end:
//   frames=N sim_seconds=S wall_seconds=S fps=F scene=NAME build=N score=N best=N bones=N
// with "-" for a figure that does not apply.
//
// Exit codes: 0 done; 1 the store cannot be opened or saved, or the
// recording cannot be written at the end; 2 the command line or the input
// script is wrong, and then nothing is run, opened or written; 128 + N
// ended by signal N (TERM, INT, HUP), after the save and the summary.
class SimCommand {
public:
    // Adds the `sim` subcommand to `parent`.
    explicit SimCommand(CLI::App& parent);
    ~SimCommand();
    SimCommand(const SimCommand&) = delete;
    SimCommand& operator=(const SimCommand&) = delete;

    bool chosen() const;

    // Runs what was parsed, on the store at `prefsPath`, or at the default
    // place when no path was given.
    int run(const std::optional<std::filesystem::path>& prefsPath, std::ostream& out,
            std::ostream& err) const;

    // `sim --autoplay --seconds 60`: what the game shows until it has a window.
    static int runDemo(const std::optional<std::filesystem::path>& prefsPath, std::ostream& out,
                       std::ostream& err);

private:
    CLI::App* command_ = nullptr;
    std::unique_ptr<ServiceOptions> services_;
    CLI::Option* scene_ = nullptr;
    CLI::Option* buildIndex_ = nullptr;
    CLI::Option* seed_ = nullptr;
    CLI::Option* dt_ = nullptr;
    CLI::Option* seconds_ = nullptr;
    CLI::Option* frames_ = nullptr;
    CLI::Option* input_ = nullptr;
    CLI::Option* autoplay_ = nullptr;
    CLI::Option* skill_ = nullptr;
    CLI::Option* pauseInjector_ = nullptr;
    CLI::Option* record_ = nullptr;
    CLI::Option* tour_ = nullptr;
    CLI::Option* frameTimes_ = nullptr;
    // Every value is taken as text and read here, so that each bad one gets
    // a message of our own and NaN or "inf" never slips through.
    std::string sceneText_;
    std::string buildIndexText_;
    std::string seedText_;
    std::string dtText_;
    std::string secondsText_;
    std::string framesText_;
    std::string inputText_;
    std::string skillText_;
    std::string pauseInjectorText_;
    std::string recordText_;
    std::string tourText_;
    std::string frameTimesText_;
    bool autoplayFlag_ = false;
    bool progressFlag_ = false;
    bool memoryFlag_ = false;
    bool logSavesFlag_ = false;
    bool logFlushesFlag_ = false;
};

}  // namespace pillars
