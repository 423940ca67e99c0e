/*
 * Keeps only an object's id, which each dereference looks up anew.
 */
#include "engine/ObjectRef.h"

#include "engine/Engine.h"
#include "engine/Errors.h"
#include "engine/GameObject.h"

namespace pillars {

// A null pointer gives an id of generation 0, for which isNull() holds.
ObjectRef::ObjectRef(const GameObject* object) : id_(object != nullptr ? object->id() : ObjectId{}) {}

GameObject* ObjectRef::operator->() const {
    GameObject* o = get();
    if (o == nullptr) {
        throw MissingObjectError("reference to a missing scene object");
    }
    return o;
}

}  // namespace pillars
