#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/GameServices.h"
#include "replay/InputScript.h"

namespace pillars {

inline constexpr double kSimDefaultDt = 1.0 / 60.0;
inline constexpr double kSimDefaultSeconds = 60.0;
inline constexpr double kSimDefaultSkill = 0.95;

// What one `sim` session runs, every value checked.
struct SimSession {
    std::string scene;
    std::uint64_t seed = 1;
    float dt = static_cast<float>(kSimDefaultDt);
    std::uint64_t frames = 0;
    bool autoplay = false;
    float skill = static_cast<float>(kSimDefaultSkill);
    // The autoplayer's chance each frame of pausing the run (0: never).
    double pauseChance = 0.0;
    std::vector<ScriptEvent> script;
    std::optional<std::filesystem::path> record;
    // Every so many frames the next scene of the build list is loaded.
    std::uint64_t tour = 0;
    std::optional<std::filesystem::path> frameTimes;
    bool progress = false;
    bool memoryReport = false;
    bool logSaves = false;
    // A line once each flush (a pause, a scene change, the end) has put
    // every save on disk: what a kill can no longer take.
    bool logFlushes = false;
    ServiceSettings services;
    // The demo plays on a store of its own: the bot's runs are not the player's.
    bool memoryStore = false;
};

// Runs the session on the store at `prefsPath` (the default place when no
// path was given): the game's log to `out`, the summary line to `err`.
// Returns the exit code SimCommand.h describes.
int runSimSession(const SimSession& session, const std::optional<std::filesystem::path>& prefsPath,
                  std::ostream& out, std::ostream& err);

}  // namespace pillars
