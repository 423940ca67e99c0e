#include "engine/FocusNavigator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Button.h"

namespace pillars {
namespace {

// The index of the last open card: buttons before it lie under its panel.
std::size_t firstOnTop(std::span<Button* const> buttons) {
    std::size_t first = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (!buttons[i]->focusable() && buttons[i]->isActiveAndEnabled()) {
            first = i + 1;
        }
    }
    return first;
}

// The button a touch at this point would press: the last made that holds it.
const Button* onTopAt(std::span<Button* const> buttons, Vec2 point) {
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        if ((*it)->isActiveAndEnabled() && (*it)->rect().contains(point)) {
            return *it;
        }
    }
    return nullptr;
}

void focusableOf(std::span<Button* const> buttons, std::vector<Button*>& out) {
    out.clear();
    std::size_t first = firstOnTop(buttons);
    for (std::size_t i = first; i < buttons.size(); ++i) {
        Button* b = buttons[i];
        if (b->focusable() && b->inFocusRing() && b->canClick() &&
            onTopAt(buttons, b->rect().center()) == b) {
            out.push_back(b);
        }
    }
}

// Reading order: rows from the top (centres within a hundredth of the
// screen's height share a row), left to right within a row.
void sortForReading(std::vector<Button*>& buttons) {
    auto row = [](const Button* b) {
        return std::lround(-b->rect().center().y * 100.0f);
    };
    std::stable_sort(buttons.begin(), buttons.end(), [&](const Button* a, const Button* b) {
        if (row(a) != row(b)) {
            return row(a) < row(b);
        }
        return a->rect().center().x < b->rect().center().x;
    });
}

// How far apart two ranges are along one axis: 0 when they overlap.
float gap(float aMin, float aMax, float bMin, float bMax) {
    return std::max({0.0f, bMin - aMax, aMin - bMax});
}

}  // namespace

bool FocusNavigator::canFocus(std::span<Button* const> buttons, const Button& button) {
    std::vector<Button*> usable;
    return canFocus(buttons, button, usable);
}

bool FocusNavigator::canFocus(std::span<Button* const> buttons, const Button& button,
                              std::vector<Button*>& usable) {
    focusableOf(buttons, usable);
    return std::find(usable.begin(), usable.end(), &button) != usable.end();
}

Button* FocusNavigator::shown() const { return visible_ ? focused_.get() : nullptr; }

Button* FocusNavigator::usableFocus(std::span<Button* const> buttons) {
    Button* b = focused_.get();
    return b != nullptr && canFocus(buttons, *b, usable_) ? b : nullptr;
}

Button* FocusNavigator::byDefault(std::span<Button* const> buttons, bool orFirst) {
    std::vector<Button*>& usable = usable_;
    focusableOf(buttons, usable);
    // The last made wins: it lies on the panel opened last.
    for (auto it = usable.rbegin(); it != usable.rend(); ++it) {
        if ((*it)->defaultFocus()) {
            return *it;
        }
    }
    if (!orFirst || usable.empty()) {
        return nullptr;
    }
    sortForReading(usable);
    return usable.front();
}

Button* FocusNavigator::stepFrom(std::span<Button* const> buttons, const Button& from, Move move) {
    std::vector<Button*>& usable = usable_;
    focusableOf(buttons, usable);
    if (move == Move::Next || move == Move::Previous) {
        sortForReading(usable);
        auto at = std::find(usable.begin(), usable.end(), &from);
        auto n = static_cast<std::ptrdiff_t>(usable.size());
        std::ptrdiff_t i = at - usable.begin();
        i = move == Move::Next ? (i + 1) % n : (i + n - 1) % n;
        return usable[static_cast<std::size_t>(i)];
    }
    Vec2 d = move == Move::Up     ? Vec2{0, 1}
             : move == Move::Down ? Vec2{0, -1}
             : move == Move::Left ? Vec2{-1, 0}
                                  : Vec2{1, 0};
    Bounds a = from.rect();
    Vec2 c = a.center();
    Button* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Button* b : usable) {
        if (b == &from) {
            continue;
        }
        Bounds r = b->rect();
        Vec2 v = r.center() - c;
        float along = v.x * d.x + v.y * d.y;
        if (along <= 1e-4f) {
            continue;
        }
        // Off to the side counts four times over, unless the two face each
        // other: the next in the row before one up the screen.
        float side =
            d.x != 0.0f ? gap(a.min.y, a.max.y, r.min.y, r.max.y) : gap(a.min.x, a.max.x, r.min.x, r.max.x);
        float score = along + 4.0f * side;
        if (score < bestScore - 1e-6f) {
            bestScore = score;
            best = b;
        }
    }
    return best;
}

FocusNavigator::Move FocusNavigator::moveAsked(const Input& input) {
    if (input.keyPressed(Key::Up) || input.padPressed(PadButton::DpUp)) {
        return Move::Up;
    }
    if (input.keyPressed(Key::Down) || input.padPressed(PadButton::DpDown)) {
        return Move::Down;
    }
    if (input.keyPressed(Key::Left) || input.padPressed(PadButton::DpLeft)) {
        return Move::Left;
    }
    if (input.keyPressed(Key::Right) || input.padPressed(PadButton::DpRight)) {
        return Move::Right;
    }
    if (input.keyPressed(Key::Tab)) {
        return input.keyHeld(Key::Shift) ? Move::Previous : Move::Next;
    }
    return Move::None;
}

bool FocusNavigator::takesConfirm(std::span<Button* const> buttons) {
    Button* target = visible_ ? usableFocus(buttons) : nullptr;
    if (target == nullptr) {
        target = byDefault(buttons, false);
    }
    if (target == nullptr) {
        return false;
    }
    focused_ = Ref<Button>(target);
    visible_ = true;
    return true;
}

void FocusNavigator::rememberLeft(Button& left) {
    constexpr std::size_t kDeepest = 8;
    std::erase_if(left_, [&](const Ref<Button>& b) { return b.get() == nullptr || b.get() == &left; });
    if (left_.size() >= kDeepest) {
        left_.erase(left_.begin());
    }
    left_.emplace_back(&left);
}

Button* FocusNavigator::returnTo(std::span<Button* const> buttons) {
    for (std::size_t i = left_.size(); i-- > 0;) {
        Button* b = left_[i].get();
        if (b != nullptr && canFocus(buttons, *b, usable_)) {
            left_.resize(i);
            return b;
        }
    }
    return nullptr;
}

Button* FocusNavigator::update(std::span<Button* const> buttons, const Input& input) {
    // Nearly every frame, and every headless one: no focus shown, no key
    // moved and a pointer used last, so nothing below would show, move or
    // press anything.
    if (!visible_ && !keyed_ && input.rawKeysQuiet()) {
        return nullptr;
    }
    if (input.pointerPressed()) {
        visible_ = false;
        keyed_ = false;
    } else if (input.anyKeyPressed()) {
        keyed_ = true;
    }
    // The shown focus went with its panel: back to the button it left for
    // that panel, else on to the next screen's default, or hidden, so that a
    // confirm on the run is its touch again.
    if (visible_ && usableFocus(buttons) == nullptr) {
        Button* lost = focused_.get();
        Button* back = returnTo(buttons);
        if (back == nullptr && lost != nullptr) {
            rememberLeft(*lost);
        }
        focused_ = Ref<Button>(back != nullptr ? back : byDefault(buttons, false));
        visible_ = focused_.get() != nullptr;
    }
    if (Move move = moveAsked(input); move != Move::None) {
        Button* current = visible_ ? usableFocus(buttons) : nullptr;
        Button* next = current != nullptr ? stepFrom(buttons, *current, move) : byDefault(buttons, true);
        if (next != nullptr) {
            focused_ = Ref<Button>(next);
        }
        visible_ = focused_.get() != nullptr;
    }
    // A panel opened by a key shows where a confirm will land.
    if (!visible_ && keyed_) {
        if (Button* b = byDefault(buttons, false)) {
            focused_ = Ref<Button>(b);
            visible_ = true;
        }
    }
    if (input.confirmPressed()) {
        pressed_ = focused_;
    }
    if (input.confirmReleased()) {
        Button* b = pressed_.get();
        pressed_.reset();
        if (b != nullptr && canFocus(buttons, *b, usable_)) {
            return b;
        }
    }
    return nullptr;
}

}  // namespace pillars
