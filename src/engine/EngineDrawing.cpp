// What the frame shows: the sprites, strips, cameras and interface elements
// that have registered to be drawn, and their putting together, once per
// drawn frame, into the FrameView the renderer gets.
#include <algorithm>

#include "engine/Animator.h"
#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/MeshRenderer.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"

namespace pillars {
namespace {

// The element as its own class, with the screen rectangle that every
// interface element has put into its draw.
template <class Element>
const Element& placed(const Component& element, UiDraw& d) {
    const auto& e = static_cast<const Element&>(element);
    d.rect = e.rect();
    return e;
}

}  // namespace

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

void Engine::addUi(Component& element) {
    for (const UiEntry& e : ui_) {
        if (e.element == &element) {
            return;
        }
    }
    UiDraw::Kind kind = dynamic_cast<Button*>(&element) != nullptr  ? UiDraw::Kind::Button
                        : dynamic_cast<Image*>(&element) != nullptr ? UiDraw::Kind::Image
                                                                    : UiDraw::Kind::Text;
    // Under the elements kept on top, which always come last.
    auto firstOnTop = std::find_if(ui_.begin(), ui_.end(), [](const UiEntry& e) { return e.onTop; });
    ui_.insert(firstOnTop, {&element, kind, false});
}

void Engine::keepUiOnTop(Component& element) {
    // Registered once (its own creation hook adds it later, or did), under
    // those already on top, then moved over them.
    removeUi(element);
    addUi(element);
    auto it = std::find_if(ui_.begin(), ui_.end(), [&](const UiEntry& e) { return e.element == &element; });
    it->onTop = true;
    std::rotate(it, it + 1, ui_.end());
}

void Engine::removeUi(Component& element) {
    std::erase_if(ui_, [&](const UiEntry& e) { return e.element == &element; });
}

void Engine::addSprite(Sprite& sprite) {
    if (std::find(sprites_.begin(), sprites_.end(), &sprite) == sprites_.end()) {
        sprites_.push_back(&sprite);
    }
}

void Engine::removeSprite(Sprite& sprite) { std::erase(sprites_, &sprite); }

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
        d.kind = e.kind;
        switch (e.kind) {
            case UiDraw::Kind::Button: {
                const auto& b = placed<Button>(*e.element, d);
                d.image = b.image();
                d.interactable = b.interactable() && b.looksAvailable();
                d.focused = &b == focus_.shown();
                break;
            }
            case UiDraw::Kind::Image: {
                const auto& img = placed<Image>(*e.element, d);
                d.image = img.sprite();
                d.color = img.color();
                d.behindWorld = img.behindWorld();
                break;
            }
            case UiDraw::Kind::Text: {
                const auto& l = placed<TextLabel>(*e.element, d);
                d.text = l.text();
                d.textSize = l.size();
                d.color = l.color();
                d.backing = l.backing();
                break;
            }
        }
        view.ui.push_back(d);
    }
    renderer_->render(view);
}

}  // namespace pillars
