#pragma once

#include <memory>
#include <string>

#include <curl/curl.h>

namespace pillars {

// The libcurl functions the services call, looked up in libcurl.so.4 the
// first time one is wanted. The program is not linked to libcurl: a game
// that never goes on the web (a headless run whose remote configuration is
// a file, say) never maps libcurl nor the TLS, Kerberos and directory
// libraries it brings with it.
struct CurlLibrary {
    CURLcode (*globalInit)(long flags);
    CURL* (*easyInit)();
    void (*easyCleanup)(CURL* handle);
    void (*easyReset)(CURL* handle);
    CURLcode (*easySetopt)(CURL* handle, CURLoption option, ...);
    CURLcode (*easyGetinfo)(CURL* handle, CURLINFO info, ...);
    const char* (*easyStrerror)(CURLcode code);
    CURLM* (*multiInit)();
    CURLMcode (*multiCleanup)(CURLM* multi);
    CURLMcode (*multiAddHandle)(CURLM* multi, CURL* handle);
    CURLMcode (*multiRemoveHandle)(CURLM* multi, CURL* handle);
    CURLMcode (*multiPerform)(CURLM* multi, int* running);
    CURLMsg* (*multiInfoRead)(CURLM* multi, int* left);
    CURLMcode (*multiPoll)(CURLM* multi, curl_waitfd* extra, unsigned count, int timeoutMs, int* ready);
    curl_slist* (*slistAppend)(curl_slist* list, const char* line);
    void (*slistFreeAll)(curl_slist* list);
    CURLU* (*url)();
    void (*urlCleanup)(CURLU* handle);
    CURLUcode (*urlSet)(CURLU* handle, CURLUPart part, const char* text, unsigned flags);
    CURLUcode (*urlGet)(const CURLU* handle, CURLUPart part, char** text, unsigned flags);
    void (*free)(void* text);

    // The library, loaded on the first call from whichever thread makes it
    // and kept to the end of the program; null when it cannot be loaded (or
    // lacks a function), which is logged once with the reason.
    static const CurlLibrary* get();
    // Why get() gives null (trying the load first if it has not been tried);
    // empty when the library loaded.
    static std::string loadError();
    // Tests only: looks the functions up in `file` in place of libcurl.so.4,
    // apart from what get() keeps. Null with `why` set when it cannot.
    static std::unique_ptr<CurlLibrary> loadFrom(const char* file, std::string& why);
};

}  // namespace pillars
