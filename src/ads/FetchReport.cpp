#include "ads/FetchReport.h"

#include "core/AsyncTask.h"
#include "core/Log.h"
#include "services/RemoteConfigClient.h"

namespace pillars {

bool reportFetchEnd(RemoteConfigClient& client, const AsyncTask& task, const char* failedText) {
    if (task.isCanceled()) {
        log::line("Fetch canceled.");
    } else if (task.isFaulted()) {
        log::line("Fetch encountered an error.");
    } else if (task.isCompleted()) {
        log::line("Fetch completed successfully!");
    }
    FetchInfo info = client.info();
    switch (info.status) {
        case LastFetchStatus::Pending:
            log::line("Latest Fetch call still pending.");
            return false;
        case LastFetchStatus::Failure:
            if (info.reason == FetchFailureReason::Throttled) {
                log::line("Fetch throttled until " + formatThrottleEnd(info.throttledEnd));
            } else if (info.reason == FetchFailureReason::Error) {
                log::line(failedText);
            }
            return false;
        case LastFetchStatus::Success:
            return true;
    }
    return false;
}

}  // namespace pillars
