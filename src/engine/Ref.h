#pragma once

#include <string>
#include <typeinfo>
#include <unordered_map>

#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/ObjectRef.h"

namespace pillars {

// A reference to a component that tests as gone once its object is
// destroyed. Components live exactly as long as their object, so the object's
// handle vouches for the pointer.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* component)  // NOLINT: a live component converts implicitly
        : object_(component != nullptr ? ObjectRef(&component->gameObject()) : ObjectRef()),
          ptr_(component) {}
    Ref(T& component) : Ref(&component) {}  // NOLINT

    T* get() const { return object_.alive() ? ptr_ : nullptr; }
    bool alive() const { return get() != nullptr; }
    explicit operator bool() const { return alive(); }
    T* operator->() const {
        T* p = get();
        if (p == nullptr) {
            throw MissingObjectError(std::string("reference to a missing ") + typeid(T).name());
        }
        return p;
    }
    T& operator*() const { return *operator->(); }
    ObjectRef object() const { return object_; }
    void reset() { *this = Ref(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }

private:
    ObjectRef object_;
    T* ptr_ = nullptr;
};

// While a template is copied: which source object and component became which
// copy. Components whose references point into the copied tree use it to
// point at the copies instead, as a copied pillar's parts should.
class ReferenceMap {
public:
    void add(GameObject& source, GameObject& copy) { objects_[source.id()] = copy.id(); }
    void add(const Component& source, Component& copy) { components_[&source] = &copy; }

    void remap(ObjectRef& ref) const {
        auto it = objects_.find(ref.id());
        if (it != objects_.end()) {
            ref = ObjectRef(it->second);
        }
    }

    template <class T>
    void remap(Ref<T>& ref) const {
        T* p = ref.get();
        if (p == nullptr) {
            return;
        }
        auto it = components_.find(p);
        if (it != components_.end()) {
            ref = Ref<T>(static_cast<T*>(it->second));
        }
    }

private:
    std::unordered_map<ObjectId, ObjectId, ObjectIdHash> objects_;
    std::unordered_map<const Component*, Component*> components_;
};

}  // namespace pillars
