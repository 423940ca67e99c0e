#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace pillars {

// Opens a web page in the player's browser. The app registers one with the
// engine (Engine::setService<LinkOpener>): the desktop one in a window, the
// headless one (which only logs) everywhere else.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // False when the link was refused or could not be handed on.
    virtual bool open(const std::string& url) = 0;
};

// Only plain web addresses are ever opened: "http://" or "https://" (in any
// case) followed by something, with no blanks or control characters, so a
// link can neither name a local program or file nor pass as an option.
bool isWebLink(std::string_view url);

// No browser here: the link is written to the log instead.
class HeadlessLinkOpener : public LinkOpener {
public:
    bool open(const std::string& url) override;
};

// Hands the link to the desktop's opener, started directly (no shell), the
// link as its one argument. The game does not wait for it; finished openers
// are collected at the next open and when this object goes.
class DesktopLinkOpener : public LinkOpener {
public:
    explicit DesktopLinkOpener(std::string program = "xdg-open");
    ~DesktopLinkOpener() override;
    DesktopLinkOpener(const DesktopLinkOpener&) = delete;
    DesktopLinkOpener& operator=(const DesktopLinkOpener&) = delete;

    bool open(const std::string& url) override;

    // Waits until every opener started so far has ended (tests).
    void waitForOpeners();

private:
    void collect(bool wait);

    std::string program_;
    std::vector<pid_t> running_;
};

}  // namespace pillars
