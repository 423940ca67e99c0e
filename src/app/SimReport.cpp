#include "app/SimReport.h"

#include <cstdio>
#include <optional>

#include "engine/Engine.h"
#include "engine/SceneRegistry.h"
#include "prefs/PrefKeys.h"
#include "prefs/Prefs.h"
#include "run/Gamemanager1.h"
#include "run/NEWPLAYER.h"

namespace pillars {

void SimSummary::readGame(const Engine& engine) {
    frames = engine.frameCount();
    simSeconds = engine.time().unscaledTime();
    if (const SceneInfo* s = engine.activeScene()) {
        scene = s->name;
        build = std::to_string(s->buildPosition);
    }
    if (const Gamemanager1* manager = engine.findFirst<Gamemanager1>()) {
        score = std::to_string(manager->socre);
    }
    // Only a hero that plays holds bones: the classic run's carries one
    // switched off, which never counts them.
    if (const NEWPLAYER* hero = engine.findFirst<NEWPLAYER>();
        hero != nullptr && hero->isActiveAndEnabled()) {
        bones = std::to_string(hero->cherrycount);
    }
}

void SimSummary::readBest(PreferenceStore& store) {
    // A row the game cannot read is no best of its own: it shows as none,
    // and the log has said why no best is saved over it.
    std::optional<PreferenceEntry> entry = store.entry(keys::best.name);
    if (entry && entry->kind == PreferenceKind::Integer) {
        best = std::to_string(entry->intValue);
    }
}

std::string SimSummary::line() const {
    std::string fps = wallSeconds > 0.0 ? decimalText(static_cast<double>(frames) / wallSeconds, 0) : "-";
    return "frames=" + std::to_string(frames) + " sim_seconds=" + decimalText(simSeconds, 3) +
           " wall_seconds=" + decimalText(wallSeconds, 3) + " fps=" + fps + " scene=" + scene +
           " build=" + build + " score=" + score + " best=" + best + " bones=" + bones;
}

std::string decimalText(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

}  // namespace pillars
