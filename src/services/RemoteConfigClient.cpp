#include "services/RemoteConfigClient.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Log.h"
#include "services/HttpClient.h"
#include "services/LocalAddress.h"
#include "services/RemoteDocument.h"
#include "storage/PreferenceStore.h"

namespace pillars {
namespace {

// The client's own entry in the store: the activated values as one JSON text.
constexpr const char* kKeptKey = "remote-config.activated";
// Caps a wait in two places: when a server names it and when restoreThrottle takes back a kept
// one.
constexpr long kLongestThrottleSeconds = 24 * 60 * 60;

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool isWebAddress(const std::string& s) { return startsWith(s, "https://") || startsWith(s, "http://"); }

// What either reader returns. On failure why holds the text for the log and the task; reason stays
// Error unless the server asked for a wait, and only then does throttledEnd mean anything.
struct Answer {
    bool ok = false;
    std::string body;
    FetchFailureReason reason = FetchFailureReason::Error;
    std::chrono::system_clock::time_point throttledEnd{};
    std::string why;
};

Answer readFile(const std::string& path) {
    Answer a;
    // Not blocking: a pipe or a device at that path would hold the worker,
    // and with it the game's quitting, for as long as nobody writes to it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        a.why = "cannot read " + path;
        return a;
    }
    struct stat st {};
    // Asks about the open descriptor rather than the path, so the file checked is the very one
    // that is read even if the path is replaced in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        a.why = "cannot read " + path + ": it is not a regular file";
        return a;
    }
    std::string body;
    char buf[4096];
    for (;;) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        // A signal interrupted the read before any data came; this is no failure, so it is tried
        // again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            a.why = "cannot read " + path;
            return a;
        }
        if (got == 0) {
            break;
        }
        body.append(buf, static_cast<std::size_t>(got));
        // Checked after each piece, so the body never outgrows the limit by more than one
        // 4096-byte buffer. A document of exactly the limit is accepted.
        if (body.size() > kRemoteDocumentLimit) {
            ::close(fd);
            a.why = "the document is larger than 64 KiB";
            return a;
        }
    }
    ::close(fd);
    a.ok = true;
    a.body = std::move(body);
    return a;
}

Answer readHttp(HttpClient& http, const std::string& url) {
    Answer a;
    HttpResult r = http.get(url, kRemoteDocumentLimit);
    if (!r.answered) {
        a.why = r.error;
        return a;
    }
    // Without a usable Retry-After, a 429 or 503 falls through to the status check below and
    // counts as a plain Error, which sets no waiting time.
    if ((r.status == 429 || r.status == 503) && r.retryAfter) {
        a.reason = FetchFailureReason::Throttled;
        // A day at most: a far larger wait would overflow the clock and
        // come out in the past, and the server be asked again at once.
        long wait = std::min(*r.retryAfter, kLongestThrottleSeconds);
        // With a Retry-After of 100000 the wait becomes 86400 s, while the message still gives the
        // 100000 the server sent.
        a.throttledEnd = std::chrono::system_clock::now() + std::chrono::seconds(wait);
        a.why = "the server asks to wait " + std::to_string(*r.retryAfter) + " s (HTTP " +
                std::to_string(r.status) + ")";
        return a;
    }
    if (r.status < 200 || r.status >= 300) {
        a.why = "the server answered HTTP " + std::to_string(r.status);
        return a;
    }
    a.ok = true;
    a.body = std::move(r.body);
    return a;
}

}  // namespace

std::string formatThrottleEnd(std::chrono::system_clock::time_point when) {
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}

std::string RemoteConfigClient::sourceFrom(const std::string& option, const std::string& fallback) {
    if (!option.empty()) {
        return option;
    }
    // A variable that is set but empty counts as unset, so the fallback still applies.
    const char* env = std::getenv("PILLARS_REMOTE_CONFIG");
    if (env != nullptr && env[0] != '\0') {
        return env;
    }
    return fallback;
}

RemoteConfigClient::RemoteConfigClient(std::string source, PreferenceStore* store, HttpLimits limits)
    : source_(std::move(source)),
      store_(store),
      // libcurl (and the TLS library under it, a few MiB of pages) is only
      // started for a web address: the simulator and a file never need it.
      curlReady_(!isWebAddress(source_) || HttpClient::globalInit()),
      limits_(std::move(limits)) {
    // Loading comes before the thread starts, so activated_ can be filled without the lock. The
    // thread starts last because its loop uses the other members at once.
    loadKept();
    worker_ = std::thread([this] { workerLoop(); });
}

RemoteConfigClient::~RemoteConfigClient() { shutdown(); }

void RemoteConfigClient::shutdown() {
    // Makes a second call harmless, such as the destructor's after an explicit shutdown.
    if (!worker_.joinable()) {
        return;
    }
    // Has to be raised before the wait: the transfers watch it, and otherwise waitIdle could last
    // as long as a slow network does.
    quitting_ = true;
    // What was handed to the worker still ends, quickly now; work held back
    // for a frame that never comes is dropped, as it always was.
    waitIdle();
    {
        std::lock_guard lock(jobsMutex_);
        // Set under the lock so the worker cannot test its condition, miss the change and then
        // sleep through the notification.
        stop_ = true;
    }
    jobsWake_.notify_all();
    worker_.join();
}

void RemoteConfigClient::loadKept() {
    if (store_ == nullptr) {
        return;
    }
    std::string kept = store_->readText(kKeptKey);
    if (kept.empty()) {
        return;
    }
    RemoteDocumentResult doc = parseRemoteDocument(kept);
    // Kept text that does not parse is ignored, and lookups then fall back to the defaults. The
    // version counters stay equal here, so pump does not write back what was just read.
    if (doc.ok) {
        activated_ = std::move(doc.values);
    }
}

// Queues a job from any thread. While work is held it goes to held_, uncounted and without waking
// the worker, so waitIdle does not wait for it.
void RemoteConfigClient::post(std::function<void()> job) {
    {
        std::lock_guard lock(jobsMutex_);
        if (holding_) {
            held_.push_back(std::move(job));
            heldWaiting_.store(true, std::memory_order_release);
            return;
        }
        jobs_.push_back(std::move(job));
        // Counted under the same lock as the push, before the worker can take the job; otherwise
        // its decrement could come first and wrap the unsigned count.
        unfinished_.fetch_add(1, std::memory_order_relaxed);
    }
    jobsWake_.notify_one();
}

void RemoteConfigClient::handHeldLocked() {
    for (auto& job : held_) {
        jobs_.push_back(std::move(job));
    }
    unfinished_.fetch_add(held_.size(), std::memory_order_relaxed);
    held_.clear();
    heldWaiting_.store(false, std::memory_order_relaxed);
}

void RemoteConfigClient::holdWork(bool hold) {
    {
        std::lock_guard lock(jobsMutex_);
        holding_ = hold;
        // Ending the hold releases what has gathered, ahead of anything posted later, so the order
        // of requests is kept.
        if (!hold) {
            handHeldLocked();
        }
    }
    jobsWake_.notify_one();
}

void RemoteConfigClient::runHeld(const std::function<bool()>& giveUp) {
    // This runs every frame of the simulator, nearly always with nothing
    // held: waking the worker for nothing cost a third of the frame, and
    // taking the lock to find nothing most of what was left.
    if (heldWaiting_.load(std::memory_order_acquire)) {
        {
            std::lock_guard lock(jobsMutex_);
            handHeldLocked();
        }
        jobsWake_.notify_one();
    }
    if (!giveUp) {
        waitIdle();
        return;
    }
    if (unfinished_.load(std::memory_order_acquire) == 0) {
        return;
    }
    // Looked at every few milliseconds, whatever the network does.
    std::unique_lock lock(jobsMutex_);
    while (!(jobs_.empty() && !busy_) && !giveUp()) {
        jobsIdle_.wait_for(lock, std::chrono::milliseconds(10));
    }
}

void RemoteConfigClient::workerLoop() {
    // The worker's own handle, as libcurl wants one per thread.
    std::optional<HttpClient> http;
    if (isWebAddress(source_)) {
        http.emplace(limits_, &quitting_);
        // Points into this function's own local, so it is valid only while the loop runs. It is
        // set before the first job can use it.
        http_ = &*http;
    }
    std::unique_lock lock(jobsMutex_);
    for (;;) {
        jobsWake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        // Tested before the queue, so jobs still waiting are dropped; shutdown therefore waits for
        // idle before it sets stop_.
        if (stop_) {
            return;
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        // Covers the time when the queue is already empty but its last job still runs; waitIdle
        // would otherwise return too early.
        busy_ = true;
        // The job runs unlocked, so it may post more work and other threads can queue theirs
        // during a long transfer.
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        unfinished_.fetch_sub(1, std::memory_order_release);
        if (jobs_.empty()) {
            jobsIdle_.notify_all();
        }
    }
}

// Must not be called from a job: the job itself counts as unfinished, so the wait would never end.
void RemoteConfigClient::waitIdle() {
    if (unfinished_.load(std::memory_order_acquire) == 0) {
        return;
    }
    std::unique_lock lock(jobsMutex_);
    jobsIdle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void RemoteConfigClient::checkDependencies(std::function<void(DependencyStatus)> done, bool onMainThread) {
    // Going through the queue means done is never called from inside this method. For the main
    // thread only the status is passed on, and pump delivers it.
    post([this, done = std::move(done), onMainThread] {
        DependencyStatus status = DependencyStatus::Available;
        if (source_.empty()) {
            status = DependencyStatus::UnavailableMissing;
        } else if (!curlReady_) {
            status = DependencyStatus::UnavailableOther;
        }
        if (onMainThread) {
            mainThread_.post([done, status] { done(status); });
        } else {
            done(status);
        }
    });
}

void RemoteConfigClient::setDefaults(const std::map<std::string, std::string>& defaults) {
    std::lock_guard lock(mutex_);
    defaults_ = defaults;
    // Moved while the lock is held, so a caller who sees the new number and then looks a value up
    // finds the new defaults.
    valuesVersion_.fetch_add(1, std::memory_order_release);
}

std::shared_ptr<AsyncTask> RemoteConfigClient::fetchAsync(double cacheExpirySeconds) {
    std::shared_ptr<AsyncTask> task = AsyncTask::create();
    post([this, task, cacheExpirySeconds] { runFetch(task, cacheExpirySeconds); });
    return task;
}

void RemoteConfigClient::runFetch(const std::shared_ptr<AsyncTask>& task, double cacheExpirySeconds) {
    auto now = std::chrono::system_clock::now();
    bool cached = false;
    bool throttled = false;
    bool simulatedFailure = false;
    {
        std::lock_guard lock(mutex_);
        auto age = std::chrono::duration<double>(std::chrono::steady_clock::now() - lastSuccess_).count();
        cached = cacheExpirySeconds > 0.0 && everSucceeded_ && age < cacheExpirySeconds;
        // Within the time the server asked for, it is not even asked.
        throttled = !cached && info_.status == LastFetchStatus::Failure &&
                    info_.reason == FetchFailureReason::Throttled && now < info_.throttledEnd;
        if (cached) {
            info_.status = LastFetchStatus::Success;
        } else if (!throttled) {
            info_.status = LastFetchStatus::Pending;
            // Drawn only for fetches that go out, so that the cache and the
            // throttle do not shift the stream.
            simulatedFailure =
                failureChance_ > 0.0 && failureRandom_.nextBits() / 4294967296.0 < failureChance_;
        }
        publishThrottle();
    }
    if (cached) {
        task->complete();
        return;
    }
    if (throttled) {
        task->fail("throttled");
        return;
    }

    Answer answer;
    if (simulatedFailure) {
        answer.why = "simulated failure";
    } else if (startsWith(source_, "file://")) {
        answer = readFile(source_.substr(7));
    } else if (startsWith(source_, "http://") && !isPlainHttpToThisMachine(source_)) {
        // Anyone on the way could change such a document, and with it where
        // the events go and which ads show.
        answer.why = "plain http:// is taken only from this machine; use https://";
    } else if ((startsWith(source_, "https://") || startsWith(source_, "http://")) && quitting_) {
        answer.why = "given up as the game quits";
    } else if (startsWith(source_, "https://") || startsWith(source_, "http://")) {
        answer = readHttp(*http_, source_);
    } else {
        answer.why = "the address is not https://, http:// or file://";
    }
    RemoteDocumentResult doc;
    if (answer.ok) {
        doc = parseRemoteDocument(answer.body);
        if (!doc.ok) {
            answer.ok = false;
            answer.reason = FetchFailureReason::Error;
            answer.why = doc.error;
        }
    }
    {
        std::lock_guard lock(mutex_);
        if (answer.ok) {
            fetched_ = std::move(doc.values);
            haveFetched_ = true;
            info_.status = LastFetchStatus::Success;
            lastSuccess_ = std::chrono::steady_clock::now();
            everSucceeded_ = true;
        } else {
            info_.status = LastFetchStatus::Failure;
            info_.reason = answer.reason;
            info_.throttledEnd = answer.throttledEnd;
        }
        publishThrottle();
    }
    if (answer.ok) {
        task->complete();
    } else {
        log::line("remote config: fetch from " + source_ + " failed: " + answer.why);
        task->fail(answer.why);
    }
}

void RemoteConfigClient::setFailureChance(double chance, std::uint64_t seed) {
    std::lock_guard lock(mutex_);
    // Also turns NaN into 0.
    failureChance_ = chance > 0.0 ? std::min(chance, 1.0) : 0.0;
    failureRandom_.setSeed(seed);
}

// Each fetched set can be activated once: a second call returns false until another fetch
// succeeds.
bool RemoteConfigClient::activate() {
    std::lock_guard lock(mutex_);
    if (!haveFetched_) {
        return false;
    }
    haveFetched_ = false;
    activated_ = fetched_;
    // Two counters, because pump saves only after activations while valuesVersion_ also moves with
    // new defaults.
    activatedVersion_.fetch_add(1, std::memory_order_release);
    valuesVersion_.fetch_add(1, std::memory_order_release);
    return true;
}

// Returns a copy, as the maps may be replaced once the lock is gone. An activated value that is
// empty still hides the default.
std::string RemoteConfigClient::getValue(const std::string& name) const {
    std::lock_guard lock(mutex_);
    if (auto it = activated_.find(name); it != activated_.end()) {
        return it->second;
    }
    if (auto it = defaults_.find(name); it != defaults_.end()) {
        return it->second;
    }
    return "";
}

bool RemoteConfigClient::hasValue(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return activated_.count(name) > 0 || defaults_.count(name) > 0;
}

FetchInfo RemoteConfigClient::info() const {
    std::lock_guard lock(mutex_);
    return info_;
}

std::chrono::system_clock::time_point RemoteConfigClient::throttledUntil() const {
    using Time = std::chrono::system_clock::time_point;
    return Time(Time::duration(throttledTicks_.load(std::memory_order_acquire)));
}

void RemoteConfigClient::publishThrottle() {
    bool throttled =
        info_.status == LastFetchStatus::Failure && info_.reason == FetchFailureReason::Throttled;
    // Any state but a throttled failure publishes the epoch, which reads as no wait.
    auto until = throttled ? info_.throttledEnd : std::chrono::system_clock::time_point{};
    throttledTicks_.store(until.time_since_epoch().count(), std::memory_order_release);
}

void RemoteConfigClient::restoreThrottle(std::chrono::system_clock::time_point until) {
    auto now = std::chrono::system_clock::now();
    if (until <= now) {
        return;
    }
    // A kept time far ahead (a clock set back, a damaged store) must not
    // silence the source for longer than a server may ask.
    until = std::min(until, now + std::chrono::seconds(kLongestThrottleSeconds));
    std::lock_guard lock(mutex_);
    // Pending means no fetch has ended yet in this run; once one has, its own result outranks the
    // kept time.
    if (info_.status == LastFetchStatus::Pending) {
        info_.status = LastFetchStatus::Failure;
        info_.reason = FetchFailureReason::Throttled;
        info_.throttledEnd = until;
        publishThrottle();
    }
}

std::string RemoteConfigClient::originOf(const std::string& url) {
    std::size_t scheme = url.find("://");
    std::size_t end = scheme == std::string::npos ? url.size() : url.find_first_of("/?#", scheme + 3);
    std::string origin = url.substr(0, end);
    std::transform(origin.begin(), origin.end(), origin.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return origin;
}

namespace {

// Seconds since the epoch as a kept record holds them: a whole number from
// 1 to 2^40, else none.
std::optional<std::chrono::system_clock::time_point> keptSeconds(const nlohmann::json& value) {
    if (!value.is_number_integer()) {
        return std::nullopt;
    }
    std::int64_t seconds = value.get<std::int64_t>();
    if (seconds <= 0 || seconds > std::int64_t{1} << 40) {
        return std::nullopt;
    }
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

}  // namespace

std::string RemoteConfigClient::throttleRecord(const std::string& kept) const {
    nlohmann::json record = nlohmann::json::parse(kept, nullptr, false);
    nlohmann::json out = nlohmann::json::object();
    auto now = std::chrono::system_clock::now();
    if (record.is_object()) {
        for (const auto& [origin, value] : record.items()) {
            if (std::optional<std::chrono::system_clock::time_point> until = keptSeconds(value);
                until && *until > now && out.size() < 16) {
                out[origin] = value;
            }
        }
    }
    auto until = throttledUntil();
    if (until > now) {
        out[originOf(source_)] = std::chrono::ceil<std::chrono::seconds>(until.time_since_epoch()).count();
    }
    return out.dump();
}

void RemoteConfigClient::restoreThrottleRecord(const std::string& kept) {
    nlohmann::json record = nlohmann::json::parse(kept, nullptr, false);
    std::optional<std::chrono::system_clock::time_point> until;
    if (record.is_object()) {
        if (auto it = record.find(originOf(source_)); it != record.end()) {
            until = keptSeconds(*it);
        }
    } else if (kept.find_first_not_of("0123456789") == std::string::npos && !kept.empty()) {
        until = keptSeconds(record);
    }
    if (until) {
        restoreThrottle(*until);
    }
}

void RemoteConfigClient::pump() {
    // Drained first, so values activated by a continuation are saved in this same frame.
    mainThread_.drain();
    if (store_ == nullptr) {
        return;
    }
    if (activatedVersion_.load(std::memory_order_acquire) == keptVersion_) {
        return;
    }
    std::string keep;
    {
        std::lock_guard lock(mutex_);
        // Read again under the lock, so the number matches the values copied next. Several
        // activations since the last pump make one write.
        keptVersion_ = activatedVersion_.load(std::memory_order_relaxed);
        keep = nlohmann::json(activated_).dump();
    }
    // Done after the lock is released, so lookups on other threads do not wait for the store.
    store_->writeText(kKeptKey, keep);
    store_->save();
}

}  // namespace pillars
