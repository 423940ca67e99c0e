#include "app/SimCommand.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <ostream>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/GameServices.h"
#include "app/PrefsCommand.h"
#include "app/SessionMeter.h"
#include "core/Log.h"
#include "core/QuitSignals.h"
#include "core/Random.h"
#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/SceneRegistry.h"
#include "prefs/PrefKeys.h"
#include "prefs/Prefs.h"
#include "replay/Autoplayer.h"
#include "replay/InputScript.h"
#include "replay/ScriptEventPlayer.h"
#include "run/Gamemanager1.h"
#include "run/NEWPLAYER.h"
#include "scenes/BuildList.h"
#include "storage/PreferencePath.h"
#include "storage/PreferenceStore.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;

constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

constexpr double kDefaultDt = 1.0 / 60.0;
constexpr double kDefaultSeconds = 60.0;
constexpr double kDefaultSkill = 0.95;
// Below this a frame is not much longer than the tolerance that maps a
// script's times to frames, and two frames could share one time.
constexpr double kShortestDt = 1e-4;
// The last frame index scriptFrameOf can still tell apart.
constexpr std::uint64_t kMostFrames = std::uint64_t{1} << 52;

constexpr Vec2 kCentre{0.5f, 0.5f};

// What one session runs, every value checked.
struct Session {
    std::string scene;
    std::uint64_t seed = 1;
    float dt = static_cast<float>(kDefaultDt);
    std::uint64_t frames = 0;
    bool autoplay = false;
    float skill = static_cast<float>(kDefaultSkill);
    // The autoplayer's chance each frame of pausing the run (0: never).
    double pauseChance = 0.0;
    std::vector<ScriptEvent> script;
    std::optional<fs::path> record;
    // Every so many frames the next scene of the build list is loaded.
    std::uint64_t tour = 0;
    std::optional<fs::path> frameTimes;
    bool progress = false;
    bool memoryReport = false;
    bool logSaves = false;
    ServiceSettings services;
    // The demo plays on a store of its own: the bot's runs are not the player's.
    bool memoryStore = false;
};

struct Summary {
    std::uint64_t frames = 0;
    double simSeconds = 0.0;
    double wallSeconds = 0.0;
    std::string scene = "-";
    std::string build = "-";
    std::string score = "-";
    std::string best = "-";
    std::string bones = "-";
};

std::optional<double> parseReal(const std::string& text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (text.empty() || ec != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

template <class T>
std::optional<T> parseWhole(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::string buildList(const SceneRegistry& scenes) {
    std::string out;
    for (const SceneInfo* s : scenes.all()) {
        out += out.empty() ? "" : ", ";
        out += std::to_string(s->buildPosition) + " " + s->name;
    }
    return out.empty() ? "(empty)" : out;
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::optional<std::string> readFile(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::nullopt;
    }
    return text;
}

// Opens the file for adding, which changes nothing, and removes it again if
// it was not there: the recording is only written once the session is over.
bool canWrite(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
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

// The game's log to the given stream for the life of the session, and not
// to standard error, so that standard output carries the log alone.
class LogToStream {
public:
    explicit LogToStream(std::ostream& out) : state_(std::make_shared<State>()) {
        state_->out = &out;
        log::setStderrEnabled(false);
        std::weak_ptr<State> weak = state_;
        id_ = log::addListener([weak](const LogLine& line) {
            if (auto state = weak.lock()) {
                std::lock_guard lock(state->mutex);
                if (state->out != nullptr) {
                    // Flushed line by line: a session killed from outside has
                    // logged everything up to its last moment.
                    *state->out << (line.level == LogLevel::Error ? "error: " : "") << line.text << '\n'
                                << std::flush;
                    // A reader that has gone (a pipe into head) ends the log,
                    // not the session: nothing more is tried on that stream.
                    if (!*state->out) {
                        state->out = nullptr;
                    }
                }
            }
        });
    }
    ~LogToStream() {
        log::removeListener(id_);
        {
            std::lock_guard lock(state_->mutex);
            state_->out = nullptr;
        }
        log::setStderrEnabled(true);
    }
    LogToStream(const LogToStream&) = delete;
    LogToStream& operator=(const LogToStream&) = delete;

private:
    struct State {
        std::mutex mutex;
        std::ostream* out = nullptr;
    };
    std::shared_ptr<State> state_;
    int id_ = 0;
};

using LoadListener = std::function<void(const std::string& scene)>;

// Plays a script: each event in the first frame that starts at or after its
// time.
class ScriptPlayer : public InputBackend {
public:
    ScriptPlayer(Engine& engine, const std::vector<ScriptEvent>& events, double dt, std::ostream& err,
                 LoadListener onLoad)
        : engine_(engine), events_(events), err_(err), onLoad_(std::move(onLoad)) {
        frames_.reserve(events_.size());
        for (const ScriptEvent& e : events_) {
            frames_.push_back(scriptFrameOf(e.time, dt));
        }
    }

    void poll(Input& input, std::uint64_t frame) override {
        while (next_ < events_.size() && frames_[next_] <= frame) {
            play(events_[next_], input);
            ++next_;
        }
    }

private:
    void play(const ScriptEvent& e, Input& /*input*/) {
        if (!playScriptEvent(engine_, e)) {
            err_ << "click " << e.name << ": no active button\n";
        }
        if (e.action == ScriptAction::Load) {
            onLoad_(e.name);
        }
    }

    Engine& engine_;
    const std::vector<ScriptEvent>& events_;
    std::vector<std::uint64_t> frames_;
    std::size_t next_ = 0;
    std::ostream& err_;
    LoadListener onLoad_;
};

// The autoplayer (which draws from a random stream of its own, so that a
// replay of its recording gets the same game). Its restarts are scene loads,
// not input, so they are reported to be recorded as such.
class OwnStreamAutoplayer : public InputBackend {
public:
    OwnStreamAutoplayer(Engine& engine, float skill, std::uint64_t seed, double pauseChance,
                        LoadListener onLoad)
        : engine_(engine), player_(engine, skill, seed), onLoad_(std::move(onLoad)) {
        player_.setPauseChance(pauseChance);
    }

    void poll(Input& input, std::uint64_t frame) override {
        int runs = player_.runsStarted();
        player_.poll(input, frame);
        if (player_.runsStarted() != runs && engine_.activeScene() != nullptr) {
            onLoad_(engine_.activeScene()->name);
        }
    }

private:
    Engine& engine_;
    Autoplayer player_;
    LoadListener onLoad_;
};

// Loads the scenes of the build list in turn, one every so many frames,
// starting after the session's first scene, as a script's load lines would,
// before the player behind it gets its turn. The turn is kept here, not read
// from the scene playing, so that every scene gets its share whatever the
// player does in between.
class TourBackend : public InputBackend {
public:
    TourBackend(Engine& engine, InputBackend& player, const std::string& first, std::uint64_t every,
                LoadListener onLoad)
        : engine_(engine), player_(player), every_(every), onLoad_(std::move(onLoad)) {
        for (const SceneInfo* s : engine.scenes().all()) {
            order_.push_back(s->name);
        }
        auto at = std::find(order_.begin(), order_.end(), first);
        next_ = at == order_.end() ? 0 : static_cast<std::size_t>(at - order_.begin()) + 1;
    }

    void poll(Input& input, std::uint64_t frame) override {
        if (frame > 0 && frame % every_ == 0 && !order_.empty()) {
            const std::string& name = order_[next_ % order_.size()];
            ++next_;
            engine_.loadScene(name);
            onLoad_(name);
        }
        player_.poll(input, frame);
    }

private:
    Engine& engine_;
    InputBackend& player_;
    std::uint64_t every_;
    LoadListener onLoad_;
    std::vector<std::string> order_;
    std::size_t next_ = 0;
};

// Every event as it reaches the engine, at the start time of its frame
// rounded to the microsecond (within the tolerance that maps it back).
class Recorder {
public:
    // Without a recording to write nothing is kept: a long session would
    // otherwise grow by every tap it ever made.
    Recorder(double dt, bool keep) : dt_(dt), keep_(keep) {}

    void setFrame(std::uint64_t frame) { frame_ = frame; }

    void input(InputEvent event, Vec2 at) {
        if (!keep_) {
            return;
        }
        ScriptEvent e;
        e.time = now();
        switch (event) {
            case InputEvent::PrimaryDown:
                e.action = ScriptAction::Press;
                break;
            case InputEvent::PrimaryUp:
                e.action = ScriptAction::Release;
                break;
            case InputEvent::BackDown:
                e.action = ScriptAction::BackDown;
                break;
            case InputEvent::BackUp:
                e.action = ScriptAction::BackUp;
                break;
        }
        if ((event == InputEvent::PrimaryDown || event == InputEvent::PrimaryUp) && !(at == kCentre)) {
            e.at = at;
        }
        events_.push_back(std::move(e));
    }

    void load(const std::string& scene) {
        if (!keep_) {
            return;
        }
        ScriptEvent e;
        e.time = now();
        e.action = ScriptAction::Load;
        e.name = scene;
        events_.push_back(std::move(e));
    }

    const std::vector<ScriptEvent>& events() const { return events_; }

private:
    double now() const { return std::round(static_cast<double>(frame_) * dt_ * 1e6) / 1e6; }

    double dt_;
    bool keep_;
    std::uint64_t frame_ = 0;
    std::vector<ScriptEvent> events_;
};

std::string summaryLine(const Summary& s) {
    std::string fps = s.wallSeconds > 0.0 ? fixed(static_cast<double>(s.frames) / s.wallSeconds, 0) : "-";
    return "frames=" + std::to_string(s.frames) + " sim_seconds=" + fixed(s.simSeconds, 3) +
           " wall_seconds=" + fixed(s.wallSeconds, 3) + " fps=" + fps + " scene=" + s.scene +
           " build=" + s.build + " score=" + s.score + " best=" + s.best + " bones=" + s.bones;
}

int runSession(const Session& session, const std::optional<fs::path>& prefsPath, std::ostream& out,
               std::ostream& err) {
    // A signal to end ends the session like its last frame: saved and summed up.
    QuitSignals quit;
    // From the store's opening to its last save, whatever is logged is the
    // session's.
    LogToStream logToOut(out);
    std::optional<PreferenceStore> store;
    try {
        if (session.memoryStore && !prefsPath) {
            store.emplace(PreferenceStore::openInMemory());
        } else {
            store.emplace(prefsPath ? *prefsPath : defaultPreferencePath());
        }
    } catch (const PreferenceStoreError& e) {
        PrefsCommand::explainRefusal(e, "pillars sim", prefsPath, err);
        return kFailed;
    }
    addMergeRules(*store);

    if (session.logSaves) {
        store->setSaveListener([](const std::vector<PreferenceEntry>& changed) {
            std::string line = "store saving:";
            for (const PreferenceEntry& e : changed) {
                line += " " + e.key + "=";
                line += e.kind == PreferenceKind::Integer ? std::to_string(e.intValue)
                                                          : "\"" + e.textValue + "\"";
            }
            log::line(line);
        });
    }

    const double dt = session.dt;
    Recorder recorder(dt, session.record.has_value());
    LoadListener onLoad = [&recorder](const std::string& scene) {
        recorder.load(scene);
    };
    Summary summary;
    bool frameTimesFailed = false;
    int stoppedBy = 0;
    {
        Engine engine(EngineDef{session.seed});
        addGameScenes(engine.scenes());
        engine.setPreferences(&*store);
        GameServices services(engine, *store, session.services);
        engine.input().setObserver([&recorder](InputEvent e, Vec2 at) { recorder.input(e, at); });

        std::unique_ptr<InputBackend> backend;
        if (session.autoplay) {
            backend = std::make_unique<OwnStreamAutoplayer>(engine, session.skill, session.seed,
                                                            session.pauseChance, onLoad);
        } else {
            backend = std::make_unique<ScriptPlayer>(engine, session.script, dt, err, onLoad);
        }
        std::unique_ptr<InputBackend> tour;
        if (session.tour > 0) {
            tour = std::make_unique<TourBackend>(engine, *backend, session.scene, session.tour, onLoad);
        }
        engine.setInputBackend(tour ? tour.get() : backend.get());

        SessionMeterDef meterDef;
        meterDef.frames = session.frames;
        meterDef.frameTimes = session.frameTimes;
        meterDef.progress = session.progress;
        meterDef.memoryReport = session.memoryReport;
        SessionMeter meter(meterDef, err);
        if (!meter.begin()) {
            err << "pillars sim: could not write the frame times to " << *session.frameTimes << "\n";
            return kFailed;
        }

        engine.loadSceneNow(session.scene);
        auto started = std::chrono::steady_clock::now();
        const bool timed = meter.watchesFrames();
        std::uint64_t frame = 0;
        for (; frame < session.frames && quit.received() == 0; ++frame) {
            recorder.setFrame(frame);
            if (timed) {
                auto before = std::chrono::steady_clock::now();
                engine.step(session.dt);
                meter.frameDone(frame, std::chrono::steady_clock::now() - before);
            } else {
                engine.step(session.dt);
            }
            // The game's exit button ends the session like its last frame.
            if (engine.quitRequested()) {
                ++frame;
                break;
            }
        }
        stoppedBy = quit.received();
        if (stoppedBy != 0) {
            log::line(QuitSignals::name(stoppedBy) + ": saving and quitting");
        }
        summary.wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!meter.end(frame)) {
            err << "pillars sim: could not write the frame times to " << *session.frameTimes << "\n";
            frameTimesFailed = true;
        }
        summary.frames = engine.frameCount();
        summary.simSeconds = engine.time().unscaledTime();
        if (const SceneInfo* scene = engine.activeScene()) {
            summary.scene = scene->name;
            summary.build = std::to_string(scene->buildPosition);
        }
        if (const Gamemanager1* manager = engine.findFirst<Gamemanager1>()) {
            summary.score = std::to_string(manager->socre);
        }
        if (const NEWPLAYER* hero = engine.findFirst<NEWPLAYER>()) {
            summary.bones = std::to_string(hero->cherrycount);
        }
        engine.setInputBackend(nullptr);
        engine.input().setObserver({});
    }

    int code = frameTimesFailed ? kFailed : 0;
    if (!store->save()) {
        err << "pillars sim: could not save the store at " << store->path() << "\n";
        code = kFailed;
    }
    Prefs prefs(*store);
    if (prefs.has(keys::best)) {
        summary.best = std::to_string(prefs.readInt(keys::best));
    }

    if (session.record) {
        std::ofstream file(*session.record, std::ios::binary | std::ios::trunc);
        file << "# pillars sim recording: scene " << session.scene << ", seed " << session.seed << ", dt "
             << fixed(dt, 9) << "\n"
             << formatInputScript(recorder.events());
        file.close();
        if (!file) {
            err << "pillars sim: could not write the recording to " << *session.record << "\n";
            code = kFailed;
        }
    }

    err << summaryLine(summary) << "\n";
    // The shell's status for the signal, once everything is saved; a
    // failure to save says more.
    if (code == 0 && stoppedBy != 0) {
        code = QuitSignals::exitStatus(stoppedBy);
    }
    return code;
}

}  // namespace

SimCommand::SimCommand(CLI::App& parent) {
    command_ = parent.add_subcommand("sim", "Run the game headless at a fixed step and report what happened");
    command_->footer(
        "Standard output gets every line the game logs; standard error gets one summary line at the end "
        "(frames, sim_seconds, wall_seconds, fps, scene, build, score, best, bones; - where a figure does "
        "not "
        "apply).\n"
        "An input file holds one event a line, TIME EVENT, the time in seconds since the start: press [X Y], "
        "release [X Y], tap [X Y], back, back-down, back-up, click NAME, load NAME; # starts a comment.\n"
        "Exit codes: 0 done; 1 the store cannot be opened or saved, or the recording cannot be written; "
        "2 wrong arguments or a bad input file, and then nothing is run or written; 128+N ended by signal N "
        "(TERM, INT, HUP), after the save and the summary.");
    // Lets --prefs, an option of the whole program, come after the subcommand.
    command_->fallthrough();

    scene_ = command_
                 ->add_option("--scene", sceneText_,
                              "Start in the scene of this name (default: the first "
                              "of the build list)")
                 ->type_name("NAME");
    buildIndex_ = command_
                      ->add_option("--build-index", buildIndexText_,
                                   "Start in the scene at this build "
                                   "position")
                      ->type_name("N");
    seed_ = command_->add_option("--seed", seedText_, "Seed of the game's random numbers (default 1)")
                ->type_name("N");
    dt_ = command_->add_option("--dt", dtText_, "Length of a frame (default 1/60; 0.0001 to 1)")
              ->type_name("SECONDS");
    seconds_ =
        command_->add_option("--seconds", secondsText_, "Simulated time to run (default 60)")->type_name("S");
    frames_ = command_->add_option("--frames", framesText_, "Number of frames to run")->type_name("N");
    input_ = command_->add_option("--input", inputText_, "Play the input script in FILE")->type_name("FILE");
    autoplay_ = command_->add_flag("--autoplay", autoplayFlag_, "Let the autoplayer play");
    skill_ = command_
                 ->add_option("--skill", skillText_,
                              "The autoplayer's chance to land each stick (0 to 1, "
                              "default 0.95)")
                 ->type_name("P");
    pauseInjector_ = command_
                         ->add_option("--pause-injector", pauseInjectorText_,
                                      "Let the autoplayer pause and resume the run at random moments, with "
                                      "chance P in each frame it could (0 to 1); the outcome stays the same")
                         ->type_name("P");
    record_ =
        command_->add_option("--record", recordText_, "Write the session's input to FILE as an input script")
            ->type_name("FILE");

    tour_ = command_
                ->add_option("--tour", tourText_,
                             "Load the next scene of the build list every N frames (after the last, the "
                             "first)")
                ->type_name("N");
    frameTimes_ = command_
                      ->add_option("--frame-times", frameTimesText_,
                                   "Write the wall time of every frame to FILE, one \"FRAME MICROSECONDS\" "
                                   "line each")
                      ->type_name("FILE");
    command_->add_flag("--progress", progressFlag_, "Draw a progress bar on standard error");
    command_->add_flag("--memory-report", memoryFlag_,
                       "Print the resident memory after 10000 frames and at the end (\"memory: ...\" on "
                       "standard error, before the summary)");
    command_->add_flag("--log-saves", logSavesFlag_,
                       "Log every save of the store with the entries it changes (\"store saving: KEY=VALUE "
                       "...\")");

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
    Session session;

    double dt = kDefaultDt;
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
        std::optional<std::uint64_t> frames = parseWhole<std::uint64_t>(framesText_);
        if (!frames || *frames == 0 || *frames > kMostFrames) {
            return bad("--frames must be a whole number from 1 to " + std::to_string(kMostFrames) +
                       ", not \"" + framesText_ + "\"");
        }
        session.frames = *frames;
    } else {
        double seconds = kDefaultSeconds;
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
        std::optional<double> value = parseReal(skillText_);
        if (!value || *value < 0.0 || *value > 1.0) {
            return bad("--skill must be a number from 0 to 1, not \"" + skillText_ + "\"");
        }
        session.skill = static_cast<float>(*value);
    }
    if (pauseInjector_->count() > 0) {
        std::optional<double> value = parseReal(pauseInjectorText_);
        if (!value || *value < 0.0 || *value > 1.0) {
            return bad("--pause-injector must be a number from 0 to 1, not \"" + pauseInjectorText_ + "\"");
        }
        session.pauseChance = *value;
    }

    SceneRegistry scenes;
    addGameScenes(scenes);
    if (scene_->count() > 0) {
        if (scenes.find(sceneText_) == nullptr) {
            return bad("no scene named \"" + sceneText_ + "\"; the build list: " + buildList(scenes));
        }
        session.scene = sceneText_;
    } else if (buildIndex_->count() > 0) {
        std::optional<int> index = parseWhole<int>(buildIndexText_);
        const SceneInfo* scene = index ? scenes.at(*index) : nullptr;
        if (scene == nullptr) {
            return bad("no scene at build index \"" + buildIndexText_ +
                       "\"; the build list: " + buildList(scenes));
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

    if (input_->count() > 0) {
        fs::path path = inputText_;
        std::optional<std::string> text = readFile(path);
        if (!text) {
            return bad("cannot read the input file " + path.string());
        }
        try {
            session.script = parseInputScript(*text);
        } catch (const InputScriptError& e) {
            return bad(path.string() + ":" + std::to_string(e.line()) + ": " + e.reason());
        }
        for (const ScriptEvent& e : session.script) {
            if (e.action == ScriptAction::Load && scenes.find(e.name) == nullptr) {
                return bad(path.string() + ":" + std::to_string(e.line) + ": no scene named \"" + e.name +
                           "\"; the build list: " + buildList(scenes));
            }
        }
    }

    if (record_->count() > 0) {
        if (recordText_.empty() || !canWrite(recordText_)) {
            return bad("cannot write the recording to \"" + recordText_ + "\"");
        }
        session.record = fs::path(recordText_);
    }

    if (tour_->count() > 0) {
        std::optional<std::uint64_t> every = parseWhole<std::uint64_t>(tourText_);
        if (!every || *every == 0 || *every > kMostFrames) {
            return bad("--tour must be a whole number of frames from 1 to " + std::to_string(kMostFrames) +
                       ", not \"" + tourText_ + "\"");
        }
        session.tour = *every;
    }

    if (frameTimes_->count() > 0) {
        if (frameTimesText_.empty() || !canWrite(frameTimesText_) ||
            (record_->count() > 0 && fs::path(frameTimesText_) == fs::path(recordText_))) {
            return bad("cannot write the frame times to \"" + frameTimesText_ + "\"");
        }
        session.frameTimes = fs::path(frameTimesText_);
    }
    session.progress = progressFlag_;
    session.memoryReport = memoryFlag_;
    session.logSaves = logSavesFlag_;

    if (std::optional<std::string> message = services_->read(session.services)) {
        return bad(*message);
    }

    // Every file the session writes is one of its own: a recording written
    // over the store or the script would destroy it, analytics lines added
    // to the store would damage it.
    auto samePlace = [](const fs::path& a, const fs::path& b) {
        std::error_code ec;
        if (fs::equivalent(a, b, ec)) {
            return true;
        }
        return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
    };
    std::vector<std::pair<std::string, fs::path>> written;
    if (session.record) {
        written.emplace_back("--record", *session.record);
    }
    if (session.frameTimes) {
        written.emplace_back("--frame-times", *session.frameTimes);
    }
    if (!session.services.analyticsFile.empty()) {
        written.emplace_back("--analytics", session.services.analyticsFile);
    }
    std::vector<std::pair<std::string, fs::path>> kept;
    try {
        kept.emplace_back("the preference store", prefsPath ? *prefsPath : defaultPreferencePath());
    } catch (const PreferenceStoreError&) {
        // Said when the session opens it.
    }
    if (input_->count() > 0) {
        kept.emplace_back("the input file", fs::path(inputText_));
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
        for (std::size_t j = i + 1; j < written.size(); ++j) {
            if (samePlace(written[i].second, written[j].second)) {
                return bad(written[i].first + " and " + written[j].first + " name the same file \"" +
                           written[i].second.string() + "\"");
            }
        }
        for (const auto& [what, path] : kept) {
            if (samePlace(written[i].second, path)) {
                return bad(written[i].first + " \"" + written[i].second.string() + "\" is " + what);
            }
        }
    }
    session.services.deterministic = true;
    session.services.faultSeed = session.seed;

    return runSession(session, prefsPath, out, err);
}

int SimCommand::runDemo(const std::optional<fs::path>& prefsPath, std::ostream& out, std::ostream& err) {
    SceneRegistry scenes;
    addGameScenes(scenes);
    std::vector<const SceneInfo*> all = scenes.all();
    if (all.empty()) {
        err << "pillars: the build list is empty\n";
        return kFailed;
    }
    Session session;
    session.scene = all.front()->name;
    session.autoplay = true;
    session.memoryStore = true;
    session.services.deterministic = true;
    session.frames = scriptFrameOf(kDefaultSeconds, session.dt);
    return runSession(session, prefsPath, out, err);
}

}  // namespace pillars
