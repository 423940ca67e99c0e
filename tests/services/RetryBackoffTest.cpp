/*
 * Checks the waits RetryBackoff hands out after failed attempts: their range, their spread over
 * seeds, and the return to the first wait after a success. waitsOf drives a fresh backoff through
 * a run of failures and hands back plain milliseconds, while the last test keeps one object to see
 * its state change.
 */
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "services/RetryBackoff.h"

namespace pillars {
namespace {

using namespace std::chrono_literals;

std::vector<long> waitsOf(std::uint64_t seed, int failures) {
    RetryBackoff backoff({100ms, 3000ms}, seed);
    std::vector<long> waits;
    for (int i = 0; i < failures; ++i) {
        waits.push_back(static_cast<long>(backoff.failed().count()));
    }
    return waits;
}

TEST(RetryBackoffTest, EachWaitLiesBetweenHalfItsCeilingAndAllOfIt) {
    // Ceilings double from 100 until the cap: the sixth would be 100 * 32 = 3200, so it stands at
    // 3000.
    const std::vector<long> ceilings = {100, 200, 400, 800, 1600, 3000, 3000, 3000};
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<long> waits = waitsOf(seed, static_cast<int>(ceilings.size()));
        for (std::size_t i = 0; i < waits.size(); ++i) {
            EXPECT_GE(waits[i], ceilings[i] / 2) << i;
            EXPECT_LE(waits[i], ceilings[i]) << i;
        }
    }
}

TEST(RetryBackoffTest, JitterIsItsOwnStreamSpreadOverTheRange) {
    // The same seed repeats; other seeds spread the games out.
    EXPECT_EQ(waitsOf(9, 6), waitsOf(9, 6));
    std::set<long> thirds;
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        thirds.insert(waitsOf(seed, 6).back());
    }
    // The sixth wait lies between 1500 and 3000, so values under 1700 and over 2700 show that both
    // ends are reached.
    EXPECT_GT(thirds.size(), 20u);
    EXPECT_LT(*thirds.begin(), 1700);
    EXPECT_GT(*thirds.rbegin(), 2700);
}

TEST(RetryBackoffTest, ASuccessStartsAgainFromTheFirstWait) {
    RetryBackoff backoff({100ms, 3000ms}, 3);
    for (int i = 0; i < 5; ++i) {
        backoff.failed();
    }
    backoff.succeeded();
    EXPECT_EQ(backoff.failures(), 0);
    // A sixth failure in a row would wait at least 1500ms, so 100ms or less proves the count was
    // reset.
    EXPECT_LE(backoff.failed(), 100ms);
    // A long outage neither overflows nor passes the cap.
    for (int i = 0; i < 200; ++i) {
        EXPECT_LE(backoff.failed(), 3000ms);
    }
    EXPECT_EQ(backoff.ceiling(200), 3000ms);
}

}  // namespace
}  // namespace pillars
