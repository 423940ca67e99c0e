#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace pillars {

// One benchmark's figures from a run, times in nanoseconds.
struct BenchFigures {
    double realNs = 0.0;
    double cpuNs = 0.0;
    std::map<std::string, double> counters;
    // The spread of the repetitions (coefficient of variation, 0.05 for
    // 5 %), when there were several.
    std::optional<double> realSpread;
    std::optional<double> cpuSpread;
    // The same for each counter, by its name.
    std::map<std::string, double> counterSpreads;
    // Set when the benchmark stopped with an error; the figures are empty.
    std::optional<std::string> error;
};

// The results of one run of Google Benchmark, read from its JSON output.
// With repetitions the median of each benchmark stands for it. Names are
// the benchmarks' own with the run's settings left off, e.g.
// "BM_SimScene/3" or "BM_StartToFirstFrame" (not ".../iterations:10/real_time").
class BenchResults {
public:
    // Throws std::runtime_error for a file that is not such output.
    static BenchResults load(const std::filesystem::path& file);
    static BenchResults parse(const std::string& json);

    // Adds another run's benchmarks (run apart from these on purpose); a
    // benchmark in both is a mistake of the caller and throws.
    void merge(const BenchResults& other);

    const BenchFigures* find(const std::string& name) const;
    // The "context" block: the machine as the benchmark library saw it.
    const std::map<std::string, std::string>& context() const { return context_; }

    // "BM_X/iterations:10/real_time" -> "BM_X".
    static std::string shortName(const std::string& runName);

private:
    std::map<std::string, BenchFigures> figures_;
    std::map<std::string, std::string> context_;
};

}  // namespace pillars
