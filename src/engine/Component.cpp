#include "engine/Component.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace pillars {

Engine& Component::engine() const { return owner_->engine(); }

void Component::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    owner_->engine().notifyEnableState(*this);
}

void Component::invoke(std::string name, float seconds, std::function<void()> call) {
    engine().scheduler().invoke(*this, std::move(name), seconds, std::move(call));
}

void Component::cancelInvoke(std::string_view name) { engine().scheduler().cancelInvoke(*this, name); }

void Component::cancelInvoke() { engine().scheduler().cancelAllInvokes(*this); }

bool Component::isInvoking(std::string_view name) const {
    return engine().scheduler().isInvoking(*this, name);
}

void Component::startSequence(Task task) {
    if (destroyed_) {
        return;
    }
    engine().scheduler().start(*this, std::move(task));
}

}  // namespace pillars
