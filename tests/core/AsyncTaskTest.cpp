#include <memory>
#include <stdexcept>
#include <string>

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

}  // namespace
}  // namespace pillars
