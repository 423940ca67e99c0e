#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Log.h"
#include "services/RemoteConfigClient.h"
#include "storage/PreferenceStore.h"
#include "support/LocalHttpServer.h"

namespace pillars::test {
namespace {

using namespace std::chrono_literals;
using Handler = LocalHttpServer::Handler;

// The store's key for the activated document. Tests read it directly to see that a failed fetch
// leaves the stored text unchanged to the letter.
constexpr const char* kKeptKey = "remote-config.activated";

// A port on 127.0.0.1 that is bound but never listens, so every connection
// to it is refused, and nobody else can take it while the test runs.
class ClosedPort {
public:
    ClosedPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        // The address starts zeroed, so the port is 0 and the system picks a free one at bind.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        // The order matters: bind needs the socket, and getsockname can tell the chosen port only
        // after bind. Any failure throws, so a test never runs with port 0.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), size) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
            throw std::runtime_error("cannot reserve a port");
        }
        // The port comes back in network byte order and has to be turned round before it goes into
        // an address text.
        port_ = ntohs(addr.sin_port);
    }
    ~ClosedPort() { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/config"; }

private:
    int fd_;
    int port_ = 0;
};

// Sets environment variables for the life of a test and puts back what was
// there before.
class ScopedEnv {
public:
    void set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        // The old value is copied before setenv runs, because setenv may invalidate the pointer
        // from getenv. No value means the variable was unset, which is different from set but
        // empty.
        saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv() {
        // Goes backwards so that a name set twice ends at its first value: with "1" replaced by
        // "2" and then "3", the saved list is "1", "2", and "1" is put back last.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class RemoteConfigClientTest : public ::testing::Test {
protected:
    void SetUp() override { log::setStderrEnabled(false); }
    void TearDown() override { log::setStderrEnabled(true); }

    // Fetches once and waits for the end.
    std::shared_ptr<AsyncTask> fetch(RemoteConfigClient& client) {
        // An age of 0.0 seconds accepts no cached result, so the call has to go to the source. A
        // larger age may be answered from the cache.
        auto task = client.fetchAsync(0.0);
        task->wait();
        return task;
    }
    // A good fetch, activated and kept; returns the store's copy.
    std::string fetchActivateAndKeep(RemoteConfigClient& client) {
        // The checks in here are EXPECTs because ASSERT cannot be used in a function that returns
        // a value.
        auto task = fetch(client);
        EXPECT_TRUE(task->isCompleted()) << task->error();
        EXPECT_TRUE(client.activate());
        // The store is read only after this pump, the point by which the activated copy has to be
        // kept.
        client.pump();
        return store.readText(kKeptKey);
    }
    // The start common to every failed fetch's log line. Tests compare it as a prefix, or add the
    // reason and compare the whole line.
    std::string failureLine(const std::string& source) {
        return "remote config: fetch from " + source + " failed: ";
    }

    // Clients are locals of the tests, so they are destroyed before the server and the store they
    // were given.
    LocalHttpServer server;
    PreferenceStore store = PreferenceStore::openInMemory();
    LogCapture logs;
};

TEST_F(RemoteConfigClientTest, FetchedValuesCountOnlyOnceActivated) {
    server.answerJson(R"({"Store": "false", "APPID": "app-7"})");
    RemoteConfigClient client(server.url(), nullptr);
    client.setDefaults({{"Store", "true"}, {"GameFail", "true"}});
    auto task = fetch(client);
    EXPECT_TRUE(task->isCompleted());
    EXPECT_EQ(client.info().status, LastFetchStatus::Success);
    EXPECT_EQ(client.getValue("Store"), "true") << "not yet activated";
    EXPECT_TRUE(client.activate());
    EXPECT_EQ(client.getValue("Store"), "false");
    EXPECT_EQ(client.getValue("APPID"), "app-7");
    EXPECT_EQ(client.getValue("GameFail"), "true") << "the default where the document says nothing";
    // A name with neither a fetched value nor a default reads as empty text and is not an error.
    EXPECT_EQ(client.getValue("orvo"), "");
    EXPECT_FALSE(client.activate()) << "nothing new";
}

// The handler keeps the bare pointer, so the text must outlive it; the callers pass string
// literals.
Handler status(int code, const char* retryAfter = nullptr) {
    return [code, retryAfter](const httplib::Request&, httplib::Response& res) {
        res.status = code;
        if (retryAfter != nullptr) {
            res.set_header("Retry-After", retryAfter);
        }
    };
}

Handler body(std::string text) {
    // The handler owns its text and copies it into each answer, since the same handler can serve
    // several requests.
    return [text = std::move(text)](const httplib::Request&, httplib::Response& res) {
        res.set_content(text, "application/json");
    };
}

Handler redirectTo(std::string target) {
    return [target = std::move(target)](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(target);
    };
}

// Blank bytes for as long as the client reads them: with a length far above
// the limit declared up front, or chunked with none.
Handler endlessBody(bool declareLength) {
    return [declareLength](const httplib::Request&, httplib::Response& res) {
        // Sends the same 16 KiB of blanks whenever it is asked. A failed write, as when the client
        // has hung up, returns false and ends the answer.
        auto provider = [](std::size_t, httplib::DataSink& sink) {
            const std::string chunk(16 * 1024, ' ');
            return sink.write(chunk.data(), chunk.size());
        };
        // With a declared length of 2^40 bytes the client can refuse on the header alone. In the
        // chunked form there is no such header, so it has to count what arrives.
        if (declareLength) {
            res.set_content_provider(std::size_t{1} << 40, "application/json",
                                     [provider](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         return provider(offset, sink);
                                     });
        } else {
            res.set_chunked_content_provider("application/json", provider);
        }
    };
}

// A good document, one byte every `gap`.
Handler trickle(LocalHttpServer& server, std::chrono::milliseconds gap) {
    return [&server, gap](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json",
                                         [&server, gap](std::size_t offset, httplib::DataSink& sink) {
                                             // Static because the provider is called again for
                                             // each byte and sends a pointer into this text.
                                             static const std::string doc = R"({"Store": "slow"})";
                                             if (offset >= doc.size()) {
                                                 sink.done();
                                                 return true;
                                             }
                                             // The offset grows by the one byte sent, so the next
                                             // call picks up the next character. The pause is
                                             // skipped when the write fails, and a false from
                                             // either ends the answer.
                                             return sink.write(doc.data() + offset, 1) && server.pause(gap);
                                         });
    };
}

// Repeats the opening text and then the closing one: "[", "]" and 3 give [[[]]].
std::string deeply(const std::string& open, const std::string& close, int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) {
        s += open;
    }
    for (int i = 0; i < depth; ++i) {
        s += close;
    }
    return s;
}

// Every way a server can let a fetch down, while the game goes on: the
// server holds each answer until the test has stepped many frames, and the
// copy activated before stays in use and in the store until a good fetch.
TEST_F(RemoteConfigClientTest, FaultsNeverHoldUpTheCallerAndKeepTheActivatedCopy) {
    // The client's limits, shortened: half a second in all, or below 1 B/s
    // for 1 s.
    const HttpLimits quickTimeout{500ms, 500ms, 1, 5s, {}};
    const HttpLimits quickLowSpeed{5s, 10s, 1, 1s, {}};
    struct Case {
        const char* name;
        Handler answer;
        const char* why;
        FetchFailureReason reason = FetchFailureReason::Error;
        HttpLimits limits = {};
        // False: the server never answers; the client's limits end the fetch.
        bool released = true;
    };
    const Case cases[] = {
        {"no answer", body("{}"), "timed out", FetchFailureReason::Error, quickTimeout, false},
        {"one byte a second", trickle(server, 1s), "timed out", FetchFailureReason::Error, quickTimeout},
        {"one byte, then silence", trickle(server, 1h), "too slow", FetchFailureReason::Error, quickLowSpeed},
        {"server error", status(500), "HTTP 500"},
        {"429 without Retry-After", status(429), "HTTP 429"},
        {"503 without Retry-After", status(503), "HTTP 503"},
        {"429 with Retry-After", status(429, "1"), "wait 1 s (HTTP 429)", FetchFailureReason::Throttled},
        {"503 with Retry-After", status(503, "1"), "wait 1 s (HTTP 503)", FetchFailureReason::Throttled},
        {"redirect to file", redirectTo("file:///etc/hostname"),
         "refused a redirect to file:///etc/hostname"},
        {"redirect to ftp", redirectTo("ftp://127.0.0.1/config"), "refused a redirect to ftp://"},
        {"redirect to gopher", redirectTo("gopher://127.0.0.1/config"), "refused a redirect to gopher://"},
        {"redirect to dict", redirectTo("dict://127.0.0.1/config"), "refused a redirect to dict://"},
        {"redirect to plain http", redirectTo("http://127.0.0.1:1/config"), "refused a redirect to http://"},
        {"trailing NUL and garbage", body(std::string("{\"Store\":\"false\"}\0garbage", 25)),
         "bytes after its end"},
        {"trailing NUL", body(std::string("{\"Store\":\"false\"}\0", 18)), "bytes after its end"},
        {"two documents", body(R"({"Store":"false"} {"Store":"true"})"), "not valid JSON"},
        {"trailing text", body(R"({"Store":"false"}x)"), "not valid JSON"},
        {"endless body with a length", endlessBody(true), "larger than 64 KiB"},
        {"endless chunked body", endlessBody(false), "larger than 64 KiB"},
        {"body just over the limit", body(std::string(64 * 1024, ' ') + "{}"), "larger than 64 KiB"},
        {"empty body", body(""), "not valid JSON"},
        {"cut short", body(R"({"Store": )"), "not valid JSON"},
        {"array", body("[1, 2]"), "not a JSON object"},
        {"bare text", body(R"("Store")"), "not a JSON object"},
        {"number value", body(R"({"Store": 1})"), "\"Store\" is not a text"},
        {"null value", body(R"({"Store": null})"), "\"Store\" is not a text"},
        {"object value", body(R"({"Store": {"on": "true"}})"), "\"Store\" is not a text"},
        {"invalid UTF-8", body("{\"Store\": \"\xff\xfe\"}"), "not valid JSON"},
        {"lone surrogate", body(R"({"Store": "\ud800"})"), "not valid JSON"},
        {"deep nesting", body(R"({"Store": )" + deeply("[", "]", 30000) + "}"), "\"Store\" is not a text"},
        {"deep nesting cut short", body(std::string(60000, '[')), "not valid JSON"},
        {"deep objects", body(deeply(R"({"a":)", "}", 9000).replace(9000 * 5, 0, R"("x")")),
         "\"a\" is not a text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.answerJson(R"({"Store": "kept"})");
        RemoteConfigClient client(server.url(), &store, c.limits);
        const std::string kept = fetchActivateAndKeep(client);
        ASSERT_NE(kept.find("kept"), std::string::npos);
        logs.clear();

        server.answer(c.answer);
        server.hold();
        auto before = std::chrono::system_clock::now();
        auto task = client.fetchAsync(0.0);
        server.waitUntilHeld();
        for (int frame = 0; frame < 100; ++frame) {
            client.pump();
            ASSERT_FALSE(task->isDone()) << "frame " << frame;
            EXPECT_EQ(client.info().status, LastFetchStatus::Pending);
            EXPECT_EQ(client.getValue("Store"), "kept");
        }
        if (c.released) {
            server.release();
        }
        task->wait();
        server.release();
        auto after = std::chrono::system_clock::now();

        EXPECT_TRUE(task->isFaulted());
        FetchInfo info = client.info();
        EXPECT_EQ(info.status, LastFetchStatus::Failure);
        EXPECT_EQ(info.reason, c.reason);
        ASSERT_EQ(logs.texts().size(), 1u);
        EXPECT_EQ(logs.texts()[0].rfind(failureLine(server.url()), 0), 0u) << logs.texts()[0];
        EXPECT_NE(logs.texts()[0].find(c.why), std::string::npos) << logs.texts()[0];
        EXPECT_FALSE(client.activate());
        client.pump();
        EXPECT_EQ(client.getValue("Store"), "kept");
        EXPECT_EQ(store.readText(kKeptKey), kept);

        server.answerJson(R"({"Store": "newer"})");
        if (c.reason == FetchFailureReason::Throttled) {
            EXPECT_GE(info.throttledEnd, before + 1s);
            EXPECT_LE(info.throttledEnd, after + 1s);
            int hits = server.hits();
            EXPECT_TRUE(fetch(client)->isFaulted());
            EXPECT_EQ(server.hits(), hits) << "the server is not asked again while it throttles";
            std::this_thread::sleep_until(info.throttledEnd);
        }
        EXPECT_NE(fetchActivateAndKeep(client).find("newer"), std::string::npos) << "a later good fetch";
        EXPECT_EQ(client.getValue("Store"), "newer");
    }
}

// However long a server asks for, the client waits a day at most before it
// asks again (and the wait is one the clock can hold).
TEST_F(RemoteConfigClientTest, RetryAfterBeyondADayThrottlesForADay) {
    // Two days in seconds, a number too large for 32 bits, and the largest signed 64-bit value,
    // which would overflow if added to the present time before being cut down. All three have to
    // end as 24 hours.
    for (const char* retryAfter : {"172800", "99999999999", "9223372036854775807"}) {
        SCOPED_TRACE(retryAfter);
        server.answer(status(429, retryAfter));
        RemoteConfigClient client(server.url(), nullptr);
        auto before = std::chrono::system_clock::now();
        fetch(client);
        auto after = std::chrono::system_clock::now();
        FetchInfo info = client.info();
        EXPECT_EQ(info.reason, FetchFailureReason::Throttled);
        EXPECT_GE(info.throttledEnd, before + 24h);
        EXPECT_LE(info.throttledEnd, after + 24h);
        int hits = server.hits();
        // The second fetch fails on the client's side: the hit count stays where it was.
        EXPECT_TRUE(fetch(client)->isFaulted());
        EXPECT_EQ(server.hits(), hits);
    }
}

TEST_F(RemoteConfigClientTest, RefusedConnectionFailsAndLeavesTheKeptCopyForALaterStart) {
    server.answerJson(R"({"Store": "kept"})");
    std::string kept;
    {
        // This client is gone before the next one starts, so whatever the offline client knows
        // must come from the store.
        RemoteConfigClient online(server.url(), &store);
        kept = fetchActivateAndKeep(online);
    }
    ClosedPort closed;
    {
        RemoteConfigClient offline(closed.url(), &store);
        // Two tries show that an error without a Retry-After sets no waiting time; the second one
        // fails by itself and adds its own log line.
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto task = fetch(offline);
            EXPECT_TRUE(task->isFaulted());
            EXPECT_EQ(offline.info().reason, FetchFailureReason::Error) << "never throttled, so tried again";
            offline.pump();
        }
        ASSERT_EQ(logs.texts().size(), 2u);
        EXPECT_EQ(logs.texts()[0].rfind(failureLine(closed.url()), 0), 0u) << logs.texts()[0];
        EXPECT_NE(logs.texts()[0].find("Couldn't connect"), std::string::npos) << logs.texts()[0];
        EXPECT_EQ(offline.getValue("Store"), "kept");
        EXPECT_EQ(store.readText(kKeptKey), kept);
    }
    server.answerJson(R"({"Store": "newer"})");
    RemoteConfigClient later(server.url(), &store);
    // The kept copy is in use as soon as the client is built, before any fetch.
    EXPECT_EQ(later.getValue("Store"), "kept");
    EXPECT_NE(fetchActivateAndKeep(later).find("newer"), std::string::npos);
}

TEST_F(RemoteConfigClientTest, UntrustedCertificateIsRefusedWhateverTheEnvironmentSays) {
    LocalHttpServer https(LocalHttpServer::Scheme::HttpsSelfSigned);
    https.answerJson(R"({"Store": "false"})");
    auto dir = std::filesystem::temp_directory_path() / ("pillars-rc-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto pem = dir / "self-signed.pem";
    std::ofstream(pem) << https.certificatePem();

    // The server itself is sound: a client told to trust its certificate
    // gets the document, so the refusals below are about trust alone.
    {
        httplib::SSLClient trusting("127.0.0.1", https.port());
        trusting.set_ca_cert_path(pem.string());
        auto res = trusting.Get("/config");
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, 200);
    }
    // The baseline includes the trusting client's request. The two refused clients must add
    // nothing to it.
    const int trustedHits = https.hits();

    for (bool pointedAtTheCertificate : {false, true}) {
        SCOPED_TRACE(pointedAtTheCertificate ? "trust variables set" : "plain environment");
        // Declared inside the loop and before the client, so the variables are set when the client
        // is built and are put back after it is destroyed.
        ScopedEnv env;
        if (pointedAtTheCertificate) {
            // What OpenSSL and the curl tool read to find what to trust.
            env.set("SSL_CERT_FILE", pem.string());
            env.set("SSL_CERT_DIR", dir.string());
            env.set("CURL_CA_BUNDLE", pem.string());
        }
        logs.clear();
        RemoteConfigClient client(https.url(), nullptr);
        auto task = fetch(client);
        EXPECT_TRUE(task->isFaulted());
        EXPECT_EQ(client.info().reason, FetchFailureReason::Error);
        EXPECT_FALSE(client.activate());
        ASSERT_EQ(logs.texts().size(), 1u);
        EXPECT_EQ(logs.texts()[0].rfind(failureLine(https.url()), 0), 0u) << logs.texts()[0];
        // The wording matters as well as the failure: a refused connection or a timeout would also
        // be an Error, but would not show that the certificate was the cause.
        EXPECT_NE(logs.texts()[0].find("certificate could not be verified"), std::string::npos)
            << logs.texts()[0];
    }
    EXPECT_EQ(https.hits(), trustedHits) << "no request went past the handshake";
    std::filesystem::remove_all(dir);
}

// Servers of a test authority the client is told to trust (in the test
// alone): an https document follows its redirects to https, never to http.
TEST_F(RemoteConfigClientTest, HttpsDocumentIsNeverRedirectedToPlainHttp) {
    TestCertificateAuthority authority;
    LocalHttpServer first(authority, 2);
    LocalHttpServer second(authority, 3);
    auto dir = std::filesystem::temp_directory_path() / ("pillars-rc-ca-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto pem = dir / "authority.pem";
    std::ofstream(pem) << authority.certificatePem();
    HttpLimits trusting;
    // The authority's certificate is the one setting changed here; everything else keeps its
    // default.
    trusting.trustedCaFile = pem.string();

    server.answerJson(R"({"Store": "plain"})");
    second.answerJson(R"({"Store": "secure"})");
    struct Case {
        const char* name;
        std::string target;
        const char* store;  // what the fetch brings, or nullptr: refused
    };
    // The last row names the host as localhost instead of by number, so the refusal has to go by
    // the scheme and not by a match on the address.
    const Case cases[] = {
        {"straight to the document", "", "secure"},
        {"to another https server", second.url(), "secure"},
        {"to plain http", server.url(), nullptr},
        {"to plain http by name", "http://localhost:" + std::to_string(server.port()) + "/config", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No target means that the first server answers with the document itself, which shows that
        // the trust set up above works without any redirect.
        if (c.target.empty()) {
            first.answerJson(R"({"Store": "secure"})");
        } else {
            first.answer(redirectTo(c.target));
        }
        const int plainHits = server.hits();
        logs.clear();
        RemoteConfigClient client(first.url(), nullptr, trusting);
        auto task = fetch(client);
        if (c.store != nullptr) {
            ASSERT_TRUE(task->isCompleted()) << task->error();
            ASSERT_TRUE(client.activate());
            EXPECT_EQ(client.getValue("Store"), c.store);
        } else {
            EXPECT_TRUE(task->isFaulted());
            EXPECT_EQ(client.info().reason, FetchFailureReason::Error);
            EXPECT_FALSE(client.activate());
            ASSERT_EQ(logs.texts().size(), 1u);
            EXPECT_NE(logs.texts()[0].find("refused a redirect to " + c.target), std::string::npos)
                << logs.texts()[0];
        }
        // Checked for accepted and refused rows alike: a redirect has to be turned down before the
        // plain server is contacted, not after its answer has come.
        EXPECT_EQ(server.hits(), plainHits) << "nothing was asked for in the clear";
    }
    // A plain http address may still move up to https.
    server.answer(redirectTo(second.url()));
    RemoteConfigClient upgraded(server.url(), nullptr, trusting);
    auto task = fetch(upgraded);
    ASSERT_TRUE(task->isCompleted()) << task->error();
    std::filesystem::remove_all(dir);
}

// Quitting gives up a transfer however the server behaves, long before any
// of the client's own limits (ten seconds in all) would end it.
TEST_F(RemoteConfigClientTest, ShutdownGivesUpAHungFetchAtOnce) {
    struct Case {
        const char* name;
        Handler answer;
        bool held;  // the server never gets to its answer
    };
    const Case cases[] = {
        {"no answer", body("{}"), true},
        {"one byte a second", trickle(server, 1s), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer(c.answer);
        if (c.held) {
            server.hold();
        }
        logs.clear();
        // The server's count runs on across the cases, so each one starts from its own baseline.
        const int hits = server.hits();
        // Held by pointer so that the destructor can be run, and timed, at a chosen moment.
        auto client = std::make_unique<RemoteConfigClient>(server.url(), &store);
        auto task = client->fetchAsync(0.0);
        // Both branches wait until the request has reached the server, so that quitting meets a
        // transfer under way. The trickling server is not held, so its hit count is polled
        // instead.
        if (c.held) {
            server.waitUntilHeld();
        } else {
            while (server.hits() == hits) {
                std::this_thread::sleep_for(1ms);
            }
        }
        // A steady clock, because a duration is measured here and the system clock may be set
        // while it runs.
        auto before = std::chrono::steady_clock::now();
        client.reset();
        auto took = std::chrono::steady_clock::now() - before;

        // The task is shared, so it outlives the client. Ending it in the destructor means that
        // nobody who still holds it waits for ever.
        ASSERT_TRUE(task->isDone()) << "every fetch asked for ends";
        EXPECT_TRUE(task->isFaulted());
        EXPECT_EQ(task->error(), "given up as the game quits");
        ASSERT_EQ(logs.texts().size(), 1u);
        EXPECT_EQ(logs.texts()[0], failureLine(server.url()) + "given up as the game quits");
        EXPECT_LT(took, 5s) << "a generous bound; bench/ has the figure";
        server.release();
    }
}

// The wait a server asked for is handed back at the next start: the source
// is not asked before it ends, nor ever more than a day ahead.
TEST_F(RemoteConfigClientTest, RestoredThrottleKeepsTheSourceUnaskedUntilItEnds) {
    server.answerJson(R"({"Store": "false"})");
    const auto now = std::chrono::system_clock::now();
    struct Case {
        const char* name;
        std::chrono::system_clock::time_point until;
        bool asked;
    };
    const Case cases[] = {
        {"an hour ahead", now + 1h, false},
        {"a year ahead", now + 24h * 365, false},
        {"already past", now - 1s, true},
        {"none", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteConfigClient client(server.url(), nullptr);
        // Has to come before the fetch, which looks at the waiting time to decide whether to ask
        // the source.
        client.restoreThrottle(c.until);
        const int hits = server.hits();
        auto task = fetch(client);
        EXPECT_EQ(server.hits() > hits, c.asked);
        EXPECT_EQ(task->isCompleted(), c.asked);
        if (!c.asked) {
            FetchInfo info = client.info();
            EXPECT_EQ(info.reason, FetchFailureReason::Throttled);
            EXPECT_LE(info.throttledEnd, std::min(c.until, std::chrono::system_clock::now() + 24h));
            // The two bounds squeeze the result. For an hour ahead both are exactly that time; for
            // a year ahead it must be 24 hours from a moment between the start of the test and
            // now.
            EXPECT_GE(info.throttledEnd, std::min(c.until, now + 24h));
            EXPECT_EQ(client.throttledUntil(), info.throttledEnd);
        } else {
            // The clock's zero point stands for no wait, and a time already past is reported the
            // same way.
            EXPECT_EQ(client.throttledUntil(), std::chrono::system_clock::time_point{});
        }
    }
}

// A document in the clear could be changed by anyone on the way, and with it
// the collector's address and the ad identifiers: plain http:// is taken
// from this machine alone, without a byte sent elsewhere; file:// stays.
TEST_F(RemoteConfigClientTest, PlainHttpOnlyFromThisMachine) {
    server.answerJson(R"({"Store": "fetched"})");
    const std::string port = std::to_string(server.port());
    auto dir = std::filesystem::temp_directory_path() / ("pillars-rc-plain-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "c.json") << R"({"Store": "fetched"})";
    struct Case {
        std::string source;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:" + port + "/config", true},
        {"http://localhost:" + port + "/config", true},
        {"http://LOCALHOST:" + port + "/config", true},
        {"file://" + (dir / "c.json").string(), true},
        {"http://cdn.example.com/pillars/remote-config.json", false},
        {"http://127.0.0.1.example.com:" + port + "/config", false},
        {"http://10.0.0.1/config", false},
        {"http://[::ffff:127.0.0.1]:" + port + "/config", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        logs.clear();
        RemoteConfigClient client(c.source, nullptr);
        auto task = fetch(client);
        if (c.taken) {
            ASSERT_TRUE(task->isCompleted()) << task->error();
            ASSERT_TRUE(client.activate());
            EXPECT_EQ(client.getValue("Store"), "fetched");
            continue;
        }
        EXPECT_TRUE(task->isFaulted());
        EXPECT_EQ(client.info().reason, FetchFailureReason::Error);
        EXPECT_FALSE(client.activate());
        ASSERT_EQ(logs.texts().size(), 1u);
        EXPECT_EQ(logs.texts()[0],
                  failureLine(c.source) + "plain http:// is taken only from this machine; use https://");
    }
    std::filesystem::remove_all(dir);
}

TEST_F(RemoteConfigClientTest, UnreachableOrForbiddenSourcesAreErrors) {
    std::string missingFile = "file:///nonexistent/pillars/remote-config.json";
    std::string otherScheme = "ftp://127.0.0.1/config";
    for (const std::string& source : {missingFile, otherScheme, server.url("/elsewhere")}) {
        RemoteConfigClient client(source, nullptr);
        auto task = fetch(client);
        EXPECT_TRUE(task->isFaulted()) << source;
        // None of these carries a wait from a server, so the reason must be Error and not
        // Throttled, which would block the next try.
        EXPECT_EQ(client.info().reason, FetchFailureReason::Error) << source;
    }
}

// A local source that is not a regular file fails at once: a pipe nobody
// writes to would otherwise hold the worker, and quitting, for ever.
TEST_F(RemoteConfigClientTest, LocalSourceThatIsNotARegularFileFailsAtOnce) {
    auto dir = std::filesystem::temp_directory_path() / ("pillars-rc-fifo-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const char* name : {"pipe", "folder"}) {
        SCOPED_TRACE(name);
        const std::string source = "file://" + (dir / name).string();
        logs.clear();
        RemoteConfigClient client(source, nullptr);
        // If the pipe were opened in the ordinary blocking way, the wait inside this call would
        // not return.
        auto task = fetch(client);
        EXPECT_TRUE(task->isFaulted());
        EXPECT_EQ(client.info().reason, FetchFailureReason::Error);
        ASSERT_EQ(logs.texts().size(), 1u);
        EXPECT_EQ(logs.texts()[0], failureLine(source) + "cannot read " + (dir / name).string() +
                                       ": it is not a regular file");
    }
    std::filesystem::remove_all(dir);
}

// The outcomes of `fetches` fetches: '.' for a good one, 'x' for a failure.
std::string outcomes(RemoteConfigClient& client, int fetches) {
    std::string s;
    for (int i = 0; i < fetches; ++i) {
        // One fetch ends before the next begins, which keeps the outcomes in order. The age of 0.0
        // rules out cached answers, which would count as good without a hit on the server.
        auto task = client.fetchAsync(0.0);
        task->wait();
        s += task->isCompleted() ? '.' : 'x';
    }
    return s;
}

TEST_F(RemoteConfigClientTest, InjectedFailuresFollowTheSeedAndNeverReachTheServer) {
    server.answerJson(R"({"Store": "false"})");
    auto run = [&](double chance, std::uint64_t seed) {
        // A new client for each run starts its random sequence afresh from the seed, which is why
        // two runs with the same seed can be compared.
        RemoteConfigClient client(server.url(), nullptr);
        client.setFailureChance(chance, seed);
        int hits = server.hits();
        logs.clear();
        std::string seen = outcomes(client, 40);
        auto good = static_cast<std::size_t>(std::count(seen.begin(), seen.end(), '.'));
        // Good fetches and requests must be equal in number: with 22 good out of 40 there are 22
        // hits, and the other 18 leave one log line each.
        EXPECT_EQ(static_cast<std::size_t>(server.hits() - hits), good) << seen;
        EXPECT_EQ(logs.count(failureLine(server.url()) + "simulated failure"), seen.size() - good) << seen;
        return seen;
    };
    std::string first = run(0.5, 7);
    EXPECT_EQ(run(0.5, 7), first) << "the same seed, the same failures";
    EXPECT_NE(run(0.5, 8), first);
    EXPECT_NE(first.find('.'), std::string::npos) << first;
    EXPECT_NE(first.find('x'), std::string::npos) << first;
    // The ends of the range are exact: a chance of 0 never fails and a chance of 1 always does,
    // whatever the seed.
    EXPECT_EQ(run(0.0, 7), std::string(40, '.'));
    EXPECT_EQ(run(1.0, 7), std::string(40, 'x'));
}

TEST_F(RemoteConfigClientTest, CertainInjectedFailureEndsLikeARealOneAndKeepsTheCopy) {
    server.answerJson(R"({"Store": "kept"})");
    RemoteConfigClient client(server.url(), &store);
    const std::string kept = fetchActivateAndKeep(client);
    // Set after the first good fetch, so that there is a kept copy and a cached result for the
    // checks below.
    client.setFailureChance(1.0, 3);
    const int hits = server.hits();
    logs.clear();

    auto task = client.fetchAsync(0.0);
    // Atomic because the continuation may run on another thread than the one that reads the flag.
    std::atomic<bool> sawFailure{false};
    // Waits for the task that continueWith returns, and not only for the fetch, so the flag has
    // been written before it is read. The task's error is the bare reason; the log line adds the
    // source in front of it.
    task->continueWith(
            [&](const AsyncTask& t) { sawFailure = t.isFaulted() && t.error() == "simulated failure"; })
        ->wait();
    EXPECT_TRUE(sawFailure);
    FetchInfo info = client.info();
    EXPECT_EQ(info.status, LastFetchStatus::Failure);
    EXPECT_EQ(info.reason, FetchFailureReason::Error);
    EXPECT_EQ(logs.texts(), std::vector<std::string>{failureLine(server.url()) + "simulated failure"});
    EXPECT_EQ(server.hits(), hits) << "fails before any transfer";
    EXPECT_FALSE(client.activate());
    client.pump();
    EXPECT_EQ(store.readText(kKeptKey), kept);
    EXPECT_EQ(client.getValue("Store"), "kept");

    // The good fetch above is well within an hour old, so it answers this one even though every
    // real fetch would now fail.
    auto cached = client.fetchAsync(3600.0);
    cached->wait();
    EXPECT_TRUE(cached->isCompleted()) << "a fetch the cache answers never goes to the source";

    client.setFailureChance(0.0, 3);
    server.answerJson(R"({"Store": "newer"})");
    EXPECT_NE(fetchActivateAndKeep(client).find("newer"), std::string::npos);
}

TEST_F(RemoteConfigClientTest, ContinuationsRunOnTheWorkerOrOnTheMainThreadAsAsked) {
    server.answerJson("{}");
    RemoteConfigClient client(server.url(), nullptr);
    std::thread::id main = std::this_thread::get_id();
    // This flag is written on the worker and read here, so it is atomic. The other one is meant to
    // be written on this thread and can be a plain bool.
    std::atomic<bool> plainOnWorker{false};
    bool mainRan = false;
    client.checkDependencies([&](DependencyStatus) { plainOnWorker = std::this_thread::get_id() != main; },
                             false);
    client.checkDependencies(
        [&](DependencyStatus s) {
            mainRan = std::this_thread::get_id() == main && s == DependencyStatus::Available;
        },
        true);
    // Waits for the worker alone. The second callback is by then queued for this thread and runs
    // at the pump, not here.
    client.waitIdle();
    EXPECT_TRUE(plainOnWorker);
    EXPECT_FALSE(mainRan) << "waits for the main thread";
    client.pump();
    EXPECT_TRUE(mainRan);

    RemoteConfigClient none("", nullptr);
    // Starts as the opposite of the expected answer, so a callback that never runs fails the test.
    DependencyStatus status = DependencyStatus::Available;
    none.checkDependencies([&](DependencyStatus s) { status = s; }, true);
    none.waitIdle();
    none.pump();
    EXPECT_EQ(status, DependencyStatus::UnavailableMissing);
}

// Sessions that must repeat hold the work back and hand it over at frame
// starts (runHeld), which skip their locks when nothing is held or running.
// Work asked for from any thread before a frame start, and work that held
// work asks for, must still end inside the next frame start that follows it.
TEST_F(RemoteConfigClientTest, HeldWorkEndsInsideTheNextFrameStartAfterItWasAskedFor) {
    server.answerJson(R"({"Store": "fetched"})");
    RemoteConfigClient client(server.url(), nullptr);
    client.holdWork(true);
    client.setDefaults({{"Store", "default"}});
    // The number lets a caller notice a change of values without comparing them. It is noted here
    // to show that activating changes it and fetching does not.
    std::uint64_t version = client.valuesVersion();

    client.runHeld();  // nothing held: returns, changes nothing
    auto task = client.fetchAsync(0.0);
    // Returns although the fetch has not run: held work does not count as work to wait for, or
    // this line would hang.
    client.waitIdle();
    EXPECT_FALSE(task->isDone()) << "held until the frame start";
    client.runHeld();
    // There is no wait on the task here, because runHeld itself has to finish the work before it
    // returns.
    EXPECT_TRUE(task->isCompleted()) << task->error();
    EXPECT_EQ(client.valuesVersion(), version) << "fetched, not yet activated";
    EXPECT_EQ(client.getValue("Store"), "default");
    ASSERT_TRUE(client.activate());
    EXPECT_NE(client.valuesVersion(), version);
    EXPECT_EQ(client.getValue("Store"), "fetched");

    std::shared_ptr<AsyncTask> fromThread;
    std::thread asker([&] { fromThread = client.fetchAsync(0.0); });
    // After the join the other thread's write to fromThread is visible here, and the fetch is sure
    // to have been asked for before the frame start.
    asker.join();
    client.runHeld();
    EXPECT_TRUE(fromThread->isDone()) << "asked for on another thread just before the frame start";

    // Held work that asks for more: the second piece is held in turn, and
    // its answer reaches the main thread at the pump after the frame start
    // that ran it.
    int answers = 0;
    client.checkDependencies(
        [&](DependencyStatus) { client.checkDependencies([&](DependencyStatus) { ++answers; }, true); },
        false);
    // Runs the outer callback alone. The check it asks for arrives while held work is being run
    // and stays for the next runHeld.
    client.runHeld();
    client.pump();
    EXPECT_EQ(answers, 0);
    client.runHeld();
    EXPECT_EQ(answers, 0) << "main-thread work waits for the pump";
    client.pump();
    EXPECT_EQ(answers, 1);
    // One more round finds nothing left over, so the answer is delivered once.
    client.runHeld();
    client.pump();
    EXPECT_EQ(answers, 1);
}

TEST_F(RemoteConfigClientTest, ActivatedValuesOutliveTheRunInTheStore) {
    auto dir = std::filesystem::temp_directory_path() / ("pillars-rc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto doc = dir / "remote-config.json";
    std::ofstream(doc) << R"({"GameFail": "false"})";
    {
        // The store is declared before the client that points to it and so closes after it.
        // Leaving the block closes the database before the next one opens it, as between two runs
        // of the game.
        PreferenceStore disk(dir / "prefs.sqlite3");
        RemoteConfigClient client("file://" + doc.string(), &disk);
        fetch(client);
        client.activate();
        client.pump();
    }
    {
        PreferenceStore disk(dir / "prefs.sqlite3");
        // Another source than the one the value came from, and one that is expected to fail, so
        // the value can come from the store alone.
        RemoteConfigClient offline("http://127.0.0.1:1/config", &disk);
        EXPECT_EQ(offline.getValue("GameFail"), "false") << "kept from the last run";
        fetch(offline);
        EXPECT_FALSE(offline.activate());
        EXPECT_EQ(offline.getValue("GameFail"), "false");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pillars::test
