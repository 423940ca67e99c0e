#include "platform/ObjectRef.h"

#include "platform/Engine.h"
#include "platform/Errors.h"
#include "platform/GameObject.h"

namespace pillars {

ObjectRef::ObjectRef(const GameObject* object) : id_(object != nullptr ? object->id() : ObjectId{}) {}

GameObject* ObjectRef::get() const {
    if (id_.isNull()) {
        return nullptr;
    }
    Engine* engine = Engine::find(id_.world);
    return engine != nullptr ? engine->object(id_) : nullptr;
}

GameObject* ObjectRef::operator->() const {
    GameObject* o = get();
    if (o == nullptr) {
        throw MissingObjectError("reference to a missing scene object");
    }
    return o;
}

}  // namespace pillars
