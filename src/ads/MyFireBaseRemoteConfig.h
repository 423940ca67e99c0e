#pragma once

#include <atomic>
#include <memory>

#include "core/AsyncTask.h"
#include "engine/Component.h"
#include "services/Analytics.h"

namespace pillars {

class RemoteConfigClient;

// A second, independent look at the remote configuration: sets a default
// for "Native_GameWin", fetches and activates, and only logs that value. Its
// dependency callback is a plain continuation, so everything after the
// check may run on the client's thread; it touches nothing of the scene.
class MyFireBaseRemoteConfig : public ComponentBase<MyFireBaseRemoteConfig> {
public:
    MyFireBaseRemoteConfig() = default;
    MyFireBaseRemoteConfig(const MyFireBaseRemoteConfig& other);

    // Written by the check's callback, on whatever thread it runs.
    std::shared_ptr<std::atomic<DependencyStatus>> dependencyStatus =
        std::make_shared<std::atomic<DependencyStatus>>(DependencyStatus::UnavailableOther);

    void start() override;

    void FetchFireBase();
    void ShowData();
    std::shared_ptr<AsyncTask> FetchDataAsync();

    static void FetchComplete(RemoteConfigClient& client, const AsyncTask& task);

private:
    static void InitializeFirebase(RemoteConfigClient& client);
    static std::shared_ptr<AsyncTask> fetch(RemoteConfigClient& client);
    static void show(RemoteConfigClient& client);
    RemoteConfigClient* client() const;
};

}  // namespace pillars
