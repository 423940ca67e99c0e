// The engine's frame: step() and its phases in order, the component hooks
// they call (creation, enabling, start, update), scene loads, the services
// the components reach through the engine, and the interface buttons the
// touch presses. The objects themselves are kept in EngineObjects.cpp, and
// what is drawn is put together in EngineDrawing.cpp.
#include "engine/Engine.h"

#include <algorithm>

#include "core/Guarded.h"
#include "core/Log.h"
#include "engine/Button.h"
#include "engine/Physics2D.h"
#include "storage/PreferenceStore.h"

namespace pillars {

// --- hooks ---------------------------------------------------------------

void Engine::callHook(Component& c, std::string_view hook, void (Component::*fn)()) {
    runGuarded(hook, c.gameObject().name(), [&] { (c.*fn)(); });
    flushCreation();
}

void Engine::flushPending() {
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
        startsDue_ = true;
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
    // Most frames nothing new is waiting: the scan of every inactive panel's
    // components cost a tenth of a quiet frame.
    if (!startsDue_) {
        return;
    }
    startsDue_ = false;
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
            // The hook called straight, not through callHook's member
            // pointer: every frame calls every updater.
            runGuarded("update", c->gameObject().name(), [c] { c->update(); });
            flushCreation();
        }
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

void Engine::closeScene() {
    if (active_ == nullptr) {
        return;
    }
    unloadScene();
    active_ = nullptr;
    requested_ = nullptr;
}

void Engine::unloadScene() {
    std::vector<GameObject*> roots;
    for (GameObject* o : objects_) {
        if (o->transform().parent() == nullptr && !o->persistent_) {
            roots.push_back(o);
        }
    }
    destroyNow(roots);
    std::erase_if(destroyQueue_, [](const ObjectRef& r) { return !r.alive(); });
    // Leaving a scene puts its saves on disk before the next one is built.
    if (active_ != nullptr && preferences_ != nullptr) {
        preferences_->flush();
    }
}

void Engine::switchScene(const SceneInfo& scene) {
    unloadScene();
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

// --- buttons ---------------------------------------------------------------

void Engine::addButton(Button& button) {
    if (std::find(buttons_.begin(), buttons_.end(), &button) == buttons_.end()) {
        buttons_.push_back(&button);
    }
}

void Engine::removeButton(Button& button) { std::erase(buttons_, &button); }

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
    // The keys' and the game controller's presses, on the focused button.
    if (Button* b = focus_.update(buttons_, input_)) {
        runGuarded("click", b->gameObject().name(), [&] { b->click(); });
        flushCreation();
    }
    // A button the back key presses, where no panel lies over it.
    if (input_.backPressed()) {
        for (Button* b : buttons_) {
            if (b->backKeyPresses() && b->canClick() && buttonAt(b->rect().center()) == b) {
                runGuarded("click", b->gameObject().name(), [&] { b->click(); });
                flushCreation();
                break;
            }
        }
    }
}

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

}  // namespace pillars
