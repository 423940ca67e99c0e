#pragma once

#include <functional>
#include <string>

#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/TextLabel.h"

// Small makers of scene objects and interface elements for the scene
// builders: every interface rect is in screen space, (0, 0) bottom left.
namespace pillars::kit {

// A button's caption: dark on the light faces of the buttons, so that it
// reads without leaning on its outline.
inline constexpr Color kCaption{0.16f, 0.07f, 0.0f, 1.0f};
// The plate under a text that lies over the world or a picture.
inline constexpr Color kTextPlate{0.06f, 0.06f, 0.12f, 0.8f};

inline GameObject& object(Engine& e, const std::string& name, GameObject* parent = nullptr,
                          bool active = true, Vec3 at = {}) {
    GameObjectDef def;
    def.name = name;
    def.parent = parent;
    def.active = active;
    def.position = at;
    return e.createObject(def);
}

inline TextLabel& label(GameObject& o, const std::string& text, Bounds rect, float size,
                        Color color = {1, 1, 1, 1}) {
    auto& l = o.addComponent<TextLabel>(text);
    l.setRect(rect);
    l.setSize(size);
    l.setColor(color);
    return l;
}

inline Image& picture(GameObject& o, const std::string& sprite, Bounds rect, Color color = {}) {
    auto& img = o.addComponent<Image>(sprite);
    img.setRect(rect);
    img.setColor(color);
    return img;
}

// A button on its own object, named after the operation it calls so that a
// script can click it by name, with a caption over it.
inline Button& button(Engine& e, GameObject& parent, const std::string& name, Bounds rect,
                      const std::string& caption, std::function<void()> onClick,
                      const std::string& image = "button") {
    GameObject& o = object(e, name, &parent);
    auto& b = o.addComponent<Button>(rect, std::move(onClick));
    b.setImage(image);
    if (!caption.empty()) {
        label(o, caption, rect, 0.028f, kCaption);
    }
    return b;
}

// A panel's card, under its buttons. It takes the touches that miss them,
// so that nothing under an open panel is pressed through it.
inline void card(Engine& e, GameObject& panel, Bounds rect) {
    GameObject& o = object(e, panel.name() + "-card", &panel);
    auto& b = o.addComponent<Button>(rect, [] {});
    b.setImage("panel");
    b.setFocusable(false);
}

// The run scenes' makers, which place objects in the world (a position
// first, and a tag) and caption buttons a little larger.
namespace world {

inline GameObject& object(Engine& e, const char* name, GameObject* parent = nullptr, Vec3 at = {},
                          bool active = true, const char* tag = "Untagged") {
    GameObjectDef def;
    def.name = name;
    def.parent = parent;
    def.position = at;
    def.active = active;
    def.tag = tag;
    return e.createObject(def);
}

inline Button& button(Engine& e, GameObject& panel, const char* name, Bounds rect, const std::string& caption,
                      std::function<void()> onClick) {
    GameObject& o = object(e, name, &panel);
    auto& b = o.addComponent<Button>(rect, std::move(onClick));
    label(o, caption, rect, 0.035f, kCaption);
    return b;
}

}  // namespace world

}  // namespace pillars::kit
