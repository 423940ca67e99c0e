#pragma once

#include <functional>
#include <string>

namespace pillars {

// Whether the analytics client can be used; 0 is available.
enum class DependencyStatus {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavailableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdateRequired = 5,
    UnavailableUpdating = 6,
    UnavailableOther = 7,
};

const char* dependencyStatusName(DependencyStatus status);

// The analytics client. The app registers one with the engine
// (Engine::setService<Analytics>).
class Analytics {
public:
    virtual ~Analytics() = default;
    // Completes later, on the main thread, with the status.
    virtual void checkDependencies(std::function<void(DependencyStatus)> done) = 0;
    // The client's default app, by name.
    virtual std::string defaultApp() = 0;
    virtual void setCollectionEnabled(bool enabled) = 0;
    virtual void setUserProperty(const std::string& name, const std::string& value) = 0;
    virtual void setUserId(const std::string& id) = 0;
    virtual void setMinimumSessionDuration(double seconds) = 0;
    virtual void setSessionTimeout(double seconds) = 0;
    virtual void logEvent(const std::string& name) = 0;
};

}  // namespace pillars
