// The engine's object bookkeeping: the world ids that let an object id
// outlive its engine safely, the slot table behind object ids, creating
// objects and templates, copying a template into the scene, finding objects,
// and destroying them (at once, after a delay, or in the frame's sweep).
#include <array>
#include <unordered_set>

#include "core/Guarded.h"
#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Physics2D.h"
#include "engine/Sprite.h"
#include "storage/PreferenceStore.h"

namespace pillars {
namespace {

std::uint32_t registerWorld(Engine* engine) {
    // Sixteen ids in a row land on every place once: all taken means full.
    for (std::size_t tries = 0; tries < engineWorlds.entries.size(); ++tries) {
        std::uint32_t id = engineWorlds.nextWorld++;
        auto& entry = engineWorlds.at(id);
        if (id != 0 && entry.engine == nullptr) {
            entry = {id, engine, nullptr};
            return id;
        }
    }
    throw std::runtime_error("too many engines alive at once");
}

void unregisterWorld(std::uint32_t id) {
    auto& entry = engineWorlds.at(id);
    if (entry.world == id) {
        entry = {};
    }
}

}  // namespace

// --- the engine's life ------------------------------------------------------

Engine::Engine(const EngineDef& def)
    : worldId_(registerWorld(this)),
      random_(def.seed),
      scheduler_(time_),
      physics_(std::make_unique<Physics2D>(*this, def.physics)) {
    engineWorlds.at(worldId_).slots = &slots_;
    buttonSound_ = def.buttonSound;
    scheduler_.setAfterEach([this] { flushCreation(); });
    input_.setFocusQuery([this] { return focus_.takesConfirm(buttons_); });
}

Engine::~Engine() {
    std::vector<GameObject*> roots;
    for (GameObject* o : objects_) {
        if (o->transform().parent() == nullptr) {
            roots.push_back(o);
        }
    }
    destroyNow(roots);
    scheduler_.clear();
    unregisterWorld(worldId_);
}

// --- objects -------------------------------------------------------------

GameObject& Engine::makeObject(const GameObjectDef& def, bool isTemplate) {
    std::uint32_t index = 0;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
    ObjectId id{worldId_, index, slot.generation};
    slot.object.reset(new GameObject(*this, id, def));
    GameObject& object = *slot.object;
    object.template_ = isTemplate || (def.parent != nullptr && def.parent->isTemplate());
    object.scene_ = sceneSerial_;
    Transform& t = object.transform();
    t.setLocalPosition(def.position);
    t.setLocalRotation(def.rotation);
    t.setLocalScale(def.scale);
    if (def.parent != nullptr) {
        // Linked directly: the new object has no components to tell yet.
        t.attachTo(def.parent->transform());
    }
    object.activeInHierarchy_ =
        !object.template_ && object.activeSelf_ && (def.parent == nullptr || def.parent->activeInHierarchy());
    objects_.push_back(&object);
    return object;
}

GameObject& Engine::createObject(const GameObjectDef& def) { return makeObject(def, false); }

GameObject& Engine::createTemplate(const GameObjectDef& def) { return makeObject(def, true); }

GameObject* Engine::findObject(std::string_view name) const {
    for (GameObject* o : objects_) {
        if (o->name() == name && o->activeInHierarchy()) {
            return o;
        }
    }
    return nullptr;
}

void Engine::attachComponent(GameObject& object, std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->owner_ = &object;
    c->transform_ = &object.transform();
    c->ownerActive_ = &object.activeInHierarchy_;
    object.components_.push_back(std::move(component));
    if (!object.isTemplate()) {
        c->pending_ = true;
        pendingAwake_.push_back(c);
        unstarted_.push_back(c);
        startsDue_ = true;
        if ((c->overrides_ & Component::kUpdateHook) != 0) {
            updaters_.push_back(c);
        }
    }
}

GameObject& Engine::copyTree(const GameObject& source, GameObject* parent, ReferenceMap& map,
                             std::vector<std::pair<const Component*, Component*>>& copies) {
    GameObjectDef def;
    def.name = source.name();
    def.tag = source.tag();
    def.active = source.activeSelf();
    def.position = source.transform().localPosition();
    def.rotation = source.transform().localRotation();
    def.scale = source.transform().localScale();
    def.parent = parent;
    GameObject& copy = makeObject(def, false);
    map.add(const_cast<GameObject&>(source), copy);
    for (const auto& component : source.components_) {
        std::unique_ptr<Component> c = component->clone();
        Component* raw = c.get();
        map.add(*component, *raw);
        attachComponent(copy, std::move(c));
        copies.emplace_back(component.get(), raw);
    }
    // Children are copied from a snapshot: the copy must not see itself.
    std::vector<Transform*> children = source.transform().children();
    for (Transform* child : children) {
        copyTree(child->gameObject(), &copy, map, copies);
    }
    return copy;
}

GameObject& Engine::instantiate(const GameObject& source, Vec3 position, Quat rotation) {
    ReferenceMap map;
    std::vector<std::pair<const Component*, Component*>> copies;
    GameObject& root = copyTree(source, nullptr, map, copies);
    root.transform().setPosition(position);
    root.transform().setRotation(rotation);
    for (auto& [from, to] : copies) {
        to->remapReferences(map);
    }
    flushCreation();
    return root;
}

GameObject& Engine::instantiate(const GameObject& source) {
    return instantiate(source, source.transform().position(), source.transform().rotation());
}

void Engine::destroy(GameObject& object, float delaySeconds) {
    if (delaySeconds > 0.0f) {
        delayedDestroys_.push_back({time_.time() + delaySeconds, ObjectRef(&object)});
        return;
    }
    if (object.destroying_) {
        return;
    }
    destroyQueue_.emplace_back(&object);
    // The whole tree is on its way out; mark it so that nobody asks twice.
    std::vector<GameObject*> stack{&object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->destroying_ = true;
        for (Transform* c : o->transform().children()) {
            stack.push_back(&c->gameObject());
        }
    }
}

void Engine::keepAcrossLoads(GameObject& object) {
    GameObject* root = &object;
    while (root->transform().parent() != nullptr) {
        root = &root->transform().parent()->gameObject();
    }
    root->persistent_ = true;
}

Component* Engine::sharedInstance(std::type_index type) const {
    auto it = shared_.find(type);
    return it == shared_.end() ? nullptr : it->second;
}

void Engine::setSharedInstance(std::type_index type, Component* instance) {
    if (instance == nullptr) {
        shared_.erase(type);
    } else {
        shared_[type] = instance;
    }
}

// --- destruction -----------------------------------------------------------

void Engine::runDelayedDestroys() {
    double now = time_.time() + 1e-6;
    std::vector<ObjectRef> due;
    std::erase_if(delayedDestroys_, [&](const DelayedDestroy& d) {
        if (d.due <= now) {
            due.push_back(d.object);
            return true;
        }
        return false;
    });
    for (const ObjectRef& ref : due) {
        if (GameObject* o = ref.get()) {
            destroy(*o);
        }
    }
}

void Engine::sweep() {
    std::vector<GameObject*> roots;
    for (const ObjectRef& ref : destroyQueue_) {
        if (GameObject* o = ref.get()) {
            roots.push_back(o);
        }
    }
    destroyQueue_.clear();
    destroyNow(roots);
}

void Engine::destroyNow(const std::vector<GameObject*>& roots) {
    if (roots.empty()) {
        return;
    }
    // Every object of every tree, parents before children, each once.
    std::vector<GameObject*> doomed;
    std::unordered_set<GameObject*> seen;
    for (GameObject* root : roots) {
        std::vector<GameObject*> stack{root};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            if (!seen.insert(o).second) {
                continue;
            }
            doomed.push_back(o);
            o->destroying_ = true;
            const auto& children = o->transform().children();
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                stack.push_back(&(*it)->gameObject());
            }
        }
    }
    for (GameObject* o : doomed) {
        for (auto& owned : o->components_) {
            Component& c = *owned;
            if (c.destroyed_) {
                continue;
            }
            if (c.enableNotified_) {
                c.enableNotified_ = false;
                runGuarded("onDisable", o->name(), [&] { c.onDisable(); });
            }
            if (c.awoken_) {
                runGuarded("onDestroy", o->name(), [&] { c.onDestroy(); });
            }
            c.destroyed_ = true;
            scheduler_.dropOwner(c);
        }
    }
    std::erase_if(shared_, [](const auto& entry) { return entry.second->destroyed_; });
    std::erase_if(unstarted_, [](const Component* c) { return c->destroyed_; });
    std::erase_if(updaters_, [](const Component* c) { return c->destroyed_; });
    std::erase_if(pendingAwake_, [](const Component* c) { return c->destroyed_; });
    std::erase_if(sprites_, [](const Sprite* s) { return s->destroyed_; });
    std::erase_if(cameras_, [](const Camera* c) { return c->destroyed_; });
    std::erase_if(buttons_, [](const Button* b) { return b->destroyed_; });
    std::erase_if(ui_, [](const UiEntry& e) { return e.element->destroyed_; });
    std::erase_if(objects_, [&](GameObject* o) { return seen.contains(o); });
    for (GameObject* root : roots) {
        if (seen.contains(root)) {
            root->transform().detachFromParent();
        }
    }
    for (GameObject* o : doomed) {
        Slot& slot = slots_[o->id().index];
        // Reusing the slot later gives a new generation: old ids stay dead.
        slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
        freeSlots_.push_back(o->id().index);
    }
    // Free children before parents so that no transform points at freed memory.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        slots_[(*it)->id().index].object.reset();
    }
}

}  // namespace pillars
