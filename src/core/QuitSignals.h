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

    // For the program itself, called once at its start: after a signal to
    // end has been received, the last watch to go leaves the handlers in
    // place, so that a second signal while the process winds down (after
    // its save and summary) is only noted too, and the process ends with
    // the status of the first. Tests, which run many sessions in one
    // process, go without it and get the dispositions put back.
    static void keepWatchingAfterASignal();

    // The shell's status for a process ended by `signal`: 128 + its number.
    static int exitStatus(int signal);
    // "SIGTERM", "SIGINT", "SIGHUP"; "signal N" for any other.
    static std::string name(int signal);
};

}  // namespace pillars
