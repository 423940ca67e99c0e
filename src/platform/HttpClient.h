#pragma once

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

// Fetches one document over HTTP or HTTPS with libcurl: certificates
// verified, 5 s to connect, 10 s in all, a transfer slower than 1 byte a
// second for 5 s given up, at most 3 redirects and only to http or https,
// no signals. One client per thread (libcurl's rule for its handles);
// call globalInit once on the main thread before any.
class HttpClient {
public:
    static bool globalInit();

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpResult get(const std::string& url, std::size_t maxBody);

private:
    void* handle_ = nullptr;
};

}  // namespace pillars
