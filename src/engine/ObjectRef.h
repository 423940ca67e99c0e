#pragma once

#include "engine/ObjectId.h"
#include "engine/WorldTable.h"

namespace pillars {

class GameObject;

// A reference to a scene object that tests as gone once the object has been
// destroyed (after the end-of-frame sweep), instead of dangling.
class ObjectRef {
public:
    ObjectRef() = default;
    explicit ObjectRef(ObjectId id) : id_(id) {}
    ObjectRef(const GameObject* object);  // NOLINT: a live object converts implicitly

    ObjectId id() const { return id_; }
    // Inline: every handle's every use comes through here.
    GameObject* get() const { return liveObject(id_); }
    bool alive() const { return get() != nullptr; }
    explicit operator bool() const { return alive(); }

    // Reaching through a gone reference throws MissingObjectError; the engine
    // turns that into an error line for the hook that did it.
    GameObject* operator->() const;
    GameObject& operator*() const { return *operator->(); }

    void reset() { id_ = {}; }

    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.id_ == b.id_; }

private:
    ObjectId id_;
};

}  // namespace pillars
