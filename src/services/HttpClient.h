#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pillars {

struct HttpResult {
    // A transfer that got an answer (whatever its status).
    bool answered = false;
    long status = 0;
    std::string body;
    // Why there was no usable answer (refused, timed out, too big, ...).
    std::string error;
    // Seconds from a Retry-After header, when there was one.
    std::optional<long> retryAfter;
    // The transfer was given up because the cancel flag was raised.
    bool cancelled = false;
};

// A body sent by POST, with its type, its encoding and any further headers.
struct HttpPost {
    std::string body;
    std::string contentType;
    // Empty when the body is sent as it is.
    std::string contentEncoding;
    std::vector<std::pair<std::string, std::string>> headers;
};

// How long a transfer may take before it is given up.
struct HttpLimits {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds total{10000};
    // A transfer slower than this many bytes a second for lowSpeedTime.
    long lowSpeedBytes = 1;
    std::chrono::seconds lowSpeedTime{5};
    // Tests only: a PEM file of certificate authorities trusted in place of
    // the system's. Set in code alone; no option, variable or document
    // reaches it.
    std::string trustedCaFile;
};

// Fetches one document (or posts one body) over HTTP or HTTPS with libcurl: certificates always
// verified, the limits above, at most 3 redirects and only to https, no
// signals. One client per thread (libcurl's rule for its handles);
// call globalInit once on the main thread before any.
//
// A transfer watches `cancel` (when given) all the way, whatever the network
// does: raised from any thread, it ends the transfer within a few tens of
// milliseconds, so that quitting never waits on a server.
class HttpClient {
public:
    static bool globalInit();

    explicit HttpClient(HttpLimits limits = {}, const std::atomic<bool>* cancel = nullptr);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpResult get(const std::string& url, std::size_t maxBody);
    // Sends `request` and reads at most `maxAnswer` bytes of the answer; a
    // longer answer is cut there, and its status stands.
    // Redirects are not followed: a body is handed to the address it was
    // meant for, or to none.
    HttpResult post(const std::string& url, const HttpPost& request, std::size_t maxAnswer);

private:
    HttpResult transfer(const std::string& url, const HttpPost* request, std::size_t maxBody);
    // Runs the prepared transfer, looking at the cancel flag between waits.
    int perform();
    bool cancelRaised() const { return cancel_ != nullptr && cancel_->load(); }

    HttpLimits limits_;
    const std::atomic<bool>* cancel_ = nullptr;
    void* handle_ = nullptr;
    void* multi_ = nullptr;
};

}  // namespace pillars
