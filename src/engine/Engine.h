#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Random.h"
#include "core/Time.h"
#include "engine/AudioOutput.h"
#include "engine/FocusNavigator.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Physics2DDef.h"
#include "engine/Ref.h"
#include "engine/Renderer.h"
#include "engine/SceneRegistry.h"
#include "engine/Scheduler.h"
#include "engine/WorldTable.h"

namespace pillars {

class Animator;
class Button;
class Camera;
class MeshRenderer;
class Physics2D;
class PreferenceStore;
class Sprite;

struct EngineDef {
    std::uint64_t seed = 1;
    // The clip every button press sounds, through the same output (and so
    // the same master volume and sound switch) as every other sound. Empty:
    // buttons are silent. A panel's card or backdrop, which is no control,
    // never sounds it.
    std::string buttonSound = {};
    // What the physics leaves out of Box2D's work; all of it by default.
    Physics2DDef physics{};
};

// The engine: owns every scene object, runs the frame, and holds the
// services the components use (time, input, physics, random, sound, log).
//
// One frame, in this order:
//   1. a requested scene switch
//   2. outside services' work (addFrameStart), then input, and the
//      interface buttons it presses
//   3. the physics step, then its contact and trigger reports
//   4. start hooks not yet run
//   5. update hooks
//   6. delayed calls (and delayed destroys) that are due, none at time scale 0
//   7. timed sequences that are due, none at time scale 0
//   8. the sweep of destroyed objects
//   9. render
class Engine {
public:
    explicit Engine(const EngineDef& def = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that made an object id, while it lives.
    static Engine* find(std::uint32_t world) {
        const WorldEntry& entry = engineWorlds.at(world);
        return entry.world == world ? entry.engine : nullptr;
    }
    std::uint32_t worldId() const { return worldId_; }

    // --- objects ---------------------------------------------------------
    GameObject& createObject(const GameObjectDef& def = {});
    // A template is kept out of the running scene (no hooks, no physics, no
    // drawing, not found by searches) and only serves to be copied.
    GameObject& createTemplate(const GameObjectDef& def = {});
    // One of this engine's objects, looked up as every handle looks it up.
    GameObject* object(ObjectId id) const { return id.world == worldId_ ? liveObject(id) : nullptr; }

    // A deep copy of `source` with its children, components and their field
    // values, at a world position and rotation. The copies' creation hooks
    // have run when this returns (their start waits for the next frame).
    GameObject& instantiate(const GameObject& source, Vec3 position, Quat rotation);
    GameObject& instantiate(const GameObject& source);

    // The object and its children go at the end of this frame, or once
    // `delaySeconds` of game time have passed.
    void destroy(GameObject& object, float delaySeconds = 0.0f);
    // The object (its root, for a child) survives scene loads.
    void keepAcrossLoads(GameObject& object);

    // The first active object, in creation order, that carries a component
    // of class T (or derived from it), over the loaded scene and the objects
    // that persist.
    template <class T>
    T* findFirst() const {
        for (GameObject* o : objects_) {
            if (!o->isTemplate() && o->activeInHierarchy()) {
                if (T* c = o->getComponent<T>()) {
                    return c;
                }
            }
        }
        return nullptr;
    }
    // The first active object with this exact name.
    GameObject* findObject(std::string_view name) const;
    // Live objects (templates included) in creation order.
    const std::vector<GameObject*>& objects() const { return objects_; }

    // --- scenes ----------------------------------------------------------
    SceneRegistry& scenes() { return scenes_; }
    const SceneRegistry& scenes() const { return scenes_; }
    // Takes effect at the start of the next frame. Unknown names and
    // positions are logged and ignored.
    void loadScene(std::string_view name);
    void loadScene(int buildPosition);
    const SceneInfo* activeScene() const { return active_; }
    // Counts scene loads: a reload of the same scene counts too.
    std::uint32_t sceneLoads() const { return sceneSerial_; }
    int activeBuildPosition() const { return active_ != nullptr ? active_->buildPosition : -1; }
    // Loads the scene now, outside the frame (start-up and tests).
    void loadSceneNow(std::string_view name);
    // Takes the loaded scene down now, outside the frame, as a switch does,
    // and loads nothing after it: the game's end, before its outside
    // services go, so that what the scene reports as it goes reaches them.
    void closeScene();

    // The one shared instance of a class (see SharedInstance.h).
    Component* sharedInstance(std::type_index type) const;
    void setSharedInstance(std::type_index type, Component* instance);

    // --- services --------------------------------------------------------
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Input& input() { return input_; }
    // Which button the keys and the game controller have the focus on.
    const FocusNavigator& focus() const { return focus_; }
    Random& random() { return random_; }
    Physics2D& physics() { return *physics_; }
    Scheduler& scheduler() { return scheduler_; }
    AudioOutput& audio() { return *audio_; }
    const std::string& buttonSound() const { return buttonSound_; }
    // The save data. Until the app hands one over, a store in memory.
    PreferenceStore& preferences();
    void setPreferences(PreferenceStore* store) { preferences_ = store; }
    void setAudio(AudioOutput* audio);
    void setRenderer(Renderer* renderer);
    void setInputBackend(InputBackend* backend) { inputBackend_ = backend; }
    // Outside services (an ad network, analytics) by their interface type;
    // null when the app registered none.
    template <class T>
    void setService(T* service) {
        services_[std::type_index(typeid(T))] = service;
    }
    template <class T>
    T* service() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second);
    }
    // The first active camera on an object tagged "MainCamera", else the
    // first active camera.
    Camera* mainCamera() const;

    // Work of outside services (an ad network's events, say) that must run
    // on the main thread at the start of every frame, after a scene switch
    // and before input. Returns an id for removeFrameStart.
    int addFrameStart(std::function<void()> work);
    void removeFrameStart(int id);

    // The game asks to end (its exit button). Whoever drives the frames,
    // the window or the simulator, stops after the frame that asked, saves
    // the store and ends as if closed.
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // --- the frame -------------------------------------------------------
    void step(float unscaledDelta);
    std::uint64_t frameCount() const { return time_.frameCount(); }

    // Runs creation hooks that are due (see GameObject::addComponent). Called
    // after every hook, nearly always with nothing due: the test is inline.
    void flushCreation() {
        if (!flushing_ && !pendingAwake_.empty()) {
            flushPending();
        }
    }

    // Used by Sprite and Camera to be drawn and to draw.
    void addSprite(Sprite& sprite);
    void removeSprite(Sprite& sprite);
    void addCamera(Camera& camera);
    void removeCamera(Camera& camera);
    // Used by MeshRenderer: strips are drawn among the sprites.
    void addStrip(MeshRenderer& strip);
    void removeStrip(MeshRenderer& strip);
    // Interface elements (labels, images, buttons), drawn in the order they
    // came into the scene: a panel shown later lies on top.
    void addUi(Component& element);
    void removeUi(Component& element);
    // The element is drawn over every other one, also those that come
    // later (a layer over the whole game, such as an ad covering it);
    // among such elements, the order they were put there.
    void keepUiOnTop(Component& element);
    void addButton(Button& button);
    void removeButton(Button& button);
    // The first active button, in creation order, on an object of this name.
    Button* findButton(std::string_view objectName) const;
    // The button on top at a screen point (the one made last), if any.
    Button* buttonAt(Vec2 screenPoint) const;
    // Every registered button, in the order they came into the scene.
    const std::vector<Button*>& buttons() const { return buttons_; }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    using Slot = ObjectSlot;
    struct DelayedDestroy {
        double due;
        ObjectRef object;
    };

    GameObject& makeObject(const GameObjectDef& def, bool isTemplate);
    void attachComponent(GameObject& object, std::unique_ptr<Component> component);
    GameObject& copyTree(const GameObject& source, GameObject* parent, ReferenceMap& map,
                         std::vector<std::pair<const Component*, Component*>>& copies);
    // Works out again which objects of the tree are active, and tells the
    // components of those that changed.
    void hierarchyChanged(GameObject& root);
    void notifyEnableState(Component& c);
    void flushPending();
    void runStarts();
    void runUpdates();
    void runDelayedDestroys();
    void sweep();
    void destroyNow(const std::vector<GameObject*>& roots);
    void switchScene(const SceneInfo& scene);
    void unloadScene();
    void dispatchButtons();
    void render();
    // The hook's name is measured where the literal is, not on every call.
    void callHook(Component& c, std::string_view hook, void (Component::*fn)());

    std::uint32_t worldId_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<GameObject*> objects_;
    std::vector<Component*> unstarted_;
    // A component may have become ready to start since the last start phase
    // (one was attached, or one was enabled): the only ways one becomes ready.
    bool startsDue_ = false;
    std::vector<Component*> updaters_;
    std::vector<Component*> pendingAwake_;
    std::vector<ObjectRef> destroyQueue_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<Sprite*> sprites_;
    std::vector<Camera*> cameras_;
    std::vector<MeshRenderer*> strips_;
    std::vector<Button*> buttons_;
    struct UiEntry {
        Component* element;
        // Which of the three element classes it is, worked out once.
        UiDraw::Kind kind;
        bool onTop;
    };
    std::vector<UiEntry> ui_;
    Ref<Button> pressedButton_;
    std::unordered_map<std::type_index, Component*> shared_;
    std::unordered_map<std::type_index, void*> services_;
    std::vector<std::pair<int, std::function<void()>>> frameStarts_;
    int nextFrameStart_ = 1;
    bool flushing_ = false;
    bool inFrame_ = false;
    bool quitRequested_ = false;

    SceneRegistry scenes_;
    const SceneInfo* active_ = nullptr;
    const SceneInfo* requested_ = nullptr;
    std::uint32_t sceneSerial_ = 0;

    Time time_;
    Input input_;
    FocusNavigator focus_;
    InputBackend* inputBackend_ = nullptr;
    Random random_;
    Scheduler scheduler_;
    std::unique_ptr<Physics2D> physics_;
    PreferenceStore* preferences_ = nullptr;
    std::unique_ptr<PreferenceStore> memoryPreferences_;
    HeadlessAudio headlessAudio_;
    std::string buttonSound_;
    AudioOutput* audio_ = &headlessAudio_;
    FrameView frameView_;
    struct DrawKey {
        int order;
        float z;
        std::size_t index;
        const Sprite* sprite;
        const MeshRenderer* strip;
    };
    std::vector<DrawKey> drawKeys_;
    HeadlessRenderer headlessRenderer_;
    Renderer* renderer_ = &headlessRenderer_;
};

}  // namespace pillars
