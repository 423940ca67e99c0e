#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "services/AnalyticsQueue.h"
#include "services/HttpClient.h"
#include "services/RetryBackoff.h"

namespace pillars {

struct CollectorSettings {
    // Where batches are posted (see checkCollectorUrl).
    std::string url;
    // Starts every batch id: the installation's id.
    std::string batchPrefix = "pillars";
    AnalyticsBatchLimits batches;
    // After being told of new events, how long to wait for more before
    // sending, so that a burst goes as one batch.
    std::chrono::milliseconds linger{2000};
    // How often the file is looked at without being told.
    std::chrono::milliseconds idleLook{std::chrono::seconds(30)};
    RetryBackoff::Settings backoff;
    // The jitter's own stream; 0 draws a seed from the system's entropy.
    std::uint64_t jitterSeed = 0;
    // At quitting, how long the last sending may take before it is given up.
    std::chrono::milliseconds quitWait{1500};
    HttpLimits limits;
    // Tests: called at each step of the sending ("sending", "answered") and
    // of the queue's disk (AnalyticsQueue::onStep), on the sending thread.
    std::function<void(std::string_view)> onStep;
};

// The address analytics may be sent to: https:// to any host, plain http://
// only to this machine (127.0.0.0/8, ::1, localhost). The reason for a
// refusal, or nothing.
std::optional<std::string> checkCollectorUrl(const std::string& url);

// Sends the analytics file's events to a collector, on a thread of its own
// so that no frame waits on the network: batches of JSON lines, gzipped,
// posted with their id in X-Batch-Id (see AnalyticsQueue for what is kept on
// disk). Any 2xx answer means taken, whatever its body. 413 sends the first
// half of the batch alone, and no later batch is larger (also after a
// restart); 400 and 422 (the
// content refused) halve it too, and only a single event refused on its own
// is dropped, with a logged error. Any other 4xx (a wrong address, a
// refused access) keeps every event and waits the longest wait, logged
// once. Anything else (no answer, a timeout, 408, 429, 5xx) is tried again
// after a RetryBackoff wait, or the server's Retry-After when that is
// longer, capped alike.
class CollectorUploader {
public:
    CollectorUploader(std::filesystem::path eventsFile, CollectorSettings settings);
    ~CollectorUploader();
    CollectorUploader(const CollectorUploader&) = delete;
    CollectorUploader& operator=(const CollectorUploader&) = delete;

    // New events are on disk (any thread).
    void notify();
    // One last sending of what is due, for at most quitWait, then a transfer
    // still under way is given up (its batch is kept for the next start).
    // The destructor does it too.
    void shutdown();

    // Tests: blocks until a sending that began after this call has left
    // every event on disk taken (true; failures on the way are tried again
    // as ever), or the sending thread has ended, or `atMost` has passed.
    bool waitUntilSent(std::chrono::milliseconds atMost);
    // Tests: blocks until `rounds` sendings have ended, however they ended
    // (true), or the sending thread has ended, or `atMost` has passed.
    bool waitUntilRounds(std::uint64_t rounds, std::chrono::milliseconds atMost);
    // Tests: every wait chosen after a failure, in order.
    std::vector<std::chrono::milliseconds> retryWaits() const;

    const std::string& url() const { return settings_.url; }

private:
    // Deferred: another copy of the game holds the queue. Refused: the
    // collector refuses every batch.
    enum class Outcome { Sent, Deferred, Failed, Refused, Stopped };
    void loop();
    Outcome sendDue(HttpClient& http, std::optional<std::chrono::milliseconds>& retryAfter);
    void step(std::string_view name) const;
    // Logs a failure once for as long as it repeats.
    void report(const std::string& what);

    std::filesystem::path events_;
    CollectorSettings settings_;
    AnalyticsQueue queue_;
    RetryBackoff backoff_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable settled_;
    bool told_ = false;
    bool finishing_ = false;
    bool stop_ = false;
    bool exited_ = false;
    // The sendings begun, and the last of them that left nothing unsent.
    std::uint64_t begun_ = 0;
    std::uint64_t ended_ = 0;
    std::uint64_t lastSentAll_ = 0;
    std::vector<std::chrono::milliseconds> waits_;
    // The last failure logged (sending thread only).
    std::string lastError_;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
};

}  // namespace pillars
