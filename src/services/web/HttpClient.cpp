// The page's HTTP client: the browser's own fetch (emscripten_fetch), made
// on the remote configuration's worker thread as one synchronous request,
// so the client keeps the native one's interface and its callers stay the
// same. The browser verifies certificates, follows redirects (never from an
// https page to http) and asks the server for CORS permission: a document on
// another origin must be served with Access-Control-Allow-Origin. A transfer
// under way cannot be given up, so the cancel flag is looked at before it.
// A body (the analytics collector's) is posted the same way; the browser
// follows the answer's redirects itself, which the native client refuses to
// do for a body, so a collector behind a redirect is reached here alone.
#include "services/HttpClient.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <emscripten.h>
#include <emscripten/fetch.h>

namespace pillars {
namespace {

// The seconds of a Retry-After header given as a number, when there is one.
std::optional<long> retryAfterOf(emscripten_fetch_t* fetch) {
    std::size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0) {
        return std::nullopt;
    }
    std::vector<char> text(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
    char** headers = emscripten_fetch_unpack_response_headers(text.data());
    std::optional<long> seconds;
    for (char** h = headers; h != nullptr && h[0] != nullptr && h[1] != nullptr; h += 2) {
        std::string_view name = h[0];
        if (name.size() == 11 && strncasecmp(h[0], "retry-after", 11) == 0) {
            char* end = nullptr;
            long value = std::strtol(h[1], &end, 10);
            if (end != h[1] && value > 0) {
                seconds = value;
            }
        }
    }
    emscripten_fetch_free_unpacked_response_headers(headers);
    return seconds;
}

}  // namespace

bool HttpClient::globalInit() { return true; }

HttpClient::HttpClient(HttpLimits limits, const std::atomic<bool>* cancel)
    : limits_(std::move(limits)), cancel_(cancel) {}

// The native client's transfer handles have no counterpart here.
HttpClient::~HttpClient() {
    (void)handle_;
    (void)multi_;
}

int HttpClient::perform() { return 0; }

HttpResult HttpClient::get(const std::string& url, std::size_t maxBody) {
    return transfer(url, nullptr, maxBody);
}

HttpResult HttpClient::post(const std::string& url, const HttpPost& request, std::size_t maxAnswer) {
    return transfer(url, &request, maxAnswer);
}

HttpResult HttpClient::transfer(const std::string& url, const HttpPost* request, std::size_t maxBody) {
    HttpResult result;
    if (cancelRaised()) {
        result.cancelled = true;
        result.error = "given up as the game quits";
        return result;
    }
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        result.error = "only http and https addresses are fetched";
        return result;
    }
    // The fetch is the browser's XMLHttpRequest, which node has not: there a
    // transfer fails plainly instead of taking the program down.
    if (EM_ASM_INT({ return typeof XMLHttpRequest == "undefined" ? 0 : 1; }) == 0) {
        result.error = "no HTTP under node (the web build's transfers are the browser's)";
        return result;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    // Name, value, name, value, ..., then a null: the form the fetch reads.
    std::vector<std::string> headerText;
    std::vector<const char*> headers;
    if (request != nullptr) {
        std::strcpy(attr.requestMethod, "POST");
        headerText.emplace_back("Content-Type");
        headerText.push_back(request->contentType);
        if (!request->contentEncoding.empty()) {
            headerText.emplace_back("Content-Encoding");
            headerText.push_back(request->contentEncoding);
        }
        for (const auto& [name, value] : request->headers) {
            headerText.push_back(name);
            headerText.push_back(value);
        }
        for (const std::string& text : headerText) {
            headers.push_back(text.c_str());
        }
        headers.push_back(nullptr);
        attr.requestHeaders = headers.data();
        attr.requestData = request->body.data();
        attr.requestDataSize = request->body.size();
    } else {
        std::strcpy(attr.requestMethod, "GET");
    }
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS;
    attr.timeoutMSecs = static_cast<unsigned>(limits_.total.count());
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
    if (fetch == nullptr) {
        result.error = "the browser could not start the request";
        return result;
    }
    // Status 0: no answer at all (offline, refused by CORS, timed out).
    if (fetch->status == 0) {
        result.error = "no answer (offline, timed out, or refused by the server's CORS rules)";
    } else if (request == nullptr && fetch->numBytes > maxBody) {
        result.error = "the document is larger than 64 KiB";
    } else {
        // The answer to a post is its status: a longer body is cut.
        result.answered = true;
        result.status = fetch->status;
        result.body.assign(fetch->data,
                           static_cast<std::size_t>(std::min<std::uint64_t>(fetch->numBytes, maxBody)));
        result.retryAfter = retryAfterOf(fetch);
    }
    emscripten_fetch_close(fetch);
    return result;
}

}  // namespace pillars
