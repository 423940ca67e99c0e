#pragma once

#include <atomic>
#include <csignal>
#include <memory>
#include <string>

#include <signal.h>

#include "core/Log.h"

namespace pillars::test {

// Sets a signal's disposition for the life of a test and puts the old one back.
class Disposition {
public:
    Disposition(int signal, void (*handler)(int)) : signal_(signal) {
        struct sigaction set {};
        set.sa_handler = handler;
        sigemptyset(&set.sa_mask);
        sigaction(signal_, &set, &old_);
    }
    ~Disposition() { sigaction(signal_, &old_, nullptr); }
    Disposition(const Disposition&) = delete;
    Disposition& operator=(const Disposition&) = delete;

private:
    int signal_;
    struct sigaction old_ {};
};

// Raises `signal` in this process the first time the game logs a line that
// starts with `text`: a signal from outside, arriving at a known moment of a
// session instead of after a guessed wait.
class SignalOnLine {
public:
    SignalOnLine(int signal, std::string text) : state_(std::make_shared<State>()) {
        std::weak_ptr<State> weak = state_;
        id_ = log::addListener([weak, signal, text = std::move(text)](const LogLine& line) {
            auto state = weak.lock();
            if (state && line.text.rfind(text, 0) == 0 && !state->sent.exchange(true)) {
                std::raise(signal);
            }
        });
    }
    ~SignalOnLine() { log::removeListener(id_); }
    SignalOnLine(const SignalOnLine&) = delete;
    SignalOnLine& operator=(const SignalOnLine&) = delete;

    bool sent() const { return state_->sent.load(); }

private:
    struct State {
        std::atomic<bool> sent{false};
    };
    std::shared_ptr<State> state_;
    int id_ = 0;
};

}  // namespace pillars::test
