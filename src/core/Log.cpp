#include "core/Log.h"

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

// The length of the valid UTF-8 sequence at the start of `text` and the
// character it encodes, or 0 for a byte that starts none (overlong forms,
// surrogates and values past U+10FFFF are not valid).
std::size_t decodeUtf8(std::string_view text, char32_t& out) {
    auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(text[i]);
    };
    unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        out = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        min = 0x80;
        out = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        min = 0x800;
        out = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        min = 0x10000;
        out = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        out = (out << 6) | (byte(i) & 0x3F);
    }
    if (out < min || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Characters past ASCII that a terminal acts on or that reorder the text
// around them.
bool steersTheTerminal(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || c == 0x2028 ||
           c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Appends the escaped form of `text` to `out`. Without `out` it only looks:
// false at the first character that needs more than a doubled backslash.
bool escapeInto(std::string_view text, std::string* out) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            if (out != nullptr) {
                if (c == '\\') {
                    out->push_back('\\');
                }
                out->push_back(static_cast<char>(c));
            }
            ++i;
            continue;
        }
        char32_t code = 0;
        std::size_t length = c < 0x80 ? 0 : decodeUtf8(text.substr(i), code);
        if (length > 1 && !steersTheTerminal(code)) {
            if (out != nullptr) {
                out->append(text.substr(i, length));
            }
            i += length;
            continue;
        }
        if (out == nullptr) {
            return false;
        }
        if (length <= 1) {
            // A control byte, or a byte of broken UTF-8: one at a time, so
            // that what follows it is read afresh.
            length = 1;
        }
        if (c == '\t') {
            out->append("\\t");
        } else if (c == '\n') {
            out->append("\\n");
        } else if (c == '\r') {
            out->append("\\r");
        } else if (length > 1) {
            out->append("\\u");
            for (int shift = 12; shift >= 0; shift -= 4) {
                out->push_back(kHex[(code >> shift) & 0xF]);
            }
        } else {
            out->append("\\x");
            out->push_back(kHex[c >> 4]);
            out->push_back(kHex[c & 0xF]);
        }
        i += length;
    }
    return true;
}

Sinks& sinks() {
    static Sinks instance;
    return instance;
}

void write(LogLevel level, std::string_view text) {
    Sinks& s = sinks();
    // Paths, addresses and served texts end up in log lines: none of their
    // bytes may reach a terminal raw.
    LogLine entry{level, log::printable(text)};
    std::vector<log::Listener> listeners;
    {
        std::lock_guard lock(s.mutex);
        std::string out = level == LogLevel::Error ? "error: " : "";
        out.append(entry.text);
        out.push_back('\n');
        if (s.toStderr && !s.stderrGone) {
            errno = 0;
            if (std::fwrite(out.data(), 1, out.size(), stderr) != out.size() && errno == EPIPE) {
                s.stderrGone = true;
            }
        }
        if (s.file != nullptr) {
            std::fwrite(out.data(), 1, out.size(), s.file);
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

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    escapeInto(text, &out);
    return out;
}

bool isPlain(std::string_view text) { return escapeInto(text, nullptr); }

void line(std::string_view text) { write(LogLevel::Plain, text); }

void error(std::string_view text) { write(LogLevel::Error, text); }

bool openFile(const std::string& path) {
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
    s.stderrGone = false;
}

int addListener(Listener listener) {
    Sinks& s = sinks();
    std::lock_guard lock(s.mutex);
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
    for (const auto& entry : lines()) {
        out.push_back(entry.text);
    }
    return out;
}

bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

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
