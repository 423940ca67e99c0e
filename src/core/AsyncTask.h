#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pillars {

// The end of a piece of work done on another thread: running, then
// completed, faulted or canceled, once. Continuations run on the thread that
// finishes the work (or at once, on the caller's, if it is already done).
// Safe to use from any thread.
class AsyncTask {
public:
    enum class State { Running, Completed, Faulted, Canceled };

    static std::shared_ptr<AsyncTask> create() { return std::shared_ptr<AsyncTask>(new AsyncTask()); }

    State state() const;
    bool isDone() const { return state() != State::Running; }
    bool isCompleted() const { return state() == State::Completed; }
    bool isFaulted() const { return state() == State::Faulted; }
    bool isCanceled() const { return state() == State::Canceled; }
    std::string error() const;

    // Runs `next` once this task is done and returns a task that is done
    // when `next` has run (faulted if it threw).
    std::shared_ptr<AsyncTask> continueWith(std::function<void(const AsyncTask&)> next);

    void complete() { finish(State::Completed, {}); }
    void fail(std::string error) { finish(State::Faulted, std::move(error)); }
    void cancel() { finish(State::Canceled, {}); }

    // Blocks until done; for tests and for shutting down.
    void wait() const;

private:
    AsyncTask() = default;
    void finish(State state, std::string error);

    mutable std::mutex mutex_;
    mutable std::condition_variable done_;
    State state_ = State::Running;
    std::string error_;
    // Given the task as it finishes, never holding it: a task nobody ever
    // finishes (work dropped at shutdown) is then freed with its
    // continuations instead of keeping itself alive through them.
    std::vector<std::function<void(const AsyncTask&)>> continuations_;
};

// Work handed to the main thread from any other: posted anywhere, run by
// `drain` at the start of a frame, in the order posted. Work posted while a
// drain runs waits for the next one.
class MainThreadQueue {
public:
    void post(std::function<void()> work);
    void drain();

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> work_;
    // Whether work_ may hold anything: raised with each post, lowered as a
    // drain takes the work, both under the lock. A drain that finds it down
    // skips the lock, as nearly every frame does; a post that returned
    // before the drain began is always seen.
    std::atomic<bool> waiting_{false};
};

}  // namespace pillars
