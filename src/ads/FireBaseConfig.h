#pragma once

#include <memory>

#include "core/AsyncTask.h"
#include "engine/Component.h"
#include "services/Analytics.h"

namespace pillars {

class Engine;
class RemoteConfigClient;

// Drives the ads from the remote configuration: once per run of the game it
// checks the client, sets the defaults of the seven ad parameters, fetches
// with no caching, activates, and raises the identifiers component's Status
// so that its next frame copies the values into the store.
class FireBaseConfig : public ComponentBase<FireBaseConfig> {
public:
    DependencyStatus dependencyStatus = DependencyStatus::UnavailableOther;
    bool isDebugLog = false;

    static FireBaseConfig* Instance(Engine& engine);

    void awake() override;
    void start() override;

    void FetchFireBase();
    std::shared_ptr<AsyncTask> FetchDataAsync();

    // The end of a fetch; runs on the fetch's thread.
    static void FetchComplete(RemoteConfigClient& client, const AsyncTask& task);

private:
    void FireBaseInitilization();
    RemoteConfigClient& client() const;
    bool kept_ = false;
};

}  // namespace pillars
