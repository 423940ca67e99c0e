#pragma once

#include <exception>
#include <utility>

#include "core/Coroutine.h"

namespace pillars {

class Scheduler;
class Component;

// A timed sequence: a coroutine that a component starts and owns. Between
// its steps it waits in game time (`co_await waitSeconds(0.2f)`); it never
// resumes once its owner's object has been destroyed.
class Task {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        Component* owner = nullptr;

        Task get_return_object() { return Task(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() { error = std::current_exception(); }

        std::exception_ptr error;
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    // Hands the coroutine over to whoever runs it.
    Handle release() { return std::exchange(handle_, {}); }

private:
    explicit Task(Handle h) : handle_(h) {}
    void reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    Handle handle_;
};

// Awaitable: resume after this many seconds of game time (time scale applied).
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

inline WaitSeconds waitSeconds(float seconds) { return WaitSeconds{seconds}; }
// Resume in the next frame's sequence phase.
inline WaitSeconds nextFrame() { return WaitSeconds{0.0f}; }

}  // namespace pillars
