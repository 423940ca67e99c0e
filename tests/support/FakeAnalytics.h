#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "services/Analytics.h"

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

}  // namespace pillars::test
