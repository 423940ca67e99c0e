#include "services/UrlParts.h"

#include <cctype>
#include <memory>
#include <string_view>

#include <arpa/inet.h>
#include <curl/curl.h>

#include "services/CurlLibrary.h"

namespace pillars {
namespace {

std::string lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// What may stand in a host name as libcurl takes it (letters, digits, the
// unreserved and sub-delimiting marks, and percent escapes).
bool isHostCharacter(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) != 0 || std::string_view("-._~%!$&'()*+,;=").find(c) != std::string_view::npos;
}

}  // namespace

std::optional<UrlParts> readUrlParts(const std::string& url) {
    const std::size_t colon = url.find("://");
    if (colon == std::string::npos || colon == 0 || std::isalpha(static_cast<unsigned char>(url[0])) == 0) {
        return std::nullopt;
    }
    std::string scheme = url.substr(0, colon);
    for (char c : scheme) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
    }
    // Slashes past the two are skipped, as libcurl skips them.
    const std::size_t start = url.find_first_not_of('/', colon + 3) == std::string::npos
                                  ? url.size()
                                  : url.find_first_not_of('/', colon + 3);
    std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
    for (char c : authority) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
            return std::nullopt;
        }
    }
    if (const std::size_t at = authority.find('@'); at != std::string::npos) {
        authority.erase(0, at + 1);
    }
    std::string host;
    std::string port;
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) {
            return std::nullopt;
        }
        host = lower(authority.substr(0, close + 1));
        in6_addr address{};
        if (::inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &address) != 1) {
            return std::nullopt;
        }
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') {
            return std::nullopt;
        }
        port = rest.empty() ? "" : rest.substr(1);
    } else {
        const std::size_t portColon = authority.find(':');
        host = authority.substr(0, portColon);
        port = portColon == std::string::npos ? "" : authority.substr(portColon + 1);
        for (char c : host) {
            if (!isHostCharacter(c)) {
                return std::nullopt;
            }
        }
        // Percent escapes stand for their letters; a lone % stays itself.
        std::string decoded;
        for (std::size_t i = 0; i < host.size(); ++i) {
            if (host[i] != '%' || i + 2 >= host.size() ||
                std::isxdigit(static_cast<unsigned char>(host[i + 1])) == 0 ||
                std::isxdigit(static_cast<unsigned char>(host[i + 2])) == 0) {
                decoded += host[i];
                continue;
            }
            const char c = static_cast<char>(std::stoi(host.substr(i + 1, 2), nullptr, 16));
            if (!isHostCharacter(c) || c == '%') {
                return std::nullopt;
            }
            decoded += c;
            i += 2;
        }
        host = decoded;
        // An IPv4 address in any of the forms libcurl (and inet_aton) read,
        // written back out in full.
        in_addr address{};
        if (!host.empty() && ::inet_aton(host.c_str(), &address) != 0) {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &address, text, sizeof text);
            host = text;
        }
    }
    if (host.empty()) {
        return std::nullopt;
    }
    if (port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5 ||
        (!port.empty() && std::stoi(port) > 65535)) {
        return std::nullopt;
    }
    return UrlParts{lower(scheme), host};  // the host's case as written, as libcurl keeps it
}

std::optional<UrlParts> parseUrlParts(const std::string& url) {
    const CurlLibrary* lib = CurlLibrary::get();
    if (lib == nullptr) {
        return readUrlParts(url);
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
