#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "services/CurlLibrary.h"
#include "services/UrlParts.h"

namespace pillars {
namespace {

// Where libcurl cannot be loaded, the reading of our own takes its place:
// each address must come out as libcurl reads it, so that the collector's
// address is taken or refused the same way with the library or without.
TEST(UrlPartsTest, TheReadingWithoutLibcurlIsLibcurls) {
    ASSERT_NE(CurlLibrary::get(), nullptr) << CurlLibrary::loadError();
    struct Case {
        const char* url;
        std::optional<UrlParts> parts;
    };
    const Case cases[] = {
        {"https://collector.example.com/ingest", UrlParts{"https", "collector.example.com"}},
        {"HTTPS://collector.example.com:8443/ingest?x=1#y", UrlParts{"https", "collector.example.com"}},
        {"https://Collector.Example.COM:/", UrlParts{"https", "Collector.Example.COM"}},
        {"https:///collector.example.com/ingest", UrlParts{"https", "collector.example.com"}},
        {"http://%6c%6fcalhost/", UrlParts{"http", "localhost"}},
        {"http://127.0.0.1:8123/", UrlParts{"http", "127.0.0.1"}},
        {"http://127.1/", UrlParts{"http", "127.0.0.1"}},
        {"http://2130706433/", UrlParts{"http", "127.0.0.1"}},
        {"http://0x7f.0.0.1/", UrlParts{"http", "127.0.0.1"}},
        {"http://[::1]:9000/ingest", UrlParts{"http", "[::1]"}},
        {"http://user:secret@127.0.0.1/", UrlParts{"http", "127.0.0.1"}},
        {"http://127.0.0.1@collector.example.com/", UrlParts{"http", "collector.example.com"}},
        {"http://localhost/", UrlParts{"http", "localhost"}},
        {"ftp://files.example.com/x", UrlParts{"ftp", "files.example.com"}},
        {"collector.example.com/ingest", std::nullopt},
        {"https://", std::nullopt},
        {"http://a@b@collector.example.com/", std::nullopt},
        {"http://:80/", std::nullopt},
        {"http://%zz.example.com/", UrlParts{"http", "%zz.example.com"}},
        {"http://%2f.example.com/", std::nullopt},
        {"https://bad host/", std::nullopt},
        {"https://collector.example.com:99999/", std::nullopt},
        {"https://collector.example.com:80x/", std::nullopt},
        {"http://[::1/", std::nullopt},
        {"http://[not-an-address]/", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::optional<UrlParts> curls = parseUrlParts(c.url);
        std::optional<UrlParts> ours = readUrlParts(c.url);
        EXPECT_EQ(curls.has_value(), c.parts.has_value());
        EXPECT_EQ(ours.has_value(), c.parts.has_value());
        if (c.parts && curls && ours) {
            EXPECT_EQ(curls->scheme, c.parts->scheme);
            EXPECT_EQ(curls->host, c.parts->host);
            EXPECT_EQ(ours->scheme, c.parts->scheme);
            EXPECT_EQ(ours->host, c.parts->host);
        }
    }
}

}  // namespace
}  // namespace pillars
