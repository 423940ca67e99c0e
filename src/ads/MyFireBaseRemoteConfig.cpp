#include "ads/MyFireBaseRemoteConfig.h"

#include "ads/FetchReport.h"
#include "core/Log.h"
#include "engine/Engine.h"
#include "services/RemoteConfigClient.h"

namespace pillars {

MyFireBaseRemoteConfig::MyFireBaseRemoteConfig(const MyFireBaseRemoteConfig& other)
    : ComponentBase<MyFireBaseRemoteConfig>(other),
      dependencyStatus(std::make_shared<std::atomic<DependencyStatus>>(other.dependencyStatus->load())) {}

RemoteConfigClient* MyFireBaseRemoteConfig::client() const { return engine().service<RemoteConfigClient>(); }

void MyFireBaseRemoteConfig::start() {
    RemoteConfigClient* c = client();
    if (c == nullptr) {
        log::error("Could not resolve all Firebase dependencies: UnavailableMissing");
        return;
    }
    // The callback holds what it needs itself: the component may be gone
    // by the time it runs, on another thread.
    auto status = dependencyStatus;
    c->checkDependencies(
        [c, status](DependencyStatus s) {
            status->store(s);
            if (s == DependencyStatus::Available) {
                InitializeFirebase(*c);
            } else {
                log::error(std::string("Could not resolve all Firebase dependencies: ") +
                           dependencyStatusName(s));
            }
        },
        false);
}

void MyFireBaseRemoteConfig::InitializeFirebase(RemoteConfigClient& client) {
    client.setDefaults({{"Native_GameWin", "true"}});
    log::line("Remote config ready!");
    fetch(client);
    show(client);
}

void MyFireBaseRemoteConfig::FetchFireBase() {
    if (RemoteConfigClient* c = client()) {
        fetch(*c);
        show(*c);
    }
}

void MyFireBaseRemoteConfig::ShowData() {
    if (RemoteConfigClient* c = client()) {
        show(*c);
    }
}

std::shared_ptr<AsyncTask> MyFireBaseRemoteConfig::FetchDataAsync() {
    RemoteConfigClient* c = client();
    return c != nullptr ? fetch(*c) : nullptr;
}

void MyFireBaseRemoteConfig::show(RemoteConfigClient& client) {
    log::line("Fetched Data: " + client.getValue("Native_GameWin"));
}

std::shared_ptr<AsyncTask> MyFireBaseRemoteConfig::fetch(RemoteConfigClient& client) {
    log::line("Fetching data...");
    RemoteConfigClient* cp = &client;
    return client.fetchAsync(0.0)->continueWith([cp](const AsyncTask& task) { FetchComplete(*cp, task); });
}

void MyFireBaseRemoteConfig::FetchComplete(RemoteConfigClient& client, const AsyncTask& task) {
    if (reportFetchEnd(client, task, "Fetch failed for unknown reason")) {
        client.activate();
    }
}

}  // namespace pillars
