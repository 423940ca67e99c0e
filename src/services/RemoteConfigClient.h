#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/AsyncTask.h"
#include "core/Random.h"
#include "services/Analytics.h"
#include "services/HttpClient.h"

namespace pillars {

class PreferenceStore;

enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Invalid, Throttled, Error };

// The record of the last fetch.
struct FetchInfo {
    LastFetchStatus status = LastFetchStatus::Pending;
    FetchFailureReason reason = FetchFailureReason::Invalid;
    std::chrono::system_clock::time_point throttledEnd{};
};

// "2026-12-23 09:30:00 UTC"
std::string formatThrottleEnd(std::chrono::system_clock::time_point when);

// The remote configuration client: values published as one small document
// (see RemoteDocument.h) at an https://, http:// or file:// address. Fetches
// run on a worker thread of its own and never hold up a frame; their
// continuations run there too, or on the main thread when asked. Activated
// values are kept in the preference store (the client's own entry), so a
// start without network has the last values activated.
class RemoteConfigClient {
public:
    // `store` may be null (nothing kept between runs). Call from the main
    // thread: it sets libcurl up. `limits` bound every transfer over HTTP.
    RemoteConfigClient(std::string source, PreferenceStore* store, HttpLimits limits = {});
    ~RemoteConfigClient();
    RemoteConfigClient(const RemoteConfigClient&) = delete;
    RemoteConfigClient& operator=(const RemoteConfigClient&) = delete;

    // The address from --remote-config, else PILLARS_REMOTE_CONFIG, else
    // `fallback` (the document the game ships).
    static std::string sourceFrom(const std::string& option, const std::string& fallback);

    // Completes later: on the main thread (at the next pump) or, with
    // onMainThread false, on the worker thread.
    void checkDependencies(std::function<void(DependencyStatus)> done, bool onMainThread);
    void setDefaults(const std::map<std::string, std::string>& defaults);
    // A cache expiry of 0 always fetches from the source.
    std::shared_ptr<AsyncTask> fetchAsync(double cacheExpirySeconds);
    // Makes the last fetched values current; false when there was nothing new.
    bool activate();
    // The activated value, else the default, else "".
    std::string getValue(const std::string& name) const;
    // Whether there is an activated value or a default for `name`.
    bool hasValue(const std::string& name) const;
    // Changes whenever getValue or hasValue may answer differently (an
    // activation, new defaults): a caller that looks a value up each frame
    // looks again only when it moved. Any thread; the lookups it stands for
    // see at least the values it counts.
    std::uint64_t valuesVersion() const { return valuesVersion_.load(std::memory_order_acquire); }
    FetchInfo info() const;

    // The time before which the source is not asked again, as a server's
    // Retry-After set it; the epoch when there is none. The game keeps it
    // between runs and hands it back with restoreThrottle at the next start,
    // where a time more than a day ahead counts as a day.
    std::chrono::system_clock::time_point throttledUntil() const;
    void restoreThrottle(std::chrono::system_clock::time_point until);

    // A server's wait holds for its own origin (scheme, host and port)
    // alone: the times are kept as one text, a JSON object from origins to
    // seconds since the epoch. The record `kept` with this client's origin
    // set to throttledUntil() (and times gone by dropped):
    std::string throttleRecord(const std::string& kept) const;
    // restoreThrottle with this client's origin's time in `kept`, if any (a
    // bare number, as an older game kept one time, counts for any origin).
    void restoreThrottleRecord(const std::string& kept);
    // "https://cdn.example.com:8443" of "https://CDN.example.com:8443/a/b".
    static std::string originOf(const std::string& url);

    // Ends the client's work at once: a transfer in progress is given up
    // (its fetch fails) whatever the network does, later fetches over HTTP
    // fail without a transfer, and the work already handed to the worker
    // finishes (held work is dropped). Returns once the worker has stopped.
    // The destructor does it too.
    void shutdown();

    // Main thread, start of every frame: main-thread continuations, and the
    // activated values into the store.
    void pump();

    const std::string& source() const { return source_; }
    // Waits until the worker has nothing left to do (tests).
    void waitIdle();
    // For sessions that must repeat exactly: work asked for is held back
    // and only handed to the worker by runHeld, which waits for it to end.
    // Each piece then ends at the same point of the same frame every time.
    // `giveUp`, when given, is asked while runHeld waits: once it says
    // true, runHeld returns at once and the work goes on without it (a quit
    // never waits for a fetch; shutdown then ends it).
    void holdWork(bool hold);
    void runHeld(const std::function<bool()>& giveUp = {});
    // For soak runs: each fetch that would go to the source fails instead,
    // before any transfer, with this chance (0 to 1), drawn from a stream of
    // the client's own started from `seed`. 0, the default, never fails.
    void setFailureChance(double chance, std::uint64_t seed);

private:
    void workerLoop();
    void runFetch(const std::shared_ptr<AsyncTask>& task, double cacheExpirySeconds);
    void post(std::function<void()> job);
    void loadKept();
    // Under mutex_, after any change of info_.
    void publishThrottle();
    // Under jobsMutex_: the held work to the worker, in order.
    void handHeldLocked();

    std::string source_;
    PreferenceStore* store_;
    bool curlReady_ = false;
    MainThreadQueue mainThread_;

    mutable std::mutex mutex_;
    std::map<std::string, std::string> defaults_;
    std::map<std::string, std::string> fetched_;
    std::map<std::string, std::string> activated_;
    bool haveFetched_ = false;
    // Written under mutex_; read without it by the frame's pump, which takes
    // the lock only when there is something new to keep.
    std::atomic<std::uint64_t> activatedVersion_{0};
    std::uint64_t keptVersion_ = 0;  // main thread
    std::atomic<std::uint64_t> valuesVersion_{0};
    FetchInfo info_;
    // throttledUntil()'s answer as the clock's ticks since the epoch,
    // published under mutex_ with each change of info_: asked every frame.
    std::atomic<std::chrono::system_clock::rep> throttledTicks_{0};
    std::chrono::steady_clock::time_point lastSuccess_{};
    bool everSucceeded_ = false;
    double failureChance_ = 0.0;
    Random failureRandom_;

    std::mutex jobsMutex_;
    std::condition_variable jobsWake_;
    std::condition_variable jobsIdle_;
    std::deque<std::function<void()>> jobs_;
    bool holding_ = false;
    std::deque<std::function<void()>> held_;
    bool busy_ = false;
    // What the frame's runHeld and waitIdle ask without the lock, nearly
    // always to find nothing to do. Both change under jobsMutex_ alongside
    // what they mirror: whether held_ has anything, and the jobs handed to
    // the worker and not yet ended (jobs_ and the one running). The count
    // drops after a job's last effect, so a waitIdle that reads 0 sees it.
    std::atomic<bool> heldWaiting_{false};
    std::atomic<std::size_t> unfinished_{0};
    bool stop_ = false;
    // Watched by every transfer; raised by shutdown.
    std::atomic<bool> quitting_{false};
    HttpLimits limits_;
    // Lives on the worker's stack; used only there.
    HttpClient* http_ = nullptr;
    std::thread worker_;
};

}  // namespace pillars
