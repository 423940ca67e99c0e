/*
 * Each opener passes its link through mayOpen first and stops with false on a refusal, so the log
 * line or openUrl_ is reached only by text that passed isWebLink's check of scheme and characters.
 */
#include "services/LinkOpener.h"

#include <algorithm>
#include <cctype>

#include "core/Log.h"

namespace pillars {
namespace {

// Only text is lowered, so prefix has to be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool isWebLink(std::string_view url) {
    std::size_t rest = 0;
    if (startsWithNoCase(url, "https://")) {
        rest = 8;
    } else if (startsWithNoCase(url, "http://")) {
        rest = 7;
    } else {
        return false;
    }
    if (url.size() == rest) {
        return false;
    }
    // Without the cast, bytes from 0x80 up could be negative, compare as below 0x20 and get the
    // link refused.
    return std::none_of(url.begin(), url.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

bool mayOpen(std::string_view url) {
    if (isWebLink(url)) {
        return true;
    }
    log::line("refused to open a link that is not a web address");
    return false;
}

bool HeadlessLinkOpener::open(const std::string& url) {
    if (!mayOpen(url)) {
        return false;
    }
    log::line("no browser here; the link is " + url);
    return true;
}

DesktopLinkOpener::DesktopLinkOpener(OpenUrl openUrl) : openUrl_(std::move(openUrl)) {}

bool DesktopLinkOpener::open(const std::string& url) {
    if (!mayOpen(url)) {
        return false;
    }
    if (std::optional<std::string> error = openUrl_(url)) {
        log::line("could not open the link: " + *error);
        return false;
    }
    return true;
}

}  // namespace pillars
