#include "engine/Engine.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "core/Guarded.h"
#include "core/Log.h"
#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/Image.h"
#include "engine/MeshRenderer.h"
#include "engine/Physics2D.h"
#include "engine/Ref.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "storage/PreferenceStore.h"

namespace pillars {
namespace {

// Live engines by world id, so that an id outliving its engine (a static
// instance kept between test cases, say) resolves to nothing.
struct WorldTable {
    std::array<std::pair<std::uint32_t, Engine*>, 16> entries{};
    std::uint32_t nextWorld = 1;
};

WorldTable& worlds() {
    static WorldTable table;
    return table;
}

std::uint32_t registerWorld(Engine* engine) {
    WorldTable& t = worlds();
    std::uint32_t id = t.nextWorld++;
    for (auto& entry : t.entries) {
        if (entry.second == nullptr) {
            entry = {id, engine};
            return id;
        }
    }
    throw std::runtime_error("too many engines alive at once");
}

void unregisterWorld(std::uint32_t id) {
    for (auto& entry : worlds().entries) {
        if (entry.first == id) {
            entry = {0, nullptr};
        }
    }
}

}  // namespace

Engine* Engine::find(std::uint32_t world) {
    for (const auto& entry : worlds().entries) {
        if (entry.first == world && entry.second != nullptr) {
            return entry.second;
        }
    }
    return nullptr;
}

Engine::Engine(const EngineDef& def)
    : worldId_(registerWorld(this)),
      random_(def.seed),
      scheduler_(time_),
      physics_(std::make_unique<Physics2D>(*this)) {
    scheduler_.setAfterEach([this] { flushCreation(); });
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
        t.parent_ = &def.parent->transform();
        t.parent_->children_.push_back(&t);
    }
    object.activeInHierarchy_ =
        !object.template_ && object.activeSelf_ && (def.parent == nullptr || def.parent->activeInHierarchy());
    objects_.push_back(&object);
    return object;
}

GameObject& Engine::createObject(const GameObjectDef& def) { return makeObject(def, false); }

GameObject& Engine::createTemplate(const GameObjectDef& def) { return makeObject(def, true); }

GameObject* Engine::object(ObjectId id) const {
    if (id.world != worldId_ || id.index >= slots_.size()) {
        return nullptr;
    }
    const Slot& slot = slots_[id.index];
    return slot.generation == id.generation ? slot.object.get() : nullptr;
}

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
    object.components_.push_back(std::move(component));
    if (!object.isTemplate()) {
        c->pending_ = true;
        pendingAwake_.push_back(c);
        unstarted_.push_back(c);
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

// --- hooks ---------------------------------------------------------------

void Engine::callHook(Component& c, const char* hook, void (Component::*fn)()) {
    runGuarded(hook, c.gameObject().name(), [&] { (c.*fn)(); });
    flushCreation();
}

void Engine::flushCreation() {
    if (flushing_ || pendingAwake_.empty()) {
        return;
    }
    flushing_ = true;
    while (!pendingAwake_.empty()) {
        std::vector<Component*> batch;
        batch.swap(pendingAwake_);
        for (Component* c : batch) {
            c->pending_ = false;
        }
        for (Component* c : batch) {
            if (!c->destroyed_) {
                notifyEnableState(*c);
            }
        }
    }
    flushing_ = false;
}

void Engine::notifyEnableState(Component& c) {
    if (c.destroyed_ || c.pending_) {
        return;
    }
    GameObject& o = c.gameObject();
    bool objectActive = o.activeInHierarchy();
    if (objectActive && !c.awoken_) {
        c.awoken_ = true;
        runGuarded("awake", o.name(), [&] { c.awake(); });
    }
    bool shouldBeOn = c.awoken_ && c.enabled_ && o.activeInHierarchy() && !c.destroyed_;
    if (shouldBeOn && !c.enableNotified_) {
        c.enableNotified_ = true;
        runGuarded("onEnable", o.name(), [&] { c.onEnable(); });
    } else if (!shouldBeOn && c.enableNotified_) {
        c.enableNotified_ = false;
        runGuarded("onDisable", o.name(), [&] { c.onDisable(); });
    }
    if (!flushing_) {
        flushCreation();
    }
}

void Engine::hierarchyChanged(GameObject& root) {
    // First every cached flag of the tree, parents before children, so that
    // the hooks below see the final state; then the hooks.
    std::vector<GameObject*> changed;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        Transform* p = o->transform().parent();
        bool parentActive = p == nullptr || p->gameObject().activeInHierarchy_;
        bool now = !o->template_ && o->activeSelf_ && parentActive;
        if (now != o->activeInHierarchy_) {
            o->activeInHierarchy_ = now;
            changed.push_back(o);
        }
        const auto& children = o->transform().children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            stack.push_back(&(*it)->gameObject());
        }
    }
    for (GameObject* o : changed) {
        std::vector<Component*> components;
        for (auto& c : o->components_) {
            components.push_back(c.get());
        }
        for (Component* c : components) {
            notifyEnableState(*c);
        }
    }
}

void Engine::runStarts() {
    flushCreation();
    // Only the components waiting at the start of the phase; those that
    // start are taken off the list afterwards, in one pass.
    std::size_t count = unstarted_.size();
    bool anyStarted = false;
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = unstarted_[i];
        if (!c->started_ && c->awoken_ && c->isActiveAndEnabled()) {
            c->started_ = true;
            anyStarted = true;
            if ((c->overrides_ & Component::kStartHook) != 0) {
                callHook(*c, "start", &Component::start);
            }
        }
    }
    if (anyStarted) {
        std::erase_if(unstarted_, [](const Component* c) { return c->started_; });
    }
}

void Engine::runUpdates() {
    std::size_t count = updaters_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = updaters_[i];
        if (c->started_ && c->isActiveAndEnabled()) {
            callHook(*c, "update", &Component::update);
        }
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

// --- scenes --------------------------------------------------------------

void Engine::loadScene(std::string_view name) {
    const SceneInfo* scene = scenes_.find(name);
    if (scene == nullptr) {
        log::error("no scene named \"" + std::string(name) + "\" in the build list");
        return;
    }
    requested_ = scene;
}

void Engine::loadScene(int buildPosition) {
    const SceneInfo* scene = scenes_.at(buildPosition);
    if (scene == nullptr) {
        log::error("no scene at build position " + std::to_string(buildPosition));
        return;
    }
    requested_ = scene;
}

void Engine::loadSceneNow(std::string_view name) {
    const SceneInfo* scene = scenes_.find(name);
    if (scene == nullptr) {
        log::error("no scene named \"" + std::string(name) + "\" in the build list");
        return;
    }
    if (inFrame_) {
        requested_ = scene;
        return;
    }
    switchScene(*scene);
}

void Engine::switchScene(const SceneInfo& scene) {
    std::vector<GameObject*> roots;
    for (GameObject* o : objects_) {
        if (o->transform().parent() == nullptr && !o->persistent_) {
            roots.push_back(o);
        }
    }
    destroyNow(roots);
    std::erase_if(destroyQueue_, [](const ObjectRef& r) { return !r.alive(); });
    active_ = &scene;
    ++sceneSerial_;
    runGuarded("building", "scene " + scene.name, [&] { scene.build(*this); });
    flushCreation();
}

// --- services ------------------------------------------------------------

PreferenceStore& Engine::preferences() {
    if (preferences_ != nullptr) {
        return *preferences_;
    }
    if (!memoryPreferences_) {
        memoryPreferences_ = std::make_unique<PreferenceStore>(PreferenceStore::openInMemory());
    }
    return *memoryPreferences_;
}

int Engine::addFrameStart(std::function<void()> work) {
    int id = nextFrameStart_++;
    frameStarts_.emplace_back(id, std::move(work));
    return id;
}

void Engine::removeFrameStart(int id) {
    std::erase_if(frameStarts_, [id](const auto& entry) { return entry.first == id; });
}

void Engine::setAudio(AudioOutput* audio) { audio_ = audio != nullptr ? audio : &headlessAudio_; }

void Engine::setRenderer(Renderer* renderer) {
    renderer_ = renderer != nullptr ? renderer : &headlessRenderer_;
}

Camera* Engine::mainCamera() const {
    Camera* any = nullptr;
    for (Camera* c : cameras_) {
        if (!c->isActiveAndEnabled()) {
            continue;
        }
        if (c->gameObject().compareTag("MainCamera")) {
            return c;
        }
        if (any == nullptr) {
            any = c;
        }
    }
    return any;
}

void Engine::addCamera(Camera& camera) {
    if (std::find(cameras_.begin(), cameras_.end(), &camera) == cameras_.end()) {
        cameras_.push_back(&camera);
    }
}

void Engine::removeCamera(Camera& camera) { std::erase(cameras_, &camera); }

void Engine::addStrip(MeshRenderer& strip) {
    if (std::find(strips_.begin(), strips_.end(), &strip) == strips_.end()) {
        strips_.push_back(&strip);
    }
}

void Engine::removeStrip(MeshRenderer& strip) { std::erase(strips_, &strip); }

void Engine::addButton(Button& button) {
    if (std::find(buttons_.begin(), buttons_.end(), &button) == buttons_.end()) {
        buttons_.push_back(&button);
    }
}

void Engine::removeButton(Button& button) { std::erase(buttons_, &button); }

void Engine::addUi(Component& element) {
    for (const UiEntry& e : ui_) {
        if (e.element == &element) {
            return;
        }
    }
    UiKind kind = dynamic_cast<Button*>(&element) != nullptr  ? UiKind::Button
                  : dynamic_cast<Image*>(&element) != nullptr ? UiKind::Image
                                                              : UiKind::Text;
    ui_.push_back({&element, kind});
}

void Engine::removeUi(Component& element) {
    std::erase_if(ui_, [&](const UiEntry& e) { return e.element == &element; });
}

Button* Engine::findButton(std::string_view objectName) const {
    for (Button* b : buttons_) {
        if (b->isActiveAndEnabled() && b->gameObject().name() == objectName) {
            return b;
        }
    }
    return nullptr;
}

Button* Engine::buttonAt(Vec2 screenPoint) const {
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it) {
        if ((*it)->isActiveAndEnabled() && (*it)->rect().contains(screenPoint)) {
            return *it;
        }
    }
    return nullptr;
}

void Engine::dispatchButtons() {
    // A button is clicked when the touch goes down and comes up on it. The
    // touch that goes down on a button is the button's until it comes up,
    // wherever it comes up: the components never see it.
    if (input_.pointerPressed()) {
        pressedButton_ = Ref<Button>(buttonAt(input_.primaryPosition()));
        if (pressedButton_.get() != nullptr) {
            input_.claimPrimary();
        }
    }
    if (input_.pointerReleased()) {
        Button* b = pressedButton_.get();
        pressedButton_.reset();
        if (b != nullptr && b->rect().contains(input_.primaryPosition())) {
            runGuarded("click", b->gameObject().name(), [&] { b->click(); });
            flushCreation();
        }
    }
}

void Engine::addSprite(Sprite& sprite) {
    if (std::find(sprites_.begin(), sprites_.end(), &sprite) == sprites_.end()) {
        sprites_.push_back(&sprite);
    }
}

void Engine::removeSprite(Sprite& sprite) { std::erase(sprites_, &sprite); }

// --- the frame -------------------------------------------------------------

void Engine::step(float unscaledDelta) {
    inFrame_ = true;
    if (requested_ != nullptr) {
        const SceneInfo* scene = requested_;
        requested_ = nullptr;
        switchScene(*scene);
    }
    time_.advance(unscaledDelta);
    for (std::size_t i = 0; i < frameStarts_.size(); ++i) {
        runGuarded("frame start", "an outside service", frameStarts_[i].second);
        flushCreation();
    }
    if (inputBackend_ != nullptr) {
        inputBackend_->poll(input_, time_.frameCount() - 1);
    }
    input_.beginFrame();
    flushCreation();
    dispatchButtons();
    physics_->step(time_.deltaTime());
    runStarts();
    runUpdates();
    // Nothing falls due while the game stands still, not even what was due
    // in the frame a pause came in: it waits for the frame that resumes, so
    // that a resume finds everything as the pause left it.
    if (time_.timeScale() > 0.0f) {
        scheduler_.runDueCalls();
        runDelayedDestroys();
        scheduler_.runDueSequences();
    }
    sweep();
    render();
    inFrame_ = false;
}

void Engine::render() {
    if (!renderer_->drawsFrames()) {
        renderer_->render(frameView_);
        return;
    }
    // One view reused from frame to frame: no allocation per frame.
    FrameView& view = frameView_;
    view.sprites.clear();
    view.ui.clear();
    view.spriteMotions.clear();
    view.strips.clear();
    view.camera = mainCamera();
    view.cameraMotion = {};
    // Animations move on in game time, once per drawn frame.
    const double now = time_.time();
    if (view.camera != nullptr) {
        if (Animator* a = view.camera->gameObject().getComponent<Animator>()) {
            view.cameraMotion = a->advance(now, view.camera->transform().position());
        }
    }
    drawKeys_.clear();
    for (const Sprite* s : sprites_) {
        if (s->isActiveAndEnabled()) {
            drawKeys_.push_back({s->order(), s->transform().position().z, drawKeys_.size(), s, nullptr});
        }
    }
    for (const MeshRenderer* m : strips_) {
        if (m->isActiveAndEnabled()) {
            drawKeys_.push_back({m->order(), m->transform().position().z, drawKeys_.size(), nullptr, m});
        }
    }
    // Order, then far before near, then the order the sprites came in.
    std::sort(drawKeys_.begin(), drawKeys_.end(), [](const DrawKey& a, const DrawKey& b) {
        if (a.order != b.order) {
            return a.order < b.order;
        }
        if (a.z != b.z) {
            return a.z > b.z;
        }
        return a.index < b.index;
    });
    for (const DrawKey& k : drawKeys_) {
        if (k.strip != nullptr) {
            view.strips.push_back({k.strip, view.sprites.size()});
            continue;
        }
        view.sprites.push_back(k.sprite);
        Animator* a = k.sprite->gameObject().getComponent<Animator>();
        view.spriteMotions.push_back(a != nullptr ? a->advance(now, k.sprite->transform().position())
                                                  : Motion{});
    }
    for (const UiEntry& e : ui_) {
        if (!e.element->isActiveAndEnabled()) {
            continue;
        }
        UiDraw d;
        switch (e.kind) {
            case UiKind::Button: {
                const auto* b = static_cast<const Button*>(e.element);
                d.kind = UiDraw::Kind::Button;
                d.rect = b->rect();
                d.image = b->image();
                d.interactable = b->interactable();
                break;
            }
            case UiKind::Image: {
                const auto* img = static_cast<const Image*>(e.element);
                d.kind = UiDraw::Kind::Image;
                d.rect = img->rect();
                d.image = img->sprite();
                d.color = img->color();
                d.behindWorld = img->behindWorld();
                break;
            }
            case UiKind::Text: {
                const auto* l = static_cast<const TextLabel*>(e.element);
                d.kind = UiDraw::Kind::Text;
                d.rect = l->rect();
                d.text = l->text();
                d.textSize = l->size();
                d.color = l->color();
                break;
            }
        }
        view.ui.push_back(d);
    }
    renderer_->render(view);
}

}  // namespace pillars
