#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/FloatBits.h"
#include "core/Random.h"
#include "engine/Engine.h"

namespace pillars::test {

// A transform's world values as seen at one moment, with its world count.
struct WorldSeen {
    std::uint64_t version = 0;
    Vec3 position{};
    Quat rotation{};
    Vec3 scale{};

    bool sameValues(const WorldSeen& o) const {
        return sameBits(position, o.position) && sameBits(rotation, o.rotation) && sameBits(scale, o.scale);
    }
};

// The world values composed afresh from the local values up the parent
// chain, keeping nothing: what every question cost before world values were
// kept.
inline WorldSeen composedWorld(const Transform& t) {
    if (t.parent() == nullptr) {
        return {0, t.localPosition(), t.localRotation(), t.localScale()};
    }
    WorldSeen p = composedWorld(*t.parent());
    return {0, p.position + p.rotation * scaled(p.scale, t.localPosition()), p.rotation * t.localRotation(),
            scaled(p.scale, t.localScale())};
}

// A random tree of objects, and random changes to it by every setter of
// Transform and by reparenting: values set again as they were, -0 for 0,
// zero scales, turns about every axis, world and local values alike.
struct TransformTree {
    TransformTree(Engine& e, Random& random, int count) : engine(e) {
        for (int i = 0; i < count; ++i) {
            GameObjectDef def;
            def.name = "node" + std::to_string(i);
            def.position = vector(random, 3.0f);
            if (i > 0 && random.range(0, 3) > 0) {
                def.parent = objects[static_cast<std::size_t>(random.range(0, i))];
            }
            objects.push_back(&engine.createObject(def));
        }
    }

    static Vec3 vector(Random& random, float reach) {
        return {random.range(-reach, reach), random.range(-reach, reach), random.range(-reach, reach)};
    }
    static Quat turn(Random& random) {
        // Mostly in the screen plane, as the game turns things.
        if (random.range(0, 4) > 0) {
            return Quat::fromEuler(0, 0, random.range(-180.0f, 180.0f));
        }
        return Quat::fromEuler(random.range(0.0f, 360.0f), random.range(0.0f, 360.0f),
                               random.range(0.0f, 360.0f));
    }
    GameObject& any(Random& random) {
        return *objects[static_cast<std::size_t>(random.range(0, static_cast<int>(objects.size())))];
    }

    void changeOne(Random& random) {
        Transform& t = any(random).transform();
        switch (random.range(0, 10)) {
            case 0:
                t.setLocalPosition(vector(random, 3.0f));
                break;
            case 1:  // set again as it is
                t.setLocalPosition(t.localPosition());
                t.setLocalRotation(t.localRotation());
                t.setLocalScale(t.localScale());
                break;
            case 2: {  // a zero turned into -0 or back: the same number, other bits
                Vec3 p = t.localPosition();
                p.z = std::signbit(p.z) ? 0.0f : -0.0f;
                t.setLocalPosition(p);
                break;
            }
            case 3:
                t.setLocalRotation(turn(random));
                break;
            case 4: {
                Vec3 s = vector(random, 2.0f);
                if (random.range(0, 5) == 0) {
                    s.y = 0.0f;  // the stick before it grows
                }
                t.setLocalScale(s);
                break;
            }
            case 5:
                t.setPosition(vector(random, 5.0f));
                break;
            case 6:
                t.setRotation(turn(random));
                break;
            case 7:  // put back where it stands in the world, as the hero is
                t.setPosition(t.position());
                break;
            case 8: {
                Transform* parent = random.range(0, 4) == 0 ? nullptr : &any(random).transform();
                t.setParent(parent, random.range(0, 2) == 0);
                break;
            }
            default:  // asked, so that its world values are kept from here on
                (void)t.position();
                break;
        }
    }

    // Every object goes at the end of the frame.
    void destroy() {
        for (GameObject* o : objects) {
            engine.destroy(*o);
        }
        objects.clear();
    }

    Engine& engine;
    std::vector<GameObject*> objects;
};

}  // namespace pillars::test
