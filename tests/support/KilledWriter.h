#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace pillars::test {

// A child process that writes a store in a loop and reports, through a pipe,
// each number it has made safe; the parent kills it at a random moment and
// then looks at what the store kept.
class KilledWriter {
public:
    // `write` runs in the child until it is killed; it reports with
    // report(fd, n) and ends the child with _exit on a failure of its own.
    using Body = std::function<void(int reportFd)>;

    static bool report(int fd, std::int32_t n) { return ::write(fd, &n, sizeof n) == sizeof n; }

    // Starts the child, waits for up to `awaited` reports and then `delay`
    // more, kills it and gathers the reports still in the pipe. Returns the
    // highest number reported, or `before` when none was; `error` says what
    // went wrong, empty when the child was killed as planned.
    static std::int32_t runAndKill(const Body& write, int awaited, std::chrono::microseconds delay,
                                   std::int32_t before, std::string& error) {
        error.clear();
        int fds[2];
        if (::pipe(fds) != 0) {
            error = "no pipe";
            return before;
        }
        pid_t pid = ::fork();
        if (pid < 0) {
            error = "no fork";
            return before;
        }
        if (pid == 0) {
            ::close(fds[0]);
            write(fds[1]);
            ::_exit(5);
        }
        ::close(fds[1]);
        std::int32_t reported = before;
        std::int32_t n = 0;
        for (int i = 0; i < awaited && read(fds[0], n); ++i) {
            reported = std::max(reported, n);
        }
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        // Reports already in the pipe were made before the kill.
        while (read(fds[0], n)) {
            reported = std::max(reported, n);
        }
        ::close(fds[0]);
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid) {
            error = "the child was lost";
        } else if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            error = "the writer stopped by itself, exit status " + std::to_string(WEXITSTATUS(status));
        }
        return reported;
    }

private:
    static bool read(int fd, std::int32_t& n) {
        return ::read(fd, &n, sizeof n) == static_cast<ssize_t>(sizeof n);
    }
};

}  // namespace pillars::test
