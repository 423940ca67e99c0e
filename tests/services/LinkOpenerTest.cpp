#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Log.h"
#include "services/LinkOpener.h"

namespace pillars::test {
namespace {

namespace fs = std::filesystem;

TEST(LinkOpenerTest, OnlyPlainWebAddressesAreLinks) {
    for (const char* good :
         {"https://pillars.example/games", "http://a", "HTTPS://Example.org/x?y=1&z=$(id)"}) {
        EXPECT_TRUE(isWebLink(good)) << good;
    }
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
    EXPECT_TRUE(opener.open("https://pillars.example/games"));
    EXPECT_FALSE(opener.open("file:///etc/passwd"));
    EXPECT_EQ(logs.texts(),
              (std::vector<std::string>{"no browser here; the link is https://pillars.example/games",
                                        "refused to open a link that is not a web address"}));
    log::setStderrEnabled(true);
}

// A stand-in for the desktop's opener that writes down its arguments.
class DesktopLinkOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setStderrEnabled(false);
        dir = fs::temp_directory_path() / ("pillars-links-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        program = script("opener", "printf '%s\\n' \"$#\" \"$@\" > '" + (dir / "args").string() + "'\n");
    }
    void TearDown() override {
        fs::remove_all(dir);
        log::setStderrEnabled(true);
    }
    std::string script(const std::string& name, const std::string& body) {
        fs::path path = dir / name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), 0755);
        return path.string();
    }
    std::string args() {
        std::ifstream in(dir / "args");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir;
    std::string program;
    LogCapture logs;
};

TEST_F(DesktopLinkOpenerTest, LinkIsTheOpenersOneArgumentAndNoShellReadsIt) {
    const std::string url = "https://x.example/a?b=1;touch${IFS}pwned&c=$(id)|d`id`";
    DesktopLinkOpener opener(program);
    ASSERT_TRUE(opener.open(url));
    opener.waitForOpeners();
    EXPECT_EQ(args(), "1\n" + url + "\n");
    EXPECT_TRUE(logs.texts().empty());
}

TEST_F(DesktopLinkOpenerTest, RefusedLinkStartsNothing) {
    DesktopLinkOpener opener(program);
    EXPECT_FALSE(opener.open("file:///etc/passwd"));
    opener.waitForOpeners();
    EXPECT_FALSE(fs::exists(dir / "args"));
    EXPECT_TRUE(logs.contains("refused to open a link that is not a web address"));
}

TEST_F(DesktopLinkOpenerTest, OpenerThatFailsOrIsMissingIsLogged) {
    DesktopLinkOpener failing(script("failing", "exit 3\n"));
    EXPECT_TRUE(failing.open("https://x.example"));
    failing.waitForOpeners();
    EXPECT_EQ(logs.count(dir.string() + "/failing could not open the link"), 1u);

    DesktopLinkOpener missing((dir / "no-such-opener").string());
    EXPECT_FALSE(missing.open("https://x.example"));
    EXPECT_EQ(
        logs.count("could not start " + (dir / "no-such-opener").string() + ": No such file or directory"),
        1u);
}

}  // namespace
}  // namespace pillars::test
