#pragma once

#include "services/AdSimulation.h"

namespace pillars::test {

// One way for a network to report a watched video's reward, in the tests of
// two videos in a row: how many extra reports and how late they come, how
// long every report is held back, and how the second video ends.
struct RewardReportCase {
    const char* name;
    int duplicates;
    double delay;
    double burst;
    ShowResult second;
};

// Sets the simulation for a case's first video: watched to the end, its
// reward reported as the case says.
inline void reportRewardsAs(AdSimulation& sim, const RewardReportCase& c) {
    sim.settings().duplicateRewards = c.duplicates;
    sim.settings().duplicateRewardDelay = c.delay;
    sim.settings().burstSeconds = c.burst;
    sim.settings().videoResult = ShowResult::Finished;
}

}  // namespace pillars::test
