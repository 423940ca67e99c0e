#include "services/HttpClient.h"

#include <memory>
#include <mutex>
#include <utility>

#include <curl/curl.h>

#include "services/CurlLibrary.h"

namespace pillars {
namespace {

struct Sink {
    std::string* body;
    std::size_t limit;
    bool tooBig = false;
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    std::size_t n = size * count;
    if (sink->body->size() + n > sink->limit) {
        sink->tooBig = true;
        return 0;  // makes libcurl stop the transfer
    }
    sink->body->append(data, n);
    return n;
}

// Called by libcurl inside every step of a transfer.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel != nullptr && cancel->load() ? 1 : 0;
}

// Between steps the transfer sleeps at most this long, so a raised cancel
// flag is seen this soon even when the server sends nothing at all.
constexpr int kCancelCheckMs = 25;

}  // namespace

bool HttpClient::globalInit() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        const CurlLibrary* curl = CurlLibrary::get();
        ok = curl != nullptr && curl->globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    });
    return ok;
}

HttpClient::HttpClient(HttpLimits limits, const std::atomic<bool>* cancel)
    : limits_(std::move(limits)), cancel_(cancel) {
    if (const CurlLibrary* curl = CurlLibrary::get()) {
        handle_ = curl->easyInit();
        multi_ = curl->multiInit();
    }
}

HttpClient::~HttpClient() {
    // Either handle is only ever made from a loaded library.
    const CurlLibrary* lib = CurlLibrary::get();
    if (multi_ != nullptr) {
        lib->multiCleanup(static_cast<CURLM*>(multi_));
    }
    if (handle_ != nullptr) {
        lib->easyCleanup(static_cast<CURL*>(handle_));
    }
}

int HttpClient::perform() {
    const CurlLibrary* lib = CurlLibrary::get();
    auto* curl = static_cast<CURL*>(handle_);
    auto* multi = static_cast<CURLM*>(multi_);
    if (lib->multiAddHandle(multi, curl) != CURLM_OK) {
        return CURLE_FAILED_INIT;
    }
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    for (bool done = false; !done;) {
        int running = 0;
        if (lib->multiPerform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        while (CURLMsg* message = lib->multiInfoRead(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
                result = message->data.result;
                done = true;
            }
        }
        if (done || running == 0 || cancelRaised()) {
            break;
        }
        lib->multiPoll(multi, nullptr, 0, kCancelCheckMs, nullptr);
    }
    lib->multiRemoveHandle(multi, curl);
    return result;
}

HttpResult HttpClient::get(const std::string& url, std::size_t maxBody) {
    return transfer(url, nullptr, maxBody);
}

HttpResult HttpClient::post(const std::string& url, const HttpPost& request, std::size_t maxAnswer) {
    return transfer(url, &request, maxAnswer);
}

HttpResult HttpClient::transfer(const std::string& url, const HttpPost* request, std::size_t maxBody) {
    HttpResult result;
    const CurlLibrary* lib = CurlLibrary::get();
    if (lib == nullptr) {
        result.error = CurlLibrary::loadError();
        return result;
    }
    auto* curl = static_cast<CURL*>(handle_);
    if (curl == nullptr || multi_ == nullptr) {
        result.error = "the HTTP client could not start";
        return result;
    }
    lib->easyReset(curl);
    Sink sink{&result.body, maxBody};
    char errorText[CURL_ERROR_SIZE] = {};
    lib->easySetopt(curl, CURLOPT_URL, url.c_str());
    lib->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    lib->easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connect.count()));
    lib->easySetopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.total.count()));
    lib->easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits_.lowSpeedBytes);
    lib->easySetopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits_.lowSpeedTime.count()));
    lib->easySetopt(curl, CURLOPT_FOLLOWLOCATION, request == nullptr ? 1L : 0L);
    lib->easySetopt(curl, CURLOPT_MAXREDIRS, 3L);
    // Redirects go to https alone: a document asked for over https is never
    // handed over in the clear on the way, and one asked for in the clear
    // (of this machine) may move up to https but never to another
    // machine's plain http.
    const bool secure = url.rfind("https://", 0) == 0;
    lib->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib->easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    if (!limits_.trustedCaFile.empty()) {
        lib->easySetopt(curl, CURLOPT_CAINFO, limits_.trustedCaFile.c_str());
        lib->easySetopt(curl, CURLOPT_CAPATH, nullptr);
    }
    lib->easySetopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    lib->easySetopt(curl, CURLOPT_WRITEDATA, &sink);
    lib->easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
    lib->easySetopt(curl, CURLOPT_USERAGENT, "pillars");
    lib->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    lib->easySetopt(curl, CURLOPT_XFERINFODATA, static_cast<void*>(const_cast<std::atomic<bool>*>(cancel_)));
    std::unique_ptr<curl_slist, decltype(lib->slistFreeAll)> headers(nullptr, lib->slistFreeAll);
    if (request != nullptr) {
        auto add = [&headers, lib](const std::string& line) {
            curl_slist* grown = lib->slistAppend(headers.get(), line.c_str());
            if (grown != nullptr) {
                headers.release();
                headers.reset(grown);
            }
        };
        add("Content-Type: " + request->contentType);
        if (!request->contentEncoding.empty()) {
            add("Content-Encoding: " + request->contentEncoding);
        }
        for (const auto& [name, value] : request->headers) {
            add(name + ": " + value);
        }
        // No "Expect: 100-continue" wait before the body.
        add("Expect:");
        lib->easySetopt(curl, CURLOPT_HTTPHEADER, headers.get());
        lib->easySetopt(curl, CURLOPT_POST, 1L);
        lib->easySetopt(curl, CURLOPT_POSTFIELDS, request->body.data());
        lib->easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->body.size()));
    }

    auto code = static_cast<CURLcode>(perform());
    if (cancelRaised() && code != CURLE_OK) {
        result.cancelled = true;
        result.error = "given up as the game quits";
        return result;
    }
    if (sink.tooBig && request == nullptr) {
        result.error = "the document is larger than 64 KiB";
        return result;
    }
    // The answer to a post is its status: past its first bytes it is not
    // read, and the status stands.
    const bool answerCut = sink.tooBig && code == CURLE_WRITE_ERROR;
    if (code != CURLE_OK && !answerCut) {
        std::string why = errorText[0] != '\0' ? errorText : lib->easyStrerror(code);
        char* target = nullptr;
        long redirects = 0;
        char* bundle = nullptr;
        if (code == CURLE_PEER_FAILED_VERIFICATION) {
            why = "the server's certificate could not be verified (" + why + ")";
        } else if (code == CURLE_SSL_CACERT_BADFILE) {
            // libcurl's own text names neither what is missing nor where it comes from.
            if (limits_.trustedCaFile.empty()) {
                lib->easyGetinfo(curl, CURLINFO_CAINFO, &bundle);
            }
            const std::string file = !limits_.trustedCaFile.empty() ? limits_.trustedCaFile
                                     : bundle != nullptr            ? std::string(bundle)
                                                                    : std::string("(libcurl names none)");
            why = "no certificate bundle to check servers with at " + file +
                  " (the ca-certificates package provides /etc/ssl/certs/ca-certificates.crt)";
        } else if (code == CURLE_UNSUPPORTED_PROTOCOL &&
                   lib->easyGetinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects) == CURLE_OK && redirects > 0 &&
                   lib->easyGetinfo(curl, CURLINFO_EFFECTIVE_URL, &target) == CURLE_OK && target != nullptr) {
            // libcurl's own text blames itself for a scheme it was told to refuse.
            why = std::string("refused a redirect to ") + target +
                  (secure ? " (an https address is only followed to https)"
                          : " (a plain http address is only followed to https)");
        }
        result.error = std::move(why);
        return result;
    }
    result.answered = true;
    lib->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_off_t retry = 0;
    if (lib->easyGetinfo(curl, CURLINFO_RETRY_AFTER, &retry) == CURLE_OK && retry > 0) {
        result.retryAfter = static_cast<long>(retry);
    }
    return result;
}

}  // namespace pillars
