// The sender in a process of its own, for the analytics kill trial: it
// appends events to FILE in two bursts, sends them to URL, and kills itself
// with SIGKILL at the KILL_AT-th step of its sending (0: never).
//
//   pillars_collector_child FILE URL KILL_AT FIRST_EVENT
//
// Exits 0 once everything it wrote is taken, 3 if not, 2 on bad arguments.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include <signal.h>
#include <unistd.h>

#include "core/Log.h"
#include "services/CollectorUploader.h"
#include "support/AnalyticsFiles.h"
#include "support/QuickCollectorSettings.h"

int main(int argc, char** argv) {
    using namespace std::chrono_literals;
    if (argc != 5) {
        return 2;
    }
    const std::string file = argv[1];
    const int killAt = std::atoi(argv[3]);
    int next = std::atoi(argv[4]);
    pillars::log::setStderrEnabled(false);

    pillars::CollectorSettings settings = pillars::test::quickCollectorSettings(argv[2]);
    settings.batches.maxLines = 2;
    int steps = 0;
    settings.onStep = [&steps, killAt](std::string_view) {
        if (++steps == killAt) {
            ::kill(::getpid(), SIGKILL);
        }
    };
    pillars::CollectorUploader uploader(file, settings);
    bool sent = true;
    for (int count : {5, 4}) {
        std::string text;
        for (int i = next; i < next + count; ++i) {
            text += "{\"event\":\"e" + std::to_string(i) + "\"}\n";
        }
        next += count;
        // One write, as the game's writer appends a line.
        pillars::test::appendToAnalyticsFile(file, text);
        sent = uploader.waitUntilSent(20s) && sent;
    }
    uploader.shutdown();
    return sent ? 0 : 3;
}
