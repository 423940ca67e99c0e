#pragma once

#include <chrono>
#include <cstdint>

#include "core/Random.h"

namespace pillars {

// How long to wait before trying an outside service again: the wait
// doubles with each failure in a row, from `first` up to `cap`, and each is
// drawn between half of it and all of it, so that many games that failed
// together do not all come back in the same moment.
class RetryBackoff {
public:
    struct Settings {
        std::chrono::milliseconds first{1000};
        std::chrono::milliseconds cap{std::chrono::minutes(5)};
    };

    // `seed` starts the draws of its own stream, never the game's.
    RetryBackoff(Settings settings, std::uint64_t seed);

    // The wait after one more failure in a row.
    std::chrono::milliseconds failed();
    // A success: the next failure starts again from `first`.
    void succeeded() { failures_ = 0; }
    int failures() const { return failures_; }

    // The longest wait after `failures` in a row, before the jitter.
    std::chrono::milliseconds ceiling(int failures) const;

private:
    Settings settings_;
    Random random_;
    int failures_ = 0;
};

}  // namespace pillars
