#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "services/CurlLibrary.h"

namespace pillars {
namespace {

struct LoadCase {
    const char* file;
    bool loads;
    const char* reasonMentions;
};

// A file that is not there, a library that is no libcurl, and libcurl itself.
TEST(CurlLibraryTest, LoadsOnlyALibraryWithEveryFunction) {
    const LoadCase cases[] = {
        {"libpillars-not-there.so.9", false, "libpillars-not-there.so.9"},
        {"libz.so.1", false, "has no curl_"},
        {"libcurl.so.4", true, ""},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::string why;
        std::unique_ptr<CurlLibrary> curl = CurlLibrary::loadFrom(c.file, why);
        EXPECT_EQ(curl != nullptr, c.loads);
        if (!c.loads) {
            EXPECT_NE(why.find("libcurl could not be loaded"), std::string::npos) << why;
            EXPECT_NE(why.find(c.reasonMentions), std::string::npos) << why;
        }
    }
}

// Through the looked-up pointers, libcurl answers as when linked.
TEST(CurlLibraryTest, LookedUpFunctionsWork) {
    const CurlLibrary* curl = CurlLibrary::get();
    ASSERT_NE(curl, nullptr) << CurlLibrary::loadError();
    EXPECT_EQ(CurlLibrary::loadError(), "");
    CURLU* url = curl->url();
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(curl->urlSet(url, CURLUPART_URL, "https://collector.example.com:8443/ingest", 0), CURLUE_OK);
    char* host = nullptr;
    ASSERT_EQ(curl->urlGet(url, CURLUPART_HOST, &host, 0), CURLUE_OK);
    EXPECT_STREQ(host, "collector.example.com");
    curl->free(host);
    curl->urlCleanup(url);
    EXPECT_STREQ(curl->easyStrerror(CURLE_OK), "No error");
}

// The first use may come from any thread: every one gets the same library.
TEST(CurlLibraryTest, ThreadsAskingAtOnceShareOneLoad) {
    std::vector<const CurlLibrary*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = CurlLibrary::get(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const CurlLibrary* curl : seen) {
        EXPECT_NE(curl, nullptr);
        EXPECT_EQ(curl, seen.front());
    }
}

}  // namespace
}  // namespace pillars
