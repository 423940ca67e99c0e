#include "services/UrlParts.h"

#include <memory>

#include <curl/curl.h>

#include "services/CurlLibrary.h"

namespace pillars {

std::optional<UrlParts> parseUrlParts(const std::string& url) {
    // Without libcurl (its loader has said why) no address can be read.
    const CurlLibrary* lib = CurlLibrary::get();
    if (lib == nullptr) {
        return std::nullopt;
    }
    std::unique_ptr<CURLU, decltype(lib->urlCleanup)> parsed(lib->url(), lib->urlCleanup);
    if (!parsed || lib->urlSet(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    auto part = [&parsed, lib](CURLUPart which) {
        char* text = nullptr;
        std::string value;
        if (lib->urlGet(parsed.get(), which, &text, 0) == CURLUE_OK && text != nullptr) {
            value = text;
        }
        lib->free(text);
        return value;
    };
    return UrlParts{part(CURLUPART_SCHEME), part(CURLUPART_HOST)};
}

}  // namespace pillars
