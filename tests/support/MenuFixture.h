#pragma once

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "engine/Button.h"
#include "screens/MenuManager.h"
#include "screens/mainpanelscritp.h"
#include "support/SceneFixture.h"

namespace pillars::test {

// The real main menu on a store in memory, stepped at 60 Hz.
class MenuTest : public SceneFixture {
protected:
    explicit MenuTest(SceneSetup setup = {.scene = "mainmenu"}) : SceneFixture(std::move(setup)) {}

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
    std::string sceneName() const { return engine.activeScene()->name; }

    mainpanelscritp& menu() { return *engine.findFirst<mainpanelscritp>(); }
    MenuManager& modes() { return *engine.findFirst<MenuManager>(); }
};

}  // namespace pillars::test
