#pragma once

#include <stdexcept>

#include <gtest/gtest.h>

#include "ads/ADCalling.h"
#include "ads/AdsManager.h"
#include "core/Log.h"
#include "engine/Engine.h"
#include "prefs/Prefs.h"
#include "scenes/AdObjects.h"
#include "scenes/LaunchOptions.h"
#include "services/AdSimulation.h"
#include "storage/PreferenceStore.h"

namespace pillars::test {

// An analytics client that keeps what it was told, and can be made to fail.
class FakeAnalytics : public Analytics {
public:
    void checkDependencies(std::function<void(DependencyStatus)> done) override { pending.push_back(done); }
    std::string defaultApp() override { return "app"; }
    void setCollectionEnabled(bool enabled) override { collecting = enabled; }
    void setUserProperty(const std::string& name, const std::string& value) override {
        properties.emplace_back(name, value);
    }
    void setUserId(const std::string& id) override { userId = id; }
    void setMinimumSessionDuration(double seconds) override { minimumSession = seconds; }
    void setSessionTimeout(double seconds) override { timeout = seconds; }
    void logEvent(const std::string& name) override {
        if (throwOnLog) {
            throw std::runtime_error("client is gone");
        }
        events.push_back(name);
    }
    void complete(DependencyStatus status) {
        auto checks = std::move(pending);
        pending.clear();
        for (auto& c : checks) {
            c(status);
        }
    }

    std::vector<std::function<void(DependencyStatus)>> pending;
    bool collecting = false;
    std::vector<std::pair<std::string, std::string>> properties;
    std::string userId;
    double minimumSession = 0;
    double timeout = 0;
    std::vector<std::string> events;
    bool throwOnLog = false;
};

// A scene with the ad objects, on the simulated networks, stepped at 60 Hz.
class AdsTest : public ::testing::Test {
protected:
    static constexpr float kStep = 1.0f / 60.0f;

    void SetUp() override {
        log::setStderrEnabled(false);
        engine.setPreferences(&store);
        engine.setService<AdSdk>(&sim.adSdk());
        engine.setService<VideoNetwork>(&sim.videoNetwork());
        engine.setService<Analytics>(&analytics);
        engine.addFrameStart([this] { sim.pump(engine.time().unscaledTime()); });
        engine.scenes().add("ads", 0, [](Engine& e) { addAdObjects(e); });
        engine.loadSceneNow("ads");
        frames(1);
        logs.clear();
    }
    void TearDown() override { log::setStderrEnabled(true); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine.step(kStep);
        }
    }
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    AdsManager& ads() { return *AdsManager::Instance(engine); }
    ADCalling& calling() { return *ADCalling::Instance(engine); }
    Prefs prefs() { return Prefs(store); }
    void setFlag(FlagKey key, const char* value) { prefs().writeText(key, value); }

    PreferenceStore store = PreferenceStore::openInMemory();
    LogCapture logs;
    Engine engine;
    AdSimulationDef def;
    AdSimulation sim{def, engine.random()};
    FakeAnalytics analytics;
};

}  // namespace pillars::test
