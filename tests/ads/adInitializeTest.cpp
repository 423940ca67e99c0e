#include <optional>

#include "ads/adInitialize.h"
#include "prefs/Prefs.h"
#include "services/RemoteConfigClient.h"
#include "support/AdsFixture.h"
#include "support/LocalHttpServer.h"
#include "support/SaveRecorder.h"

namespace pillars::test {
namespace {

constexpr const char* kTestAppId = "ca-app-pub-3940256099942544~3347511713";
constexpr const char* kTestBannerId = "ca-app-pub-3940256099942544/6300978111";
constexpr const char* kTestInterstitialId = "ca-app-pub-3940256099942544/1033173712";

// The video network as the game sees it, keeping what it was started with.
class RecordingVideo : public VideoNetwork {
public:
    explicit RecordingVideo(VideoNetwork& inner) : inner_(inner) {}
    void initialize(const std::string& gameId, bool testMode) override {
        startedWith = gameId;
        startedInTestMode = testMode;
        inner_.initialize(gameId, testMode);
    }
    bool isInitialized() const override { return inner_.isInitialized(); }
    bool isReady() const override { return inner_.isReady(); }
    bool isReady(const std::string& placement) const override { return inner_.isReady(placement); }
    void show(const std::string& placement) override { inner_.show(placement); }
    void show(const std::string& placement, std::function<void(ShowResult)> onResult) override {
        inner_.show(placement, std::move(onResult));
    }

    std::optional<std::string> startedWith;
    bool startedInTestMode = false;

private:
    VideoNetwork& inner_;
};

// One launch of the game on a store that outlives it: the ad objects with
// their own engine, simulated networks and remote configuration client.
struct Launch {
    static constexpr float kStep = 1.0f / 60.0f;

    Launch(PreferenceStore& store, const std::string& source, bool testMode = false) {
        options.adTestMode = testMode;
        engine.setPreferences(&store);
        engine.setService<AdSdk>(&sim.adSdk());
        engine.setService<VideoNetwork>(&video);
        engine.setService<Analytics>(&analytics);
        engine.setService<LaunchOptions>(&options);
        client = std::make_unique<RemoteConfigClient>(source, &store);
        engine.setService<RemoteConfigClient>(client.get());
        engine.addFrameStart([this] {
            sim.pump(engine.time().unscaledTime());
            client->pump();
        });
        engine.scenes().add("ads", 0, [](Engine& e) { addAdObjects(e); });
        engine.loadSceneNow("ads");
        // The fetch ends, its copy has a frame to run, the ads load.
        for (int i = 0; i < 5; ++i) {
            engine.step(kStep);
            client->waitIdle();
        }
        for (int i = 0; i < 40; ++i) {
            engine.step(kStep);
        }
    }
    ~Launch() { client->waitIdle(); }
    Launch(const Launch&) = delete;
    Launch& operator=(const Launch&) = delete;

    AdsManager& ads() { return *AdsManager::Instance(engine); }

    Engine engine;
    AdSimulationDef def;
    AdSimulation sim{def, engine.random()};
    RecordingVideo video{sim.videoNetwork()};
    FakeAnalytics analytics;
    LaunchOptions options;
    std::unique_ptr<RemoteConfigClient> client;
};

// The values the game's own scene gives its identifiers component.
const std::map<std::string, std::string> kDefaults = {
    {"Store", "true"},
    {"GameFail", "true"},
    {"Admobbanner", "true"},
    {"APPID", "pillars-app~0001"},
    {"Admobebanner", "pillars-app/banner-0001"},
    {"Interstitial", "pillars-app/interstitial-0001"},
    {"orvo", "pillars-video-0001"},
};

// A JSON text for a document's value: control bytes as \u escapes, other
// bytes (UTF-8 included) as they are.
std::string jsonText(const std::string& value) {
    std::string out = "\"";
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

class adInitializeLaunchTest : public ::testing::Test {
protected:
    void SetUp() override { log::setStderrEnabled(false); }
    void TearDown() override { log::setStderrEnabled(true); }
    std::string offline() const { return "file:///nonexistent/pillars-remote-config.json"; }

    PreferenceStore store = PreferenceStore::openInMemory();
    LogCapture logs;
    LocalHttpServer server;
};

// A document that names only some parameters leaves the others at their
// defaults, in the store and in the ads, at that launch and at the next one
// without network, when the client has kept only what the document said and
// the first frame's copy comes before the defaults.
TEST_F(adInitializeLaunchTest, ParametersTheDocumentLeavesOutKeepTheirDefaultsOnlineAndOffline) {
    server.answerJson(R"({"Store": "true"})");
    {
        Launch online(store, server.url());
        EXPECT_EQ(online.video.startedWith, kDefaults.at("orvo"));
    }
    SaveRecorder saves(store);
    Launch next(store, offline());
    for (const auto& [key, value] : kDefaults) {
        EXPECT_EQ(store.readText(key), value) << key;
        EXPECT_FALSE(saves.has(key + "=")) << key << " saved blank";
    }
    EXPECT_EQ(next.video.startedWith, kDefaults.at("orvo")) << "the video network's game id";
    EXPECT_EQ(next.sim.appId(), kDefaults.at("APPID"));
    EXPECT_EQ(next.ads().bannerView->unitId(), kDefaults.at("Admobebanner"));
    EXPECT_EQ(next.ads().interstitial->unitId(), kDefaults.at("Interstitial"));
}

// Test mode stands for the whole session: the remote configuration's own
// identifiers, fetched now or kept from an earlier launch, reach neither the
// ads nor the store.
TEST_F(adInitializeLaunchTest, TestModeKeepsTheTestIdentifiersWhateverTheRemoteConfigurationHolds) {
    server.answerJson(R"({"APPID": "prod-app", "Admobebanner": "prod-banner",
                          "Interstitial": "prod-interstitial", "orvo": "prod-video"})");
    {
        Launch production(store, server.url());
        ASSERT_EQ(production.sim.appId(), "prod-app");
    }
    struct Case {
        const char* name;
        bool online;
    };
    for (const Case& c : {Case{"fetched", true}, Case{"kept from the last launch", false}}) {
        SCOPED_TRACE(c.name);
        Launch test(store, c.online ? server.url() : offline(), true);
        EXPECT_EQ(test.sim.appId(), kTestAppId);
        EXPECT_EQ(test.ads().bannerView->unitId(), kTestBannerId);
        EXPECT_EQ(test.ads().interstitial->unitId(), kTestInterstitialId);
        EXPECT_TRUE(test.video.startedInTestMode);
        EXPECT_EQ(test.video.startedWith, kDefaults.at("orvo")) << "test mode keeps the scene's game id";
        EXPECT_EQ(store.readText("APPID"), "prod-app") << "the player's own identifiers stay as they were";
        EXPECT_EQ(store.readText("Admobebanner"), "prod-banner");
    }
}

// Each value from the document is taken only in the shape the game uses;
// any other keeps what the store held and is logged with its bytes escaped.
TEST_F(adInitializeLaunchTest, ValueOfTheWrongShapeKeepsTheStoredOneAndIsLoggedEscaped) {
    struct Case {
        const char* name;
        std::string key;
        std::string value;
        std::string logged;  // as the refusal line shows it
    };
    const Case cases[] = {
        {"flag with a control byte", "Store", "off\x1b", "off\\x1b"},
        {"flag with a line break", "GameFail", "false\n", "false\\n"},
        {"65-character flag", "Admobbanner", std::string(65, 'n'), std::string(64, 'n') + "... (65 bytes)"},
        {"empty identifier", "APPID", "", ""},
        {"terminal title", "APPID", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        {"line break", "Interstitial", "a\r\nb", "a\\r\\nb"},
        {"blank in an identifier", "Interstitial", "ca-app-pub/1 2", "ca-app-pub/1 2"},
        {"bidi override", "orvo", "game\xe2\x80\xaeid", "game\\u202eid"},
        {"quote and backslash", "orvo", "a\"b\\c", "a\"b\\\\c"},
        {"257 characters", "Admobebanner", std::string(257, 'a'), std::string(64, 'a') + "... (257 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store = PreferenceStore::openInMemory();
        logs.clear();
        server.answerJson("{" + jsonText(c.key) + ": " + jsonText(c.value) + "}");
        Launch launch(store, server.url());
        EXPECT_EQ(store.readText(c.key), kDefaults.at(c.key)) << "the seeded value stays";
        EXPECT_TRUE(logs.contains("remote config: refused " + c.key + " \"" + c.logged +
                                  "\"; the stored value stays"));
        for (const std::string& line : logs.texts()) {
            for (unsigned char ch : line) {
                ASSERT_TRUE(ch >= 0x20 && ch < 0x7f) << "a raw byte " << int{ch} << " in: " << line;
            }
        }
    }
}

// An operator switches an ad off with whatever word comes to mind: the text
// is kept as given, and only "true" and "True" are on.
TEST_F(adInitializeLaunchTest, AnyShortPrintableFlagIsTakenAndOnlyTrueIsOn) {
    struct Case {
        std::string value;
        bool on;
    };
    const Case cases[] = {{"FALSE", false},  {"0", false},     {"off", false},
                          {"TRUE", false},   {"true ", false}, {"", false},
                          {"no way", false}, {"True", true},   {"true", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        store = PreferenceStore::openInMemory();
        logs.clear();
        server.answerJson("{\"Store\": " + jsonText(c.value) + ", \"GameFail\": " + jsonText(c.value) + "}");
        Launch launch(store, server.url());
        EXPECT_EQ(store.readText("Store"), c.value);
        EXPECT_EQ(store.readText("GameFail"), c.value);
        EXPECT_EQ(isAdFlagOn(store.readText("Store")), c.on);
        EXPECT_FALSE(logs.contains("remote config: refused"));
    }
}

TEST_F(adInitializeLaunchTest, ValuesOfTheRightShapeAreTakenUpToTheLongestIdentifier) {
    const std::string longest = std::string(250, 'x') + "~/._:-";
    server.answerJson(R"({"Store": "false", "GameFail": "False", "Admobbanner": "True", "APPID": ")" +
                      longest + R"(", "Interstitial": "ca-app-pub-1/2", "orvo": "Video:09"})");
    Launch launch(store, server.url());
    EXPECT_EQ(store.readText("Store"), "false");
    EXPECT_EQ(store.readText("GameFail"), "False");
    EXPECT_EQ(store.readText("Admobbanner"), "True");
    EXPECT_EQ(store.readText("APPID"), longest);
    EXPECT_EQ(launch.sim.appId(), longest);
    EXPECT_EQ(store.readText("Interstitial"), "ca-app-pub-1/2");
    EXPECT_EQ(store.readText("orvo"), "Video:09");
    EXPECT_FALSE(logs.contains("remote config: refused"));
}

}  // namespace
}  // namespace pillars::test
