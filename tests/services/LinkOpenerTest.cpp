/*
 * Checks which addresses count as web links and that both link openers refuse the rest before
 * anything is opened. isWebLink is tried directly, then each opener through open(), whose result
 * and log lines are compared. FakeDesktop takes the place of the real desktop by handing
 * DesktopLinkOpener a callback that records the address and returns an optional error.
 */
#include <gtest/gtest.h>

#include "core/Log.h"
#include "services/LinkOpener.h"

namespace pillars::test {
namespace {

TEST(LinkOpenerTest, OnlyPlainWebAddressesAreLinks) {
    // The scheme may be in any letter case, and shell characters such as $( ) are allowed, since
    // they are legal text in an address.
    for (const char* good :
         {"https://pillars.example/games", "http://a", "HTTPS://Example.org/x?y=1&z=$(id)"}) {
        EXPECT_TRUE(isWebLink(good)) << good;
    }
    // Refused are a missing host, a single slash, other schemes, anything in front of the scheme,
    // and blanks or control characters anywhere, the delete character included.
    for (const char* bad :
         {"", "https://", "http:/x", "ftp://x.example", "file:///etc/passwd", "javascript:alert(1)",
          "-https://x.example", " https://x.example", "https://x.example/a b", "https://x.example/\n",
          "https://x.example/\x7f", "xdg-open"}) {
        EXPECT_FALSE(isWebLink(bad)) << bad;
    }
}

TEST(LinkOpenerTest, HeadlessOpenerOnlyLogsTheLink) {
    log::setStderrEnabled(false);
    LogCapture logs;
    HeadlessLinkOpener opener;
    // Logging the link counts as success, so the result is true although nothing opens.
    EXPECT_TRUE(opener.open("https://pillars.example/games"));
    EXPECT_FALSE(opener.open("file:///etc/passwd"));
    EXPECT_EQ(logs.texts(),
              (std::vector<std::string>{"no browser here; the link is https://pillars.example/games",
                                        "refused to open a link that is not a web address"}));
    log::setStderrEnabled(true);
}

// A desktop that writes down what it was handed, and fails when told to.
struct FakeDesktop {
    std::vector<std::string> opened;
    std::optional<std::string> error;
    // The callback holds a pointer to this object, which must therefore stay in place and outlive
    // the opener. The error is read at each call, so it can be set before or after the opener is
    // made.
    DesktopLinkOpener opener() {
        return DesktopLinkOpener([this](const std::string& url) {
            opened.push_back(url);
            return error;
        });
    }
};

class DesktopLinkOpenerTest : public ::testing::Test {
protected:
    void SetUp() override { log::setStderrEnabled(false); }
    void TearDown() override { log::setStderrEnabled(true); }
    LogCapture logs;
};

TEST_F(DesktopLinkOpenerTest, OnlyWebLinksReachTheDesktopAndThoseUnchanged) {
    struct Case {
        std::string url;
        bool opened;
    };
    const std::vector<Case> cases = {
        {"https://x.example/a?b=1;touch${IFS}pwned&c=$(id)|d`id`", true},
        {"HTTP://Example.org/x", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-https://x.example", false},
        {"https://x.example/a b", false},
        {"", false},
    };
    for (const Case& c : cases) {
        FakeDesktop desktop;
        DesktopLinkOpener opener = desktop.opener();
        // The capture belongs to the fixture and would otherwise carry a refusal over from one
        // case to the next.
        logs.clear();
        EXPECT_EQ(opener.open(c.url), c.opened) << c.url;
        // Shows both halves at once: an accepted address arrives once, character for character,
        // and a refused one never reaches the callback.
        EXPECT_EQ(desktop.opened, c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{})
            << c.url;
        EXPECT_EQ(logs.contains("refused to open a link that is not a web address"), !c.opened) << c.url;
    }
}

TEST_F(DesktopLinkOpenerTest, ADesktopThatCannotOpenIsLogged) {
    FakeDesktop desktop;
    desktop.error = "no opener found";
    DesktopLinkOpener opener = desktop.opener();
    EXPECT_FALSE(opener.open("https://x.example"));
    EXPECT_EQ(logs.texts(), (std::vector<std::string>{"could not open the link: no opener found"}));
}

}  // namespace
}  // namespace pillars::test
