#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace pillars {

class Image;
class offsetscript;

// Picks the run's background picture at random.
class backgroundimagemove : public ComponentBase<backgroundimagemove> {
public:
    // The index chosen for this run.
    static std::int32_t rand;
    Ref<Image> background;
    std::vector<std::string> backgroundarray;
    Ref<offsetscript> ofscr;

    void start() override;
};

}  // namespace pillars
