#include "app/SimCommand.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/ExitCodes.h"
#include "app/FileChecks.h"
#include "app/GameServices.h"
#include "app/NumberText.h"
#include "app/SimSession.h"
#include "engine/SceneRegistry.h"
#include "replay/InputScript.h"
#include "scenes/BuildList.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;

// Below this a frame is not much longer than the tolerance that maps a
// script's times to frames, and two frames could share one time.
constexpr double kShortestDt = 1e-4;
// The last frame index scriptFrameOf can still tell apart.
constexpr std::uint64_t kMostFrames = std::uint64_t{1} << 52;

// A number of frames the session can count, from 1 to kMostFrames.
std::optional<std::uint64_t> parseFrames(const std::string& text) {
    std::optional<std::uint64_t> frames = parseWhole<std::uint64_t>(text);
    if (!frames || *frames == 0 || *frames > kMostFrames) {
        return std::nullopt;
    }
    return frames;
}

// The end of `sim --help`.
std::string footer() {
    return "Standard output gets every line the game logs; standard error gets one summary line at the end "
           "(frames, sim_seconds, wall_seconds, fps, scene, build, score, best, bones; - where a figure does "
           "not apply).\n"
           "An input file holds one event a line, TIME EVENT, the time in seconds since the start: press [X "
           "Y], "
           "release [X Y], tap [X Y], back, back-down, back-up, click NAME, load NAME, key NAME, key-down "
           "NAME, "
           "key-up NAME, pad BUTTON, pad-down BUTTON, pad-up BUTTON; # starts a comment. Keys go by SDL's "
           "key "
           "names (Return, Space, Escape, Backspace, Tab, Up, Down, Left, Right, Shift), pad buttons by "
           "SDL's "
           "controller button names (a, b, x, y, back, guide, start, leftstick, rightstick, leftshoulder, "
           "rightshoulder, dpup, dpdown, dpleft, dpright), in any case.\n\n" +
           helpList("Exit status",
                    {
                        {"0", "Done"},
                        {"1", "The store cannot be opened or saved, or the recording cannot be written"},
                        {"2", "Wrong arguments or a bad input file, and then nothing is run or written"},
                        {"128+N", "Ended by signal N (TERM, INT, HUP), after the save and the summary"},
                    });
}

}  // namespace

SimCommand::SimCommand(CLI::App& parent) {
    command_ = addSubcommand(parent, "sim", "Run the game headless at a fixed step and report what happened",
                             footer());

    auto text = [this](const std::string& name, std::string& into, const std::string& help,
                       const std::string& typeName) {
        return command_->add_option(name, into, help)->type_name(typeName);
    };
    scene_ = text("--scene", sceneText_,
                  "Start in the scene of this name (default: the first of the build list)", "NAME");
    buildIndex_ = text("--build-index", buildIndexText_, "Start in the scene at this build position", "N");
    seed_ = text("--seed", seedText_, "Seed of the game's random numbers (default 1)", "N");
    dt_ = text("--dt", dtText_, "Length of a frame (default 1/60; 0.0001 to 1)", "SECONDS");
    seconds_ = text("--seconds", secondsText_, "Simulated time to run (default 60)", "S");
    frames_ = text("--frames", framesText_, "Number of frames to run", "N");
    input_ = text("--input", inputText_, "Play the input script in FILE", "FILE");
    autoplay_ = command_->add_flag("--autoplay", autoplayFlag_, "Let the autoplayer play");
    skill_ =
        text("--skill", skillText_, "The autoplayer's chance to land each stick (0 to 1, default 0.95)", "P");
    pauseInjector_ =
        text("--pause-injector", pauseInjectorText_,
             "Let the autoplayer pause and resume the run at random moments, with chance P in each "
             "frame it could (0 to 1); the outcome stays the same",
             "P");
    record_ = text("--record", recordText_, "Write the session's input to FILE as an input script", "FILE");
    tour_ = text("--tour", tourText_,
                 "Load the next scene of the build list every N frames (after the last, the first)", "N");
    frameTimes_ =
        text("--frame-times", frameTimesText_,
             "Write the wall time of every frame to FILE, one \"FRAME MICROSECONDS\" line each", "FILE");
    command_->add_flag("--progress", progressFlag_, "Draw a progress bar on standard error");
    command_->add_flag("--memory-report", memoryFlag_,
                       "Print the resident memory after 10000 frames and at the end (\"memory: ...\" on "
                       "standard error, before the summary)");
    command_->add_flag("--log-saves", logSavesFlag_,
                       "Log every save of the store with the entries it changes (\"store saving: KEY=VALUE "
                       "...\")");
    command_->add_flag("--log-flushes", logFlushesFlag_,
                       "Log every flush of the store that leaves all its saves on disk (\"store flushed\")");

    services_ = std::make_unique<ServiceOptions>(*command_, true);

    scene_->excludes(buildIndex_);
    seconds_->excludes(frames_);
    input_->excludes(autoplay_);
    skill_->needs(autoplay_);
    pauseInjector_->needs(autoplay_);
}

SimCommand::~SimCommand() = default;

bool SimCommand::chosen() const { return command_->parsed(); }

int SimCommand::run(const std::optional<fs::path>& prefsPath, std::ostream& out, std::ostream& err) const {
    // Every value is checked before anything is opened, so that a typo never
    // creates a store or a recording.
    auto bad = [&err](const std::string& message) {
        err << "pillars sim: " << message << "\n";
        return kBadArguments;
    };
    SimSession session;

    double dt = kSimDefaultDt;
    if (dt_->count() > 0) {
        std::optional<double> value = parseReal(dtText_);
        if (!value || *value < kShortestDt || *value > 1.0) {
            return bad("--dt must be a number of seconds from 0.0001 to 1, not \"" + dtText_ + "\"");
        }
        dt = *value;
    }
    session.dt = static_cast<float>(dt);
    // The engine steps in floats; frame starts are counted in the step it is given.
    const double stepped = session.dt;

    if (seed_->count() > 0) {
        std::optional<std::uint64_t> seed = parseWhole<std::uint64_t>(seedText_);
        if (!seed) {
            return bad("--seed must be a whole number from 0 to 18446744073709551615, not \"" + seedText_ +
                       "\"");
        }
        session.seed = *seed;
    }

    if (frames_->count() > 0) {
        std::optional<std::uint64_t> frames = parseFrames(framesText_);
        if (!frames) {
            return bad("--frames must be a whole number from 1 to " + std::to_string(kMostFrames) +
                       ", not \"" + framesText_ + "\"");
        }
        session.frames = *frames;
    } else {
        double seconds = kSimDefaultSeconds;
        if (seconds_->count() > 0) {
            std::optional<double> value = parseReal(secondsText_);
            if (!value || *value <= 0.0) {
                return bad("--seconds must be a number of seconds above 0, not \"" + secondsText_ + "\"");
            }
            seconds = *value;
        }
        std::uint64_t frames = scriptFrameOf(seconds, stepped);
        if (frames > kMostFrames) {
            return bad("--seconds " + secondsText_ + " is more frames than can be counted");
        }
        // Any time above zero runs at least the first frame.
        session.frames = std::max<std::uint64_t>(frames, 1);
    }

    session.autoplay = autoplay_->count() > 0;
    if (skill_->count() > 0) {
        std::optional<double> value = parseShare(skillText_);
        if (!value) {
            return bad("--skill must be a number from 0 to 1, not \"" + skillText_ + "\"");
        }
        session.skill = static_cast<float>(*value);
    }
    if (pauseInjector_->count() > 0) {
        std::optional<double> value = parseShare(pauseInjectorText_);
        if (!value) {
            return bad("--pause-injector must be a number from 0 to 1, not \"" + pauseInjectorText_ + "\"");
        }
        session.pauseChance = *value;
    }

    SceneRegistry scenes;
    addGameScenes(scenes);
    if (scene_->count() > 0) {
        if (scenes.find(sceneText_) == nullptr) {
            return bad("no scene named \"" + sceneText_ + "\"; the build list: " + buildListText(scenes));
        }
        session.scene = sceneText_;
    } else if (buildIndex_->count() > 0) {
        std::optional<int> index = parseWhole<int>(buildIndexText_);
        const SceneInfo* scene = index ? scenes.at(*index) : nullptr;
        if (scene == nullptr) {
            return bad("no scene at build index \"" + buildIndexText_ +
                       "\"; the build list: " + buildListText(scenes));
        }
        session.scene = scene->name;
    } else {
        std::vector<const SceneInfo*> all = scenes.all();
        if (all.empty()) {
            err << "pillars sim: the build list is empty\n";
            return kFailed;
        }
        session.scene = all.front()->name;
    }

    constexpr const char* kInputCalled = "the input file";
    if (input_->count() > 0) {
        ScriptFile script = readScriptFile(inputText_, kInputCalled, &scenes);
        if (script.problem) {
            return bad(*script.problem);
        }
        session.script = std::move(script.events);
    }

    if (record_->count() > 0) {
        if (!canWrite(recordText_)) {
            return bad("cannot write the recording to \"" + recordText_ + "\"");
        }
        session.record = fs::path(recordText_);
    }

    if (tour_->count() > 0) {
        std::optional<std::uint64_t> every = parseFrames(tourText_);
        if (!every) {
            return bad("--tour must be a whole number of frames from 1 to " + std::to_string(kMostFrames) +
                       ", not \"" + tourText_ + "\"");
        }
        session.tour = *every;
    }

    if (frameTimes_->count() > 0) {
        if (!canWrite(frameTimesText_) ||
            (record_->count() > 0 && fs::path(frameTimesText_) == fs::path(recordText_))) {
            return bad("cannot write the frame times to \"" + frameTimesText_ + "\"");
        }
        session.frameTimes = fs::path(frameTimesText_);
    }
    session.progress = progressFlag_;
    session.memoryReport = memoryFlag_;
    session.logSaves = logSavesFlag_;
    session.logFlushes = logFlushesFlag_;

    if (std::optional<std::string> message = services_->read(session.services)) {
        return bad(*message);
    }

    std::vector<NamedFile> written;
    if (session.record) {
        written.push_back({"--record", *session.record});
    }
    if (session.frameTimes) {
        written.push_back({"--frame-times", *session.frameTimes});
    }
    if (!session.services.analyticsFile.empty()) {
        written.push_back({"--analytics", session.services.analyticsFile});
    }
    std::vector<NamedFile> kept = storeToKeep(prefsPath);
    if (input_->count() > 0) {
        kept.push_back({kInputCalled, fs::path(inputText_)});
    }
    if (std::optional<std::string> clash = outputClash(written, kept)) {
        return bad(*clash);
    }
    if (std::optional<std::string> foreign = ServiceOptions::foreignAnalyticsFile(session.services)) {
        return bad(*foreign);
    }
    session.services.deterministic = true;
    session.services.faultSeed = session.seed;

    return runSimSession(session, prefsPath, out, err);
}

int SimCommand::runDemo(const std::optional<fs::path>& prefsPath, std::ostream& out, std::ostream& err) {
    SceneRegistry scenes;
    addGameScenes(scenes);
    std::vector<const SceneInfo*> all = scenes.all();
    if (all.empty()) {
        err << "pillars: the build list is empty\n";
        return kFailed;
    }
    SimSession session;
    session.scene = all.front()->name;
    session.autoplay = true;
    session.memoryStore = true;
    session.services.deterministic = true;
    session.frames = scriptFrameOf(kSimDefaultSeconds, session.dt);
    return runSimSession(session, prefsPath, out, err);
}

}  // namespace pillars
