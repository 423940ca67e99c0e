#include "engine/Input.h"

#include <algorithm>

namespace pillars {
namespace {

bool isPrimary(InputEvent e) { return e == InputEvent::PrimaryDown || e == InputEvent::PrimaryUp; }

}  // namespace

void Input::beginFrame() {
    // The claimed touch was let go last frame: the next one is the game's again.
    if (claimed_ && !primaryHeld_) {
        claimed_ = false;
    }
    primaryPressed_ = false;
    primaryReleased_ = false;
    backPressed_ = false;
    bool primaryChanged = false;
    bool backChanged = false;
    while (!queue_.empty()) {
        InputEvent e = queue_.front().event;
        Vec2 position = queue_.front().position;
        bool primary = isPrimary(e);
        // A second change of the same input waits for the next frame; so do
        // the events behind it, to keep their order.
        if ((primary && primaryChanged) || (!primary && backChanged)) {
            break;
        }
        queue_.pop_front();
        if (primary) {
            primaryPosition_ = position;
        }
        switch (e) {
            case InputEvent::PrimaryDown:
                if (!primaryHeld_) {
                    primaryHeld_ = primaryPressed_ = primaryChanged = true;
                }
                break;
            case InputEvent::PrimaryUp:
                if (primaryHeld_) {
                    primaryHeld_ = false;
                    primaryReleased_ = primaryChanged = true;
                }
                break;
            case InputEvent::BackDown:
                if (!backHeld_) {
                    backHeld_ = backPressed_ = backChanged = true;
                }
                break;
            case InputEvent::BackUp:
                if (backHeld_) {
                    backHeld_ = false;
                    backChanged = true;
                }
                break;
        }
    }
}

void Input::clear() {
    queue_.clear();
    primaryHeld_ = primaryPressed_ = primaryReleased_ = false;
    claimed_ = false;
    backHeld_ = backPressed_ = false;
}

ScriptedInput::ScriptedInput(std::vector<Entry> entries) : entries_(std::move(entries)) {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
}

void ScriptedInput::poll(Input& input, std::uint64_t frame) {
    while (next_ < entries_.size() && entries_[next_].frame <= frame) {
        input.push(entries_[next_].event, entries_[next_].position);
        ++next_;
    }
}

}  // namespace pillars
