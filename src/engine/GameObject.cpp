/*
 * Keeps an object's own state and hands each real change of the active flag, and each new
 * component, to the engine.
 */
#include "engine/GameObject.h"

#include "engine/Engine.h"

namespace pillars {

GameObject::GameObject(Engine& engine, ObjectId id, const GameObjectDef& def)
    : engine_(&engine), id_(id), name_(def.name), tag_(def.tag), activeSelf_(def.active), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::setActive(bool active) {
    if (active == activeSelf_) {
        return;
    }
    // Set before the call, so the engine already reads the new value.
    activeSelf_ = active;
    engine_->hierarchyChanged(*this);
}

void GameObject::attach(std::unique_ptr<Component> component) {
    engine_->attachComponent(*this, std::move(component));
}

}  // namespace pillars
