/*
 * Base for tests on the main menu: it connects an in-memory store to the engine, registers the
 * game's scenes, loads the menu and runs one frame before each test. The helpers step time, press
 * buttons by name and look the menu's components up anew at each call, because a reload replaces
 * the scene they belong to.
 */
#pragma once

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "prefs/Prefs.h"
#include "scenes/BuildList.h"
#include "screens/MenuManager.h"
#include "screens/mainpanelscritp.h"

namespace pillars::test {

// The real main menu on a store in memory, stepped at 60 Hz.
class MenuTest : public ::testing::Test {
protected:
    static constexpr float kStep = 1.0f / 60.0f;

    void SetUp() override {
        log::setStderrEnabled(false);
        engine.setPreferences(&store);
        addGameScenes(engine.scenes());
        engine.loadSceneNow("mainmenu");
        frames(1);
    }
    void TearDown() override { log::setStderrEnabled(true); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine.step(kStep);
        }
    }
    // Rounds to the nearest frame, so a quotient a hair under 30 still gives 30 frames for half a
    // second.
    void seconds(float s) { frames(static_cast<int>(std::lround(s / kStep))); }
    void click(const std::string& name) {
        Button* b = engine.findButton(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    // Loads the menu afresh, as a return from another scene does.
    void reload() {
        engine.loadSceneNow("mainmenu");
        frames(1);
    }
    std::string sceneName() const { return engine.activeScene()->name; }

    mainpanelscritp& menu() { return *engine.findFirst<mainpanelscritp>(); }
    MenuManager& modes() { return *engine.findFirst<MenuManager>(); }
    Prefs prefs() { return Prefs(store); }

    // Declared before the engine, which holds its address and so must be destroyed first.
    PreferenceStore store = PreferenceStore::openInMemory();
    LogCapture logs;
    Engine engine;
};

}  // namespace pillars::test
