#include "screens/ReviveOffer.h"

#include <string>

#include "engine/Button.h"
#include "engine/TextLabel.h"
#include "run/NEWPLAYER.h"

namespace pillars {

// On the frame the panel opens, before a key can reach it, and on every
// frame after, as a video may come ready while it is open.
void ReviveOffer::onEnable() { show(); }

void ReviveOffer::update() { show(); }

void ReviveOffer::show() {
    NEWPLAYER* h = hero.get();
    if (h == nullptr) {
        return;
    }
    const std::int32_t have = h->cherrycount;
    const bool affordable = have >= price;
    if (TextLabel* l = bones.get()) {
        std::string text = "You have " + std::to_string(have) + (have == 1 ? " bone" : " bones");
        if (l->text() != text) {
            l->setText(text);
        }
    }
    Button* paid = withBones.get();
    Button* video = withVideo.get();
    Button* no = decline.get();
    if (paid != nullptr) {
        paid->setLooksAvailable(affordable);
    }
    const bool videoReady = video != nullptr && video->canClick();
    Button* first = affordable && paid != nullptr ? paid : videoReady ? video : no;
    for (Button* b : {paid, video, no}) {
        if (b != nullptr) {
            b->setDefaultFocus(b == first);
        }
    }
}

}  // namespace pillars
