#include "app/WindowGame.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <ostream>
#include <thread>

#include "app/ExitCodes.h"
#include "app/FileChecks.h"
#include "app/PrefsCommand.h"
#include "audio/DeferredAudio.h"
#include "content/Art.h"
#include "content/SoundBank.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/QuitSignals.h"
#include "engine/Button.h"
#include "engine/Engine.h"
#include "prefs/Prefs.h"
#include "render/Png.h"
#include "replay/InputScript.h"
#include "replay/ScriptEventPlayer.h"
#include "run/Gamemanager1.h"
#include "scenes/BuildList.h"
#include "screens/playpanel.h"
#include "sdl/SdlAudio.h"
#include "sdl/SdlRenderer.h"
#include "sdl/SdlText.h"
#include "sdl/SdlWindow.h"
#include "storage/PreferencePath.h"
#include "storage/PreferenceStore.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;

constexpr float kStep = 1.0f / 60.0f;
// After a stall the game catches up this many steps per picture at most,
// and forgets the rest rather than racing.
constexpr int kMostStepsPerPicture = 5;
// The art is painted again when the game area's height changes this much.
constexpr float kRepaintChange = 0.25f;
constexpr float kAspect = 9.0f / 16.0f;

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' && std::string_view(v) != "0";
}

unsigned paintThreads() { return std::clamp(std::thread::hardware_concurrency(), 2u, 8u); }

void registerArt(SdlRenderer& renderer, const std::vector<PaintedArt>& art, float paintedFor) {
    for (const PaintedArt& a : art) {
        renderer.addTexture(a.name, a.image, a.style);
    }
    renderer.setArtHeight(paintedFor);
}

// An input script played by game frame: each event in the first frame that
// starts at or after its time.
class ScriptInput : public InputBackend {
public:
    ScriptInput(Engine& engine, std::vector<ScriptEvent> events)
        : engine_(engine), events_(std::move(events)) {}

    void poll(Input& input, std::uint64_t frame) override {
        while (next_ < events_.size() && scriptFrameOf(events_[next_].time, kStep) <= frame) {
            play(events_[next_++], input);
        }
    }

private:
    void play(const ScriptEvent& e, Input& /*input*/) {
        if (!playScriptEvent(engine_, e)) {
            log::error("click " + e.name + ": no active button");
        }
    }

    Engine& engine_;
    std::vector<ScriptEvent> events_;
    std::size_t next_ = 0;
};

// Lines for a watcher outside the window: which buttons can be pressed and
// the score, each time they change.
class UiTrace {
public:
    void check(const Engine& engine) {
        std::string names;
        for (const GameObject* o : engine.objects()) {
            if (o->isTemplate()) {
                continue;
            }
            if (const Button* b = o->getComponent<Button>(); b != nullptr && b->canClick()) {
                names += names.empty() ? "" : " ";
                names += o->name();
            }
        }
        if (names != buttons_) {
            buttons_ = names;
            log::line("ui: buttons " + (names.empty() ? std::string("-") : names));
        }
        if (const Gamemanager1* m = engine.findFirst<Gamemanager1>(); m != nullptr && m->socre != score_) {
            score_ = m->socre;
            log::line("ui: score " + std::to_string(score_));
        }
    }

private:
    std::string buttons_ = "?";
    std::int32_t score_ = INT_MIN;
};

void pauseRun(Engine& engine) {
    playpanel* panel = engine.findFirst<playpanel>();
    if (panel != nullptr && panel->mainpanel.alive() && panel->mainpanel->activeInHierarchy()) {
        panel->pausebutton();
        log::line("window: focus lost, run paused");
    }
}

fs::path screenshotPath(std::uint64_t frame) {
    const char* dir = std::getenv("PILLARS_SCREENSHOT_DIR");
    fs::path base = dir != nullptr && *dir != '\0' ? fs::path(dir) : fs::current_path();
    return base / ("pillars-" + std::to_string(frame) + ".png");
}

}  // namespace

int runWindowGame(const WindowGameOptions& options, std::ostream& /*out*/, std::ostream& err) {
    // Read everything that can be wrong before a window opens.
    std::vector<ScriptEvent> script;
    if (options.input) {
        ScriptFile read = readScriptFile(*options.input, "the input script", nullptr);
        if (read.problem) {
            err << "pillars: " << *read.problem << "\n";
            return kBadArguments;
        }
        script = std::move(read.events);
    }

    // A signal to end closes the game as its window's close button would.
    // Ours, not SDL's: SDL's would only see TERM and INT, and a hang-up
    // would still kill the game unsaved.
    QuitSignals quit;
    leaveQuitSignalsToTheGame();

    // A store that cannot be opened ends the game before anything is painted.
    std::optional<PreferenceStore> store;
    try {
        // Saves go to disk on the store's thread: no frame waits for them.
        store.emplace(options.prefsPath ? *options.prefsPath : defaultPreferencePath(),
                      PreferenceStore::OpenOptions{.saveOnThread = true});
    } catch (const PreferenceStoreError& e) {
        PrefsCommand::explainRefusal(e, "pillars", options.prefsPath, err);
        return kFailed;
    }
    addMergeRules(*store);

    // The pictures and the font are made while the window opens.
    const float guessedHeight = static_cast<float>(letterbox(options.width, options.height, kAspect).h);
    auto art = std::async(std::launch::async,
                          [guessedHeight] { return paintArt(gameArt(guessedHeight), paintThreads()); });
    auto font = std::async(std::launch::async, [] { return findFontFile(); });

    const bool fixedFrames = options.frames.has_value();
    std::optional<SdlWindow> window;
    try {
        WindowOptions w;
        w.width = options.width;
        w.height = options.height;
        // Pictures for a file come at the game's pace, not the display's.
        w.vsync = !fixedFrames;
        window.emplace(w, kAspect);
    } catch (const WindowError& e) {
        err << "pillars: " << e.what() << "\n";
        art.wait();
        return kFailed;
    }

    SdlRenderer renderer(window->renderer(), font.get(), kAspect);
    float paintedFor = guessedHeight;
    registerArt(renderer, art.get(), paintedFor);
    float areaHeight = window->gameArea().h;
    auto repaintIfNeeded = [&] {
        if (areaHeight > 0.0f && std::abs(areaHeight - paintedFor) > paintedFor * kRepaintChange) {
            paintedFor = areaHeight;
            registerArt(renderer, paintArt(gameArt(paintedFor), paintThreads()), paintedFor);
        }
    };
    repaintIfNeeded();

    std::uint64_t seed =
        options.seed != 0
            ? options.seed
            : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    int code = 0;
    int stoppedBy = 0;
    // Outlives the engine, which plays through it. The sound card is looked
    // for once the first picture is up: finding it (or finding there is
    // none) can take longer than all the rest of the start.
    DeferredAudio audio;
    auto openSound = [&audio] {
        if (audio.attached()) {
            return false;
        }
        std::unique_ptr<SampledAudioOutput> device = openAudio();
        registerGameSounds(*device);
        audio.attach(std::move(device));
        return true;
    };
    {
        Engine engine(EngineDef{seed});
        addGameScenes(engine.scenes());
        engine.setPreferences(&*store);
        engine.setRenderer(&renderer);
        engine.setAudio(&audio);
        ServiceSettings serviceSettings = options.services;
        serviceSettings.drawAds = true;
        GameServices services(engine, *store, serviceSettings);
        std::optional<ScriptInput> scripted;
        if (!script.empty()) {
            scripted.emplace(engine, std::move(script));
            engine.setInputBackend(&*scripted);
        }
        std::vector<const SceneInfo*> scenes = engine.scenes().all();
        if (scenes.empty()) {
            err << "pillars: the build list is empty\n";
            return kFailed;
        }
        engine.loadSceneNow(scenes.front()->name);

        bool wantShot = false;
        // A game that loses focus may be closed or killed next.
        window->setOnFocusLost([&engine, &store] {
            pauseRun(engine);
            store->flush();
        });
        window->setOnResize([&](PixelRect area) { areaHeight = area.h; });
        window->setOnKey([&](WindowKey key) {
            if (key == WindowKey::Stats) {
                renderer.setStatsVisible(!renderer.statsVisible());
            } else {
                wantShot = true;
                renderer.captureNextFrame();
            }
        });
        const bool trace = envSet("PILLARS_TRACE_UI");
        UiTrace tracer;

        // Frame statistics, over half a second at a time.
        auto statsFrom = std::chrono::steady_clock::now();
        int statsFrames = 0;
        bool unsavedShown = false;
        auto noteFrame = [&] {
            ++statsFrames;
            auto now = std::chrono::steady_clock::now();
            double seconds = std::chrono::duration<double>(now - statsFrom).count();
            if (seconds >= 0.5) {
                char line[160];
                std::snprintf(line, sizeof line, "%.2f ms  %.0f fps  %zu objects  %s",
                              seconds * 1000.0 / statsFrames, statsFrames / seconds, engine.objects().size(),
                              window->rendererName().c_str());
                // Saves that fail (a full disk) show in the corner line,
                // brought up once; F3 hides it again.
                std::string text = line;
                if (std::optional<PreferenceStoreFault> fault = store->saveFault()) {
                    text = unsavedProgressNote(*fault) + "  |  " + text;
                    if (!unsavedShown) {
                        renderer.setStatsVisible(true);
                        unsavedShown = true;
                    }
                } else {
                    unsavedShown = false;
                }
                renderer.setStatsText(text);
                statsFrom = now;
                statsFrames = 0;
            }
        };
        auto writeShot = [&] {
            if (!wantShot) {
                return;
            }
            wantShot = false;
            if (std::optional<PixelImage> shot = renderer.takeCapture()) {
                fs::path path = screenshotPath(engine.frameCount());
                if (writePng(path, *shot)) {
                    log::line("screenshot: " + path.string());
                } else {
                    log::error("the screenshot could not be written to " + path.string());
                }
            }
        };

        if (fixedFrames) {
            for (std::uint64_t i = 0; i < *options.frames && !window->closeRequested() &&
                                      !engine.quitRequested() && quit.received() == 0;
                 ++i) {
                if (i > 0) {
                    openSound();
                }
                window->poll(engine.input(), engine.frameCount());
                repaintIfNeeded();
                if (i + 1 == *options.frames && options.screenshot) {
                    renderer.captureNextFrame();
                }
                engine.step(kStep);
                if (trace) {
                    tracer.check(engine);
                }
                noteFrame();
                writeShot();
            }
            stoppedBy = quit.received();
            if (options.screenshot) {
                std::optional<PixelImage> shot = renderer.takeCapture();
                // Told to end before the last frame, there is no last picture:
                // the signal's status says why.
                const bool cutShort = !shot && stoppedBy != 0;
                if (!cutShort && (!shot || !writePng(*options.screenshot, *shot))) {
                    err << "pillars: the screenshot could not be written to " << options.screenshot->string()
                        << "\n";
                    code = kFailed;
                }
            }
        } else {
            RealClock clock(0.25f);
            double owed = 0.0;
            while (!window->closeRequested() && !engine.quitRequested() && quit.received() == 0) {
                // The game stood still while the card was looked for.
                if (engine.frameCount() > 0 && openSound()) {
                    clock.tick();
                }
                window->poll(engine.input(), engine.frameCount());
                repaintIfNeeded();
                owed = std::min(owed + clock.tick(), static_cast<double>(kMostStepsPerPicture * kStep));
                int steps = static_cast<int>(owed / kStep);
                if (steps == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                for (int s = 0; s < steps; ++s) {
                    renderer.setDrawing(s + 1 == steps);
                    engine.step(kStep);
                    owed -= kStep;
                    if (trace) {
                        tracer.check(engine);
                    }
                }
                noteFrame();
                writeShot();
            }
            stoppedBy = quit.received();
        }
        logEndingSignal(stoppedBy);
        if (!fixedFrames) {
            log::line("window: closed");
        }
        engine.setRenderer(nullptr);
        engine.setInputBackend(nullptr);
        engine.setAudio(nullptr);
    }
    store->save();
    if (!store->flush()) {
        err << "pillars: could not save the store at " << store->path() << "\n";
        code = kFailed;
    }
    return exitStatusAfter(code, stoppedBy);
}

}  // namespace pillars
