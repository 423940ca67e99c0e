#pragma once

#include <iosfwd>
#include <memory>

namespace pillars {

// The game's log to the given stream for the life of this object, and not
// to standard error, so that standard output carries the log alone.
class LogToStream {
public:
    explicit LogToStream(std::ostream& out);
    ~LogToStream();
    LogToStream(const LogToStream&) = delete;
    LogToStream& operator=(const LogToStream&) = delete;

private:
    struct State;
    std::shared_ptr<State> state_;
    int id_ = 0;
};

}  // namespace pillars
