#pragma once

#include <cstdint>
#include <string>

#include "engine/TextLabel.h"

namespace pillars {

// A whole number kept on show in a label every frame. Its text is built
// only when the number changed, and written only then or when something
// else wrote the label since (its write mark moved): a fresh text for the
// same score every frame was most of the run manager's frame, and comparing
// the texts every frame most of the rest. The label always ends up showing
// the number.
class ShownNumber {
public:
    // The test for nothing to do inline: it is the answer in nearly every
    // frame, and the call's entry and exit had cost more than the test.
    void show(TextLabel& label, std::int32_t value) {
        if (!known_ || value != value_ || label.writeMark() != written_) {
            write(label, value);
        }
    }

private:
    void write(TextLabel& label, std::int32_t value);

    bool known_ = false;
    std::int32_t value_ = 0;
    std::string text_;
    // The label's write mark after this wrote it.
    std::uint64_t written_ = 0;
};

}  // namespace pillars
