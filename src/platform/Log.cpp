/*
 * Sends each log line to standard error, an optional file and the registered listeners. Both line
 * and error go through write, which works on one process-wide Sinks under its mutex. LogCapture is
 * built on the same listener list and keeps what it hears in a state with its own lock.
 */
#include "platform/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace pillars {
namespace {

struct Sinks {
    std::mutex mutex;
    std::FILE* file = nullptr;
    bool toStderr = true;
    // Once a write finds no reader (EPIPE), standard error is not tried again.
    bool stderrGone = false;
    int nextId = 1;
    std::vector<std::pair<int, log::Listener>> listeners;
};

Sinks& sinks() {
    // Built on first use, so logging works even from another static object's constructor.
    static Sinks instance;
    return instance;
}

void write(LogLevel level, std::string_view text) {
    Sinks& s = sinks();
    LogLine entry{level, std::string(text)};
    std::vector<log::Listener> listeners;
    {
        std::lock_guard lock(s.mutex);
        // The prefix is for the written output; listeners get the bare text with its level.
        std::string out = level == LogLevel::Error ? "error: " : "";
        out.append(text);
        out.push_back('\n');
        if (s.toStderr && !s.stderrGone) {
            // Cleared so that an EPIPE left by an earlier call is not taken for this write's.
            errno = 0;
            if (std::fwrite(out.data(), 1, out.size(), stderr) != out.size() && errno == EPIPE) {
                s.stderrGone = true;
            }
        }
        if (s.file != nullptr) {
            std::fwrite(out.data(), 1, out.size(), s.file);
            // Flushed per line, so that a later crash does not lose it in the stdio buffer.
            std::fflush(s.file);
        }
        listeners.reserve(s.listeners.size());
        for (auto& [id, fn] : s.listeners) {
            listeners.push_back(fn);
        }
    }
    // Listeners run outside the lock so that one may log in turn.
    for (auto& fn : listeners) {
        fn(entry);
    }
}

}  // namespace

namespace log {

void line(std::string_view text) { write(LogLevel::Plain, text); }

void error(std::string_view text) { write(LogLevel::Error, text); }

bool openFile(const std::string& path) {
    // Opened before the lock is taken, since error locks the same mutex. A failed open leaves the
    // current file in use.
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (f == nullptr) {
        error("cannot open log file " + path);
        return false;
    }
    Sinks& s = sinks();
    std::lock_guard lock(s.mutex);
    if (s.file != nullptr) {
        std::fclose(s.file);
    }
    s.file = f;
    return true;
}

void closeFile() {
    Sinks& s = sinks();
    std::lock_guard lock(s.mutex);
    if (s.file != nullptr) {
        std::fclose(s.file);
        s.file = nullptr;
    }
}

void setStderrEnabled(bool enabled) {
    Sinks& s = sinks();
    std::lock_guard lock(s.mutex);
    s.toStderr = enabled;
    // Either setting gives standard error another try after a broken pipe.
    s.stderrGone = false;
}

int addListener(Listener listener) {
    Sinks& s = sinks();
    std::lock_guard lock(s.mutex);
    // Ids count up and are not handed out again on removal, so removing an old id twice cannot
    // drop a newer listener.
    int id = s.nextId++;
    s.listeners.emplace_back(id, std::move(listener));
    return id;
}

void removeListener(int id) {
    Sinks& s = sinks();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.listeners, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace log

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<LogLine> lines;
};

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
    // write calls copies of the listeners outside the lock, so one may run after removal. The weak
    // pointer lets that late call find the state gone and do nothing.
    std::weak_ptr<State> weak = state_;
    id_ = log::addListener([weak](const LogLine& entry) {
        if (auto st = weak.lock()) {
            std::lock_guard lock(st->mutex);
            st->lines.push_back(entry);
        }
    });
}

LogCapture::~LogCapture() { log::removeListener(id_); }

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
}

std::vector<std::string> LogCapture::texts() const {
    std::vector<std::string> out;
    // Loops over a copy, with the lock already released.
    for (const auto& entry : lines()) {
        out.push_back(entry.text);
    }
    return out;
}

bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

// Compares whole texts: "disk" does not count a line "disk full".
std::size_t LogCapture::count(std::string_view text) const {
    std::lock_guard lock(state_->mutex);
    return static_cast<std::size_t>(std::count_if(state_->lines.begin(), state_->lines.end(),
                                                  [text](const LogLine& l) { return l.text == text; }));
}

void LogCapture::clear() {
    std::lock_guard lock(state_->mutex);
    state_->lines.clear();
}

}  // namespace pillars
