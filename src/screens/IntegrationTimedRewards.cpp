#include "screens/IntegrationTimedRewards.h"

#include <cstring>
#include <string>

#include "core/Log.h"
#include "engine/Engine.h"
#include "prefs/Prefs.h"
#include "services/DailyRewards.h"

namespace pillars {

void IntegrationTimedRewards::onEnable() {
    DailyRewards* rewards = DailyRewards::Instance(engine());
    if (rewards == nullptr) {
        log::line("no daily rewards to listen to");
        return;
    }
    rewards_ = Ref<DailyRewards>(rewards);
    handler_ = rewards->OnClaimPrize.add([this](int index) { OnClaimPrizeTimedRewards(index); });
}

void IntegrationTimedRewards::onDisable() {
    if (DailyRewards* rewards = rewards_.get()) {
        rewards->OnClaimPrize.remove(handler_);
    }
    rewards_.reset();
    handler_ = 0;
}

void IntegrationTimedRewards::OnClaimPrizeTimedRewards(int index) {
    DailyRewards* rewards = DailyRewards::Instance(engine());
    std::optional<DailyPrize> prize = rewards != nullptr ? rewards->GetReward(index) : std::nullopt;
    if (!prize) {
        log::line("no daily prize " + std::to_string(index));
        return;
    }
    log::line(prize->unit);
    log::line(std::to_string(prize->amount));
    Prefs prefs(engine().preferences());
    prefs.writeInt(keys::MY_REWARD_KEY, prefs.readInt(keys::MY_REWARD_KEY, 0) + prize->amount);
    if (prize->unit == CoinsUnit) {
        prefs.writeInt(keys::Coins, prefs.readInt(keys::Coins) + prize->amount);
    } else if (prize->unit == DiamondsUnit) {
        prefs.writeInt(keys::Diamond, prefs.readInt(keys::Diamond) + prize->amount);
    }
    prefs.save();
}

}  // namespace pillars
