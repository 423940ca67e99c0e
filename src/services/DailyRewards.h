#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace pillars {

class Button;
class Engine;
class TextLabel;

// One prize of the daily rewards: so many of a unit ("coins", say).
struct DailyPrize {
    std::string unit;
    std::int32_t amount = 0;
};

// Handlers of one event, added and removed by the id add returns.
template <class... Args>
class RewardEvent {
public:
    using Handler = std::function<void(Args...)>;
    int add(Handler handler) {
        handlers_.emplace_back(next_, std::move(handler));
        return next_++;
    }
    void remove(int id) {
        std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
    }
    void raise(Args... args) const {
        // A copy: a handler may add or remove handlers while it runs.
        auto handlers = handlers_;
        for (auto& h : handlers) {
            h.second(args...);
        }
    }
    std::size_t size() const { return handlers_.size(); }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int next_ = 1;
};

// The instant a claim is judged at, in seconds since 1970 (UTC). The
// default reads the system clock.
using RewardClock = std::function<std::int64_t()>;
std::int64_t utcNow();
// The local calendar date of now (the zone the system is set to), counted in
// days from 1970.
std::int64_t localToday();
// The UTC calendar date of an instant, counted in days from 1970.
std::int64_t utcDayOf(std::int64_t secondsSince1970);

// Daily rewards: a row of prizes, one claimed per calendar day, in order
// (the first prize, the next day the second, and so on, round again after
// the last). What a prize is worth is for whoever listens to the claim.
//
// Days are UTC days, so that moving between time zones, or setting another
// zone, moves no claim: one claim per UTC day at most. A clock put back
// allows no claim until its day is past the last claim's again.
//
// Its progress is kept in the preference store under its own entries,
// "<storePrefix>.lastUtcDay" and "<storePrefix>.next", saved at each claim.
// A save from before days were UTC ones has "<storePrefix>.lastDay", a local
// date, instead; the first claim after it is judged by the local date.
class DailyRewards : public ComponentBase<DailyRewards> {
public:
    // The daily rewards of the loaded scene: the last one to wake, or else
    // the first one found.
    static DailyRewards* Instance(Engine& engine);

    std::vector<DailyPrize> prizes;
    std::string storePrefix = "DailyRewards";
    RewardClock now;

    // The index of each prize claimed, after the claim is recorded.
    RewardEvent<int> OnClaimPrize;
    // A claim has become possible: when it is seen first and on each new day.
    RewardEvent<> OnClaimReady;

    void awake() override;
    void update() override;

    bool canClaim() const;
    // Days until the next claim can be made: 0 when one can now, 1 when the
    // next is tomorrow, more after a clock put back.
    std::int64_t daysUntilClaim() const;
    // The prize the next claim gives.
    int nextPrize() const;
    std::optional<DailyPrize> GetReward(int index) const;
    // Claims prize `index` when a claim is possible and it is the next one.
    bool ClaimPrize(int index);

private:
    std::int64_t currentTime() const;
    std::string entry(const char* name) const { return storePrefix + "." + name; }

    bool ready_ = false;
};

// The daily rewards panel. The first child of its object is the window; the
// window's claim buttons (one per prize, in order) and labels are set on it.
class DailyRewardsPanel : public ComponentBase<DailyRewardsPanel> {
public:
    // Each day's button shows where it stands: claimed (a done button, not
    // pressed again), today's (the one claim to make now) or locked.
    std::vector<Ref<Button>> claimButtons;
    std::vector<Ref<TextLabel>> prizeLabels;
    Ref<TextLabel> status;
    std::string claimImage = "button";
    std::string claimedImage = "button-done";

    void update() override;

    // The window's buttons.
    void Claim(int index);
    void Close();
};

}  // namespace pillars
