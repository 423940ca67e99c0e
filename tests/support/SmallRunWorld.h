#pragma once

#include <string>
#include <vector>

#include "engine/Collider2D.h"
#include "engine/Engine.h"
#include "engine/ObjectRef.h"
#include "engine/Physics2D.h"
#include "engine/Physics2DInternal.h"

namespace pillars::test {

// Notes every physics report as "frame event:self<-other".
struct Heard : ComponentBase<Heard> {
    std::vector<std::string>* log = nullptr;
    void note(const std::string& what, Collider2D& other) {
        log->push_back(std::to_string(engine().time().frameCount()) + " " + what + ":" + gameObject().name() +
                       "<-" + other.gameObject().name());
    }
    void onCollisionEnter2D(const Collision2D& c) override { note("contact", *c.other); }
    void onTriggerEnter2D(Collider2D& other) override { note("enter", other); }
    void onTriggerExit2D(Collider2D& other) override { note("exit", other); }
};

// A small run: a moving hero whose box is off its origin (as the game's is,
// so that Box2D's step rounds its position), two pillars, a bone that comes
// and goes, and a stick that grows. Everything is done to it through the
// transforms and components, as the game does.
struct SmallRunWorld {
    // `calls`, if given, notes every call made to Box2D from the first body.
    explicit SmallRunWorld(Physics2DDef physics = {}, Box2DCallLog* calls = nullptr)
        : engine(EngineDef{.physics = physics}) {
        Physics2DInternals::setCallLog(engine.physics(), calls);
        hero = &add("hero", {0.35f, 0, 0}, {{0.5f, 0.7f}, {0.0f, 0.4f}, false, BodyType::Moving});
        add("pillar", {0, 0, 0}, {{1.0f, 7.12f}, {0.0f, -3.56f}, false, BodyType::Static});
        far = &add("far", {3.5f, 0, 0}, {{1.0f, 7.12f}, {0.0f, -3.56f}, false, BodyType::Static});
        stick = &add("stick", {0.5f, 0, 0}, {{0.03f, 1.0f}, {0.0f, 0.5f}, false, BodyType::Static});
        stick->transform().setLocalScale({1.0f, 0.0f, 1.0f});
        addBone();
    }
    GameObject& add(const std::string& name, Vec3 at, ColliderDef def) {
        GameObjectDef od;
        od.name = name;
        od.position = at;
        GameObject& o = engine.createObject(od);
        o.addComponent<Collider2D>(def);
        made.emplace_back(&o);
        o.addComponent<Heard>().log = &log;
        return o;
    }
    void addBone() {
        bone = &add("bone", {1.8f, 0.3f, 0}, {{0.4f, 0.35f}, {0.0f, -0.3f}, true, BodyType::Static});
    }

    // One thing done to the world between frames, chosen by `what`.
    void act(int what, float amount) {
        switch (what) {
            case 0:  // walk a bit, or jump far; low enough to touch a pillar's top
                hero->transform().setPosition({amount * 4.0f, -0.2f, 0});
                break;
            case 1:  // grow the stick
                stick->transform().setLocalScale({1.0f, amount * 3.0f, 1.0f});
                break;
            case 2:  // the bone goes out of the scene and back
                bone->setActive(!bone->activeSelf());
                break;
            case 3:  // a bone picked up, and a new one in its place
                engine.destroy(*bone);
                addBone();
                break;
            case 4:  // a pillar widened
                far->transform().setLocalScale({0.5f + amount, 1.0f, 1.0f});
                break;
            case 5:  // the stick's box turned into a trigger area and back
                stick->getComponent<Collider2D>()->setTrigger(
                    !stick->getComponent<Collider2D>()->isTrigger());
                break;
            case 6:  // a pause, or its end
                engine.time().setTimeScale(engine.time().timeScale() > 0.0f ? 0.0f : 1.0f);
                break;
            default:  // the hero put back where it stands
                hero->transform().setPosition(hero->transform().position());
                break;
        }
    }

    std::vector<std::string> log;
    // Every object with a body, in the order made: the order the physics
    // made their bodies in.
    std::vector<ObjectRef> made;
    Engine engine;
    GameObject* hero = nullptr;
    GameObject* far = nullptr;
    GameObject* stick = nullptr;
    GameObject* bone = nullptr;
};

}  // namespace pillars::test
