#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/Task.h"

namespace pillars {

class Engine;
class GameObject;
class Transform;
class ReferenceMap;
struct Collision2D;
class Collider2D;

// The base of every piece of game code attached to a scene object.
//
// Hooks, in the order the engine calls them:
//   awake      once, when the object is complete (its scene values set) and
//              active in the hierarchy;
//   onEnable   each time the component becomes enabled and active;
//   start      once, before the first update of an enabled, active component;
//   update     every frame while enabled and active;
//   onDisable  each time it stops being enabled and active;
//   onDestroy  when its object is swept away.
// Physics reports arrive after the physics step of the frame.
class Component {
public:
    virtual ~Component() = default;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *owner_; }
    // Inline and kept beside the owner: components ask for it all the time.
    Transform& transform() const { return *transform_; }
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy. Inline, and
    // its object's flag read through a pointer kept beside the owner: the
    // engine asks it of every component it updates and every body it places.
    bool isActiveAndEnabled() const { return enabled_ && !destroyed_ && *ownerActive_; }

    // Schedules `call` to run after `seconds` of game time under `name`.
    void invoke(std::string name, float seconds, std::function<void()> call);
    void cancelInvoke(std::string_view name);
    void cancelInvoke();
    bool isInvoking(std::string_view name) const;

    // Starts a timed sequence owned by this component; it runs up to its
    // first wait at once. Several may run together; a start cancels none.
    void startSequence(Task task);

    // A copy with the same field values, for copying templates.
    virtual std::unique_ptr<Component> clone() const = 0;
    // Lets a copy point at the copies of objects inside the copied tree.
    virtual void remapReferences(const ReferenceMap& /*map*/) {}

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onCollisionEnter2D(const Collision2D& /*collision*/) {}
    virtual void onTriggerEnter2D(Collider2D& /*other*/) {}
    virtual void onTriggerExit2D(Collider2D& /*other*/) {}

protected:
    Component() = default;
    // A copy takes the field values only; the engine's bookkeeping starts afresh.
    Component(const Component& other) : enabled_(other.enabled_), overrides_(other.overrides_) {}

private:
    friend class Engine;
    friend class GameObject;

    // Which per-frame hooks the class overrides; the engine calls only those.
    static constexpr std::uint8_t kStartHook = 1;
    static constexpr std::uint8_t kUpdateHook = 2;

    GameObject* owner_ = nullptr;
    Transform* transform_ = nullptr;
    const bool* ownerActive_ = &kNeverActive;
    static constexpr bool kNeverActive = false;
    bool enabled_ = true;
    std::uint8_t overrides_ = 0;
    bool awoken_ = false;
    bool started_ = false;
    bool enableNotified_ = false;
    bool destroyed_ = false;
    // Added, but its object is not complete yet: the creation hook waits.
    bool pending_ = false;
};

// Derive game components from this to get `clone` for free:
//   class Gamemanager1 : public ComponentBase<Gamemanager1> { ... };
template <class Derived, class Base = Component>
class ComponentBase : public Base {
public:
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace pillars
