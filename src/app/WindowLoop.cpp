#include "app/WindowLoop.h"

#include <chrono>
#include <thread>

namespace pillars {

int runWindowLoop(std::unique_ptr<WindowFrames> frames, std::ostream& err) {
    for (FrameOutcome outcome = frames->frame(); outcome != FrameOutcome::Stop; outcome = frames->frame()) {
        if (outcome == FrameOutcome::Early) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return frames->finish(err);
}

}  // namespace pillars
