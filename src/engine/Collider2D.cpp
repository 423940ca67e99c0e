#include "engine/Collider2D.h"

#include "engine/Engine.h"
#include "engine/Physics2D.h"

namespace pillars {

void Collider2D::awake() { engine().physics().add(*this); }

void Collider2D::onDestroy() { engine().physics().remove(*this); }

GameObject& Collision2D::otherObject() const { return other->gameObject(); }

}  // namespace pillars
