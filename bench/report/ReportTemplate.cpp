#include "ReportTemplate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace pillars {
namespace {

std::string grouped(double value);

// Three significant figures at most, in a plain notation.
std::string threeFigures(double value) {
    double size = std::fabs(value);
    int decimals = size < 10.0 ? 2 : size < 100.0 ? 1 : 0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// A counter: whole numbers whole, in groups of three digits.
std::string significant(double value) {
    if (value == std::round(value) && std::fabs(value) < 1e15) {
        return grouped(value);
    }
    return threeFigures(value);
}

std::string duration(double ns) {
    if (ns < 1e3) {
        return threeFigures(ns) + " ns";
    }
    if (ns < 1e6) {
        return threeFigures(ns / 1e3) + " µs";
    }
    if (ns < 1e9) {
        return threeFigures(ns / 1e6) + " ms";
    }
    return threeFigures(ns / 1e9) + " s";
}

std::string grouped(double value) {
    auto whole = static_cast<long long>(std::llround(value));
    std::string digits = std::to_string(whole < 0 ? -whole : whole);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return whole < 0 ? "-" + out : out;
}

std::string times(double ratio) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f ×", ratio);
    return buffer;
}

// A spread: 0.05 is "5 %".
std::string percent(double fraction) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f %%", fraction * 100.0);
    return buffer;
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

}  // namespace

std::map<std::string, std::string> ReportTemplate::readFacts(const std::string& text) {
    std::map<std::string, std::string> facts;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) {
            throw std::runtime_error("expected KEY=VALUE, not \"" + line + "\"");
        }
        facts[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return facts;
}

ReportTemplate::Value ReportTemplate::missing(const std::string& what) {
    if (std::find(gaps_.begin(), gaps_.end(), what) == gaps_.end()) {
        gaps_.push_back(what);
    }
    return {std::nullopt, "not measured"};
}

const BenchFigures* ReportTemplate::figures(const std::string& name) {
    const BenchFigures* f = runs_.at(run_).find(name);
    if (f == nullptr) {
        missing(name + " (not in the run)");
        return nullptr;
    }
    if (f->error) {
        missing(name + " (" + *f->error + ")");
        return nullptr;
    }
    return f;
}

ReportTemplate::Value ReportTemplate::evaluate(const std::vector<std::string>& words, std::size_t line) {
    if (words.empty() || words[0] == "machine" || words[0] == "soak" || words[0] == "check" ||
        runs_.size() < 2) {
        run_ = 0;
        return evaluateInRun(words, line);
    }
    // The worst of the runs: for a rate the lowest, for a time, a ratio or
    // a spread the highest. A figure missing from any run is missing.
    const bool lowestWorst = words[0] == "rate" || words[0] == "min-rate";
    Value worst;
    for (run_ = 0; run_ < runs_.size(); ++run_) {
        Value v = evaluateInRun(words, line);
        if (!v.number) {
            if (v.text == "not measured" || run_ == 0) {
                worst = v;
            }
            if (v.text == "not measured") {
                break;
            }
            continue;
        }
        if (run_ == 0 || !worst.number ||
            (lowestWorst ? *v.number < *worst.number : *v.number > *worst.number)) {
            worst = v;
        }
    }
    run_ = 0;
    return worst;
}

ReportTemplate::Value ReportTemplate::evaluateInRun(const std::vector<std::string>& words, std::size_t line) {
    auto bad = [&](const std::string& what) {
        return std::runtime_error("line " + std::to_string(line) + ": " + what);
    };
    if (words.empty()) {
        throw bad("empty placeholder");
    }
    const std::string& fn = words[0];
    auto want = [&](std::size_t count) {
        if (words.size() != count + 1) {
            throw bad(fn + " takes " + std::to_string(count) + " argument(s)");
        }
    };

    if (fn == "machine" || fn == "soak") {
        want(1);
        const auto& facts = fn == "machine" ? machine_ : soak_;
        auto it = facts.find(words[1]);
        if (it == facts.end()) {
            return missing(fn + " " + words[1]);
        }
        Value v{std::nullopt, it->second};
        char* end = nullptr;
        double number = std::strtod(it->second.c_str(), &end);
        if (!it->second.empty() && end == it->second.c_str() + it->second.size()) {
            v.number = number;
        }
        return v;
    }
    if (fn == "time" || fn == "cpu") {
        want(1);
        const BenchFigures* f = figures(words[1]);
        if (f == nullptr) {
            return {std::nullopt, "not measured"};
        }
        double ns = fn == "time" ? f->realNs : f->cpuNs;
        return {ns, duration(ns)};
    }
    if (fn == "counter") {
        want(2);
        const BenchFigures* f = figures(words[1]);
        if (f == nullptr) {
            return {std::nullopt, "not measured"};
        }
        auto it = f->counters.find(words[2]);
        if (it == f->counters.end()) {
            return missing(words[1] + " counter " + words[2]);
        }
        return {it->second, significant(it->second)};
    }
    if (fn == "counter-ms" || fn == "counter-ratio") {
        want(2);
        Value v = evaluateInRun({"counter", words[1], words[2]}, line);
        if (!v.number) {
            return v;
        }
        return {v.number, fn == "counter-ms" ? duration(*v.number * 1e6) : times(*v.number)};
    }
    if (fn == "counter-spread") {
        want(2);
        const BenchFigures* f = figures(words[1]);
        if (f == nullptr) {
            return {std::nullopt, "not measured"};
        }
        auto it = f->counterSpreads.find(words[2]);
        if (it == f->counterSpreads.end()) {
            return {std::nullopt, "-"};
        }
        return {it->second, percent(it->second)};
    }
    if (fn == "spread" || fn == "spread-real") {
        want(1);
        const BenchFigures* f = figures(words[1]);
        if (f == nullptr) {
            return {std::nullopt, "not measured"};
        }
        const std::optional<double>& s = fn == "spread" ? f->cpuSpread : f->realSpread;
        if (!s) {
            return {std::nullopt, "-"};
        }
        return {*s, percent(*s)};
    }
    if (fn == "ratio-spread") {
        want(2);
        const BenchFigures* a = figures(words[1]);
        const BenchFigures* b = figures(words[2]);
        if (a == nullptr || b == nullptr) {
            return {std::nullopt, "not measured"};
        }
        if (!a->cpuSpread || !b->cpuSpread) {
            return {std::nullopt, "-"};
        }
        double spread = std::sqrt(*a->cpuSpread * *a->cpuSpread + *b->cpuSpread * *b->cpuSpread);
        return {spread, percent(spread)};
    }
    if (fn == "share") {
        want(2);
        Value v = evaluateInRun({"counter", words[1], words[2]}, line);
        if (!v.number) {
            return v;
        }
        char buffer[64];
        double percent = *v.number * 100.0;
        if (percent > 0.0 && percent < 0.01) {
            return {v.number, "< 0.01 %"};
        }
        std::snprintf(buffer, sizeof buffer, percent >= 10.0 || percent == 0.0 ? "%.0f %%" : "%.2f %%",
                      percent);
        return {v.number, buffer};
    }
    if (fn == "rate" || fn == "min-rate") {
        if (fn == "rate") {
            want(1);
        } else if (words.size() < 2) {
            throw bad("min-rate takes at least one benchmark");
        }
        std::optional<double> lowest;
        for (std::size_t i = 1; i < words.size(); ++i) {
            const BenchFigures* f = figures(words[i]);
            if (f == nullptr || f->cpuNs <= 0.0) {
                return {std::nullopt, "not measured"};
            }
            double rate = 1e9 / f->cpuNs;
            lowest = lowest ? std::min(*lowest, rate) : rate;
        }
        return {lowest, grouped(*lowest)};
    }
    if (fn == "ratio" || fn == "ratio-real" || fn == "ratio-counter") {
        want(fn == "ratio-counter" ? 3 : 2);
        const BenchFigures* a = figures(words[1]);
        const BenchFigures* b = figures(words[2]);
        if (a == nullptr || b == nullptr) {
            return {std::nullopt, "not measured"};
        }
        double top = 0.0;
        double bottom = 0.0;
        if (fn == "ratio-counter") {
            auto ai = a->counters.find(words[3]);
            auto bi = b->counters.find(words[3]);
            if (ai == a->counters.end() || bi == b->counters.end()) {
                return missing(words[1] + "/" + words[2] + " counter " + words[3]);
            }
            top = ai->second;
            bottom = bi->second;
        } else {
            top = fn == "ratio" ? a->cpuNs : a->realNs;
            bottom = fn == "ratio" ? b->cpuNs : b->realNs;
        }
        if (bottom <= 0.0) {
            return missing(words[2] + " (zero)");
        }
        return {top / bottom, times(top / bottom)};
    }
    if (fn == "check") {
        if (words.size() < 4) {
            throw bad("check takes a figure, a comparison and a limit");
        }
        const std::string& op = words[words.size() - 2];
        char* end = nullptr;
        double limit = std::strtod(words.back().c_str(), &end);
        if (end != words.back().c_str() + words.back().size()) {
            throw bad("the limit \"" + words.back() + "\" is not a number");
        }
        // The comparison is checked before the figure, so that a template
        // with a bad one fails even on a run that lacks the figure.
        if (op != "<=" && op != ">=" && op != "<" && op != ">") {
            throw bad("unknown comparison \"" + op + "\"");
        }
        Value figure = evaluate({words.begin() + 1, words.end() - 2}, line);
        if (!figure.number) {
            return {std::nullopt, "not measured"};
        }
        double v = *figure.number;
        bool met = op == "<=" ? v <= limit : op == ">=" ? v >= limit : op == "<" ? v < limit : v > limit;
        return {met ? 1.0 : 0.0, met ? "met" : "**not met**"};
    }
    throw bad("unknown placeholder \"" + fn + "\"");
}

std::string ReportTemplate::fill(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    while (true) {
        std::size_t open = text.find("{{", at);
        if (open == std::string::npos) {
            out.append(text, at, std::string::npos);
            return out;
        }
        std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + open, '\n'));
        std::size_t close = text.find("}}", open + 2);
        if (close == std::string::npos) {
            throw std::runtime_error("line " + std::to_string(line) + ": \"{{\" without \"}}\"");
        }
        out.append(text, at, open - at);
        out += evaluate(split(text.substr(open + 2, close - open - 2)), line).text;
        at = close + 2;
    }
}

}  // namespace pillars
