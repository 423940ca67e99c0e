/*
 * Checks the log's three outputs, which are a file, standard error and an in-memory capture, with
 * several threads writing, with a capture that lives briefly and with a standard error nobody
 * reads. The log's settings are shared by the whole process, so tests that switch standard error
 * off turn it on again.
 */
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/Log.h"

namespace pillars {
namespace {

TEST(LogTest, LinesFromManyThreadsArriveWholeInFileAndCapture) {
    auto path =
        std::filesystem::temp_directory_path() / ("pillars-log-" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(path);
    ASSERT_TRUE(log::openFile(path.string()));
    log::setStderrEnabled(false);
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                log::line("thread " + std::to_string(t) + " line " + std::to_string(i));
            }
        });
    }
    // All threads are joined before the error is logged, which makes it the last line captured.
    for (auto& th : threads) {
        th.join();
    }
    log::error("Could not resolve all dependencies: Unavailable");
    log::setStderrEnabled(true);
    // Closed before the file is read back, so that no line is still waiting to be written.
    log::closeFile();

    // Four threads with 200 lines each, and the one error: 801.
    EXPECT_EQ(capture.lines().size(), 801u);
    EXPECT_EQ(capture.lines().back().level, LogLevel::Error);
    std::ifstream in(path);
    std::string text;
    int lines = 0;
    while (std::getline(in, text)) {
        ++lines;
        // Lines mixed together or cut apart would fail this shape or the count below. The error
        // carries its prefix in the file, while the capture holds its level separately.
        bool plain = text.rfind("thread ", 0) == 0 && text.find(" line ") != std::string::npos;
        ASSERT_TRUE(plain || text == "error: Could not resolve all dependencies: Unavailable") << text;
    }
    EXPECT_EQ(lines, 801);
    std::filesystem::remove(path);
}

TEST(LogTest, CaptureSeesOnlyWhatWasLoggedWhileItLived) {
    log::setStderrEnabled(false);
    log::line("before");
    {
        LogCapture capture;
        log::line("perfect");
        log::line("perfect");
        EXPECT_EQ(capture.count("perfect"), 2u);
        EXPECT_FALSE(capture.contains("before"));
    }
    log::setStderrEnabled(true);
}

// Standard error as a pipe for the life of a test, then as it was.
class StderrPipe {
public:
    StderrPipe() {
        saved_ = ::dup(STDERR_FILENO);
        // Without this, writing to a pipe with no reader would end the process by signal; ignored,
        // it makes the write fail with an error the log can handle.
        std::signal(SIGPIPE, SIG_IGN);
    }
    ~StderrPipe() {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        closeEnds();
        std::signal(SIGPIPE, SIG_DFL);
        // Comes after the real descriptor is back, so a log that gave up on the pipe starts
        // writing to the real standard error.
        log::setStderrEnabled(true);
    }
    StderrPipe(const StderrPipe&) = delete;
    StderrPipe& operator=(const StderrPipe&) = delete;

    // A fresh pipe behind standard error, its reading end open and empty.
    void reconnect() {
        closeEnds();
        ASSERT_EQ(::pipe(ends_), 0);
        ::fcntl(ends_[0], F_SETFL, O_NONBLOCK);
        ::dup2(ends_[1], STDERR_FILENO);
    }
    void closeReader() {
        ::close(ends_[0]);
        // Marked as closed so that closeEnds does not close the number again, when it may belong
        // to another file.
        ends_[0] = -1;
    }
    std::string unread() const {
        std::string text;
        char buffer[256];
        ssize_t n = 0;
        // The reading end does not block: an empty pipe gives -1 and ends the loop, where a
        // blocking read would wait because the writing end is still open.
        while ((n = ::read(ends_[0], buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

private:
    void closeEnds() {
        for (int& fd : ends_) {
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
        }
    }
    int saved_ = -1;
    int ends_[2] = {-1, -1};
};

TEST(LogTest, StandardErrorWithNoReaderIsGivenUpUntilSwitchedOnAgain) {
    StderrPipe pipe;
    log::setStderrEnabled(true);
    pipe.reconnect();
    log::line("read");
    EXPECT_EQ(pipe.unread(), "read\n");

    pipe.closeReader();
    // This write fails for want of a reader, and from here the log leaves standard error alone.
    log::line("into the void");
    // A reader is back behind the same descriptor: a log that kept trying
    // would be seen writing there.
    pipe.reconnect();
    LogCapture capture;
    log::line("not tried");
    EXPECT_EQ(pipe.unread(), "");
    EXPECT_TRUE(capture.contains("not tried")) << "the other sinks go on";

    // Switching on again, even though it was never switched off, clears the giving up.
    log::setStderrEnabled(true);
    log::line("tried again");
    EXPECT_EQ(pipe.unread(), "tried again\n");
}

}  // namespace
}  // namespace pillars
