#pragma once

#include <functional>
#include <string>

namespace pillars {

// How a shown video ended.
enum class ShowResult { Failed, Skipped, Finished };

const char* showResultName(ShowResult result);

// The second ad network, which shows rewarded videos. The app registers one
// with the engine (Engine::setService); without one, no video is ever ready.
class VideoNetwork {
public:
    virtual ~VideoNetwork() = default;
    virtual void initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool isInitialized() const = 0;
    // Readiness of the default placement, or of a named one.
    virtual bool isReady() const = 0;
    virtual bool isReady(const std::string& placement) const = 0;
    virtual void show(const std::string& placement) = 0;
    virtual void show(const std::string& placement, std::function<void(ShowResult)> onResult) = 0;
};

}  // namespace pillars
