#pragma once

#include <chrono>
#include <string>

#include "services/CollectorUploader.h"

namespace pillars::test {

// A sender for tests: it sends as soon as it is told, retries within
// milliseconds, and numbers its batches "install-N".
inline CollectorSettings quickCollectorSettings(const std::string& url) {
    using namespace std::chrono_literals;
    CollectorSettings settings;
    settings.url = url;
    settings.batchPrefix = "install";
    settings.linger = 0ms;
    settings.idleLook = 1h;
    settings.backoff.first = 1ms;
    settings.backoff.cap = 8ms;
    settings.jitterSeed = 7;
    settings.quitWait = 5s;
    return settings;
}

}  // namespace pillars::test
