#include "app/LogToStream.h"

#include <mutex>
#include <ostream>

#include "core/Log.h"

namespace pillars {

struct LogToStream::State {
    std::mutex mutex;
    std::ostream* out = nullptr;
};

LogToStream::LogToStream(std::ostream& out) : state_(std::make_shared<State>()) {
    state_->out = &out;
    log::setStderrEnabled(false);
    std::weak_ptr<State> weak = state_;
    id_ = log::addListener([weak](const LogLine& line) {
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            if (state->out != nullptr) {
                // Flushed line by line: a session killed from outside has
                // logged everything up to its last moment.
                *state->out << (line.level == LogLevel::Error ? "error: " : "") << line.text << '\n'
                            << std::flush;
                // A reader that has gone (a pipe into head) ends the log,
                // not the session: nothing more is tried on that stream.
                if (!*state->out) {
                    state->out = nullptr;
                }
            }
        }
    });
}

LogToStream::~LogToStream() {
    log::removeListener(id_);
    {
        std::lock_guard lock(state_->mutex);
        state_->out = nullptr;
    }
    log::setStderrEnabled(true);
}

}  // namespace pillars
