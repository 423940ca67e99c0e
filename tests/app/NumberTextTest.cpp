#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "app/NumberText.h"

namespace pillars {
namespace {

TEST(NumberTextTest, ARealIsFiniteAndNothingElseStandsBesideIt) {
    EXPECT_EQ(parseReal("0.25"), 0.25);
    EXPECT_EQ(parseReal("-2e-3"), -2e-3);
    for (const char* bad : {"", " 1", "1 ", "+1", "0x10", "1,5", "inf", "nan", "1e999"}) {
        EXPECT_EQ(parseReal(bad), std::nullopt) << bad;
    }
}

TEST(NumberTextTest, AShareRunsFromZeroToOne) {
    EXPECT_EQ(parseShare("0"), 0.0);
    EXPECT_EQ(parseShare("1"), 1.0);
    EXPECT_EQ(parseShare("1.0001"), std::nullopt);
    EXPECT_EQ(parseShare("-0.1"), std::nullopt);
}

TEST(NumberTextTest, AWholeNumberMustFitItsType) {
    EXPECT_EQ(parseWhole<std::int32_t>("-2147483648"), INT32_MIN);
    EXPECT_EQ(parseWhole<std::int32_t>("2147483648"), std::nullopt);
    EXPECT_EQ(parseWhole<std::uint64_t>("18446744073709551615"), UINT64_MAX);
    for (const char* bad : {"", "-1", "+1", "1.0", "1e3", "12x"}) {
        EXPECT_EQ(parseWhole<std::uint64_t>(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace pillars
