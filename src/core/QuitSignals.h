#pragma once

#include <string>

namespace pillars {

// While one lives, a request from outside to end the process (SIGTERM,
// SIGINT, SIGHUP) only sets a flag, which the frame loop reads once a frame
// to leave through its ordinary save; and SIGPIPE is ignored, so a reader
// that goes away shows as a write failing with EPIPE, not as a dead game.
// A hang-up the process was started with ignored (nohup) stays ignored.
// The dispositions found are put back when it goes. Several may live at
// once and share one flag: the first clears it, the last puts things back.
class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // The first of the three received since the first living one began, or 0.
    int received() const;

    // The shell's status for a process ended by `signal`: 128 + its number.
    static int exitStatus(int signal);
    // "SIGTERM", "SIGINT", "SIGHUP"; "signal N" for any other.
    static std::string name(int signal);
};

}  // namespace pillars
