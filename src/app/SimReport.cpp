#include "app/SimReport.h"

#include <cstdio>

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
    Prefs prefs(store);
    if (prefs.has(keys::best)) {
        best = std::to_string(prefs.readInt(keys::best));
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
