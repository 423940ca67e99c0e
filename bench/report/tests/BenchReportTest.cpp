#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "BenchResults.h"
#include "FrameTimes.h"
#include "ReportTemplate.h"

namespace pillars {
namespace {

TEST(BenchResultsTest, ShortNamesDropTheRunsSettingsOnly) {
    struct Case {
        const char* runName;
        const char* expected;
    };
    const Case cases[] = {
        {"BM_StartToFirstFrame/iterations:10/real_time", "BM_StartToFirstFrame"},
        {"BM_FrameDuringSlowFetch/iterations:200000/manual_time", "BM_FrameDuringSlowFetch"},
        {"BM_SimScene/3", "BM_SimScene/3"},
        {"BM_SimScene/3/min_time:0.200/repeats:5", "BM_SimScene/3"},
        {"BM_EngineFrame", "BM_EngineFrame"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BenchResults::shortName(c.runName), c.expected) << c.runName;
    }
}

// Three entries for one benchmark in the order the library writes them:
// a repetition, then its aggregates.
constexpr const char* kRepeated = R"({"context": {"num_cpus": 15}, "benchmarks": [
  {"name": "BM_A/iterations:10/real_time", "run_name": "BM_A/iterations:10/real_time", "run_type": "iteration",
   "iterations": 10, "real_time": 9.0, "cpu_time": 8.0, "time_unit": "ms", "max_us": 50.0},
  {"name": "BM_A_mean", "run_name": "BM_A/iterations:10/real_time", "run_type": "aggregate",
   "aggregate_name": "mean", "iterations": 10, "real_time": 7.0, "cpu_time": 6.0, "time_unit": "ms"},
  {"name": "BM_A_median", "run_name": "BM_A/iterations:10/real_time", "run_type": "aggregate",
   "aggregate_name": "median", "iterations": 10, "real_time": 2.0, "cpu_time": 1.5, "time_unit": "ms",
   "max_us": 40.0},
  {"name": "BM_A_cv", "run_name": "BM_A/iterations:10/real_time", "run_type": "aggregate",
   "aggregate_name": "cv", "aggregate_unit": "percentage", "iterations": 10, "real_time": 0.1, "cpu_time": 0.04,
   "max_us": NaN, "bytes": -nan, "most": inf},
  {"name": "BM_B", "run_name": "BM_B", "run_type": "iteration", "iterations": 5, "real_time": 3.0,
   "cpu_time": 3.0, "time_unit": "us"},
  {"name": "BM_B", "run_name": "BM_B", "run_type": "iteration", "error_occurred": true,
   "error_message": "the fetch ended during the measured frames", "iterations": 0, "real_time": 0.0,
   "cpu_time": 0.0, "time_unit": "us"}
]})";

TEST(BenchResultsTest, TheMedianStandsForRepetitionsAndAnErrorForAnyRun) {
    BenchResults results = BenchResults::parse(kRepeated);
    const BenchFigures* a = results.find("BM_A");
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->error);
    EXPECT_DOUBLE_EQ(a->realNs, 2e6);
    EXPECT_DOUBLE_EQ(a->cpuNs, 1.5e6);
    EXPECT_DOUBLE_EQ(a->counters.at("max_us"), 40.0);
    EXPECT_DOUBLE_EQ(a->counters.at("iterations"), 10.0);
    EXPECT_EQ(a->counters.count("real_time"), 0u);
    ASSERT_TRUE(a->realSpread && a->cpuSpread);
    EXPECT_DOUBLE_EQ(*a->cpuSpread, 0.04);

    const BenchFigures* b = results.find("BM_B");
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->error);
    EXPECT_EQ(*b->error, "the fetch ended during the measured frames");
    EXPECT_EQ(results.find("BM_C"), nullptr);
}

// The window benchmarks run in a pass of their own; the report reads both.
TEST(BenchResultsTest, RunsMergeAndABenchmarkInTwoOfThemIsRefused) {
    BenchResults results = BenchResults::parse(kRepeated);
    results.merge(BenchResults::parse(
        R"({"benchmarks": [{"run_name": "BM_Window", "real_time": 5, "cpu_time": 4, "time_unit": "ms"}]})"));
    ASSERT_NE(results.find("BM_Window"), nullptr);
    EXPECT_DOUBLE_EQ(results.find("BM_Window")->realNs, 5e6);
    ASSERT_NE(results.find("BM_A"), nullptr) << "the first run's figures stay";
    EXPECT_DOUBLE_EQ(results.find("BM_A")->realNs, 2e6);
    EXPECT_THROW(results.merge(BenchResults::parse(kRepeated)), std::runtime_error);
}

TEST(BenchResultsTest, RefusesWhatIsNotBenchmarkOutput) {
    for (const char* text : {"[]", "{}", R"({"benchmarks": 3})", "not json",
                             R"({"benchmarks": [{"run_name": "BM_A", "real_time": 1, "cpu_time": 1,
                                 "time_unit": "fortnights"}]})"}) {
        EXPECT_THROW(BenchResults::parse(text), std::exception) << text;
    }
}

FrameTimes framesFrom(const std::string& text) {
    std::istringstream in(text);
    return FrameTimes::read(in, "frames.txt");
}

TEST(FrameTimesTest, SummaryAndBlocksOfASoak) {
    // Ten frames: one long one at frame 7.
    FrameTimes times = framesFrom(
        "# frame microseconds (wall time of each step)\n"
        "0 3.0\n1 1.0\n2 2.0\n3 4.0\n4 5.0\n\n5 6.0\n6 7.0\n7 2000.5\n8 9.0\r\n9 8.0\n");
    FrameSummary s = times.summary();
    EXPECT_EQ(s.frames, 10u);
    EXPECT_DOUBLE_EQ(s.medianUs, 5.0);
    EXPECT_DOUBLE_EQ(s.maxUs, 2000.5);
    EXPECT_EQ(s.maxFrame, 7u);
    EXPECT_DOUBLE_EQ(s.p99Us, 2000.5);
    EXPECT_EQ(s.over1ms, 1u);
    EXPECT_EQ(s.over60Hz, 0u);
    EXPECT_NEAR(s.meanUs, (1 + 2 + 3 + 4 + 5 + 6 + 7 + 2000.5 + 8 + 9) / 10.0, 1e-9);

    std::vector<FrameBlock> blocks = times.blocks(4);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].firstFrame, 0u);
    EXPECT_DOUBLE_EQ(blocks[0].medianUs, 2.0);
    EXPECT_DOUBLE_EQ(blocks[0].maxUs, 4.0);
    EXPECT_EQ(blocks[1].firstFrame, 4u);
    EXPECT_DOUBLE_EQ(blocks[1].maxUs, 2000.5);
    // The short last block: frames 8 and 9.
    EXPECT_EQ(blocks[2].firstFrame, 8u);
    EXPECT_DOUBLE_EQ(blocks[2].medianUs, 8.0);
    EXPECT_DOUBLE_EQ(blocks[2].maxUs, 9.0);
}

TEST(FrameTimesTest, ABadLineIsNamed) {
    struct Case {
        const char* text;
        const char* where;
    };
    const Case cases[] = {
        {"0 1.0\n1\n", "frames.txt:2:"},       {"0 1.0\nx 2.0\n", "frames.txt:2:"},
        {"# head\n0 -1.0\n", "frames.txt:2:"}, {"0 1.0\n1 2.0 extra\n", "frames.txt:2:"},
        {"0 1.0\n1 nan\n", "frames.txt:2:"},   {"0 1.0\n2 1.0\n2 1.0\n", "frames.txt:3:"},
    };
    for (const Case& c : cases) {
        try {
            framesFrom(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.where, 0), 0u) << e.what();
        }
    }
}

TEST(ReportTemplateTest, FillsFiguresRatiosAndVerdicts) {
    BenchResults results = BenchResults::parse(R"({"benchmarks": [
      {"run_name": "BM_Ours", "run_type": "iteration", "iterations": 1, "real_time": 3000.0,
       "cpu_time": 2080.0, "time_unit": "ns", "max_us": 12.0, "share": 0.015,
       "tiny": 0.00001},
      {"run_name": "BM_Floor", "run_type": "iteration", "iterations": 1, "real_time": 1000.0,
       "cpu_time": 1040.0, "time_unit": "ns", "max_us": 8.0}]})");
    ReportTemplate report(results, {{"cpu", "AMD EPYC"}}, {{"max_us", "4273.0"}});
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"{{cpu BM_Ours}}", "2.08 µs"},
        {"{{time BM_Ours}}", "3.00 µs"},
        {"{{rate BM_Floor}}", "961,538"},
        {"{{min-rate BM_Ours BM_Floor}}", "480,769"},
        {"{{ratio BM_Ours BM_Floor}}", "2.00 ×"},
        {"{{ratio-real BM_Ours BM_Floor}}", "3.00 ×"},
        {"{{ratio-counter BM_Ours BM_Floor max_us}}", "1.50 ×"},
        {"{{share BM_Ours share}}", "1.50 %"},
        {"{{share BM_Ours tiny}}", "< 0.01 %"},
        {"{{spread BM_Ours}}", "-"},
        {"{{check ratio BM_Ours BM_Floor <= 3}}", "met"},
        {"{{check ratio BM_Ours BM_Floor <= 1.9}}", "**not met**"},
        {"{{check rate BM_Floor >= 1000000}}", "**not met**"},
        {"{{check soak max_us < 16667}}", "met"},
        {"a {{machine cpu}} b", "a AMD EPYC b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(report.fill(c.text), c.expected) << c.text;
    }
    EXPECT_TRUE(report.gaps().empty());
}

// Two starts taken in turn inside one benchmark: its counters carry both
// figures and their ratio, and the cv entry their spreads.
TEST(ReportTemplateTest, APairedBenchmarkIsReadFromItsCounters) {
    BenchResults results = BenchResults::parse(R"({"benchmarks": [
      {"run_name": "BM_Pair/iterations:10/real_time", "run_type": "aggregate", "aggregate_name": "median",
       "iterations": 5, "real_time": 300.0, "cpu_time": 170.0, "time_unit": "ms",
       "ours_ms": 146.161, "bare_ms": 125.468, "ratio": 1.1594},
      {"run_name": "BM_Pair/iterations:10/real_time", "run_type": "aggregate", "aggregate_name": "cv",
       "aggregate_unit": "percentage", "iterations": 5, "real_time": 0.1034, "cpu_time": 0.1128,
       "ours_ms": 0.1018, "bare_ms": 0.1086, "ratio": 0.0268},
      {"run_name": "BM_Once", "run_type": "iteration", "iterations": 10, "real_time": 3.0,
       "cpu_time": 3.0, "time_unit": "ms", "ours_ms": 0.25, "ratio": 0.9}]})");
    ReportTemplate report(results, {}, {});
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"{{counter-ms BM_Pair ours_ms}}", "146 ms"},
        {"{{counter-ms BM_Pair bare_ms}}", "125 ms"},
        {"{{counter-ms BM_Once ours_ms}}", "250 µs"},
        {"{{counter-ratio BM_Pair ratio}}", "1.16 ×"},
        {"{{counter-spread BM_Pair ours_ms}}", "10 %"},
        {"{{counter-spread BM_Pair bare_ms}}", "11 %"},
        {"{{counter-spread BM_Pair ratio}}", "3 %"},
        {"{{spread-real BM_Pair}}", "10 %"},
        // One run has no spread; nor is the count of repetitions one.
        {"{{counter-spread BM_Once ratio}}", "-"},
        {"{{counter-spread BM_Pair iterations}}", "-"},
        {"{{check counter-ratio BM_Pair ratio <= 1.1}}", "**not met**"},
        {"{{check counter-ratio BM_Once ratio <= 1.1}}", "met"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(report.fill(c.text), c.expected) << c.text;
    }
    EXPECT_TRUE(report.gaps().empty());

    EXPECT_EQ(report.fill("{{counter-ms BM_Once bare_ms}}"), "not measured");
    EXPECT_EQ(report.fill("{{check counter-ratio BM_Gone ratio <= 1.1}}"), "not measured");
    EXPECT_EQ(report.gaps().size(), 2u);
    for (const char* text :
         {"{{counter-ms BM_Pair}}", "{{counter-ratio BM_Pair ratio extra}}", "{{counter-spread BM_Pair}}"}) {
        EXPECT_THROW(report.fill(text), std::runtime_error) << text;
    }
}

// Three full runs of the same benchmarks: each figure is the worst of the
// three (the longest time, the highest ratio and spread, the lowest rate),
// taken from whichever run had it, and a verdict is given on it.
TEST(ReportTemplateTest, OfSeveralRunsEachFigureIsTheWorstRunsOne) {
    auto run = [](double ours, double floor, double oursCv, double floorCv) {
        auto entry = [](const char* name, double ns, double cv) {
            return std::string(R"({"run_name": ")") + name +
                   R"(", "run_type": "aggregate", "aggregate_name": "median", "iterations": 7, "real_time": )" +
                   std::to_string(ns) + R"(, "cpu_time": )" + std::to_string(ns) +
                   R"(, "time_unit": "ns", "ms": )" + std::to_string(ns / 100.0) + R"(}, {"run_name": ")" +
                   name +
                   R"(", "run_type": "aggregate", "aggregate_name": "cv", "aggregate_unit": "percentage", )"
                   R"("iterations": 7, "real_time": )" +
                   std::to_string(cv) + R"(, "cpu_time": )" + std::to_string(cv) + "}";
        };
        return BenchResults::parse(R"({"benchmarks": [)" + entry("BM_Ours", ours, oursCv) + ", " +
                                   entry("BM_Floor", floor, floorCv) + "]}");
    };
    ReportTemplate report(
        {run(200.0, 100.0, 0.03, 0.04), run(330.0, 300.0, 0.01, 0.01), run(210.0, 90.0, 0.02, 0.02)}, {}, {});
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"{{cpu BM_Ours}}", "330 ns"},
        {"{{rate BM_Floor}}", "3,333,333"},
        {"{{ratio BM_Ours BM_Floor}}", "2.33 ×"},
        {"{{spread BM_Floor}}", "4 %"},
        {"{{ratio-spread BM_Ours BM_Floor}}", "5 %"},
        {"{{check ratio BM_Ours BM_Floor <= 2.2}}", "**not met**"},
        {"{{check ratio BM_Ours BM_Floor <= 2.4}}", "met"},
        {"{{check rate BM_Floor >= 5000000}}", "**not met**"},
        // Figures built on a counter are taken run by run too.
        {"{{counter-ms BM_Ours ms}}", "3.30 ms"},
        {"{{share BM_Floor ms}}", "300 %"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(report.fill(c.text), c.expected) << c.text;
    }
    EXPECT_TRUE(report.gaps().empty());
    EXPECT_EQ(ReportTemplate(run(1.0, 1.0, 0.0, 0.0), {}, {}).fill("{{ratio-spread BM_Ours BM_Gone}}"),
              "not measured");
}

TEST(ReportTemplateTest, AMissingFigureIsAGapAndABadPlaceholderAnError) {
    BenchResults results = BenchResults::parse(R"({"benchmarks": [
      {"run_name": "BM_Failed", "run_type": "iteration", "error_occurred": true, "error_message": "no display",
       "iterations": 0, "real_time": 0, "cpu_time": 0, "time_unit": "ns"}]})");
    ReportTemplate report(results, {}, {});
    EXPECT_EQ(report.fill("{{check ratio BM_Failed BM_Gone <= 3}}"), "not measured");
    EXPECT_EQ(report.fill("{{machine cpu}}"), "not measured");
    ASSERT_EQ(report.gaps().size(), 3u);
    EXPECT_EQ(report.gaps()[0], "BM_Failed (no display)");

    for (const char* text : {"{{speed BM_A}}", "{{ratio BM_A}}", "x\n{{cpu BM_A", "{{check rate BM_A ~ 3}}",
                             "{{check rate BM_A >= lots}}", "{{}}"}) {
        EXPECT_THROW(report.fill(text), std::runtime_error) << text;
    }
}

}  // namespace
}  // namespace pillars
