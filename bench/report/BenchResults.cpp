#include "BenchResults.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace pillars {
namespace {

double toNanoseconds(double value, const std::string& unit) {
    if (unit == "ns") {
        return value;
    }
    if (unit == "us") {
        return value * 1e3;
    }
    if (unit == "ms") {
        return value * 1e6;
    }
    if (unit == "s") {
        return value * 1e9;
    }
    throw std::runtime_error("unknown time unit \"" + unit + "\"");
}

// Everything a benchmark entry holds besides the library's own fields is a
// user counter.
bool isCounter(const std::string& key) {
    static const char* const own[] = {"name",
                                      "family_index",
                                      "per_family_instance_index",
                                      "run_name",
                                      "run_type",
                                      "repetitions",
                                      "repetition_index",
                                      "threads",
                                      "real_time",
                                      "cpu_time",
                                      "time_unit",
                                      "aggregate_name",
                                      "aggregate_unit",
                                      "error_occurred",
                                      "error_message",
                                      "label"};
    for (const char* name : own) {
        if (key == name) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string BenchResults::shortName(const std::string& runName) {
    std::string out;
    std::stringstream parts(runName);
    std::string part;
    bool first = true;
    while (std::getline(parts, part, '/')) {
        bool setting = part.rfind("iterations:", 0) == 0 || part.rfind("repeats:", 0) == 0 ||
                       part.rfind("min_time:", 0) == 0 || part.rfind("threads:", 0) == 0 ||
                       part == "manual_time" || part == "real_time";
        if (!first && setting) {
            continue;
        }
        out += first ? part : "/" + part;
        first = false;
    }
    return out;
}

BenchResults BenchResults::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
        return parse(text);
    } catch (const std::exception& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

void BenchResults::merge(const BenchResults& other) {
    for (const auto& [name, figures] : other.figures_) {
        if (!figures_.emplace(name, figures).second) {
            throw std::runtime_error(name + " is in more than one of the runs");
        }
    }
    for (const auto& [key, value] : other.context_) {
        context_.emplace(key, value);
    }
}

BenchResults BenchResults::parse(const std::string& text) {
    // The library writes NaN and infinities as bare words (the spread of a
    // counter that is always zero), which JSON has no words for: they are
    // read as null, which no figure uses.
    static const std::regex notANumber(R"((:\s*)-?(nan|NaN|inf|Inf|infinity|Infinity)\b)");
    nlohmann::json doc = nlohmann::json::parse(std::regex_replace(text, notANumber, "$1null"));
    if (!doc.is_object() || !doc.contains("benchmarks") || !doc["benchmarks"].is_array()) {
        throw std::runtime_error("not the JSON output of a benchmark run (no \"benchmarks\" list)");
    }
    BenchResults results;
    if (doc.contains("context") && doc["context"].is_object()) {
        for (const auto& [key, value] : doc["context"].items()) {
            results.context_[key] = value.is_string() ? value.get<std::string>() : value.dump();
        }
    }
    // A median wins over a single run; an error wins over both, since a
    // figure from the runs that did not fail would hide the failure.
    std::map<std::string, int> rank;
    std::map<std::string, std::pair<double, double>> spread;
    std::map<std::string, std::map<std::string, double>> counterSpread;
    for (const nlohmann::json& entry : doc["benchmarks"]) {
        std::string runName = entry.value("run_name", entry.value("name", std::string()));
        if (runName.empty()) {
            continue;
        }
        std::string name = shortName(runName);
        BenchFigures figures;
        int thisRank = 0;
        if (entry.value("error_occurred", false)) {
            figures.error = entry.value("error_message", std::string("failed"));
            thisRank = 3;
        } else if (entry.value("run_type", std::string()) == "aggregate") {
            std::string aggregate = entry.value("aggregate_name", std::string());
            if (aggregate == "cv" && entry.contains("real_time") && entry["real_time"].is_number() &&
                entry.contains("cpu_time") && entry["cpu_time"].is_number()) {
                spread[name] = {entry["real_time"].get<double>(), entry["cpu_time"].get<double>()};
                for (const auto& [key, value] : entry.items()) {
                    if (isCounter(key) && key != "iterations" && value.is_number()) {
                        counterSpread[name][key] = value.get<double>();
                    }
                }
            }
            if (aggregate != "median") {
                continue;
            }
            thisRank = 2;
        } else {
            thisRank = 1;
        }
        if (!figures.error) {
            std::string unit = entry.value("time_unit", std::string("ns"));
            figures.realNs = toNanoseconds(entry.at("real_time").get<double>(), unit);
            figures.cpuNs = toNanoseconds(entry.at("cpu_time").get<double>(), unit);
            for (const auto& [key, value] : entry.items()) {
                if (isCounter(key) && value.is_number()) {
                    figures.counters[key] = value.get<double>();
                }
            }
        }
        auto known = rank.find(name);
        if (known == rank.end() || thisRank > known->second) {
            rank[name] = thisRank;
            results.figures_[name] = std::move(figures);
        }
    }
    for (auto& [name, figures] : results.figures_) {
        auto it = spread.find(name);
        if (it != spread.end() && !figures.error) {
            figures.realSpread = it->second.first;
            figures.cpuSpread = it->second.second;
            figures.counterSpreads = counterSpread[name];
        }
    }
    return results;
}

const BenchFigures* BenchResults::find(const std::string& name) const {
    auto it = figures_.find(name);
    return it == figures_.end() ? nullptr : &it->second;
}

}  // namespace pillars
