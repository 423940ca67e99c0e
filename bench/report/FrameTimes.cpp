#include "FrameTimes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <istream>
#include <numeric>
#include <stdexcept>

namespace pillars {
namespace {

// The value at quantile q (0..1) of sorted values, nearest rank.
double quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) {
        return 0.0;
    }
    auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

FrameTimes FrameTimes::read(std::istream& in, const std::string& name) {
    FrameTimes times;
    std::string line;
    std::size_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string_view text = trimmed(line);
        if (text.empty() || text.front() == '#') {
            continue;
        }
        auto bad = [&](const char* what) {
            return std::runtime_error(name + ":" + std::to_string(number) + ": " + what + ": \"" + line +
                                      "\"");
        };
        std::size_t gap = text.find_first_of(" \t");
        if (gap == std::string_view::npos) {
            throw bad("expected FRAME MICROSECONDS");
        }
        std::string_view frameText = text.substr(0, gap);
        std::string_view microText = trimmed(text.substr(gap));
        std::uint64_t frame = 0;
        double micros = 0.0;
        auto [frameEnd, frameError] =
            std::from_chars(frameText.data(), frameText.data() + frameText.size(), frame);
        if (frameError != std::errc() || frameEnd != frameText.data() + frameText.size()) {
            throw bad("the frame is not a whole number");
        }
        auto [microEnd, microError] =
            std::from_chars(microText.data(), microText.data() + microText.size(), micros);
        if (microError != std::errc() || microEnd != microText.data() + microText.size() ||
            !std::isfinite(micros) || micros < 0.0) {
            throw bad("the time is not a number of microseconds");
        }
        if (!times.frame_.empty() && frame <= times.frame_.back()) {
            throw bad("frames must go up");
        }
        times.frame_.push_back(frame);
        times.micros_.push_back(micros);
    }
    if (in.bad()) {
        throw std::runtime_error(name + ": read error");
    }
    return times;
}

FrameTimes FrameTimes::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return read(in, file.string());
}

FrameSummary FrameTimes::summary() const {
    FrameSummary s;
    s.frames = micros_.size();
    if (micros_.empty()) {
        return s;
    }
    std::vector<double> sorted = micros_;
    std::sort(sorted.begin(), sorted.end());
    s.meanUs = std::accumulate(sorted.begin(), sorted.end(), 0.0) / static_cast<double>(sorted.size());
    s.medianUs = quantile(sorted, 0.5);
    s.p99Us = quantile(sorted, 0.99);
    s.p999Us = quantile(sorted, 0.999);
    auto longest = std::max_element(micros_.begin(), micros_.end());
    s.maxUs = *longest;
    s.maxFrame = frame_[static_cast<std::size_t>(longest - micros_.begin())];
    s.over1ms = static_cast<std::uint64_t>(
        std::count_if(micros_.begin(), micros_.end(), [](double us) { return us > 1000.0; }));
    s.over60Hz = static_cast<std::uint64_t>(
        std::count_if(micros_.begin(), micros_.end(), [](double us) { return us > 1e6 / 60.0; }));
    return s;
}

std::vector<FrameBlock> FrameTimes::blocks(std::size_t frames) const {
    std::vector<FrameBlock> out;
    if (frames == 0) {
        return out;
    }
    for (std::size_t start = 0; start < micros_.size(); start += frames) {
        std::size_t end = std::min(start + frames, micros_.size());
        std::vector<double> block(micros_.begin() + static_cast<std::ptrdiff_t>(start),
                                  micros_.begin() + static_cast<std::ptrdiff_t>(end));
        std::sort(block.begin(), block.end());
        out.push_back({frame_[start], quantile(block, 0.5), block.back()});
    }
    return out;
}

}  // namespace pillars
