// The tools behind bench/run: the soak's frame times boiled down for the
// report and the plot, and the report's template filled from one run.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "BenchResults.h"
#include "FrameTimes.h"
#include "ReportTemplate.h"

namespace {

using namespace pillars;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string micros(double us) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", us);
    return buffer;
}

int soak(const std::string& input, std::size_t blockFrames, const std::string& series,
         const std::string& summary) {
    FrameTimes times = FrameTimes::load(input);
    if (times.size() == 0) {
        throw std::runtime_error(input + ": no frames");
    }
    FrameSummary s = times.summary();
    std::string facts = "frames=" + std::to_string(s.frames) + "\nmean_us=" + micros(s.meanUs) +
                        "\nmedian_us=" + micros(s.medianUs) + "\np99_us=" + micros(s.p99Us) +
                        "\np999_us=" + micros(s.p999Us) + "\nmax_us=" + micros(s.maxUs) +
                        "\nmax_frame=" + std::to_string(s.maxFrame) +
                        "\nover_1ms=" + std::to_string(s.over1ms) +
                        "\nover_60hz=" + std::to_string(s.over60Hz) + "\n";
    writeText(summary, facts);
    std::string lines =
        "# first_frame median_us max_us (blocks of " + std::to_string(blockFrames) + " frames)\n";
    for (const FrameBlock& b : times.blocks(blockFrames)) {
        lines += std::to_string(b.firstFrame) + " " + micros(b.medianUs) + " " + micros(b.maxUs) + "\n";
    }
    writeText(series, lines);
    return 0;
}

// The results split into `runs` full runs of as many files each, in order;
// each run's files merged.
std::vector<BenchResults> loadRuns(const std::vector<std::string>& results, std::size_t runs) {
    if (runs == 0 || results.size() % runs != 0) {
        throw std::runtime_error(std::to_string(results.size()) + " result files do not make " +
                                 std::to_string(runs) + " runs of as many files each");
    }
    const std::size_t each = results.size() / runs;
    std::vector<BenchResults> loaded;
    for (std::size_t r = 0; r < runs; ++r) {
        BenchResults bench = BenchResults::load(results[r * each]);
        for (std::size_t i = 1; i < each; ++i) {
            bench.merge(BenchResults::load(results[r * each + i]));
        }
        loaded.push_back(std::move(bench));
    }
    return loaded;
}

// Every pair `{{ratio A B}}` of the template whose spread in this run is
// over `limit`, one "A B SPREAD" line each; "-" for a spread not known.
int spreads(const std::string& templ, const std::vector<std::string>& results, double limit) {
    ReportTemplate report(loadRuns(results, 1), {}, {});
    const std::string text = readText(templ);
    std::regex pair(R"(\{\{(?:check )?ratio (\S+) (\S+)(?: [<>]=? \S+)?\}\})");
    std::set<std::pair<std::string, std::string>> seen;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pair); it != std::sregex_iterator(); ++it) {
        std::pair<std::string, std::string> names{(*it)[1].str(), (*it)[2].str()};
        if (!seen.insert(names).second) {
            continue;
        }
        const BenchFigures* a = report.figuresOf(names.first);
        const BenchFigures* b = report.figuresOf(names.second);
        if (a == nullptr || b == nullptr || !a->cpuSpread || !b->cpuSpread) {
            std::cout << names.first << " " << names.second << " -\n";
            continue;
        }
        double spread = std::sqrt(*a->cpuSpread * *a->cpuSpread + *b->cpuSpread * *b->cpuSpread);
        if (spread >= limit) {
            std::cout << names.first << " " << names.second << " " << spread << "\n";
        }
    }
    return 0;
}

int fill(const std::string& templ, const std::vector<std::string>& results, std::size_t runs,
         const std::string& machine, const std::string& soakFacts, const std::string& out) {
    ReportTemplate report(loadRuns(results, runs), ReportTemplate::readFacts(readText(machine)),
                          soakFacts.empty() ? std::map<std::string, std::string>{}
                                            : ReportTemplate::readFacts(readText(soakFacts)));
    std::string text;
    try {
        text = report.fill(readText(templ));
    } catch (const std::exception& e) {
        throw std::runtime_error(templ + ": " + e.what());
    }
    writeText(out, text);
    for (const std::string& gap : report.gaps()) {
        std::cerr << "not measured: " << gap << "\n";
    }
    // The report is written either way; a gap in it is the run's failure.
    return report.gaps().empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("Turns a benchmark run into the performance report");
    app.require_subcommand(1);

    CLI::App* soakCommand =
        app.add_subcommand("soak", "Boil a frame-times file down to figures and a series");
    std::string input;
    std::size_t blockFrames = 1000;
    std::string series;
    std::string summary;
    soakCommand->add_option("FRAME_TIMES", input, "The file `pillars sim --frame-times` wrote")->required();
    soakCommand->add_option("--block", blockFrames, "Frames per point of the series (default 1000)")
        ->check(CLI::PositiveNumber);
    soakCommand->add_option("--series", series, "Where the per-block median and maximum go")->required();
    soakCommand->add_option("--summary", summary, "Where the KEY=VALUE figures go")->required();

    CLI::App* fillCommand = app.add_subcommand("fill", "Fill the report's template from one run");
    std::string templ;
    std::vector<std::string> results;
    std::string machine;
    std::string soakFacts;
    std::string out;
    fillCommand->add_option("TEMPLATE", templ, "The markdown template")->required();
    fillCommand->add_option("--results", results, "Google Benchmark's JSON output, one file or several")
        ->required();
    std::size_t runs = 1;
    fillCommand
        ->add_option("--runs", runs,
                     "The results are this many full runs of as many files each, in order; each figure "
                     "is the worst run's (default 1)")
        ->check(CLI::PositiveNumber);
    fillCommand->add_option("--machine", machine, "KEY=VALUE facts about the machine")->required();
    fillCommand->add_option("--soak", soakFacts, "KEY=VALUE figures of the soak");
    fillCommand->add_option("--out", out, "The report to write")->required();

    CLI::App* spreadsCommand =
        app.add_subcommand("spreads", "List the template's ratios whose spread in one run is over a limit");
    std::string spreadsTemplate;
    std::vector<std::string> spreadsResults;
    double limit = 0.05;
    spreadsCommand->add_option("TEMPLATE", spreadsTemplate, "The markdown template")->required();
    spreadsCommand->add_option("--results", spreadsResults, "One run's JSON output, one file or several")
        ->required();
    spreadsCommand->add_option("--limit", limit, "The largest spread allowed (default 0.05)");

    CLI11_PARSE(app, argc, argv);
    try {
        if (soakCommand->parsed()) {
            return soak(input, blockFrames, series, summary);
        }
        if (spreadsCommand->parsed()) {
            return spreads(spreadsTemplate, spreadsResults, limit);
        }
        return fill(templ, results, runs, machine, soakFacts, out);
    } catch (const std::exception& e) {
        std::cerr << "pillars_bench_report: " << e.what() << "\n";
        return 2;
    }
}
