#include "app/SimSession.h"

#include <chrono>
#include <memory>
#include <ostream>

#include "app/ExitCodes.h"
#include "app/LogToStream.h"
#include "app/PrefsCommand.h"
#include "app/SessionMeter.h"
#include "app/SimInput.h"
#include "app/SimRecorder.h"
#include "app/SimReport.h"
#include "core/Log.h"
#include "core/QuitSignals.h"
#include "engine/Engine.h"
#include "prefs/Prefs.h"
#include "scenes/BuildList.h"
#include "storage/PreferencePath.h"
#include "storage/PreferenceStore.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;

// Opens the session's store into `store`, with the game's rules for merging
// it and, when asked, a log line for every save; false when it cannot be.
bool openStore(std::optional<PreferenceStore>& store, const SimSession& session,
               const std::optional<fs::path>& prefsPath, std::ostream& err) {
    try {
        if (session.memoryStore && !prefsPath) {
            store.emplace(PreferenceStore::openInMemory());
        } else {
            // Saves go to disk on the store's thread: no frame waits for them.
            store.emplace(prefsPath ? *prefsPath : defaultPreferencePath(),
                          PreferenceStore::OpenOptions{.saveOnThread = true});
        }
    } catch (const PreferenceStoreError& e) {
        PrefsCommand::explainRefusal(e, "pillars sim", prefsPath, err);
        return false;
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
    if (session.logFlushes) {
        store->setFlushListener([] { log::line("store flushed"); });
    }
    return true;
}

}  // namespace

int runSimSession(const SimSession& session, const std::optional<fs::path>& prefsPath, std::ostream& out,
                  std::ostream& err) {
    // A signal to end ends the session like its last frame: saved and summed up.
    QuitSignals quit;
    // From the store's opening to its last save, whatever is logged is the
    // session's.
    LogToStream logToOut(out);
    std::optional<PreferenceStore> store;
    if (!openStore(store, session, prefsPath, err)) {
        return kFailed;
    }

    const double dt = session.dt;
    SimRecorder recorder(dt, session.record.has_value());
    SimLoadListener onLoad = [&recorder](const std::string& scene) {
        recorder.load(scene);
    };
    SimSummary summary;
    bool frameTimesFailed = false;
    int stoppedBy = 0;
    {
        Engine engine(EngineDef{session.seed});
        addGameScenes(engine.scenes());
        engine.setPreferences(&*store);
        ServiceSettings serviceSettings = session.services;
        // A quit never waits for a fetch the frame is waiting on.
        serviceSettings.quitting = [&quit] {
            return quit.received() != 0;
        };
        GameServices services(engine, *store, serviceSettings);
        engine.input().setObserver([&recorder](const InputChange& c) { recorder.input(c); });

        std::unique_ptr<InputBackend> backend;
        if (session.autoplay) {
            backend = std::make_unique<SimAutoplayer>(engine, session.skill, session.seed,
                                                      session.pauseChance, onLoad);
        } else {
            backend = std::make_unique<SimScriptPlayer>(engine, session.script, dt, err, onLoad);
        }
        std::unique_ptr<InputBackend> tour;
        if (session.tour > 0) {
            tour = std::make_unique<SimTour>(engine, *backend, session.scene, session.tour, onLoad);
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
        logEndingSignal(stoppedBy);
        summary.wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!meter.end(frame)) {
            err << "pillars sim: could not write the frame times to " << *session.frameTimes << "\n";
            frameTimesFailed = true;
        }
        summary.readGame(engine);
        // A run still going ends here, while the services can take its report.
        engine.closeScene();
        engine.setInputBackend(nullptr);
        engine.input().setObserver({});
    }

    int code = frameTimesFailed ? kFailed : 0;
    store->save();
    if (!store->flush()) {
        err << "pillars sim: could not save the store at " << store->path() << ": "
            << unsavedProgressNote(store->saveFault().value_or(PreferenceStoreFault::Refused)) << "\n";
        code = kFailed;
    }
    summary.readBest(*store);

    if (session.record && !recorder.write(*session.record, session.scene, session.seed)) {
        err << "pillars sim: could not write the recording to " << *session.record << "\n";
        code = kFailed;
    }

    err << summary.line() << "\n";
    // The shell's status for the signal, once everything is saved.
    return exitStatusAfter(code, stoppedBy);
}

}  // namespace pillars
