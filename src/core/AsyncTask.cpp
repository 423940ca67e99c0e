#include "core/AsyncTask.h"

#include <exception>

namespace pillars {

AsyncTask::State AsyncTask::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::string AsyncTask::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void AsyncTask::finish(State state, std::string error) {
    std::vector<std::function<void(const AsyncTask&)>> continuations;
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Running) {
            return;
        }
        state_ = state;
        error_ = std::move(error);
        continuations.swap(continuations_);
    }
    done_.notify_all();
    for (auto& c : continuations) {
        c(*this);
    }
}

std::shared_ptr<AsyncTask> AsyncTask::continueWith(std::function<void(const AsyncTask&)> next) {
    std::shared_ptr<AsyncTask> after = create();
    auto run = [after, next = std::move(next)](const AsyncTask& done) {
        try {
            next(done);
            after->complete();
        } catch (const std::exception& e) {
            after->fail(e.what());
        } catch (...) {
            after->fail("unknown error");
        }
    };
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::Running) {
            continuations_.push_back(std::move(run));
            return after;
        }
    }
    run(*this);
    return after;
}

void AsyncTask::wait() const {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return state_ != State::Running; });
}

void MainThreadQueue::post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
    waiting_.store(true, std::memory_order_release);
}

void MainThreadQueue::drain() {
    if (!waiting_.load(std::memory_order_acquire)) {
        return;
    }
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(mutex_);
        work.swap(work_);
        waiting_.store(false, std::memory_order_relaxed);
    }
    for (auto& w : work) {
        w();
    }
}

}  // namespace pillars
