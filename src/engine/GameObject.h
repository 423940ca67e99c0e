#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/Quat.h"
#include "core/Vec.h"
#include "engine/Component.h"
#include "engine/ObjectId.h"
#include "engine/ObjectRef.h"
#include "engine/Transform.h"

namespace pillars {

class Engine;

// How to make a scene object. Every field has a default; set what matters.
struct GameObjectDef {
    std::string name = "GameObject";
    std::string tag = "Untagged";
    bool active = true;
    // Local values, relative to the parent when there is one.
    Vec3 position{};
    Quat rotation{};
    Vec3 scale{1, 1, 1};
    GameObject* parent = nullptr;
};

// An object of the scene: a name, a tag, an active flag, a transform and the
// components attached to it. Made and destroyed only through the Engine.
class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    ObjectId id() const { return id_; }
    Engine& engine() const { return *engine_; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    // Active itself and every parent up to the root; templates never are.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // Adds a component. Its creation hook runs once the object is complete:
    // after the scene builder or the copy that made it returns, or after the
    // hook that added it by hand.
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        component->overrides_ = hookMask<T>();
        T& ref = *component;
        attach(std::move(component));
        return ref;
    }

    // The first attached component of class T (or derived from it).
    template <class T>
    T* getComponent() const {
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get())) {
                return t;
            }
        }
        return nullptr;
    }

    std::size_t componentCount() const { return components_.size(); }
    Component* component(std::size_t index) const {
        return index < components_.size() ? components_[index].get() : nullptr;
    }

    bool isTemplate() const { return template_; }
    // Destroy was requested; the object goes at the end of the frame.
    bool isDestroying() const { return destroying_; }

private:
    friend class Engine;
    GameObject(Engine& engine, ObjectId id, const GameObjectDef& def);

    // A class that does not declare start or update is never called for
    // them. (The hooks must be public for this test to see them.)
    template <class T>
    static constexpr std::uint8_t hookMask() {
        std::uint8_t mask = 0;
        if constexpr (!std::is_same_v<decltype(&T::start), void (Component::*)()>) {
            mask |= Component::kStartHook;
        }
        if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) {
            mask |= Component::kUpdateHook;
        }
        return mask;
    }
    void attach(std::unique_ptr<Component> component);

    Engine* engine_;
    ObjectId id_;
    std::string name_;
    std::string tag_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool template_ = false;
    bool destroying_ = false;
    bool persistent_ = false;
    std::uint32_t scene_ = 0;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace pillars
