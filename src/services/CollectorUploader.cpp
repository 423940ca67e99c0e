#include "services/CollectorUploader.h"

#include <algorithm>
#include <memory>
#include <random>
#include <utility>

#include "core/Log.h"
#include "services/Gzip.h"
#include "services/LocalAddress.h"
#include "services/UrlParts.h"

namespace pillars {
namespace {

// A collector's answer is only its status: its body is read this far, and
// the rest is not read at all.
constexpr std::size_t kMostAnswer = 4096;

// Never 0, because the constructor takes a jitterSeed of 0 to mean that none was set.
std::uint64_t entropySeed() {
    std::random_device device;
    std::uint64_t seed = (static_cast<std::uint64_t>(device()) << 32) | device();
    return seed == 0 ? 1 : seed;
}

}  // namespace

std::optional<std::string> checkCollectorUrl(const std::string& url) {
    const std::string refusal =
        "the analytics collector must be an https:// address (plain http:// only to "
        "this machine), not \"" +
        url + "\"";
    std::optional<UrlParts> parsed = parseUrlParts(url);
    if (!parsed) {
        return refusal;
    }
    const std::string& scheme = parsed->scheme;
    const std::string& host = parsed->host;
    if (host.empty()) {
        return refusal;
    }
    if (scheme == "https") {
        return std::nullopt;
    }
    if (scheme == "http" && isThisMachine(host)) {
        return std::nullopt;
    }
    if (scheme == "http") {
        return "the analytics collector at \"" + url +
               "\" would get the events in the clear: use https:// (plain http:// only to this machine)";
    }
    return refusal;
}

// Members are initialised in the order the class declares them, so events_ and settings_ must stay
// declared ahead of queue_ and backoff_: eventsFile is moved away into queue_, and both read
// settings_.
CollectorUploader::CollectorUploader(std::filesystem::path eventsFile, CollectorSettings settings)
    : events_(eventsFile),
      settings_(std::move(settings)),
      queue_(std::move(eventsFile), settings_.batchPrefix, settings_.batches),
      backoff_(settings_.backoff, settings_.jitterSeed != 0 ? settings_.jitterSeed : entropySeed()) {
    queue_.onStep = [this](std::string_view name) {
        step(name);
    };
    HttpClient::globalInit();
    // Started last, since the thread uses the queue, its hook and the settings at once.
    worker_ = std::thread([this] { loop(); });
}

CollectorUploader::~CollectorUploader() { shutdown(); }

void CollectorUploader::notify() {
    {
        std::lock_guard lock(mutex_);
        told_ = true;
    }
    wake_.notify_all();
}

// Quits in two stages: finishing_ asks for one last round, without linger or backoff, and gets up
// to quitWait for it; then cancel_ and stop_ end whatever still runs. A later call, such as the
// destructor's, finds exited_ set and nothing to join.
void CollectorUploader::shutdown() {
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    wake_.notify_all();
    {
        std::unique_lock lock(mutex_);
        settled_.wait_for(lock, settings_.quitWait, [this] { return exited_; });
    }
    // A transfer still going is given up within a few tens of milliseconds.
    cancel_ = true;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

bool CollectorUploader::waitUntilSent(std::chrono::milliseconds atMost) {
    std::unique_lock lock(mutex_);
    // A round already going may have read the file before the newest events, so only a later one
    // counts: with begun_ at 3, round 4 or after must send everything. A retry wait in progress is
    // not cut short by this call.
    std::uint64_t target = begun_ + 1;
    told_ = true;
    wake_.notify_all();
    settled_.wait_for(lock, atMost, [&] { return lastSentAll_ >= target || exited_; });
    return lastSentAll_ >= target;
}

// Counts every finished round since the start, failed ones included.
bool CollectorUploader::waitUntilRounds(std::uint64_t rounds, std::chrono::milliseconds atMost) {
    std::unique_lock lock(mutex_);
    settled_.wait_for(lock, atMost, [&] { return ended_ >= rounds || exited_; });
    return ended_ >= rounds;
}

std::vector<std::chrono::milliseconds> CollectorUploader::retryWaits() const {
    std::lock_guard lock(mutex_);
    return waits_;
}

void CollectorUploader::step(std::string_view name) const {
    if (settings_.onStep) {
        settings_.onStep(name);
    }
}

// The same message is logged once in a row, so a long outage does not fill the log with its
// retries.
void CollectorUploader::report(const std::string& what) {
    if (what != lastError_) {
        lastError_ = what;
        log::line("analytics: " + what + "; the events are kept and sent later");
    }
}

void CollectorUploader::loop() {
    using Clock = std::chrono::steady_clock;
    HttpClient http(settings_.limits, &cancel_);
    std::unique_lock lock(mutex_);
    bool backingOff = false;
    Clock::time_point retryAt{};
    // What earlier sessions left goes at once, without waiting for more.
    Clock::time_point lookAt = Clock::now();
    while (!stop_) {
        Clock::time_point now = Clock::now();
        bool due = finishing_ || (backingOff ? now >= retryAt : told_ || now >= lookAt);
        if (!due) {
            // New events wait for the retry's time like the ones before them.
            wake_.wait_until(lock, backingOff ? retryAt : lookAt,
                             [&] { return stop_ || finishing_ || (!backingOff && told_); });
            continue;
        }
        if (!finishing_ && !backingOff && told_ && settings_.linger.count() > 0) {
            wake_.wait_for(lock, settings_.linger, [this] { return stop_ || finishing_; });
            if (stop_) {
                break;
            }
        }
        told_ = false;
        // Quitting asked for during a sending may have events it did not see.
        const bool lastRound = finishing_;
        std::uint64_t round = ++begun_;
        lock.unlock();
        std::optional<std::chrono::milliseconds> retryAfter;
        Outcome outcome = sendDue(http, retryAfter);
        lock.lock();
        ++ended_;
        if (outcome == Outcome::Sent) {
            backoff_.succeeded();
            backingOff = false;
            lastSentAll_ = round;
            lookAt = Clock::now() + settings_.idleLook;
        } else if (outcome == Outcome::Deferred) {
            lookAt = Clock::now() + settings_.idleLook;
        } else if (outcome == Outcome::Refused) {
            waits_.push_back(settings_.backoff.cap);
            backingOff = true;
            retryAt = Clock::now() + settings_.backoff.cap;
        } else if (outcome == Outcome::Failed) {
            std::chrono::milliseconds wait = backoff_.failed();
            if (retryAfter && *retryAfter > wait) {
                wait = std::min<std::chrono::milliseconds>(*retryAfter, settings_.backoff.cap);
            }
            waits_.push_back(wait);
            backingOff = true;
            retryAt = Clock::now() + wait;
        }
        settled_.notify_all();
        if (lastRound || outcome == Outcome::Stopped) {
            break;
        }
    }
    exited_ = true;
    settled_.notify_all();
}

CollectorUploader::Outcome CollectorUploader::sendDue(HttpClient& http,
                                                      std::optional<std::chrono::milliseconds>& retryAfter) {
    if (!queue_.claim()) {
        // The other copy sends this file's events, ours among them; this one
        // looks again later in case it has quit.
        report("another copy of the game is sending " + events_.string() + " to a collector");
        return Outcome::Deferred;
    }
    for (;;) {
        if (cancel_) {
            return Outcome::Stopped;
        }
        AnalyticsQueue::Next next = queue_.next();
        if (!next.error.empty()) {
            report(next.error);
            if (!next.batch) {
                return Outcome::Failed;
            }
        }
        if (!next.batch) {
            lastError_.clear();
            return Outcome::Sent;
        }
        const AnalyticsBatch& batch = *next.batch;
        std::optional<std::string> body = gzipCompress(batch.lines);
        if (!body) {
            report("cannot compress batch " + batch.id);
            return Outcome::Failed;
        }
        HttpPost post;
        post.body = std::move(*body);
        post.contentType = "application/x-ndjson";
        post.contentEncoding = "gzip";
        post.headers = {{"X-Batch-Id", batch.id}, {"X-Batch-Lines", std::to_string(batch.count)}};
        step("sending");
        HttpResult result = http.post(settings_.url, post, kMostAnswer);
        if (result.cancelled) {
            return Outcome::Stopped;
        }
        step("answered");
        if (!result.answered) {
            report("cannot reach the collector at " + settings_.url + " (" + result.error + ")");
            return Outcome::Failed;
        }
        const long status = result.status;
        const bool contentRefused = status == 400 || status == 422;
        if (status == 413 || contentRefused) {
            // Too large, or something in it refused: the first half goes
            // alone (and, when too large, every batch after it is no bigger),
            // down to one event; only one event refused by itself is dropped.
            if (status == 413) {
                queue_.limitLines(batch.count / 2);
            }
            std::string why;
            if (queue_.halve(batch, why)) {
                continue;
            }
            if (!why.empty()) {
                report(why);
                return Outcome::Failed;
            }
            log::error("analytics: the collector at " + settings_.url + " refused batch " + batch.id +
                       " (HTTP " + std::to_string(status) + ") of one event on its own; it is dropped");
        } else if (status >= 400 && status < 500 && status != 408 && status != 429) {
            // The address or the access is wrong (404, 401, 403, ...): every
            // batch would be refused alike. Nothing is dropped; the queue
            // waits as long as it ever does, and tries again.
            report("the collector at " + settings_.url + " refuses every batch (HTTP " +
                   std::to_string(status) + ")");
            return Outcome::Refused;
        } else if (status < 200 || status >= 300) {
            if (result.retryAfter) {
                retryAfter = std::chrono::seconds(*result.retryAfter);
            }
            report("the collector at " + settings_.url + " answered HTTP " + std::to_string(status));
            return Outcome::Failed;
        }
        if (std::string why = queue_.commit(batch); !why.empty()) {
            report(why);
            return Outcome::Failed;
        }
    }
}

}  // namespace pillars
