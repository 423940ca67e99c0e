#include "services/DailyRewards.h"

#include <chrono>
#include <ctime>

#include "core/Log.h"
#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/SharedInstance.h"
#include "engine/TextLabel.h"
#include "storage/PreferenceStore.h"

namespace pillars {

std::int64_t utcNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::int64_t utcDayOf(std::int64_t secondsSince1970) {
    constexpr std::int64_t kDay = 86400;
    std::int64_t day = secondsSince1970 / kDay;
    return secondsSince1970 % kDay < 0 ? day - 1 : day;
}

std::int64_t localToday() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    using namespace std::chrono;
    year_month_day date{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                        day{static_cast<unsigned>(local.tm_mday)}};
    return sys_days(date).time_since_epoch().count();
}

DailyRewards* DailyRewards::Instance(Engine& engine) {
    return SharedInstance<DailyRewards>::find(engine, SharedScope::LoadedScene);
}

void DailyRewards::awake() { engine().setSharedInstance(typeid(DailyRewards), this); }

void DailyRewards::update() {
    bool ready = canClaim();
    if (ready && !ready_) {
        ready_ = true;
        OnClaimReady.raise();
    }
    ready_ = ready;
}

std::int64_t DailyRewards::currentTime() const { return now ? now() : utcNow(); }

bool DailyRewards::canClaim() const {
    if (prizes.empty()) {
        return false;
    }
    PreferenceStore& store = engine().preferences();
    std::string last = entry("lastUtcDay");
    if (store.has(last)) {
        return utcDayOf(currentTime()) > store.readInt(last);
    }
    std::string older = entry("lastDay");
    return !store.has(older) || localToday() > store.readInt(older);
}

std::int64_t DailyRewards::daysUntilClaim() const {
    if (prizes.empty() || canClaim()) {
        return 0;
    }
    PreferenceStore& store = engine().preferences();
    std::string last = entry("lastUtcDay");
    if (store.has(last)) {
        return store.readInt(last) - utcDayOf(currentTime()) + 1;
    }
    return store.readInt(entry("lastDay")) - localToday() + 1;
}

int DailyRewards::nextPrize() const {
    if (prizes.empty()) {
        return 0;
    }
    std::int32_t next = engine().preferences().readInt(entry("next"));
    auto count = static_cast<std::int32_t>(prizes.size());
    return ((next % count) + count) % count;
}

std::optional<DailyPrize> DailyRewards::GetReward(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= prizes.size()) {
        return std::nullopt;
    }
    return prizes[static_cast<std::size_t>(index)];
}

bool DailyRewards::ClaimPrize(int index) {
    if (!canClaim() || index != nextPrize()) {
        return false;
    }
    PreferenceStore& store = engine().preferences();
    store.writeInt(entry("lastUtcDay"), static_cast<std::int32_t>(utcDayOf(currentTime())));
    store.writeInt(entry("next"), (index + 1) % static_cast<int>(prizes.size()));
    ready_ = false;
    OnClaimPrize.raise(index);
    store.save();
    return true;
}

void DailyRewardsPanel::update() {
    DailyRewards* rewards = DailyRewards::Instance(engine());
    if (rewards == nullptr) {
        return;
    }
    bool ready = rewards->canClaim();
    int next = rewards->nextPrize();
    for (std::size_t i = 0; i < claimButtons.size(); ++i) {
        Button* b = claimButtons[i].get();
        if (b == nullptr) {
            continue;
        }
        // The days before the next one in this round have been claimed.
        const bool claimed = static_cast<int>(i) < next;
        const bool today = ready && static_cast<int>(i) == next;
        b->setInteractable(today);
        b->setImage(claimed ? claimedImage : claimImage);
        if (auto* caption = b->gameObject().getComponent<TextLabel>()) {
            const char* word = claimed ? "Claimed" : today ? "Claim" : "Locked";
            if (caption->text() != word) {
                caption->setText(word);
            }
        }
    }
    for (std::size_t i = 0; i < prizeLabels.size(); ++i) {
        TextLabel* label = prizeLabels[i].get();
        std::optional<DailyPrize> prize = rewards->GetReward(static_cast<int>(i));
        if (label != nullptr && prize) {
            label->setText("Day " + std::to_string(i + 1) + ": " + std::to_string(prize->amount) + " " +
                           prize->unit);
        }
    }
    if (TextLabel* s = status.get()) {
        std::int64_t days = rewards->daysUntilClaim();
        s->setText(ready       ? std::string("Your reward for today is ready")
                   : days <= 1 ? std::string("Come back tomorrow for the next one")
                               : "Come back in " + std::to_string(days) + " days for the next one");
    }
}

void DailyRewardsPanel::Claim(int index) {
    DailyRewards* rewards = DailyRewards::Instance(engine());
    if (rewards == nullptr || !rewards->ClaimPrize(index)) {
        log::line("daily reward " + std::to_string(index) + " cannot be claimed now");
    }
}

void DailyRewardsPanel::Close() {
    if (Transform* window = transform().child(0)) {
        window->gameObject().setActive(false);
    }
}

}  // namespace pillars
