#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace pillars {

class Image;

// Picks a background and its matching foreground at random at every start
// of its screen.
class MAINBGRANDOM : public ComponentBase<MAINBGRANDOM> {
public:
    // Element 0 shows the background, element 1 the foreground.
    std::vector<Ref<Image>> bgs;
    std::vector<std::string> bgsprites;
    // Entry r belongs to background entry r.
    std::vector<std::string> forgroundsprite;

    void start() override;
};

}  // namespace pillars
