#include <set>

#include <gtest/gtest.h>

#include "core/Random.h"

namespace pillars {
namespace {

TEST(RandomTest, WholeNumbersExcludeTheUpperEnd) {
    Random r(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = r.range(3, 5);
        ASSERT_TRUE(v == 3 || v == 4) << v;
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(Random::mapInt(0, 3, 5), 3);
    EXPECT_EQ(Random::mapInt(0xFFFFFFFFu, 3, 5), 4);
    EXPECT_EQ(Random::mapInt(0xFFFFFFFFu, 0, 1), 0);
    EXPECT_EQ(Random::mapInt(123, 5, 5), 5) << "empty range gives its start";
    EXPECT_EQ(Random::mapInt(0xFFFFFFFFu, -2147483647 - 1, 2147483647), 2147483646);
}

TEST(RandomTest, RealsIncludeBothEnds) {
    EXPECT_EQ(Random::mapFloat(0, 0.5f, 2.0f), 0.5f);
    EXPECT_EQ(Random::mapFloat(0xFFFFFFFFu, 0.5f, 2.0f), 2.0f);
    Random r(11);
    float lo = 3.0f;
    float hi = 0.0f;
    for (int i = 0; i < 5000; ++i) {
        float v = r.range(0.5f, 2.0f);
        ASSERT_GE(v, 0.5f);
        ASSERT_LE(v, 2.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, 0.51f);
    EXPECT_GT(hi, 1.99f);
}

TEST(RandomTest, SameSeedSameSequence) {
    Random a(42);
    Random b(42);
    Random c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        std::uint32_t x = a.nextBits();
        ASSERT_EQ(x, b.nextBits());
        differs = differs || x != c.nextBits();
    }
    EXPECT_TRUE(differs);
    a.setSeed(42);
    Random fresh(42);
    EXPECT_EQ(a.nextBits(), fresh.nextBits());
}

}  // namespace
}  // namespace pillars
