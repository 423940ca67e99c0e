#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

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
};

// How long a transfer may take before it is given up.
struct HttpLimits {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds total{10000};
    // A transfer slower than this many bytes a second for lowSpeedTime.
    long lowSpeedBytes = 1;
    std::chrono::seconds lowSpeedTime{5};
};

// Fetches one document over HTTP or HTTPS with libcurl: certificates always
// verified, the limits above, at most 3 redirects and only to http or https,
// no signals. One client per thread (libcurl's rule for its handles);
// call globalInit once on the main thread before any.
class HttpClient {
public:
    static bool globalInit();

    explicit HttpClient(HttpLimits limits = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpResult get(const std::string& url, std::size_t maxBody);

private:
    HttpLimits limits_;
    void* handle_ = nullptr;
};

}  // namespace pillars
