#pragma once

namespace pillars {

// The exit codes every command of the program shares: 0 done; kFailed the
// work could not be done; kBadArguments the command line is wrong, and then
// nothing was opened or written; 128 + N ended by signal N.
inline constexpr int kFailed = 1;
inline constexpr int kBadArguments = 2;

// How the sim and the window end when a signal told them to (`signal`, 0
// when none did). The log says so as the frame loop is left, once the signal
// is known and before the save.
void logEndingSignal(int signal);
// The status to exit with once everything is saved: `code` when the work
// failed, since that says more; else the shell's status for the signal.
int exitStatusAfter(int code, int signal);

}  // namespace pillars
