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
    // Saves known to be on disk before a cut (returned, on a store that
    // saves in save(); flushed, on one that saves on its thread): the last
    // of them, or a later one, must be there.
    std::uint64_t savesReturned = 0;
    // The first trial that went wrong, and how; empty when none did.
    std::string failure;
};

// Power-loss trials against one store in `folder`: each trial opens the
// store through FaultyFileSystem (every other one saving on its thread, and
// flushing now and then), saves a few times (a counter, a text derived from
// it, and a spread of other keys), has the power go at a random write or
// sync, settles the disk as it could stand after the cut (some of the
// unsynced writes in any order, a quarter of them torn), and opens the store
// again the usual way. It must open and hold, whole, the state of one of the
// trial's saves (or the one it began with), no older than the last save
// known to be on disk: one that returned, or one that was flushed. Stops at
// the first failure.
PowerLossSummary runPowerLossTrials(const std::filesystem::path& folder, int trials, std::uint64_t seed);

}  // namespace pillars::test
