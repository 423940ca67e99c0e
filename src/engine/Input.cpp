#include "engine/Input.h"

#include <algorithm>

namespace pillars {
namespace {

using input_slots::bit;
using input_slots::kBackKeys;
using input_slots::kConfirmKeys;

// Pad codes start at 16, clear of the ten keys: DpUp, code 11, becomes slot 27, still within 32
// bits.
constexpr int kPadSlots = input_slots::of(PadButton::A);

bool isPointer(InputEvent e) { return e == InputEvent::PrimaryDown || e == InputEvent::PrimaryUp; }
bool isBackEvent(InputEvent e) { return e == InputEvent::BackDown || e == InputEvent::BackUp; }

int slotOf(const InputChange& c) {
    bool pad = c.event == InputEvent::PadDown || c.event == InputEvent::PadUp;
    return (pad ? kPadSlots : 0) + static_cast<int>(c.code);
}

}  // namespace

// The caller updates touching_ first: a release ends the touch only when no confirming key is left
// in it.
void Input::touchFromKeys(bool down, bool& primaryChanged) {
    // The touch is held while the pointer or any confirming key holds it.
    if (pointerHeld_) {
        return;
    }
    if (down && !primaryHeld_) {
        primaryHeld_ = primaryPressed_ = primaryChanged = true;
    } else if (!down && primaryHeld_ && touching_ == 0) {
        primaryHeld_ = false;
        primaryReleased_ = primaryChanged = true;
    }
}

void Input::keyChange(int s, bool down, bool& primaryChanged) {
    const std::uint32_t b = bit(s);
    // A repeated down, or an up for a key not held, gives no new press or release.
    if (down == ((held_ & b) != 0)) {
        return;
    }
    if (down) {
        held_ |= b;
        pressed_ |= b;
    } else {
        held_ &= ~b;
        released_ |= b;
    }
    if ((b & kConfirmKeys) == 0) {
        return;
    }
    if (down) {
        if (!blocked_ && focusQuery_ && focusQuery_()) {
            // Tested before the bit is added: with Return held, Space joins the same press, and
            // only the later of the two releases sets confirmReleased_.
            confirmPressed_ = confirmPressed_ || pressing_ == 0;
            pressing_ |= b;
        } else {
            touching_ |= b;
            touchFromKeys(true, primaryChanged);
        }
    } else if ((pressing_ & b) != 0) {
        // A release follows where its press was recorded, not where the focus is now, so neither a
        // press nor a touch is left hanging.
        pressing_ &= ~b;
        confirmReleased_ = pressing_ == 0;
    } else if ((touching_ & b) != 0) {
        touching_ &= ~b;
        touchFromKeys(false, primaryChanged);
    }
}

void Input::beginFrame() {
    // The claimed touch was let go last frame: the next one is the game's again.
    if (claimed_ && !primaryHeld_) {
        claimed_ = false;
    }
    primaryPressed_ = false;
    primaryReleased_ = false;
    pointerPressed_ = false;
    pointerReleased_ = false;
    backPressed_ = false;
    pressed_ = 0;
    released_ = 0;
    confirmPressed_ = false;
    confirmReleased_ = false;
    bool primaryChanged = false;
    bool backChanged = false;
    std::uint32_t keysChanged = 0;
    while (!queue_.empty()) {
        const InputChange c = queue_.front();
        // A second change of the same input waits for the next frame; so do
        // the events behind it, to keep their order. A confirming key may
        // change the touch, so it waits behind a change of the touch too.
        if (isPointer(c.event)) {
            if (primaryChanged) {
                break;
            }
        } else if (isBackEvent(c.event)) {
            if (backChanged) {
                break;
            }
        } else {
            std::uint32_t b = bit(slotOf(c));
            if ((keysChanged & b) != 0 || ((b & kConfirmKeys) != 0 && primaryChanged)) {
                break;
            }
        }
        queue_.pop_front();
        switch (c.event) {
            case InputEvent::PrimaryDown:
                lastDevice_ = InputDevice::Pointer;
                primaryPosition_ = c.position;
                if (!pointerHeld_) {
                    pointerHeld_ = pointerPressed_ = primaryChanged = true;
                    if (!primaryHeld_) {
                        primaryHeld_ = primaryPressed_ = true;
                    }
                }
                break;
            case InputEvent::PrimaryUp:
                primaryPosition_ = c.position;
                if (pointerHeld_) {
                    pointerHeld_ = false;
                    pointerReleased_ = primaryChanged = true;
                    if (touching_ == 0) {
                        primaryHeld_ = false;
                        primaryReleased_ = true;
                    }
                }
                break;
            case InputEvent::BackDown:
            case InputEvent::BackUp: {
                bool down = c.event == InputEvent::BackDown;
                if (down != backEventHeld_) {
                    backEventHeld_ = down;
                    backChanged = true;
                }
                break;
            }
            case InputEvent::KeyDown:
            case InputEvent::KeyUp:
            case InputEvent::PadDown:
            case InputEvent::PadUp: {
                bool down = c.event == InputEvent::KeyDown || c.event == InputEvent::PadDown;
                if (down) {
                    lastDevice_ = c.event == InputEvent::KeyDown ? InputDevice::Keyboard : InputDevice::Pad;
                }
                std::uint32_t before = held_;
                keyChange(slotOf(c), down, primaryChanged);
                keysChanged |= before ^ held_;
                break;
            }
        }
    }
    // Either back key, or several at once, hold the one back key.
    bool back = backEventHeld_ || (held_ & kBackKeys) != 0;
    backPressed_ = back && !backHeld_;
    backHeld_ = back;
}

// The observer, the focus query, the blocked flag and the last touch position stay as they are.
void Input::clear() {
    queue_.clear();
    primaryHeld_ = primaryPressed_ = primaryReleased_ = false;
    pointerHeld_ = pointerPressed_ = pointerReleased_ = false;
    claimed_ = false;
    backEventHeld_ = backHeld_ = backPressed_ = false;
    held_ = pressed_ = released_ = touching_ = pressing_ = 0;
    confirmPressed_ = confirmReleased_ = false;
}

ScriptedInput::ScriptedInput(std::vector<Entry> entries) : entries_(std::move(entries)) {
    // A stable sort keeps events due at one frame in their listed order, so a down stays before
    // its up.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
}

void ScriptedInput::poll(Input& input, std::uint64_t frame) {
    // Entries due at frames already past are pushed too, so skipped frames lose none.
    while (next_ < entries_.size() && entries_[next_].frame <= frame) {
        input.push(entries_[next_].event, entries_[next_].position);
        ++next_;
    }
}

}  // namespace pillars
