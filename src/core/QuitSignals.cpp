#include "core/QuitSignals.h"

#include <array>
#include <atomic>
#include <csignal>
#include <mutex>
#include <string>

#include <signal.h>

namespace pillars {
namespace {

constexpr std::array<int, 3> kQuitSignals{SIGTERM, SIGINT, SIGHUP};

// A lock-free atomic is safe to touch from a handler; nothing else is done there.
std::atomic<int> gReceived{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Sessions may overlap (two in one test process); the first to begin puts
// the handlers in, the last to end takes them out.
std::mutex gWatchers;
int gWatching = 0;
bool gKeepAfterASignal = false;

struct Saved {
    std::array<struct sigaction, kQuitSignals.size()> quit{};
    std::array<bool, kQuitSignals.size()> replaced{};
    struct sigaction pipe {};
};
Saved gSaved;

extern "C" void noteQuitSignal(int signal) {
    int none = 0;
    gReceived.compare_exchange_strong(none, signal);
}

}  // namespace

QuitSignals::QuitSignals() {
    std::lock_guard lock(gWatchers);
    if (gWatching++ > 0) {
        return;
    }
    gReceived.store(0);

    struct sigaction note {};
    note.sa_handler = noteQuitSignal;
    // Interrupted reads and writes elsewhere go on; the frame loop sees the flag.
    note.sa_flags = SA_RESTART;
    sigemptyset(&note.sa_mask);
    for (int s : kQuitSignals) {
        sigaddset(&note.sa_mask, s);
    }
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
        const int s = kQuitSignals[i];
        sigaction(s, nullptr, &gSaved.quit[i]);
        // Whoever started us under nohup asked to outlive the terminal.
        if (s == SIGHUP && gSaved.quit[i].sa_handler == SIG_IGN) {
            gSaved.replaced[i] = false;
            continue;
        }
        sigaction(s, &note, nullptr);
        gSaved.replaced[i] = true;
    }

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &gSaved.pipe);
}

QuitSignals::~QuitSignals() {
    std::lock_guard lock(gWatchers);
    if (--gWatching > 0) {
        return;
    }
    if (gKeepAfterASignal && gReceived.load() != 0) {
        // The process is on its way out with the first signal's status.
        ++gWatching;
        return;
    }
    sigaction(SIGPIPE, &gSaved.pipe, nullptr);
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
        if (gSaved.replaced[i]) {
            sigaction(kQuitSignals[i], &gSaved.quit[i], nullptr);
        }
    }
}

int QuitSignals::received() const { return gReceived.load(); }

void QuitSignals::keepWatchingAfterASignal() {
    std::lock_guard lock(gWatchers);
    gKeepAfterASignal = true;
}

int QuitSignals::exitStatus(int signal) { return 128 + signal; }

std::string QuitSignals::name(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(signal);
    }
}

}  // namespace pillars
