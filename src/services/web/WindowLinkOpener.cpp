#include "services/WindowLinkOpener.h"

#include <emscripten.h>

#include "core/Log.h"

namespace pillars {
namespace {

// A new tab, never the game's own; the page that opens gets no hold on ours.
EM_JS(int, openInNewTab, (const char* url), {
    var opened = window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
    return opened == null ? 0 : 1;
});

// The same rule as the desktop's: plain web addresses only.
class BrowserLinkOpener : public LinkOpener {
public:
    bool open(const std::string& url) override {
        if (!isWebLink(url)) {
            log::line("refused to open a link that is not a web address");
            return false;
        }
        // With "noopener" the browser gives no handle back, so a null here
        // does not mean a blocked tab.
        openInNewTab(url.c_str());
        return true;
    }
};

}  // namespace

std::unique_ptr<LinkOpener> makeWindowLinkOpener() { return std::make_unique<BrowserLinkOpener>(); }

}  // namespace pillars
