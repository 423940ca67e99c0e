#include <cerrno>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/QuitSignals.h"
#include "support/SignalKit.h"

namespace pillars {
namespace {

using test::Disposition;

void (*handlerOf(int signal))(int) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

volatile std::sig_atomic_t gOwnHandlerRan = 0;
extern "C" void ownHandler(int /*signal*/) { gOwnHandlerRan = 1; }

struct Ending {
    int signal;
    int status;
};
// The statuses a shell gives these signals, which scripts around the game test for.
const std::vector<Ending> kEndings = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}};

TEST(QuitSignalsTest, EachSignalToEndIsOnlyNotedAndGivesTheShellsStatus) {
    for (const Ending& e : kEndings) {
        SCOPED_TRACE(QuitSignals::name(e.signal));
        // Whatever the test process was started with, these would end it.
        Disposition fallback(e.signal, SIG_DFL);
        QuitSignals quit;
        EXPECT_EQ(quit.received(), 0);
        ASSERT_EQ(std::raise(e.signal), 0);
        // Still here: the handler ran in raise() and only set the flag.
        EXPECT_EQ(quit.received(), e.signal);
        EXPECT_EQ(QuitSignals::exitStatus(quit.received()), e.status);
    }
}

TEST(QuitSignalsTest, TheFirstSignalIsKeptAndANewWatchStartsClear) {
    Disposition term(SIGTERM, SIG_DFL);
    Disposition hangUp(SIGHUP, SIG_DFL);
    {
        QuitSignals quit;
        std::raise(SIGHUP);
        std::raise(SIGTERM);
        EXPECT_EQ(quit.received(), SIGHUP);
    }
    QuitSignals next;
    EXPECT_EQ(next.received(), 0);
}

TEST(QuitSignalsTest, AWriteToAPipeWithNoReaderFailsInsteadOfEndingTheProcess) {
    Disposition pipeDefault(SIGPIPE, SIG_DFL);
    QuitSignals quit;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    errno = 0;
    EXPECT_EQ(::write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(ends[1]);
    EXPECT_EQ(quit.received(), 0) << "a gone reader is not a request to end";
}

TEST(QuitSignalsTest, WhatWasThereBeforeIsPutBack) {
    Disposition term(SIGTERM, ownHandler);
    Disposition pipeDefault(SIGPIPE, SIG_DFL);
    {
        QuitSignals quit;
        EXPECT_NE(handlerOf(SIGTERM), &ownHandler);
        EXPECT_EQ(handlerOf(SIGPIPE), SIG_IGN);
    }
    EXPECT_EQ(handlerOf(SIGTERM), &ownHandler);
    EXPECT_EQ(handlerOf(SIGPIPE), SIG_DFL);
    gOwnHandlerRan = 0;
    std::raise(SIGTERM);
    EXPECT_EQ(gOwnHandlerRan, 1);
}

TEST(QuitSignalsTest, OnlyAHangUpIgnoredAtStartStaysIgnored) {
    // A background job of a script starts with INT ignored, and is still
    // told to end with it; nohup ignores HUP so that the game outlives its
    // terminal, and it does.
    for (const Ending& e : kEndings) {
        SCOPED_TRACE(QuitSignals::name(e.signal));
        Disposition ignored(e.signal, SIG_IGN);
        {
            QuitSignals quit;
            std::raise(e.signal);
            EXPECT_EQ(quit.received(), e.signal == SIGHUP ? 0 : e.signal);
        }
        EXPECT_EQ(handlerOf(e.signal), SIG_IGN);
    }
}

TEST(QuitSignalsTest, OverlappingWatchesShareTheFlagAndTheLastPutsBack) {
    Disposition term(SIGTERM, ownHandler);
    Disposition interrupt(SIGINT, SIG_DFL);
    auto outer = std::make_unique<QuitSignals>();
    {
        QuitSignals inner;
        std::raise(SIGTERM);
        EXPECT_EQ(inner.received(), SIGTERM);
    }
    // Still watched: this would end the test process otherwise.
    std::raise(SIGINT);
    EXPECT_EQ(outer->received(), SIGTERM) << "the first stays the one kept";
    outer.reset();
    EXPECT_EQ(handlerOf(SIGTERM), &ownHandler);
    EXPECT_EQ(handlerOf(SIGINT), SIG_DFL);
}

// The program ends with the status of the first signal to end, whatever
// comes after it while it winds down; without the program's own setting
// (as in these tests' process), the second would end it.
TEST(QuitSignalsTest, ASecondSignalWhileWindingDownLeavesTheFirstOnesStatus) {
    struct Pair {
        int first;
        int second;
    };
    for (bool kept : {true, false}) {
        for (const Pair& p :
             {Pair{SIGTERM, SIGTERM}, Pair{SIGTERM, SIGINT}, Pair{SIGINT, SIGHUP}, Pair{SIGHUP, SIGTERM}}) {
            SCOPED_TRACE(QuitSignals::name(p.first) + " then " + QuitSignals::name(p.second) +
                         (kept ? ", as the program" : ", as a test"));
            pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                for (int s : {SIGTERM, SIGINT, SIGHUP}) {
                    std::signal(s, SIG_DFL);
                }
                if (kept) {
                    QuitSignals::keepWatchingAfterASignal();
                }
                int first = 0;
                {
                    QuitSignals quit;
                    std::raise(p.first);
                    first = quit.received();
                }
                std::raise(p.second);
                ::_exit(QuitSignals::exitStatus(first));
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            if (kept) {
                ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
                EXPECT_EQ(WEXITSTATUS(status), 128 + p.first);
            } else {
                ASSERT_TRUE(WIFSIGNALED(status)) << status;
                EXPECT_EQ(WTERMSIG(status), p.second);
            }
        }
    }
}

}  // namespace
}  // namespace pillars
