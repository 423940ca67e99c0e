// The game in a window. Sections: the helpers (the input script, the trace of
// buttons and score, pausing on focus loss, screenshot paths); the session
// (its start, its turns at a fixed step or following the clock, its end);
// runWindowGame, which starts one and hands it to the window loop.
#include "app/WindowGame.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <future>
#include <iterator>
#include <ostream>
#include <thread>
#include <vector>

#include "app/ExitCodes.h"
#include "app/FileChecks.h"
#include "app/PrefsCommand.h"
#include "app/WindowLoop.h"
#include "app/WindowScreenshots.h"
#include "audio/DeferredAudio.h"
#include "content/Art.h"
#include "content/ArtPainting.h"
#include "content/GameIcon.h"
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
#include "scenes/RunPanels.h"
#include "sdl/SdlAudio.h"
#include "sdl/SdlRenderer.h"
#include "sdl/SdlText.h"
#include "sdl/SdlWindow.h"
#include "sdl/WindowPlacement.h"
#include "storage/PreferencePath.h"
#include "storage/PreferenceStore.h"
#include "storage/SavedFiles.h"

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
// How long the note after a screenshot stays: three seconds.
constexpr std::uint64_t kToastFrames = 180;

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' && std::string_view(v) != "0";
}

unsigned paintThreads() { return std::clamp(std::thread::hardware_concurrency(), 2u, 8u); }

void upload(SdlRenderer& renderer, const std::vector<PaintedArt>& art) {
    for (const PaintedArt& a : art) {
        renderer.addTexture(a.name, a.image, a.style);
    }
}

// Pictures already uploaded, their pixels let go on a thread of their own:
// handing the skies' megabytes back to the system took 1 to 1.5 ms, which
// the first frame need not wait for. Each release waits for the one before.
class PixelRelease {
public:
    void add(PaintedArt art) { pending_.push_back(std::move(art)); }
    void add(std::vector<PaintedArt> art) { std::move(art.begin(), art.end(), std::back_inserter(pending_)); }
    // Lets go of what was added since the last time.
    void release() {
        if (pending_.empty()) {
            return;
        }
        if (done_.valid()) {
            done_.wait();
        }
        done_ = std::async(std::launch::async, [art = std::move(pending_)]() mutable { art.clear(); });
        pending_.clear();
    }
    ~PixelRelease() {
        if (done_.valid()) {
            done_.wait();
        }
    }

private:
    std::vector<PaintedArt> pending_;
    std::future<void> done_;
};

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
    if (kit::pauseOnFocusLoss(engine)) {
        log::line("window: focus lost, run paused");
    }
}

std::optional<WindowPlace> readPlace(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) {
        return std::nullopt;
    }
    std::optional<WindowPlace> place = parsePlace(line);
    if (!place) {
        log::line("window: the place kept in " + file.string() + " is not one; the window fits the display");
    }
    return place;
}

// Written whole to a file beside it and moved over it, so that a kill in
// the middle leaves the last place or this one, never half of one.
void writePlace(const fs::path& file, const WindowPlace& place) {
    if (place.width <= 0 || place.height <= 0) {
        return;
    }
    std::error_code ec = makePrivateFolders(file.parent_path());
    const fs::path part = file.string() + ".part";
    if (!ec) {
        std::ofstream out(part, std::ios::trunc);
        out << placeText(place);
        out.close();
        if (!out) {
            ec = std::make_error_code(std::errc::io_error);
        } else {
            fs::rename(part, file, ec);
        }
    }
    if (ec) {
        fs::remove(part, ec);
        log::line("window: its place could not be kept in " + file.string());
    }
}

// One game in a window, from its start to its save, played one turn of the
// loop at a time by whoever drives the loop (app/WindowLoop.h).
class WindowSession : public WindowFrames {
public:
    explicit WindowSession(const WindowGameOptions& options) : options_(options) {}

    // Everything up to the first frame: kStarted, or the exit code.
    int start(std::ostream& err);

    FrameOutcome frame() override { return fixedFrames_ ? fixedFrame() : realTimeFrame(); }
    int finish(std::ostream& err) override;
    void saveNow() override {
        store_->save();
        store_->flush();
    }
    std::uint64_t frameCount() const override { return engine_->frameCount(); }

private:
    FrameOutcome fixedFrame();
    FrameOutcome realTimeFrame();
    // The game area's height before the renderer tells it.
    float guessedHeight() const {
        return static_cast<float>(letterbox(openedWidth_, openedHeight_, kAspect).h);
    }
    bool playing() const {
        return !window_->closeRequested() && !engine_->quitRequested() && quit_->received() == 0;
    }
    void openStore();
    void repaintIfNeeded();
    bool uploadNow(const std::string& name);
    void uploadFinishedArt();
    void stopPainting();
    bool openDevices();
    void noteFrame();
    void writeShot();

    WindowGameOptions options_;
    std::optional<QuitSignals> quit_;
    std::optional<PreferenceStore> store_;
    // The art still being painted, until every picture is uploaded.
    std::optional<ArtPainting> painting_;
    PixelRelease uploaded_;
    std::future<std::string> font_;
    bool fixedFrames_ = false;
    std::optional<SdlWindow> window_;
    std::optional<SdlRenderer> renderer_;
    int openedWidth_ = 0;
    int openedHeight_ = 0;
    float paintedFor_ = 0.0f;
    float areaHeight_ = 0.0f;
    int code_ = 0;
    int stoppedBy_ = 0;
    // Outlives the engine, which plays through it. The sound card (and the
    // game controllers) are looked for once the first picture is up:
    // finding it (or finding there is none) can take longer than all the
    // rest of the start.
    DeferredAudio audio_;
    // The sound card until its sounds are made, and their making.
    std::unique_ptr<SampledAudioOutput> device_;
    std::future<std::vector<GameSound>> sounds_;
    std::optional<Engine> engine_;
    std::optional<GameServices> services_;
    std::optional<ScriptInput> scripted_;
    bool wantShot_ = false;
    // The frame the screenshot's note goes at; 0: none shown.
    std::uint64_t toastUntil_ = 0;
    bool trace_ = false;
    UiTrace tracer_;
    // Frame statistics, over half a second at a time.
    std::chrono::steady_clock::time_point statsFrom_;
    int statsFrames_ = 0;
    bool unsavedShown_ = false;
    std::uint64_t framesPlayed_ = 0;
    std::optional<RealClock> clock_;
    double owed_ = 0.0;
};

int WindowSession::start(std::ostream& err) {
    // Read everything that can be wrong before a window opens.
    std::vector<ScriptEvent> script;
    if (options_.input) {
        ScriptFile read = readScriptFile(*options_.input, "the input script", nullptr);
        if (read.problem) {
            err << "pillars: " << *read.problem << "\n";
            return kBadArguments;
        }
        script = std::move(read.events);
    }

    // A signal to end closes the game as its window's close button would.
    // Ours, not SDL's: SDL's would only see TERM and INT, and a hang-up
    // would still kill the game unsaved.
    quit_.emplace();
    leaveQuitSignalsToTheGame();

    // A store that cannot be opened ends the game before anything is shown.
    // It opens on a thread while SDL starts its video and opens the window,
    // hidden until the store said yes: a second copy of the game, which the
    // store turns away, shows no window. The painters start only after it.
    // In the browser, where the store's files live on the page's thread, it
    // opens here, before the window, as it must.
    const bool storeBesideWindow = storeThreadsAvailable();
    std::future<void> storeOpening =
        std::async(storeBesideWindow ? std::launch::async : std::launch::deferred, [this] { openStore(); });
    if (!storeBesideWindow) {
        storeOpening.wait();
    }
    std::exception_ptr storeFailed;
    auto storeOpened = [&storeOpening, &storeFailed] {
        try {
            storeOpening.get();
        } catch (...) {
            storeFailed = std::current_exception();
        }
        return !storeFailed;
    };

    fixedFrames_ = options_.frames.has_value();
    std::optional<std::string> windowFailed;
    try {
        WindowOptions w;
        // The menu entry's name, and the installed icons' picture.
        w.title = kWindowTitle;
        w.icon = art::gameIcon(kWindowIconSize);
        w.width = options_.width;
        w.height = options_.height;
        w.fitDisplay = options_.fitDisplay;
        if (options_.placeFile) {
            w.remembered = readPlace(*options_.placeFile);
        }
        w.hidden = storeBesideWindow;
        // Pictures for a file come at the game's pace, not the display's.
        w.vsync = !fixedFrames_;
        // The pictures are painted, and the font found, while the window's
        // renderer starts; the first frame waits only for the pictures it
        // draws. Not before the window: painters at work while SDL started
        // its video and opened the window made that 7 to 10 ms longer.
        w.opened = [this, &storeOpened](int pixelWidth, int pixelHeight) {
            openedWidth_ = pixelWidth;
            openedHeight_ = pixelHeight;
            if (!storeOpened()) {
                return;
            }
            const bool helped = options_.art != WindowGameOptions::ArtLoading::WhenDrawn;
            painting_.emplace(gameArt(guessedHeight()), helped ? paintThreads() : 0u,
                              ArtPainting::WorkerPriority::Background);
            font_ = std::async(std::launch::async, [] { return findFontFile(); });
        };
        window_.emplace(w, kAspect);
    } catch (const WindowError& e) {
        windowFailed = e.what();
    }
    if (storeOpening.valid()) {
        storeOpened();
    }
    if (storeFailed) {
        window_.reset();
        try {
            std::rethrow_exception(storeFailed);
        } catch (const PreferenceStoreError& e) {
            PrefsCommand::explainRefusal(e, "pillars", options_.prefsPath, err);
            return kFailed;
        }
    }
    if (windowFailed) {
        err << "pillars: " << *windowFailed << "\n";
        return kFailed;
    }
    window_->show();

    renderer_.emplace(window_->renderer(), font_.get(), kAspect);
    renderer_->recordTexts(options_.textsMade);
    paintedFor_ = guessedHeight();
    renderer_->setArtHeight(paintedFor_);
    if (options_.art == WindowGameOptions::ArtLoading::BeforeFirstFrame) {
        std::vector<PaintedArt> art = painting_->takeAll();
        upload(*renderer_, art);
        uploaded_.add(std::move(art));
        uploaded_.release();
        painting_.reset();
    } else {
        renderer_->setPictureSource([this](const std::string& name) { return uploadNow(name); });
        uploadFinishedArt();
    }
    areaHeight_ = window_->gameArea().h;
    repaintIfNeeded();

    std::uint64_t seed =
        options_.seed != 0
            ? options_.seed
            : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    engine_.emplace(EngineDef{seed, kButtonSound});
    Engine& engine = *engine_;
    addGameScenes(engine.scenes());
    engine.setPreferences(&*store_);
    engine.setRenderer(&*renderer_);
    engine.setAudio(&audio_);
    ServiceSettings serviceSettings = options_.services;
    serviceSettings.drawAds = true;
    services_.emplace(engine, *store_, serviceSettings);
    if (!script.empty()) {
        scripted_.emplace(engine, std::move(script));
        engine.setInputBackend(&*scripted_);
    }
    std::vector<const SceneInfo*> scenes = engine.scenes().all();
    if (scenes.empty()) {
        err << "pillars: the build list is empty\n";
        scripted_.reset();
        services_.reset();
        engine_.reset();
        return kFailed;
    }
    engine.loadSceneNow(scenes.front()->name);

    // A game that loses focus may be closed or killed next.
    window_->setOnFocusLost([&engine, this] {
        pauseRun(engine);
        store_->flush();
    });
    window_->setOnResize([this](PixelRect area) { areaHeight_ = area.h; });
    window_->setOnKey([this](WindowKey key) {
        if (key == WindowKey::Stats) {
            renderer_->setStatsVisible(!renderer_->statsVisible());
        } else {
            wantShot_ = true;
            renderer_->captureNextFrame();
        }
    });
    trace_ = envSet("PILLARS_TRACE_UI");
    statsFrom_ = std::chrono::steady_clock::now();
    if (!fixedFrames_) {
        clock_.emplace(0.25f);
    }
    return kStarted;
}

void WindowSession::openStore() {
    // Saves go to disk on the store's thread: no frame waits for them.
    store_.emplace(options_.prefsPath ? *options_.prefsPath : defaultPreferencePath(),
                   PreferenceStore::OpenOptions{.saveOnThread = true});
    addMergeRules(*store_);
}

void WindowSession::repaintIfNeeded() {
    if (areaHeight_ > 0.0f && std::abs(areaHeight_ - paintedFor_) > paintedFor_ * kRepaintChange) {
        paintedFor_ = areaHeight_;
        // Pictures of the old size still on their way are dropped.
        stopPainting();
        upload(*renderer_, paintArt(gameArt(paintedFor_), paintThreads()));
        renderer_->setArtHeight(paintedFor_);
    }
}

bool WindowSession::uploadNow(const std::string& name) {
    std::optional<PaintedArt> art = painting_ ? painting_->take(name) : std::nullopt;
    if (!art) {
        return false;
    }
    renderer_->addTexture(art->name, art->image, art->style);
    // Let go with the next frame's finished pictures: one thread for the
    // few a frame takes this way.
    uploaded_.add(std::move(*art));
    return true;
}

void WindowSession::uploadFinishedArt() {
    if (!painting_) {
        return;
    }
    std::vector<PaintedArt> art = painting_->takeFinished();
    upload(*renderer_, art);
    uploaded_.add(std::move(art));
    uploaded_.release();
    if (painting_->done()) {
        stopPainting();
    }
}

void WindowSession::stopPainting() {
    renderer_->setPictureSource(nullptr);
    painting_.reset();
}

bool WindowSession::openDevices() {
    if (audio_.attached()) {
        return false;
    }
    if (!device_) {
        window_->openPads();
        device_ = openAudio();
        // The sounds, the menu's music the longest of them, take some tens
        // of milliseconds to make: on a thread, heard from the frame they
        // are ready in, so that no frame waits for them.
        sounds_ = std::async(std::launch::async,
                             [rate = device_->sampleRate()] { return synthesizeGameSounds(rate); });
        return true;
    }
    if (sounds_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return false;
    }
    const int rate = device_->sampleRate();
    for (GameSound& sound : sounds_.get()) {
        device_->addClip(std::move(sound.name), std::move(sound.samples), rate);
    }
    audio_.attach(std::move(device_));
    return false;
}

void WindowSession::noteFrame() {
    ++statsFrames_;
    auto now = std::chrono::steady_clock::now();
    double seconds = std::chrono::duration<double>(now - statsFrom_).count();
    if (seconds >= 0.5) {
        char line[160];
        std::snprintf(line, sizeof line, "%.2f ms  %.0f fps  %zu objects  %s",
                      seconds * 1000.0 / statsFrames_, statsFrames_ / seconds, engine_->objects().size(),
                      window_->rendererName().c_str());
        // Saves that fail (a full disk) show in the corner line, brought up
        // once; F3 hides it again.
        std::string text = line;
        if (std::optional<PreferenceStoreFault> fault = store_->saveFault()) {
            text = unsavedProgressNote(*fault) + "  |  " + text;
            if (!unsavedShown_) {
                renderer_->setStatsVisible(true);
                unsavedShown_ = true;
            }
        } else {
            unsavedShown_ = false;
        }
        renderer_->setStatsText(text);
        statsFrom_ = now;
        statsFrames_ = 0;
    }
}

void WindowSession::writeShot() {
    if (toastUntil_ != 0 && engine_->frameCount() >= toastUntil_) {
        renderer_->setToast("");
        toastUntil_ = 0;
    }
    if (!wantShot_) {
        return;
    }
    wantShot_ = false;
    if (std::optional<PixelImage> shot = renderer_->takeCapture()) {
        SavedShot saved =
            saveScreenshot(*shot, screenshotFolders(processEnvironment), std::chrono::system_clock::now());
        if (saved.path) {
            log::line("screenshot: " + saved.path->string());
            renderer_->setToast("Screenshot saved to " + saved.path->string());
        } else {
            log::error("the screenshot could not be written: " + saved.problem);
            renderer_->setToast("Screenshot not saved: " + saved.problem);
        }
        toastUntil_ = engine_->frameCount() + kToastFrames;
    }
}

FrameOutcome WindowSession::fixedFrame() {
    if (framesPlayed_ >= *options_.frames || !playing()) {
        return FrameOutcome::Stop;
    }
    uploadFinishedArt();
    if (framesPlayed_ > 0) {
        openDevices();
    }
    window_->poll(engine_->input(), engine_->frameCount());
    repaintIfNeeded();
    if (framesPlayed_ + 1 == *options_.frames && options_.screenshot) {
        renderer_->captureNextFrame();
    }
    engine_->step(kStep);
    // Ended by the game in this frame (Exit, then Yes) or by the window's
    // close: the picture asked for is this frame's, the last one.
    if (options_.screenshot && quit_->received() == 0 && !playing() && framesPlayed_ + 1 < *options_.frames) {
        renderer_->captureLastFrame();
    }
    if (trace_) {
        tracer_.check(*engine_);
    }
    noteFrame();
    writeShot();
    ++framesPlayed_;
    return FrameOutcome::Played;
}

FrameOutcome WindowSession::realTimeFrame() {
    if (!playing()) {
        return FrameOutcome::Stop;
    }
    uploadFinishedArt();
    // The game stood still while the card was looked for.
    if (engine_->frameCount() > 0 && openDevices()) {
        clock_->tick();
    }
    window_->poll(engine_->input(), engine_->frameCount());
    repaintIfNeeded();
    owed_ = std::min(owed_ + clock_->tick(), static_cast<double>(kMostStepsPerPicture * kStep));
    int steps = static_cast<int>(owed_ / kStep);
    if (steps == 0) {
        return FrameOutcome::Early;
    }
    for (int s = 0; s < steps; ++s) {
        renderer_->setDrawing(s + 1 == steps);
        engine_->step(kStep);
        owed_ -= kStep;
        if (trace_) {
            tracer_.check(*engine_);
        }
    }
    noteFrame();
    writeShot();
    return FrameOutcome::Played;
}

int WindowSession::finish(std::ostream& err) {
    stoppedBy_ = quit_->received();
    if (fixedFrames_ && options_.screenshot) {
        std::optional<PixelImage> shot = renderer_->takeCapture();
        // Told to end before the last frame, there is no last picture: the
        // signal's status says why.
        const bool cutShort = !shot && stoppedBy_ != 0;
        if (!cutShort && (!shot || !writePng(*options_.screenshot, *shot))) {
            err << "pillars: the screenshot could not be written to " << options_.screenshot->string()
                << "\n";
            code_ = kFailed;
        }
    }
    logEndingSignal(stoppedBy_);
    if (!fixedFrames_) {
        log::line("window: closed");
    }
    // A run still going ends here, while the services can take its report.
    engine_->closeScene();
    engine_->setRenderer(nullptr);
    engine_->setInputBackend(nullptr);
    engine_->setAudio(nullptr);
    scripted_.reset();
    services_.reset();
    engine_.reset();
    // The last save goes to disk and the store's file is closed while the
    // window closes: the one waits for the disk, the other for the display.
    uploaded_.release();
    store_->save();
    const fs::path storePath = store_->path();
    std::future<bool> closed = std::async(std::launch::async, [this] {
        const bool saved = store_->flush();
        store_.reset();
        return saved;
    });
    if (options_.placeFile) {
        writePlace(*options_.placeFile, window_->place());
    }
    renderer_.reset();
    window_.reset();
    if (!closed.get()) {
        err << "pillars: could not save the store at " << storePath << "\n";
        code_ = kFailed;
    }
    return exitStatusAfter(code_, stoppedBy_);
}

}  // namespace

int runWindowGame(const WindowGameOptions& options, std::ostream& /*out*/, std::ostream& err) {
    auto session = std::make_unique<WindowSession>(options);
    if (int code = session->start(err); code != kStarted) {
        return code;
    }
    return runWindowLoop(std::move(session), err);
}

}  // namespace pillars
