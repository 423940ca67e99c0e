#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/RealText.h"

namespace pillars {
namespace {

// The C library's form of the number text must read and write exactly as
// the standard library does where it has floating-point from_chars and
// to_chars: the web build uses it in their place, and a recorded session
// or a command line read there must mean the same as here.

template <class T>
bool sameValue(T a, T b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

template <class T>
void expectReadsAsTheStandardDoes(std::string_view text) {
    SCOPED_TRACE("\"" + std::string(text) + "\"");
    T ours = T(7);
    T theirs = T(7);
    const char* end = text.data() + text.size();
    auto a = cLibraryText::readReal(text.data(), end, ours);
    auto b = std::from_chars(text.data(), end, theirs, std::chars_format::general);
    EXPECT_EQ(a.ec, b.ec);
    EXPECT_EQ(a.ptr - text.data(), b.ptr - text.data());
    if (b.ec == std::errc()) {
        EXPECT_TRUE(sameValue(ours, theirs)) << ours << " against " << theirs;
    }
}

TEST(RealTextTest, TheCLibraryReaderTakesAndRefusesWhatFromCharsDoes) {
    const std::vector<std::string_view> cases = {
        "0",
        "1",
        "-2.5",
        "0.1",
        ".5",
        "5.",
        "-.5",
        "1e10",
        "1e-5",
        "1E+3",
        "2.5e",
        "2.5e+",
        "12x",
        "1.5.5",
        "00012",
        "0.016666668",
        "240",
        "1e-7",
        "123456789012345678901234567890",
        "+1",
        " 1",
        "",
        "-",
        ".",
        "-.",
        "e5",
        "abc",
        "0x1p3",
        "-0x10",
        "0X",
        "inf",
        "-inf",
        "infinity",
        "INF",
        "nan",
        "-nan",
        "nan(123)",
        "in",
        "1e400",
        "-1e400",
        "3.5e38",
        "1e-50",
        "1e-400",
        "1e-40",
        "4e-320",
        "0e500",
        "0.000e-999",
        "16777217",
        "0.1000000000000000055511151231257827",
    };
    for (std::string_view text : cases) {
        expectReadsAsTheStandardDoes<double>(text);
        expectReadsAsTheStandardDoes<float>(text);
    }
}

template <class T>
void expectWritesAsTheStandardDoes(T value) {
    std::array<char, 400> ours{};
    std::array<char, 400> theirs{};
    auto a = cLibraryText::writeRealFixed(ours.data(), ours.data() + ours.size(), value);
    auto b = std::to_chars(theirs.data(), theirs.data() + theirs.size(), value, std::chars_format::fixed);
    ASSERT_EQ(a.ec, b.ec);
    EXPECT_EQ(std::string(ours.data(), a.ptr), std::string(theirs.data(), b.ptr));
}

TEST(RealTextTest, TheCLibraryWriterGivesTheStandardsShortestFixedText) {
    const std::vector<double> awkward = {
        0.0,
        -0.0,
        1.0,
        0.1,
        0.5,
        1.0 / 3.0,
        1.0 / 60.0,
        2.0 / 3.0,
        1e23,
        9007199254740993.0,
        1e-7,
        5e-324,
        2.2250738585072014e-308,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    for (double v : awkward) {
        SCOPED_TRACE(v);
        expectWritesAsTheStandardDoes(v);
        expectWritesAsTheStandardDoes(static_cast<float>(v));
    }
    // Frame times and screen positions, as the recordings hold, and values of
    // every size.
    std::mt19937_64 rng(20261225);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> power(-30, 30);
    for (int i = 0; i < 3000; ++i) {
        double frameTime = static_cast<double>(static_cast<float>(i) * (1.0f / 60.0f));
        double anywhere = unit(rng) * std::pow(10.0, power(rng));
        SCOPED_TRACE(std::to_string(frameTime) + " / " + std::to_string(anywhere));
        expectWritesAsTheStandardDoes(frameTime);
        expectWritesAsTheStandardDoes(anywhere);
        expectWritesAsTheStandardDoes(static_cast<float>(unit(rng)));
        expectWritesAsTheStandardDoes(static_cast<float>(anywhere));
    }
}

TEST(RealTextTest, TheCLibraryWriterSaysWhenTheTextDoesNotFit) {
    std::array<char, 4> small{};
    auto a = cLibraryText::writeRealFixed(small.data(), small.data() + small.size(), 12345.5);
    auto b = std::to_chars(small.data(), small.data() + small.size(), 12345.5, std::chars_format::fixed);
    EXPECT_EQ(a.ec, std::errc::value_too_large);
    EXPECT_EQ(a.ec, b.ec);
}

}  // namespace
}  // namespace pillars
