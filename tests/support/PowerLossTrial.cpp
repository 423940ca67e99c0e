#include "support/PowerLossTrial.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/Log.h"
#include "storage/PreferenceStore.h"
#include "support/FaultyFileSystem.h"
#include "support/StoreState.h"

namespace pillars::test {
namespace {

// A text of a length that wanders over several pages, tied to its counter.
std::string noteFor(std::int32_t counter) {
    std::string note = "saved with " + std::to_string(counter) + ":";
    note.append(static_cast<std::size_t>((counter * 2654435761u) % 9000u),
                static_cast<char>('a' + counter % 26));
    return note;
}

}  // namespace

PowerLossSummary runPowerLossTrials(const std::filesystem::path& folder, int trials, std::uint64_t seed) {
    PowerLossSummary summary;
    const std::filesystem::path path = folder / "prefs.sqlite3";
    std::mt19937_64 random(seed);
    // The cut is logged as failed saves; those lines say nothing here.
    log::setStderrEnabled(false);
    std::int32_t counter = 0;
    StoreState found;
    {
        PreferenceStore first(path);
        first.writeInt("counter", counter);
        first.writeText("note", noteFor(counter));
        found = stateOf(first);
    }
    for (int trial = 1; trial <= trials; ++trial) {
        summary.trials = trial;
        // Every other trial on a store that commits on its thread: there a
        // save is on disk once a flush has said so.
        const bool onThread = trial % 2 == 0;
        const int saves = std::uniform_int_distribution<int>(1, 12)(random);
        // A save costs a handful of writes and a sync or two; opening and
        // closing (with its checkpoint) a few more.
        const auto cutAt = std::uniform_int_distribution<std::uint64_t>(
            1, 6 * static_cast<std::uint64_t>(saves) + 40)(random);
        // The states the trial's saves leave, in order, from the one it found;
        // the disk must hold one of them at or after the last one kept.
        std::vector<StoreState> states{found};
        std::size_t kept = 0;
        bool cut = false;
        {
            FaultyFileSystem disk;
            disk.cutPowerAt(cutAt);
            try {
                PreferenceStore store(path, {.saveOnThread = onThread});
                for (int i = 0; i < saves; ++i) {
                    const std::int32_t next = counter + 1 + i;
                    store.writeInt("counter", next);
                    store.writeText("note", noteFor(next));
                    store.writeInt("key" + std::to_string(random() % 40), next);
                    states.push_back(stateOf(store));
                    if (!onThread) {
                        if (!store.save()) {
                            break;
                        }
                        kept = states.size() - 1;
                    } else {
                        store.save();
                        if (random() % 3 == 0) {
                            if (!store.flush()) {
                                break;
                            }
                            kept = states.size() - 1;
                        }
                    }
                }
            } catch (const PreferenceStoreError&) {
                // The cut came while it opened.
            }
            cut = disk.powerIsCut();
            if (cut) {
                // Now and then nothing unsynced lands at all; else some of it, in any order.
                const double keep =
                    random() % 4 == 0 ? 0.0 : std::uniform_real_distribution<double>(0.0, 1.0)(random);
                disk.settleAfterPowerCut(random, keep, 0.25);
            }
        }
        summary.cuts += cut ? 1 : 0;
        summary.savesReturned += kept;
        const std::string where = "trial " + std::to_string(trial) +
                                  (onThread ? " (saving on its thread" : " (") + ", cut at operation " +
                                  std::to_string(cutAt) + ", saves " + std::to_string(kept) + " of " +
                                  std::to_string(saves) + " kept): ";
        try {
            PreferenceStore reopened(path);
            const StoreState onDisk = stateOf(reopened);
            auto it = std::find(states.begin(), states.end(), onDisk);
            if (it == states.end()) {
                summary.failure = where + "the store holds no state a save left (counter " +
                                  std::to_string(reopened.readInt("counter", -1)) + ")";
                break;
            }
            const auto at = static_cast<std::size_t>(it - states.begin());
            if (at < kept) {
                summary.failure = where + "the store holds the state of save " + std::to_string(at) +
                                  ", not of save " + std::to_string(kept) + " or a later one";
                break;
            }
            counter += static_cast<std::int32_t>(at);
            found = onDisk;
        } catch (const std::exception& e) {
            summary.failure = where + "the store does not open: " + e.what();
            break;
        }
    }
    log::setStderrEnabled(true);
    return summary;
}

}  // namespace pillars::test
