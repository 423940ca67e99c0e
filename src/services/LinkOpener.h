#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// What every opener does first: true for a web link; anything else is
// logged as refused.
bool mayOpen(std::string_view url);

// No browser here: the link is written to the log instead.
class HeadlessLinkOpener : public LinkOpener {
public:
    bool open(const std::string& url) override;
};

// Hands checked links to the desktop through `openUrl` (in a window, SDL's
// SDL_OpenURL, from sdl/SdlUrl), which starts the system's opener and does
// not wait for the browser.
class DesktopLinkOpener : public LinkOpener {
public:
    // Opens one link; the error's words when it could not.
    using OpenUrl = std::function<std::optional<std::string>(const std::string& url)>;

    explicit DesktopLinkOpener(OpenUrl openUrl);

    bool open(const std::string& url) override;

private:
    OpenUrl openUrl_;
};

}  // namespace pillars
