#pragma once

#include <cstdint>
#include <string>

namespace pillars {

class Engine;
class PreferenceStore;

// What a `sim` session ends with on standard error:
//   frames=N sim_seconds=S wall_seconds=S fps=F scene=NAME build=N score=N best=N bones=N
// with "-" for a figure that does not apply.
struct SimSummary {
    std::uint64_t frames = 0;
    double simSeconds = 0.0;
    double wallSeconds = 0.0;
    std::string scene = "-";
    std::string build = "-";
    std::string score = "-";
    std::string best = "-";
    std::string bones = "-";

    // The figures of the game as its last frame left it.
    void readGame(const Engine& engine);
    // The best score, once the store is saved.
    void readBest(PreferenceStore& store);
    std::string line() const;
};

// `value` with exactly `decimals` decimals, as the sim writes its figures.
std::string decimalText(double value, int decimals);

}  // namespace pillars
