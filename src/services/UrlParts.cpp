#include "services/UrlParts.h"

#include <memory>

#include <curl/curl.h>

namespace pillars {

std::optional<UrlParts> parseUrlParts(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    auto part = [&parsed](CURLUPart which) {
        char* text = nullptr;
        std::string value;
        if (curl_url_get(parsed.get(), which, &text, 0) == CURLUE_OK && text != nullptr) {
            value = text;
        }
        curl_free(text);
        return value;
    };
    return UrlParts{part(CURLUPART_SCHEME), part(CURLUPART_HOST)};
}

}  // namespace pillars
