#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace pillars::test {

struct PowerLossSummary {
    int trials = 0;
    // Trials whose cut fell while the store was being opened, written or closed
    // (the others finished their saves first).
    int cuts = 0;
    // Saves that had returned before a cut: each of them must still be there.
    std::uint64_t savesReturned = 0;
    // The first trial that went wrong, and how; empty when none did.
    std::string failure;
};

// Power-loss trials against one store in `folder`: each trial opens the
// store through FaultyFileSystem, saves a few times (a counter, a text
// derived from it, and a spread of other keys), has the power go at a
// random write or sync, settles the disk as it could stand after the cut
// (some of the unsynced writes in any order, a quarter of them torn),
// and opens the store again the usual way. It must open, hold the counter
// of the last save that returned or of a later one that was under way, and
// the text saved with that counter. Stops at the first failure.
PowerLossSummary runPowerLossTrials(const std::filesystem::path& folder, int trials, std::uint64_t seed);

}  // namespace pillars::test
