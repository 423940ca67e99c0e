#pragma once

#include <cstdint>

namespace pillars {

// The game's one source of randomness. The same seed gives the same game.
// The generator is xoshiro128** (small, fast, and the same on every compiler,
// unlike the standard distributions).
class Random {
public:
    explicit Random(std::uint64_t seed = 1) { setSeed(seed); }

    void setSeed(std::uint64_t seed);
    std::uint64_t seed() const { return seed_; }

    // A whole number from a up to but excluding b; a when b <= a.
    int range(int a, int b);
    // A real from a to b, both ends included.
    float range(float a, float b);

    std::uint32_t nextBits();

    // The mappings from raw bits, public so that their ends can be tested.
    static int mapInt(std::uint32_t bits, int a, int b);
    static float mapFloat(std::uint32_t bits, float a, float b);

private:
    std::uint64_t seed_ = 0;
    std::uint32_t s_[4] = {};
};

}  // namespace pillars
