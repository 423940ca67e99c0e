#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace pillars {

class Button;
class NEWPLAYER;
class TextLabel;

// The revive panel's face: the bones the player has, each choice drawn as
// one the player can take or not, and the first focus on the first choice
// that can be taken (the bones when they pay, else the video when one is
// ready, else the decline), so that one key always leads on.
class ReviveOffer : public ComponentBase<ReviveOffer> {
public:
    Ref<NEWPLAYER> hero;
    Ref<Button> withBones;
    Ref<Button> withVideo;
    Ref<Button> decline;
    Ref<TextLabel> bones;
    std::int32_t price = 3;

    void onEnable() override;
    void update() override;

private:
    void show();
};

}  // namespace pillars
