/*
 * Turns events into JSON lines on the caller's thread and appends them to a file on a writer
 * thread. logEvent finishes a line before it takes the lock, so the writer handles complete
 * strings; queue_, writing_ and stop_ pass between the two threads under mutex_. The session, user
 * and property values stay on the caller's side and need no lock. Dependency checks bypass the
 * writer and wait for pump to answer them.
 */
#include "platform/JsonLinesAnalytics.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "platform/Log.h"
#include "platform/PreferencePath.h"

namespace pillars {

const char* dependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdateRequired:
            return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    // Reached by a value outside the enumerators; leaving out a default label lets the compiler
    // warn when a new status has no case.
    return "UnavailableOther";
}

namespace {

double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// UTC, with the milliseconds cut rather than rounded, so .9996 gives 999 and not a four-digit
// 1000. For example, 1.75 gives 1970-01-01T00:00:01.750Z.
std::string isoTime(double seconds) {
    auto whole = static_cast<std::time_t>(seconds);
    int millis = static_cast<int>((seconds - static_cast<double>(whole)) * 1000.0);
    std::tm tm{};
    gmtime_r(&whole, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return buf;
}

}  // namespace

// The thread starts here, and writer_ is declared last in the class, so the mutex, conditions and
// queue it uses already exist.
JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path file)
    : file_(std::move(file)), writer_([this] { writerLoop(); }) {}

JsonLinesAnalytics::~JsonLinesAnalytics() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // The writer leaves its loop once stop_ is set and the queue is empty, so joining also waits
    // for lines still queued.
    writer_.join();
}

std::filesystem::path JsonLinesAnalytics::defaultPath() { return defaultPath(processEnvironment); }

std::filesystem::path JsonLinesAnalytics::defaultPath(const EnvironmentLookup& lookup) {
    // The same rule as the store's; with no home folder there is nowhere to
    // write, and the client says it is unavailable.
    std::optional<std::filesystem::path> folder = gameFolder(GameFolder::State, lookup);
    return folder ? *folder / "analytics.jsonl" : std::filesystem::path();
}

void JsonLinesAnalytics::checkDependencies(std::function<void(DependencyStatus)> done) {
    pendingChecks_.push_back(std::move(done));
}

void JsonLinesAnalytics::pump() {
    if (pendingChecks_.empty()) {
        return;
    }
    // The client works when it has somewhere to write.
    DependencyStatus status =
        file_.empty() ? DependencyStatus::UnavailableOther : DependencyStatus::Available;
    // Moved out first, so a callback may ask for another check: that one joins the emptied list
    // and is answered by the next pump.
    auto checks = std::move(pendingChecks_);
    pendingChecks_.clear();
    for (auto& done : checks) {
        done(status);
    }
}

// A name set again has its value replaced in place, so properties keep the order in which they
// were first set.
void JsonLinesAnalytics::setUserProperty(const std::string& name, const std::string& value) {
    for (auto& [n, v] : properties_) {
        if (n == name) {
            v = value;
            return;
        }
    }
    properties_.emplace_back(name, value);
}

std::string JsonLinesAnalytics::escape(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

void JsonLinesAnalytics::logEvent(const std::string& name) {
    if (!collecting_ || file_.empty()) {
        return;
    }
    double now = wallSeconds();
    // A new session after a long enough quiet spell, as the client's own
    // session handling would count it.
    if (session_ == 0 || (lastEventAt_ >= 0.0 && now - lastEventAt_ > sessionTimeout_)) {
        ++session_;
    }
    lastEventAt_ = now;
    std::string line = "{\"time\":\"" + isoTime(now) + "\",\"event\":\"" + escape(name) +
                       "\",\"user_id\":\"" + escape(userId_) + "\",\"session\":" + std::to_string(session_);
    for (const auto& [n, v] : properties_) {
        line += ",\"" + escape(n) + "\":\"" + escape(v) + "\"";
    }
    line += "}\n";
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(line));
    }
    // Notified after the lock is released, so the woken writer need not wait for it.
    wake_.notify_one();
}

void JsonLinesAnalytics::flush() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: the writer takes the lines out before it writes them, and
    // writing_ covers that time.
    drained_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

void JsonLinesAnalytics::writerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty() && stop_) {
            return;
        }
        std::deque<std::string> batch;
        // Takes all waiting lines at once, leaving an empty queue that logEvent can fill while the
        // disk is busy.
        batch.swap(queue_);
        // Set before unlocking, or flush could see an empty queue and return with this batch
        // unwritten.
        writing_ = true;
        lock.unlock();
        makePrivateFolders(file_.parent_path());
        std::ofstream out(file_, std::ios::app | std::ios::binary);
        for (const std::string& line : batch) {
            out << line;
        }
        out.flush();
        // Tested after the flush, so it covers a failed open as well as a failed write.
        bool ok = static_cast<bool>(out);
        lock.lock();
        writing_ = false;
        if (!ok && !failed_) {
            failed_ = true;
            log::line("analytics: cannot write to " + file_.string() + "; events are not kept");
        }
        drained_.notify_all();
    }
}

}  // namespace pillars
