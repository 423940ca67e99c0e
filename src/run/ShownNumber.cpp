/*
 * Writes a number's cached text to a label.
 */
#include "run/ShownNumber.h"

namespace pillars {

void ShownNumber::write(TextLabel& label, std::int32_t value) {
    if (!known_ || value != value_) {
        known_ = true;
        value_ = value;
        text_ = std::to_string(value);
    }
    label.setText(text_);
    // Read after setText, so that show() does not mistake this write for another's.
    written_ = label.writeMark();
}

}  // namespace pillars
