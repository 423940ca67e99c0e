#include "services/RetryBackoff.h"

#include <algorithm>

namespace pillars {

RetryBackoff::RetryBackoff(Settings settings, std::uint64_t seed) : settings_(settings), random_(seed) {
    settings_.first = std::max(settings_.first, std::chrono::milliseconds(1));
    settings_.cap = std::max(settings_.cap, settings_.first);
}

std::chrono::milliseconds RetryBackoff::ceiling(int failures) const {
    std::chrono::milliseconds wait = settings_.first;
    for (int i = 1; i < failures && wait < settings_.cap; ++i) {
        wait *= 2;
    }
    return std::min(wait, settings_.cap);
}

std::chrono::milliseconds RetryBackoff::failed() {
    if (failures_ < 1 << 20) {
        ++failures_;
    }
    std::chrono::milliseconds top = ceiling(failures_);
    std::int64_t half = top.count() / 2;
    // Whole milliseconds from half the ceiling to all of it, both ends in.
    std::uint64_t span = static_cast<std::uint64_t>(top.count() - half) + 1;
    std::uint64_t bits = (static_cast<std::uint64_t>(random_.nextBits()) << 32) | random_.nextBits();
    return std::chrono::milliseconds(half + static_cast<std::int64_t>(bits % span));
}

}  // namespace pillars
