#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Analytics.h"
#include "platform/PreferencePath.h"

namespace pillars {

// Analytics kept on this machine: every event becomes one JSON line (time,
// event name, user id, session) appended to a file. The writing happens on
// a thread of its own, so no frame waits on the disk; a failed write is
// logged once and the game goes on.
class JsonLinesAnalytics : public Analytics {
public:
    explicit JsonLinesAnalytics(std::filesystem::path file);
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

    const std::filesystem::path& path() const { return file_; }
    std::uint64_t session() const { return session_; }

private:
    void writerLoop();
    static std::string escape(const std::string& text);

    std::filesystem::path file_;
    bool collecting_ = false;
    std::string userId_;
    std::vector<std::pair<std::string, std::string>> properties_;
    double minimumSession_ = 10.0;
    double sessionTimeout_ = 30.0 * 60.0;
    std::uint64_t session_ = 0;
    double lastEventAt_ = -1.0;
    std::vector<std::function<void(DependencyStatus)>> pendingChecks_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<std::string> queue_;
    bool writing_ = false;
    bool stop_ = false;
    bool failed_ = false;
    std::thread writer_;
};

}  // namespace pillars
