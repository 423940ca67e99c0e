#include "services/LinkOpener.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "core/Log.h"

extern char** environ;

namespace pillars {
namespace {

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

void refuse() { log::line("refused to open a link that is not a web address"); }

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
    return std::none_of(url.begin(), url.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

bool HeadlessLinkOpener::open(const std::string& url) {
    if (!isWebLink(url)) {
        refuse();
        return false;
    }
    log::line("no browser here; the link is " + url);
    return true;
}

DesktopLinkOpener::DesktopLinkOpener(std::string program) : program_(std::move(program)) {}

DesktopLinkOpener::~DesktopLinkOpener() { collect(false); }

bool DesktopLinkOpener::open(const std::string& url) {
    collect(false);
    if (!isWebLink(url)) {
        refuse();
        return false;
    }
    // The opener's chatter stays off the game's own output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = program_;
    std::string link = url;
    char* argv[] = {program.data(), link.data(), nullptr};
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        log::line("could not start " + program_ + ": " + std::strerror(failed));
        return false;
    }
    running_.push_back(pid);
    return true;
}

void DesktopLinkOpener::waitForOpeners() { collect(true); }

void DesktopLinkOpener::collect(bool wait) {
    std::erase_if(running_, [this, wait](pid_t pid) {
        int status = 0;
        pid_t done = 0;
        do {
            done = ::waitpid(pid, &status, wait ? 0 : WNOHANG);
        } while (done < 0 && errno == EINTR);
        if (done == 0) {
            return false;
        }
        if (done == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            log::line(program_ + " could not open the link");
        }
        return true;
    });
}

}  // namespace pillars
