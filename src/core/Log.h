#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pillars {

// The game's log: plain lines and error lines. Safe to call from any thread;
// every line is written whole, to standard error and to an optional file.
enum class LogLevel { Plain, Error };

struct LogLine {
    LogLevel level = LogLevel::Plain;
    std::string text;
};

namespace log {

// Text made safe to show on a terminal, on one line: a backslash becomes
// \\, tab, newline and carriage return \t, \n and \r, any other control
// byte (C0, DEL) and any byte that is not part of valid UTF-8 \xHH, and the
// characters that steer a terminal or the direction of text (C1 controls,
// bidi marks, embeddings, overrides and isolates, line and paragraph
// separators) \uHHHH. Everything else passes unchanged, so ordinary text
// reads as it was written. Every log line goes through it.
std::string printable(std::string_view text);
// Whether `text` holds nothing that printable() would escape other than a
// backslash: such text can go to a terminal as it stands.
bool isPlain(std::string_view text);

void line(std::string_view text);
void error(std::string_view text);

// Opens (appends to) a file that receives every line from now on.
// Returns false, and logs why, when the file cannot be opened.
bool openFile(const std::string& path);
void closeFile();

// Switches the copy to standard error on or off (the simulator's quiet mode).
// The copy stops by itself at the first write that finds no reader (EPIPE,
// with SIGPIPE ignored); switching it on tries again.
void setStderrEnabled(bool enabled);

// A listener sees every line after it is written. Used by the capture below
// and by the simulator's summary.
using Listener = std::function<void(const LogLine&)>;
int addListener(Listener listener);
void removeListener(int id);

}  // namespace log

// Collects the lines logged while it lives; tests read them back.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    std::vector<std::string> texts() const;
    bool contains(std::string_view text) const;
    std::size_t count(std::string_view text) const;
    void clear();

private:
    struct State;
    std::shared_ptr<State> state_;
    int id_ = 0;
};

}  // namespace pillars
