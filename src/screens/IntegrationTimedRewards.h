#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"

namespace pillars {

class DailyRewards;

// Counts every claimed daily prize into "MY_REWARD_KEY" and pays it into the
// wallet by its unit, while the component is enabled.
class IntegrationTimedRewards : public ComponentBase<IntegrationTimedRewards> {
public:
    // The units the wallet pays out; a prize of another unit is only counted.
    static constexpr const char* CoinsUnit = "coins";
    static constexpr const char* DiamondsUnit = "diamonds";

    void onEnable() override;
    void onDisable() override;

    void OnClaimPrizeTimedRewards(int index);

private:
    Ref<DailyRewards> rewards_;
    int handler_ = 0;
};

}  // namespace pillars
