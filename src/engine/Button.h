#pragma once

#include <functional>
#include <string>

#include "core/Bounds.h"
#include "engine/Component.h"

namespace pillars {

// An interface button: a place on the screen that calls an operation when
// the primary touch goes down and comes up on it. `rect` is in screen space,
// (0, 0) at the bottom left and (1, 1) at the top right. The touch that
// presses a button is still the primary touch for the rest of the game.
class Button : public ComponentBase<Button> {
public:
    Button() = default;
    Button(Bounds rect, std::function<void()> onClick) : rect_(rect), onClick_(std::move(onClick)) {}

    Bounds rect() const { return rect_; }
    void setRect(Bounds rect) { rect_ = rect; }
    // The picture the button is drawn with (its style or icon).
    const std::string& image() const { return image_; }
    void setImage(std::string image) { image_ = std::move(image); }
    bool interactable() const { return interactable_; }
    void setInteractable(bool interactable) { interactable_ = interactable; }
    void setOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }
    // A panel's card or backdrop, which only takes the touches its buttons
    // miss, is no control: the focus never lands on it, and while it is open
    // the focus keeps to the buttons made after it, the panel's own.
    bool focusable() const { return focusable_; }
    void setFocusable(bool focusable) { focusable_ = focusable; }
    // The control a confirming key presses on its screen before the focus
    // has been moved there (the main menu's play, a panel's safe answer).
    bool defaultFocus() const { return defaultFocus_; }
    void setDefaultFocus(bool isDefault) { defaultFocus_ = isDefault; }
    // A corner button over a game played by one key (pause, home) keeps out
    // of the focus ring, so that a stray arrow or Tab never turns that key
    // into its press: a pointer presses it, and so does the back key when
    // `setBackKeyPresses` says so.
    bool inFocusRing() const { return inFocusRing_; }
    void setInFocusRing(bool inRing) { inFocusRing_ = inRing; }
    // The back key going down presses this button while it could take a
    // touch at its centre (no panel over it).
    bool backKeyPresses() const { return backKeyPresses_; }
    void setBackKeyPresses(bool presses) { backKeyPresses_ = presses; }
    // Drawn as a choice the player cannot take now (too dear, nothing to
    // show), yet still pressed, so that a press can say why.
    bool looksAvailable() const { return looksAvailable_; }
    void setLooksAvailable(bool available) { looksAvailable_ = available; }

    // Calls the operation if the button can be used now, with the engine's
    // button sound (EngineDef::buttonSound) unless it is a card.
    void click();
    bool canClick() const { return interactable_ && isActiveAndEnabled() && onClick_ != nullptr; }

    void awake() override;
    void onDestroy() override;

private:
    Bounds rect_{{0, 0}, {1, 1}};
    bool interactable_ = true;
    bool focusable_ = true;
    bool defaultFocus_ = false;
    bool inFocusRing_ = true;
    bool backKeyPresses_ = false;
    bool looksAvailable_ = true;
    std::string image_ = "button";
    std::function<void()> onClick_;
};

}  // namespace pillars
