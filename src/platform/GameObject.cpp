/*
 * Answers questions about an object's state by walking up its transform parents, and hands changes
 * on to the engine. Being active depends on the whole chain up to the root, while persistence is
 * read from the root alone.
 */
#include "platform/GameObject.h"

#include "platform/Engine.h"

namespace pillars {

GameObject::GameObject(Engine& engine, ObjectId id, const GameObjectDef& def)
    : engine_(&engine), id_(id), name_(def.name), tag_(def.tag), activeSelf_(def.active), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o != nullptr;) {
        if (!o->activeSelf_ || o->template_) {
            return false;
        }
        Transform* p = o->transform_.parent();
        o = p != nullptr ? &p->gameObject() : nullptr;
    }
    return true;
}

void GameObject::setActive(bool active) {
    if (active == activeSelf_) {
        return;
    }
    // Taken before the flag changes, because activeInHierarchy reads that flag; under an inactive
    // parent it is false already.
    bool was = activeInHierarchy();
    activeSelf_ = active;
    engine_->activationChanged(*this, was);
}

bool GameObject::persistsAcrossLoads() const {
    const GameObject* root = this;
    while (root->transform_.parent() != nullptr) {
        root = &root->transform_.parent()->gameObject();
    }
    return root->persistent_;
}

void GameObject::attach(std::unique_ptr<Component> component) { engine_->attachComponent(*this, std::move(component)); }

}  // namespace pillars
