#pragma once

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/Log.h"
#include "engine/Button.h"
#include "engine/Engine.h"
#include "prefs/Prefs.h"
#include "scenes/BuildList.h"
#include "screens/MenuManager.h"
#include "screens/mainpanelscritp.h"
#include "storage/PreferenceStore.h"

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
    void seconds(float s) { frames(static_cast<int>(std::lround(s / kStep))); }
    void click(const std::string& name) {
        Button* b = engine.findButton(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    // A real touch: down and up at one point of the screen, so only the
    // topmost button there, if any, is pressed.
    void tapAt(Vec2 at) {
        engine.input().push(InputEvent::PrimaryDown, at);
        engine.input().push(InputEvent::PrimaryUp, at);
        frames(2);
    }
    void tap(const std::string& name) {
        Button* b = engine.findButton(name);
        ASSERT_NE(b, nullptr) << name;
        tapAt(b->rect().center());
    }
    void backKey() {
        engine.input().push(InputEvent::BackDown);
        frames(3);
        engine.input().push(InputEvent::BackUp);
        frames(1);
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

    PreferenceStore store = PreferenceStore::openInMemory();
    LogCapture logs;
    Engine engine;
};

}  // namespace pillars::test
