#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/AdEvent.h"

namespace pillars {

// The mobile ad network: banner views, interstitials and rewarded ads. The
// app registers one with the engine (Engine::setService<AdSdk>). Its events
// are delivered on the main thread at the start of a frame, never inside the
// call that caused them.

enum class AdPosition { TopLeft, Top, TopRight, BottomLeft, Bottom, BottomRight };
// The standard banner (320 x 50) and the medium rectangle (300 x 250).
enum class AdSize { Banner, MediumRectangle };

struct AdDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

struct AdRequest {
    std::vector<std::string> testDevices;
    std::vector<std::string> keywords;
    int gender = 0;  // 0 unknown, 1 male, 2 female
    std::optional<AdDate> birthday;
    std::optional<bool> childDirected;
    std::map<std::string, std::string> extras;
};

class AdRequestBuilder {
public:
    AdRequestBuilder& addTestDevice(std::string id);
    AdRequestBuilder& addKeyword(std::string keyword);
    AdRequestBuilder& setGender(int gender);
    AdRequestBuilder& setBirthday(AdDate date);
    AdRequestBuilder& tagForChildDirectedTreatment(bool childDirected);
    AdRequestBuilder& addExtra(std::string key, std::string value);
    AdRequest build() const { return request_; }

private:
    AdRequest request_;
};

// What a view and an interstitial report as they load and as the player
// opens, closes or leaves them: the same events for both.
struct AdListenerEvents {
    AdEvent<> loaded;
    AdEvent<const std::string&> failedToLoad;
    AdEvent<> opening;
    AdEvent<> closed;
    AdEvent<> leftApplication;
};

// A banner or a medium rectangle.
class AdView : public AdListenerEvents {
public:
    virtual ~AdView() = default;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() = 0;
    virtual void setPosition(AdPosition position) = 0;

    virtual const std::string& unitId() const = 0;
    virtual AdSize size() const = 0;
    virtual AdPosition position() const = 0;
    virtual bool visible() const = 0;
    virtual bool destroyed() const = 0;
};

class InterstitialAd : public AdListenerEvents {
public:
    virtual ~InterstitialAd() = default;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;
    virtual const std::string& unitId() const = 0;
    virtual bool showing() const = 0;
};

struct AdReward {
    std::string type;
    double amount = 0.0;
};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
    virtual const std::string& unitId() const = 0;

    AdEvent<> loaded;
    AdEvent<const std::string&> failedToLoad;
    AdEvent<> opening;
    AdEvent<const std::string&> failedToShow;
    AdEvent<const AdReward&> userEarnedReward;
    AdEvent<> closed;
};

class AdSdk {
public:
    virtual ~AdSdk() = default;
    virtual void initialize(const std::string& appId) = 0;
    virtual std::shared_ptr<AdView> createView(const std::string& unitId, AdSize size,
                                               AdPosition position) = 0;
    virtual std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId) = 0;
    virtual std::shared_ptr<RewardedAd> createRewardedAd(const std::string& unitId) = 0;
};

}  // namespace pillars
