#include "app/SimRecorder.h"

#include <cmath>
#include <fstream>
#include <utility>

#include "app/SimReport.h"

namespace pillars {
namespace {

// Presses and releases there are written without coordinates.
constexpr Vec2 kCentre{0.5f, 0.5f};

}  // namespace

void SimRecorder::input(const InputChange& change) {
    if (!keep_) {
        return;
    }
    const InputEvent event = change.event;
    const Vec2 at = change.position;
    ScriptEvent e;
    e.time = now();
    switch (event) {
        case InputEvent::PrimaryDown:
            e.action = ScriptAction::Press;
            break;
        case InputEvent::PrimaryUp:
            e.action = ScriptAction::Release;
            break;
        case InputEvent::BackDown:
            e.action = ScriptAction::BackDown;
            break;
        case InputEvent::BackUp:
            e.action = ScriptAction::BackUp;
            break;
        case InputEvent::KeyDown:
        case InputEvent::KeyUp:
            e.action = event == InputEvent::KeyDown ? ScriptAction::KeyDown : ScriptAction::KeyUp;
            e.name = std::string(keyName(change.key()));
            break;
        case InputEvent::PadDown:
        case InputEvent::PadUp:
            e.action = event == InputEvent::PadDown ? ScriptAction::PadDown : ScriptAction::PadUp;
            e.name = std::string(padButtonName(change.pad()));
            break;
    }
    if ((event == InputEvent::PrimaryDown || event == InputEvent::PrimaryUp) && !(at == kCentre)) {
        e.at = at;
    }
    events_.push_back(std::move(e));
}

void SimRecorder::load(const std::string& scene) {
    if (!keep_) {
        return;
    }
    ScriptEvent e;
    e.time = now();
    e.action = ScriptAction::Load;
    e.name = scene;
    events_.push_back(std::move(e));
}

bool SimRecorder::write(const std::filesystem::path& path, const std::string& scene,
                        std::uint64_t seed) const {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "# pillars sim recording: scene " << scene << ", seed " << seed << ", dt " << decimalText(dt_, 9)
         << "\n"
         << formatInputScript(events_);
    file.close();
    return static_cast<bool>(file);
}

double SimRecorder::now() const { return std::round(static_cast<double>(frame_) * dt_ * 1e6) / 1e6; }

}  // namespace pillars
