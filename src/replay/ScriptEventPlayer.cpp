/*
 * Turns one script event into entries in the engine's input queue, or a load into a scene request.
 * Touch and back actions push directly, a click first looks up its button, and key and pad actions
 * share one template that takes the looked-up code and the push to use. Nothing is kept between
 * calls, so the caller decides when an event is due.
 */
#include "replay/ScriptEventPlayer.h"

#include "engine/Button.h"
#include "engine/Engine.h"

namespace pillars {
namespace {

// A key's or pad button's press, release, or both: like a tap's, the
// release of both falls in the next frame.
template <class Code, class Push>
bool pushCode(std::optional<Code> code, bool down, bool up, Push push) {
    // Tested before either push, so an unknown name leaves no half-made press behind.
    if (!code) {
        return false;
    }
    if (down) {
        push(*code, true);
    }
    if (up) {
        push(*code, false);
    }
    return true;
}

}  // namespace

bool playScriptEvent(Engine& engine, const ScriptEvent& e) {
    Input& input = engine.input();
    // Only press, release and tap use this; a click takes its point from the button instead.
    Vec2 at = e.at.value_or(Vec2{0.5f, 0.5f});
    switch (e.action) {
        case ScriptAction::Press:
            input.push(InputEvent::PrimaryDown, at);
            break;
        case ScriptAction::Release:
            input.push(InputEvent::PrimaryUp, at);
            break;
        case ScriptAction::Tap:
            // The input queue puts the release in the next frame.
            input.push(InputEvent::PrimaryDown, at);
            input.push(InputEvent::PrimaryUp, at);
            break;
        case ScriptAction::Back:
            input.push(InputEvent::BackDown);
            input.push(InputEvent::BackUp);
            break;
        case ScriptAction::BackDown:
            input.push(InputEvent::BackDown);
            break;
        case ScriptAction::BackUp:
            input.push(InputEvent::BackUp);
            break;
        case ScriptAction::Click: {
            Button* button = engine.findButton(e.name);
            if (button == nullptr) {
                return false;
            }
            Vec2 centre = button->rect().center();
            input.push(InputEvent::PrimaryDown, centre);
            input.push(InputEvent::PrimaryUp, centre);
            break;
        }
        case ScriptAction::Load:
            engine.loadScene(e.name);
            break;
        case ScriptAction::Key:
        case ScriptAction::KeyDown:
        case ScriptAction::KeyUp:
            // Each flag excludes the opposite action: Key gives down and up both true, KeyDown
            // true and false, KeyUp false and true.
            return pushCode(keyFromName(e.name), e.action != ScriptAction::KeyUp,
                            e.action != ScriptAction::KeyDown, [&](Key k, bool d) { input.pushKey(k, d); });
        case ScriptAction::Pad:
        case ScriptAction::PadDown:
        case ScriptAction::PadUp:
            // Same flag scheme as for keys, so PadUp pushes a release alone.
            return pushCode(padButtonFromName(e.name), e.action != ScriptAction::PadUp,
                            e.action != ScriptAction::PadDown,
                            [&](PadButton b, bool d) { input.pushPad(b, d); });
    }
    return true;
}

}  // namespace pillars
