#include "ads/FireBaseConfig.h"

#include <map>
#include <stdexcept>

#include "ads/FetchReport.h"
#include "ads/adInitialize.h"
#include "core/Log.h"
#include "engine/Engine.h"
#include "engine/SharedInstance.h"
#include "services/RemoteConfigClient.h"

namespace pillars {

FireBaseConfig* FireBaseConfig::Instance(Engine& engine) {
    return SharedInstance<FireBaseConfig>::find(engine);
}

RemoteConfigClient& FireBaseConfig::client() const {
    auto* c = engine().service<RemoteConfigClient>();
    if (c == nullptr) {
        throw std::runtime_error("no remote configuration client");
    }
    return *c;
}

void FireBaseConfig::awake() { kept_ = SharedInstance<FireBaseConfig>::claim(*this); }

void FireBaseConfig::start() {
    // A duplicate is on its way out and takes no part.
    if (!kept_) {
        return;
    }
    try {
        FireBaseInitilization();
    } catch (const std::exception& e) {
        if (isDebugLog) {
            log::line(std::string("Exception Generated") + e.what());
        }
    }
}

void FireBaseConfig::FireBaseInitilization() {
    Ref<FireBaseConfig> self(this);
    client().checkDependencies(
        [self](DependencyStatus status) {
            FireBaseConfig* me = self.get();
            if (me == nullptr) {
                return;
            }
            me->dependencyStatus = status;
            if (status != DependencyStatus::Available) {
                if (me->isDebugLog) {
                    log::error(std::string("Could not resolve all Firebase dependencies: ") +
                               dependencyStatusName(status));
                }
                return;
            }
            // Without an identifiers component the defaults cannot be made:
            // no defaults, no fetch.
            adInitialize* ids = adInitialize::Instance.get();
            if (ids == nullptr) {
                if (me->isDebugLog) {
                    log::line("Exception Generatedno ad identifiers component is loaded");
                }
                return;
            }
            std::map<std::string, std::string> defaults;
            for (TextKey key : remoteMirroredKeys) {
                defaults.emplace(std::string(key.name), ids->remoteDefault(key));
            }
            me->client().setDefaults(defaults);
            log::line("Remote config ready!");
            me->FetchDataAsync();
        },
        true);
}

void FireBaseConfig::FetchFireBase() { FetchDataAsync(); }

std::shared_ptr<AsyncTask> FireBaseConfig::FetchDataAsync() {
    log::line("Fetching data...");
    RemoteConfigClient& c = client();
    std::shared_ptr<AsyncTask> fetch = c.fetchAsync(0.0);
    RemoteConfigClient* cp = &c;
    return fetch->continueWith([cp](const AsyncTask& task) { FetchComplete(*cp, task); });
}

void FireBaseConfig::FetchComplete(RemoteConfigClient& client, const AsyncTask& task) {
    if (reportFetchEnd(client, task, "Fetch failed for unknown reason ")) {
        client.activate();
        adInitialize::raiseInstanceStatus();
    }
}

}  // namespace pillars
