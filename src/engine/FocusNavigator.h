#pragma once

#include <span>
#include <vector>

#include "core/Vec.h"
#include "engine/Input.h"
#include "engine/Ref.h"

namespace pillars {

class Button;

// The keyboard's and the game controller's way round the interface: which
// button has the focus, moving it, and pressing it.
//
// A button can take the focus when it can be clicked, is no panel's card,
// lies on top at its own centre (what a finger would press there), and was
// made after the last open card, so that the focus keeps to the open panel.
// The arrows and the d-pad move the focus to the nearest such button in that
// direction; Tab (Shift+Tab back) goes through them in reading order, top
// to bottom and left to right, round again at the end. The first move with
// no focus shown puts it on the screen's default button (or the first in
// reading order) without moving it on. A confirming key presses the shown
// focus, or the default button when no focus is shown; the click comes with
// the key's release, as a touch's comes with its lift, and only if the
// button can still take the focus then. A pointer's touch hides the focus.
// When the shown focus can no longer be taken (its panel closed or was
// covered), it goes back to the button it last left that can be taken
// again (a panel's opener, once the panel has closed), else to the default
// button there is now, or hides. While the keys or the pad were used last
// (not a pointer), a screen that comes up with a default button shows the
// focus on it at once. A button out of the focus ring is never focused.
class FocusNavigator {
public:
    // Whether a confirming key going down now presses a button (and shows
    // the focus on it). `buttons` in the order they came into the scene.
    bool takesConfirm(std::span<Button* const> buttons);
    // Reads this frame's keys and returns the button to click, if any.
    Button* update(std::span<Button* const> buttons, const Input& input);

    // The focused button while the focus is shown; null otherwise.
    Button* shown() const;
    Button* focused() const { return focused_.get(); }
    bool visible() const { return visible_; }

    static bool canFocus(std::span<Button* const> buttons, const Button& button);

private:
    enum class Move { None, Up, Down, Left, Right, Next, Previous };
    static Move moveAsked(const Input& input);
    static bool canFocus(std::span<Button* const> buttons, const Button& button,
                         std::vector<Button*>& usable);
    Button* usableFocus(std::span<Button* const> buttons);
    Button* byDefault(std::span<Button* const> buttons, bool orFirst);
    Button* stepFrom(std::span<Button* const> buttons, const Button& from, Move move);

    // The focus lost to a panel: `focused_` goes back to the last of these
    // it can take again. Short: a few panels deep at most.
    void rememberLeft(Button& left);
    Button* returnTo(std::span<Button* const> buttons);

    Ref<Button> focused_;
    std::vector<Ref<Button>> left_;
    // The keys or the pad were used last, not a pointer.
    bool keyed_ = false;
    Ref<Button> pressed_;
    bool visible_ = false;
    // The buttons that can take the focus, worked out again each time they
    // are needed, in one buffer kept from frame to frame.
    std::vector<Button*> usable_;
};

}  // namespace pillars
