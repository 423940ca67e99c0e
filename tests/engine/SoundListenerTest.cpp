/*
 * Checks that the engine's audio counts as listening exactly while some listener is on, by
 * switching off or destroying two listeners in turn and asking after each step. The second test
 * removes both at once through their parent.
 */
#include "engine/SoundListener.h"
#include "support/EngineFixture.h"

namespace pillars::test {
namespace {

class SoundListenerTest : public EngineTest {};

// The game is heard while any listener is switched on, whichever goes first
// and however it goes (switched off or destroyed, as the copy a scene load
// makes of a kept object is).
TEST_F(SoundListenerTest, GameIsHeardWhileAnyListenerIsOn) {
    // The four combinations share one engine, so each round has to end with no listener left, or
    // the next round's check for silence would fail.
    for (bool destroyCopy : {false, true}) {
        for (bool destroyKept : {false, true}) {
            SCOPED_TRACE(std::string("copy ") + (destroyCopy ? "destroyed" : "off") + ", kept " +
                         (destroyKept ? "destroyed" : "off"));
            GameObject& kept = make("kept");
            auto& keptEar = kept.addComponent<SoundListener>();
            GameObject& copy = make("copy");
            auto& copyEar = copy.addComponent<SoundListener>();
            frames(1);
            ASSERT_TRUE(engine.audio().listening());
            if (destroyCopy) {
                engine.destroy(copy);
            } else {
                copyEar.setEnabled(false);
            }
            frames(1);
            EXPECT_TRUE(engine.audio().listening()) << "one listener is still on";
            if (destroyKept) {
                engine.destroy(kept);
            } else {
                keptEar.setEnabled(false);
            }
            frames(1);
            EXPECT_FALSE(engine.audio().listening()) << "no listener is on";
            if (!destroyKept) {
                // No frame is run before the check: switching a listener back on must count at
                // once.
                keptEar.setEnabled(true);
                EXPECT_TRUE(engine.audio().listening());
                engine.destroy(kept);
            }
            if (!destroyCopy) {
                engine.destroy(copy);
            }
            // Lets the pending destructions finish before the next round adds its own pair.
            frames(1);
        }
    }
}

TEST_F(SoundListenerTest, ListenersGoneTogetherLeaveTheGameDeaf) {
    GameObject& kept = make("kept");
    kept.addComponent<SoundListener>();
    // The copy is a child of kept, so destroying kept takes both listeners in the same frame.
    GameObject& copy = make("copy", &kept);
    copy.addComponent<SoundListener>();
    frames(1);
    ASSERT_TRUE(engine.audio().listening());
    engine.destroy(kept);
    frames(1);
    EXPECT_FALSE(engine.audio().listening());
}

}  // namespace
}  // namespace pillars::test
