#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/Analytics.h"
#include "storage/PreferencePath.h"

namespace pillars {

// How the analytics file is kept.
struct AnalyticsFileSettings {
    // Past this size the file is renamed to FILE.1 (replacing the one
    // before) and a new one begun, so the two never hold much more.
    std::uintmax_t maxBytes = std::uintmax_t{4} * 1024 * 1024;
    // Writes bytes to the open file, as ::write does. Tests put a disk that
    // fills up in its place.
    std::function<long(int fd, const char* data, std::size_t size)> write;
};

// Analytics kept on this machine: every event becomes one JSON line (its
// event_id, time, event name, user id, session) appended to a file, ready
// for any JSON-lines ingest. The event_id is made once, when the event is
// logged, and goes unchanged wherever the line goes, so that a collector can
// keep each event once however often it is sent. The writing happens on
// a thread of its own, so no frame waits on the disk; a failed write is
// logged once and the game goes on.
//
// The file is only ever a regular file of our own: a link, a pipe, a device
// or a folder at its place is refused (never followed, never waited on), so
// is a file that does not begin with a line of ours (see AnalyticsFileHead),
// which is left byte for byte; a new file is readable by the player alone
// and begins with its generation line. Each line goes out in one write; a
// line the disk takes only part of is cut off again, and a part line left by
// an earlier session is cut off at open, so every line parses.
//
// When the file is rotated while a collector has not taken all of FILE.1
// (it could not be reached for that long), the events lost with it are
// counted, logged, and written as an event of their own,
// "analytics_events_lost" with their number in "lost", at the head of the
// new file.
class JsonLinesAnalytics : public Analytics {
public:
    explicit JsonLinesAnalytics(std::filesystem::path file, AnalyticsFileSettings settings = {});
    ~JsonLinesAnalytics() override;
    JsonLinesAnalytics(const JsonLinesAnalytics&) = delete;
    JsonLinesAnalytics& operator=(const JsonLinesAnalytics&) = delete;

    // gameFolder(State)/analytics.jsonl: $XDG_STATE_HOME/pillars/, else
    // ~/.local/state/pillars/; empty when there is no home folder.
    static std::filesystem::path defaultPath();
    static std::filesystem::path defaultPath(const EnvironmentLookup& lookup);

    void checkDependencies(std::function<void(DependencyStatus)> done) override;
    std::string defaultApp() override { return "pillars"; }
    void setCollectionEnabled(bool enabled) override { collecting_ = enabled; }
    void setUserProperty(const std::string& name, const std::string& value) override;
    void setUserId(const std::string& id) override { userId_ = id; }
    void setMinimumSessionDuration(double seconds) override { minimumSession_ = seconds; }
    void setSessionTimeout(double seconds) override { sessionTimeout_ = seconds; }
    void logEvent(const std::string& name) override;

    // Delivers finished dependency checks; the app calls it at the start of
    // every frame, on the main thread.
    void pump();
    // Waits until every line so far is on disk (tests, and quitting).
    void flush();
    // Called on the writer thread each time new lines are on disk (the
    // collector's sender is woken so). Null for none.
    void setWrittenListener(std::function<void()> listener);

    // The number of this launch's first session, counted over every launch
    // (the app keeps the count); the sessions of a launch count on from it.
    void setFirstSession(std::uint64_t first) { firstSession_ = first == 0 ? 1 : first; }

    // Starts every event_id ("PREFIX-N", N counting the launch's events from
    // 1): the installation's id and something of this launch's own, so that
    // no two events of one installation share one. A random 128-bit one
    // unless set; set it before the first event.
    void setEventIdPrefix(std::string prefix) { eventIdPrefix_ = std::move(prefix); }

    // The name of the event that reports events lost to a rotation.
    static constexpr const char* kLostEvent = "analytics_events_lost";

    const std::filesystem::path& path() const { return file_; }
    // The number of the session events are written under.
    std::uint64_t session() const { return firstSession_ - 1 + session_; }

private:
    void writerLoop();
    static std::string escape(const std::string& text);
    // Writer thread only. Each returns the reason of a failure, or "".
    std::string openFile();
    std::string writeLine(const std::string& line);
    // Renames the file to FILE.1 and begins a new one; the events of the
    // FILE.1 it replaced that no collector took are reported.
    std::string rotate();
    std::string nextEventId();
    void closeFile();

    std::filesystem::path file_;
    AnalyticsFileSettings settings_;
    // The open file, writer thread only; -1 when closed.
    int fd_ = -1;
    // Where its events begin, past its first line (writer thread only).
    long eventsStart_ = 0;
    bool collecting_ = false;
    std::string userId_;
    std::vector<std::pair<std::string, std::string>> properties_;
    double minimumSession_ = 10.0;
    double sessionTimeout_ = 30.0 * 60.0;
    std::uint64_t session_ = 0;
    std::uint64_t firstSession_ = 1;
    double lastEventAt_ = -1.0;
    std::string eventIdPrefix_;
    std::atomic<std::uint64_t> eventCount_{0};
    // The user and session of the last event, for a report the writer makes.
    std::string reportUser_;
    std::uint64_t reportSession_ = 1;
    // The file at the path is not ours: it is never opened again.
    bool refused_ = false;
    std::vector<std::function<void(DependencyStatus)>> pendingChecks_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<std::string> queue_;
    bool writing_ = false;
    bool stop_ = false;
    bool failed_ = false;
    std::function<void()> written_;
    std::thread writer_;
};

}  // namespace pillars
