#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/AsyncTask.h"

namespace pillars {
namespace {

TEST(AsyncTaskTest, ContinuationRunsOnceWithTheFinishedTaskOrAtOnceWhenAlreadyDone) {
    auto task = AsyncTask::create();
    int runs = 0;
    std::string seen;
    auto after = task->continueWith([&](const AsyncTask& t) {
        ++runs;
        seen = t.error();
    });
    EXPECT_EQ(runs, 0);
    task->fail("no network");
    task->complete();  // a second end changes nothing
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen, "no network");
    EXPECT_TRUE(after->isCompleted());

    auto late = task->continueWith([](const AsyncTask& t) {
        if (!t.isFaulted()) {
            throw std::runtime_error("the finished task was not passed on");
        }
        throw std::runtime_error("continuation threw");
    });
    EXPECT_TRUE(late->isFaulted());
    EXPECT_EQ(late->error(), "continuation threw");
}

// Work dropped at shutdown is never finished: its task, and whatever its
// continuations hold, must still be freed.
TEST(AsyncTaskTest, UnfinishedTaskIsFreedWithItsContinuations) {
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> heldWatch = held;
    auto task = AsyncTask::create();
    std::weak_ptr<AsyncTask> taskWatch = task;
    auto after = task->continueWith([held](const AsyncTask&) {});
    held.reset();
    task.reset();
    EXPECT_TRUE(taskWatch.expired());
    EXPECT_TRUE(heldWatch.expired());
    EXPECT_FALSE(after->isDone());
}

// A frame's drain skips its lock when it finds nothing waiting; work posted
// from other threads while the frames run must still all arrive, each once,
// in each thread's order, and anything whose post returned before a drain
// began must be run by that drain.
TEST(MainThreadQueueTest, DrainRunsWhatWasPostedBeforeItEachOnceInOrder) {
    constexpr int kThreads = 3;
    constexpr int kPosts = 2000;
    MainThreadQueue queue;
    // Only the main thread touches these: the drained work runs there.
    std::vector<std::vector<int>> ran(kThreads);
    std::vector<std::atomic<int>> posted(kThreads);
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 1; i <= kPosts; ++i) {
                queue.post([&ran, t, i] { ran[t].push_back(i); });
                posted[t].store(i, std::memory_order_release);
            }
        });
    }
    bool allSeen = true;
    for (bool done = false; !done;) {
        std::vector<int> before(kThreads);
        done = true;
        for (int t = 0; t < kThreads; ++t) {
            before[t] = posted[t].load(std::memory_order_acquire);
            done = done && before[t] == kPosts;
        }
        queue.drain();
        for (int t = 0; t < kThreads; ++t) {
            allSeen = allSeen && static_cast<int>(ran[t].size()) >= before[t];
        }
    }
    for (auto& p : posters) {
        p.join();
    }
    EXPECT_TRUE(allSeen) << "a drain missed work posted before it began";
    for (int t = 0; t < kThreads; ++t) {
        std::vector<int> expected;
        for (int i = 1; i <= kPosts; ++i) {
            expected.push_back(i);
        }
        EXPECT_EQ(ran[t], expected) << "thread " << t;
    }
}

// Work that posts more while it is drained: the new work waits for the next
// drain, which must not take the queue for empty.
TEST(MainThreadQueueTest, WorkPostedDuringADrainRunsAtTheNext) {
    MainThreadQueue queue;
    std::vector<std::string> ran;
    queue.post([&] {
        ran.push_back("first");
        // Made in place: moving a temporary string in, inlined across files
        // when linked, draws gcc 12's -Wstringop-overread on the copy of a
        // short string's buffer this one never takes.
        queue.post([&] { ran.emplace_back("posted while draining"); });
    });
    queue.drain();
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
    queue.drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "posted while draining"}));
    queue.drain();
    EXPECT_EQ(ran.size(), 2u);
}

}  // namespace
}  // namespace pillars
