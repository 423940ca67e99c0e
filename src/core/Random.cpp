#include "core/Random.h"

namespace pillars {
namespace {

std::uint32_t rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// 24 bits make every float of the unit interval's grid reachable, ends included.
constexpr std::uint32_t kFloatBits = 24;
constexpr std::uint32_t kFloatMax = (1u << kFloatBits) - 1u;

}  // namespace

void Random::setSeed(std::uint64_t seed) {
    seed_ = seed;
    std::uint64_t state = seed;
    std::uint64_t a = splitmix64(state);
    std::uint64_t b = splitmix64(state);
    s_[0] = static_cast<std::uint32_t>(a);
    s_[1] = static_cast<std::uint32_t>(a >> 32);
    s_[2] = static_cast<std::uint32_t>(b);
    s_[3] = static_cast<std::uint32_t>(b >> 32);
}

std::uint32_t Random::nextBits() {
    std::uint32_t result = rotl(s_[1] * 5u, 7) * 9u;
    std::uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 11);
    return result;
}

int Random::mapInt(std::uint32_t bits, int a, int b) {
    if (b <= a) {
        return a;
    }
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    // Multiply-shift keeps the draw unbiased enough for spans far below 2^32
    // and maps the smallest bits to a and the largest to b - 1.
    auto offset = (static_cast<std::uint64_t>(bits) * span) >> 32;
    return static_cast<int>(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(offset));
}

float Random::mapFloat(std::uint32_t bits, float a, float b) {
    std::uint32_t grid = bits >> (32 - kFloatBits);
    if (grid == kFloatMax) {
        return b;
    }
    float t = static_cast<float>(grid) / static_cast<float>(kFloatMax);
    return a + (b - a) * t;
}

int Random::range(int a, int b) { return mapInt(nextBits(), a, b); }

float Random::range(float a, float b) { return mapFloat(nextBits(), a, b); }

}  // namespace pillars
