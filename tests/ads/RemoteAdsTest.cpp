/*
 * Follows the remote configuration from a local HTTP server to the ads: the client fetches a
 * document, a later frame copies seven values into the player's store, and the ads are initialised
 * from that copy. Before any of this, a first start seeds the store from the identifiers in the
 * scene. A test sets the server's answer, flags and stored values first and calls start() last,
 * because loading the scene already seeds and sets the fetch going. Reading the store straight
 * after start() shows the seeding alone; after settle() it shows the copy as well.
 */
#include "ads/FireBaseConfig.h"
#include "ads/MyFireBaseRemoteConfig.h"
#include "ads/adInitialize.h"
#include "services/RemoteConfigClient.h"
#include "support/AdsFixture.h"
#include "support/LocalHttpServer.h"
#include "support/SaveRecorder.h"

namespace pillars::test {
namespace {

// The ad objects with a real remote configuration client on a local server.
class RemoteAdsTest : public SceneFixture {
protected:
    // Its scene is loaded by start(source), once the client is made.
    RemoteAdsTest()
        : SceneFixture({.scene = "", .gameScenes = false, .simulatedAds = true, .analytics = true}) {}

    void SetUp() override {
        SceneFixture::SetUp();
        // Registered before a client exists, hence the check for null: frames may run before
        // start() has made one. From then on the client's results are handed over at the start of
        // a frame.
        engine.addFrameStart([this] {
            if (client) {
                client->pump();
            }
        });
        engine.scenes().add("ads", 0, [this](Engine& e) {
            addAdObjects(e);
            // Read when the scene is loaded and not when it is registered here, so a test can
            // still switch debugLog on, provided it does so before start().
            if (debugLog) {
                FireBaseConfig::Instance(e)->isDebugLog = true;
            }
        });
    }
    void TearDown() override {
        if (client) {
            // A fetch may still be under way when a test ends. Waiting for it keeps it from
            // running on while the server and the store are taken down.
            client->waitIdle();
        }
    }
    void start(const std::string& source) {
        client = std::make_unique<RemoteConfigClient>(source, &store);
        // The engine gets a plain pointer and the fixture keeps ownership. It must be in place
        // before the scene loads, since the objects created there use the client. An empty source
        // makes a client that reports itself unavailable.
        engine.setService<RemoteConfigClient>(client.get());
        engine.loadSceneNow("ads");
    }
    void startWithServer() { start(server.url()); }
    // Frames until the fetch has ended and its copy had a frame to run.
    void settle() {
        // Steps and waits alternate because each needs the other: a frame starts the work,
        // waitIdle() lets it end, and the next frame's pump() delivers the result, which may start
        // more.
        for (int i = 0; i < 5; ++i) {
            engine.step(kStep);
            client->waitIdle();
        }
        engine.step(kStep);
        engine.step(kStep);
    }
    adInitialize& ids() { return *adInitialize::Instance; }

    // Declared before client and so destroyed after it: the client never outlives the server it
    // talks to.
    LocalHttpServer server;
    std::unique_ptr<RemoteConfigClient> client;
    bool debugLog = false;
};

TEST_F(RemoteAdsTest, FirstStartSeedsTheStoreInOrderAndSaves) {
    server.answer([](auto&, httplib::Response& res) { res.status = 500; });
    startWithServer();
    EXPECT_EQ(prefs().readText(keys::Store), "true");
    EXPECT_EQ(prefs().readText(keys::GameFail), "true");
    EXPECT_EQ(prefs().readText(keys::Admobbanner), "true");
    EXPECT_EQ(prefs().readText(keys::APPID), ids().AppID);
    EXPECT_EQ(prefs().readText(keys::Admobebanner), ids().BannerId);
    EXPECT_EQ(prefs().readText(keys::Interstitial), ids().InterstitialId);
    EXPECT_EQ(prefs().readText(keys::orvo), ids().orvoid);
    EXPECT_EQ(prefs().readInt(keys::firsttime), 1);
    // Guards the comparisons above, which would also hold if the identifiers and the stored texts
    // were both empty.
    EXPECT_FALSE(ids().AppID.empty());
}

TEST_F(RemoteAdsTest, OfflineFirstStartKeepsWhatItSeededThroughEveryFrame) {
    // Has to exist before the start, so that it also sees the saves made while the scene loads.
    // Reading the store at the end would miss a blank that was soon overwritten.
    SaveRecorder saves(store);
    server.answer([](auto&, httplib::Response& res) { res.status = 500; });
    startWithServer();
    settle();
    EXPECT_EQ(prefs().readText(keys::Store), "true");
    EXPECT_EQ(prefs().readText(keys::APPID), ids().AppID);
    EXPECT_FALSE(saves.has("Store=")) << "never saved blank, not even for a frame";
    EXPECT_FALSE(saves.has("APPID="));
}

TEST_F(RemoteAdsTest, FirsttimeSkipsTheSeedingForGood) {
    prefs().writeInt(keys::firsttime, 1);
    prefs().writeText(keys::Store, "no");
    server.answer([](auto&, httplib::Response& res) { res.status = 500; });
    startWithServer();
    // Checked before a frame has run. The copy that comes later writes Store whatever firsttime
    // says, so after settle() this value would be gone.
    EXPECT_EQ(prefs().readText(keys::Store), "no");
    EXPECT_FALSE(prefs().has(keys::APPID));
}

TEST_F(RemoteAdsTest, SuccessfulFetchCopiesTheSevenValuesOnTheNextFrame) {
    server.answerJson(R"({"Store": "false", "GameFail": "True", "Admobbanner": "true", "APPID": "remote-app",
                          "Admobebanner": "remote-b", "Interstitial": "remote-i", "orvo": "remote-v", "Other": "x"})");
    startWithServer();
    settle();
    EXPECT_TRUE(logs.contains("Remote config ready!"));
    EXPECT_TRUE(logs.contains("Fetching data..."));
    EXPECT_TRUE(logs.contains("Fetch completed successfully!"));
    EXPECT_EQ(prefs().readText(keys::Store), "false");
    EXPECT_FALSE(prefs().isOn(keys::Store)) << "the store's ad switched off from afar";
    // The document spells it "True", and the capital must not keep it from counting as on.
    EXPECT_TRUE(prefs().isOn(keys::GameFail));
    EXPECT_EQ(prefs().readText(keys::Admobebanner), "remote-b");
    EXPECT_EQ(prefs().readText(keys::APPID), "remote-app");
    // Only the known names are copied; a further parameter in the document never reaches the
    // store.
    EXPECT_FALSE(prefs().has(TextKey{"Other"}));
    EXPECT_EQ(sim.appId(), "remote-app") << "the ads were initialised from the copy";
    // Status marks a copy still to be made, so false means that it has run.
    EXPECT_FALSE(ids().Status.load());
}

TEST_F(RemoteAdsTest, DocumentWithoutTheParametersWritesTheDefaults) {
    prefs().writeInt(keys::firsttime, 1);  // nothing seeded: only the copy writes
    server.answerJson("{}");
    startWithServer();
    settle();
    EXPECT_EQ(prefs().readText(keys::Store), "true");
    EXPECT_EQ(prefs().readText(keys::GameFail), "true");
    EXPECT_EQ(prefs().readText(keys::Admobbanner), "true");
    EXPECT_EQ(prefs().readText(keys::APPID), ids().AppID);
    // An empty document is still a successful fetch. The values then come from the client's
    // defaults, which match the identifiers in the scene.
    EXPECT_EQ(prefs().readText(keys::orvo), ids().orvoid);
}

bool anyStartsWith(const LogCapture& logs, const std::string& prefix) {
    for (const auto& t : logs.texts()) {
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix without scanning the rest of the text.
        if (t.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

TEST_F(RemoteAdsTest, ThrottledFetchSaysUntilWhenAndCopiesNothingNew) {
    server.answer([](auto&, httplib::Response& res) {
        res.status = 429;
        // In seconds, as HTTP defines it for a plain number. The client turns it into the point in
        // time that the log line names.
        res.set_header("Retry-After", "60");
    });
    startWithServer();
    settle();
    EXPECT_TRUE(logs.contains("Fetch encountered an error."));
    // The text is cut off here because the rest depends on when the test runs.
    EXPECT_TRUE(anyStartsWith(logs, "Fetch throttled until 20"));
    EXPECT_FALSE(logs.contains("Fetch completed successfully!"));
}

TEST_F(RemoteAdsTest, ServerErrorSaysUnknownReasonWithItsBlank) {
    prefs().writeInt(keys::firsttime, 1);
    prefs().writeText(keys::Store, "kept");
    server.answer([](auto&, httplib::Response& res) { res.status = 500; });
    startWithServer();
    settle();
    // The space at the end belongs to the logged text.
    EXPECT_TRUE(logs.contains("Fetch failed for unknown reason "));
    // The old value "kept" is replaced although the fetch failed: the copy runs all the same and
    // takes the default.
    EXPECT_EQ(prefs().readText(keys::Store), "true")
        << "the copy waited for the defaults: a failed fetch never leaves a blank";
}

TEST_F(RemoteAdsTest, SecondRemoteConfigurationIsDestroyedAndFetchesNothing) {
    server.answerJson("{}");
    startWithServer();
    settle();
    // Taken once the first fetch is over, so that any further request must come from the scene
    // loaded next.
    int hits = server.hits();
    engine.loadScene("ads");
    settle();
    EXPECT_EQ(server.hits(), hits);
    int configs = 0;
    for (GameObject* o : engine.objects()) {
        configs += o->getComponent<FireBaseConfig>() != nullptr ? 1 : 0;
    }
    EXPECT_EQ(configs, 1);
}

TEST_F(RemoteAdsTest, UnavailableClientIsSilentUnlessDebugLogging) {
    start("");
    settle();
    EXPECT_TRUE(logs.texts().empty() || !logs.contains("Fetching data..."));
    // Being unavailable is no error by itself: with debug logging off, no line of that level may
    // appear.
    for (const auto& l : logs.lines()) {
        EXPECT_NE(l.level, LogLevel::Error) << l.text;
    }
}

TEST_F(RemoteAdsTest, UnavailableClientIsReportedWhenDebugLogging) {
    // Must precede start(), which loads the scene and passes the flag on to the component.
    debugLog = true;
    start("");
    settle();
    EXPECT_TRUE(logs.contains("Could not resolve all Firebase dependencies: UnavailableMissing"));
}

TEST_F(RemoteAdsTest, TestModeUsesTestIdentifiersAndShowsAnInterstitialButNeverSeeds) {
    LaunchOptions options;
    options.adTestMode = true;
    // Registered before the start, because the test identifiers are chosen while the scene loads.
    engine.setService<LaunchOptions>(&options);
    server.answer([](auto&, httplib::Response& res) { res.status = 500; });
    startWithServer();
    EXPECT_EQ(ids().AppID, "ca-app-pub-3940256099942544~3347511713");
    EXPECT_EQ(prefs().readText(keys::Store), "true");
    // Store is written in test mode as well, but without the marker and the identifiers. A later
    // normal start therefore still counts as the first and seeds the real ones.
    EXPECT_FALSE(prefs().has(keys::firsttime));
    EXPECT_FALSE(prefs().has(keys::APPID));
    EXPECT_TRUE(AdsManager::Instance(engine)->showAdmobInsterstitial) << "shown as soon as it loads";
    // The copy from the remote configuration builds the ads again once the
    // client has its defaults; the request carries over to the new load.
    settle();
    // Gives the interstitial built by the copy time to load and come up. The request was made for
    // the one before it, so this also shows that the wish survives the rebuild.
    for (int i = 0; i < 40; ++i) {
        engine.step(kStep);
    }
    EXPECT_EQ(sim.covering().kind, AdSimulation::Covering::Kind::Interstitial);
}

TEST_F(RemoteAdsTest, TwoIdentifierComponentsInOneSceneBothCopyTheLastIsInstance) {
    server.answerJson("{}");
    engine.scenes().add("two", 1, [](Engine& e) {
        addAdObjects(e);
        GameObjectDef def;
        def.name = "second";
        e.createObject(def).addComponent<adInitialize>().AppID = "second-app";
    });
    client = std::make_unique<RemoteConfigClient>(server.url(), &store);
    engine.setService<RemoteConfigClient>(client.get());
    engine.loadSceneNow("two");
    EXPECT_EQ(ids().AppID, "second-app");
    int pending = 0;
    for (GameObject* o : engine.objects()) {
        if (auto* a = o->getComponent<adInitialize>()) {
            // Each component carries its own flag. Both wait for the copy here, although Instance
            // points to just one of them, and both must have cleared it after settle().
            pending += a->Status.load() ? 1 : 0;
        }
    }
    EXPECT_EQ(pending, 2);
    settle();
    for (GameObject* o : engine.objects()) {
        if (auto* a = o->getComponent<adInitialize>()) {
            EXPECT_FALSE(a->Status.load());
        }
    }
}

TEST_F(RemoteAdsTest, SecondLookLogsItsValueRightAwayAndFetchesOnItsOwn) {
    server.answerJson(R"({"Native_GameWin": "false"})");
    client = std::make_unique<RemoteConfigClient>(server.url(), &store);
    engine.setService<RemoteConfigClient>(client.get());
    engine.scenes().add("look", 2, [](Engine& e) {
        GameObjectDef def;
        e.createObject(def).addComponent<MyFireBaseRemoteConfig>();
    });
    engine.loadSceneNow("look");
    settle();
    // The fetched document says "false", yet the log shows "true": the value is read and logged
    // before the answer is in. Only the client holds the new one afterwards.
    EXPECT_TRUE(logs.contains("Fetched Data: true")) << "the default, before the fetch ends";
    EXPECT_TRUE(logs.contains("Fetch completed successfully!"));
    EXPECT_EQ(client->getValue("Native_GameWin"), "false");
    EXPECT_FALSE(prefs().has(keys::Native_GameWin)) << "it writes nothing to the store";
}

}  // namespace
}  // namespace pillars::test
