// pillars_power_loss: the long run of the store's power-cut trials (the
// suite runs 100 of them), for scripts/soak --power-loss N.
//
//   pillars_power_loss TRIALS [SEED]
//
// Prints one line, "power-loss: trials=N cuts=N saves_returned=N failures=0",
// and exits with 0, or names the first trial that went wrong and exits with 1.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "support/PowerLossTrial.h"

namespace {

bool parse(std::string_view text, std::uint64_t& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t trials = 0;
    std::uint64_t seed = 1;
    if (argc < 2 || argc > 3 || !parse(argv[1], trials) || trials == 0 || trials > 1000000 ||
        (argc == 3 && !parse(argv[2], seed))) {
        std::cerr << "usage: pillars_power_loss TRIALS [SEED]\n";
        return 2;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "pillars-power-loss-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::cerr << "pillars_power_loss: cannot make a folder to work in\n";
        return 1;
    }
    const std::filesystem::path folder = pattern;
    pillars::test::PowerLossSummary summary =
        pillars::test::runPowerLossTrials(folder, static_cast<int>(trials), seed);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::cout << "power-loss: trials=" << summary.trials << " cuts=" << summary.cuts
              << " saves_returned=" << summary.savesReturned
              << " failures=" << (summary.failure.empty() ? 0 : 1) << "\n";
    if (!summary.failure.empty()) {
        std::cerr << "pillars_power_loss: " << summary.failure << "\n";
        return 1;
    }
    return 0;
}
