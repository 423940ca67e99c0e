#include "support/PowerLossTrial.h"

#include <exception>
#include <optional>
#include <random>
#include <string>

#include "core/Log.h"
#include "storage/PreferenceStore.h"
#include "support/FaultyFileSystem.h"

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
    {
        PreferenceStore first(path);
        first.writeInt("counter", counter);
        first.writeText("note", noteFor(counter));
    }
    for (int trial = 1; trial <= trials; ++trial) {
        summary.trials = trial;
        const int saves = std::uniform_int_distribution<int>(1, 12)(random);
        // A save costs a handful of writes and a sync or two; opening and
        // closing (with its checkpoint) a few more.
        const auto cutAt = std::uniform_int_distribution<std::uint64_t>(
            1, 6 * static_cast<std::uint64_t>(saves) + 40)(random);
        std::int32_t returned = counter;
        std::int32_t attempted = counter;
        bool cut = false;
        {
            FaultyFileSystem disk;
            disk.cutPowerAt(cutAt);
            try {
                PreferenceStore store(path);
                for (int i = 0; i < saves; ++i) {
                    attempted = counter + 1 + i;
                    store.writeInt("counter", attempted);
                    store.writeText("note", noteFor(attempted));
                    store.writeInt("key" + std::to_string(random() % 40), attempted);
                    if (!store.save()) {
                        break;
                    }
                    returned = attempted;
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
        summary.savesReturned += static_cast<std::uint64_t>(returned - counter);
        const std::string where = "trial " + std::to_string(trial) + " (cut at operation " +
                                  std::to_string(cutAt) + ", saves " + std::to_string(returned - counter) +
                                  " of " + std::to_string(saves) + " returned): ";
        try {
            PreferenceStore reopened(path);
            const std::int32_t found = reopened.readInt("counter", -1);
            if (found < returned || found > attempted) {
                summary.failure = where + "the counter is " + std::to_string(found) + ", not from " +
                                  std::to_string(returned) + " to " + std::to_string(attempted);
                break;
            }
            if (reopened.readText("note") != noteFor(found)) {
                summary.failure =
                    where + "the text saved with counter " + std::to_string(found) + " is not there";
                break;
            }
            counter = found;
        } catch (const std::exception& e) {
            summary.failure = where + "the store does not open: " + e.what();
            break;
        }
    }
    log::setStderrEnabled(true);
    return summary;
}

}  // namespace pillars::test
