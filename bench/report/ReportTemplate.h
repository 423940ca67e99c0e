#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BenchResults.h"

namespace pillars {

// Fills a markdown template with the figures of one run, or of several
// full runs of the same benchmarks, where each figure is the worst of the
// runs' (the longest time, the highest ratio or spread, the lowest rate),
// and a verdict is given on that worst figure. A placeholder is
// "{{FUNCTION ARGUMENTS...}}":
//
//   {{machine KEY}} {{soak KEY}}      a fact about the machine, a soak figure
//   {{time NAME}} {{cpu NAME}}        real or CPU time per iteration, e.g. "2.08 µs"
//   {{counter NAME KEY}}              a counter of the benchmark
//   {{share NAME KEY}}                a counter from 0 to 1 as a percentage
//   {{spread NAME}} {{spread-real NAME}}  how much the repetitions' CPU (or
//                                     real) times varied, e.g. "4 %" ("-" for one)
//   {{rate NAME}}                     iterations per CPU second, e.g. "287,762"
//   {{min-rate NAME...}}              the lowest of those rates
//   {{ratio A B}} {{ratio-real A B}}  A's CPU (or real) time over B's, e.g. "1.92 ×"
//   {{ratio-counter A B KEY}}         A's counter over B's
//   {{ratio-spread A B}}              the spread of A's CPU time over B's: the
//                                     root of the sum of both spreads' squares
//   {{counter-ms NAME KEY}}           a counter in milliseconds, as a time ("146 ms")
//   {{counter-ratio NAME KEY}}        a counter that is a ratio, e.g. "1.13 ×"
//   {{counter-spread NAME KEY}}       how much a counter varied over the repetitions
//   {{check FIGURE... <= LIMIT}}      "met" or "**not met**" for a numeric figure
//                                     above (also >=, <, >)
//
// A figure the run does not have (a benchmark missing or failed) is written
// as "not measured" and listed in gaps(); a placeholder that is not one of
// the above stops the filling with an error naming its line.
class ReportTemplate {
public:
    ReportTemplate(const BenchResults& results, std::map<std::string, std::string> machine,
                   std::map<std::string, std::string> soak)
        : runs_{results}, machine_(std::move(machine)), soak_(std::move(soak)) {}
    // Several full runs (at least one).
    ReportTemplate(std::vector<BenchResults> runs, std::map<std::string, std::string> machine,
                   std::map<std::string, std::string> soak)
        : runs_(std::move(runs)), machine_(std::move(machine)), soak_(std::move(soak)) {}

    // Throws std::runtime_error for a bad placeholder.
    std::string fill(const std::string& text);
    const std::vector<std::string>& gaps() const { return gaps_; }
    // A benchmark's figures in the first run; nothing if it is missing or
    // failed (not a gap).
    const BenchFigures* figuresOf(const std::string& name) const {
        const BenchFigures* f = runs_.front().find(name);
        return f != nullptr && !f->error ? f : nullptr;
    }

    // KEY=VALUE lines; blank lines and '#' comments are skipped.
    static std::map<std::string, std::string> readFacts(const std::string& text);

private:
    struct Value {
        std::optional<double> number;
        std::string text;
    };
    Value evaluate(const std::vector<std::string>& words, std::size_t line);
    // The same in the run `run_`.
    Value evaluateInRun(const std::vector<std::string>& words, std::size_t line);
    const BenchFigures* figures(const std::string& name);
    Value missing(const std::string& what);

    std::vector<BenchResults> runs_;
    std::size_t run_ = 0;
    std::map<std::string, std::string> machine_;
    std::map<std::string, std::string> soak_;
    std::vector<std::string> gaps_;
};

}  // namespace pillars
