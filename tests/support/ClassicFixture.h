#pragma once

#include <cmath>

#include <gtest/gtest.h>

#include "classic_run/genratestick.h"
#include "classic_run/player.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Collider2D.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "run/CamerMove.h"
#include "run/Gamemanager1.h"
#include "run/NEWPLAYER.h"
#include "run/NEWSTICK.h"
#include "run/offsetscript.h"
#include "support/SceneFixture.h"

namespace pillars::test {

// The real classic scene on a store in memory, stepped at 60 Hz; its ads
// need an analytics client, or they report its absence.
class ClassicTest : public SceneFixture {
protected:
    static constexpr float kLine = 2.27f;

    ClassicTest() : SceneFixture({.scene = "classic", .analytics = true}) {}

    // Grows the stick so that, lying flat, its end is at about `x`; lets go,
    // and waits for the hand-out 0.8 s later.
    void dropStickTo(float x) {
        float perFrame = kStep * stick().sclaingspeed;
        holdFrames(static_cast<int>(std::lround((x - stick().transform().position().x) / perFrame)));
        seconds(0.8f);
    }
    // Steps until `done` holds, at most `limit` frames; false if it never did.
    template <class F>
    bool until(F done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            frames(1);
        }
        return done();
    }

    // A solid body of this tag, centred at `at`, with `children` empty children.
    GameObject& body(const char* tag, Vec2 at, Vec2 size, int children = 0) {
        GameObjectDef def;
        def.name = tag;
        def.tag = tag;
        def.position = {at.x, at.y, 0.0f};
        GameObject& o = engine.createObject(def);
        ColliderDef c;
        c.size = size;
        o.addComponent<Collider2D>(c);
        for (int i = 0; i < children; ++i) {
            GameObjectDef childDef;
            childDef.name = std::string(tag) + "-child";
            childDef.parent = &o;
            engine.createObject(childDef);
        }
        engine.flushCreation();
        return o;
    }

    Gamemanager1& manager() { return *engine.findFirst<Gamemanager1>(); }
    genratestick& stick() { return *engine.findFirst<genratestick>(); }
    player& hero() { return *engine.findFirst<player>(); }
    NEWSTICK& judge() { return *stick().gameObject().getComponent<NEWSTICK>(); }
    NEWPLAYER& mainHero() { return *stick().newplayer->getComponent<NEWPLAYER>(); }
    GameObject& stickEnd() { return stick().transform().child(0)->gameObject(); }
    Bounds nextBounds() { return manager().nextcube->getComponent<Sprite>()->worldBounds(); }
    // How far ahead of the hero its ray starts.
    float probeLead() { return hero().raycaster->transform().position().x - hero().transform().position().x; }
    float cameraX() { return engine.mainCamera()->transform().position().x; }
};

}  // namespace pillars::test
