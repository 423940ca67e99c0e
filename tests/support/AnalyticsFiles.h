#pragma once

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <system_error>

#include "services/AnalyticsQueue.h"

namespace pillars::test {

// Appends `text` to an analytics file as the game's writer would, giving a
// new file its first line (of `generation`) first.
inline void appendToAnalyticsFile(const std::filesystem::path& file, const std::string& text,
                                  std::uint64_t generation = 1) {
    std::error_code ec;
    bool fresh = !std::filesystem::exists(file, ec) || std::filesystem::file_size(file, ec) == 0;
    std::ofstream out(file, std::ios::app | std::ios::binary);
    if (fresh) {
        out << analyticsFileHeader(generation);
    }
    out << text;
}

// The file's event lines: all of it but its own first line.
inline std::string analyticsEventsIn(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string all(std::istreambuf_iterator<char>(in), {});
    if (all.rfind("{\"pillars_analytics_queue\":", 0) == 0) {
        std::size_t end = all.find('\n');
        all = end == std::string::npos ? std::string() : all.substr(end + 1);
    }
    return all;
}

// "PREFIX-EPOCH-N" as "PREFIX-N", when the epoch is 16 hex digits; else the
// id unchanged (so that a wrong shape shows in a comparison).
inline std::string plainBatchId(const std::string& id) {
    static const std::regex shape("(.*)-[0-9a-f]{16}-([0-9]+)");
    std::smatch m;
    return std::regex_match(id, m, shape) ? m[1].str() + "-" + m[2].str() : id;
}

// The epoch of a batch id, or "" when it has none.
inline std::string batchEpoch(const std::string& id) {
    static const std::regex shape(".*-([0-9a-f]{16})-[0-9]+");
    std::smatch m;
    return std::regex_match(id, m, shape) ? m[1].str() : std::string();
}

}  // namespace pillars::test
