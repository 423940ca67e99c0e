#pragma once

namespace pillars {

class AsyncTask;
class RemoteConfigClient;

// Logs how a remote configuration fetch ended, as both remote configuration
// components do, and tells whether it succeeded. `failedText` is the line
// for a failure whose reason is an error.
bool reportFetchEnd(RemoteConfigClient& client, const AsyncTask& task, const char* failedText);

}  // namespace pillars
