#include "run/ShownNumber.h"

#include "engine/TextLabel.h"

namespace pillars {

void ShownNumber::show(TextLabel& label, std::int32_t value) {
    if (!known_ || value != value_) {
        known_ = true;
        value_ = value;
        text_ = std::to_string(value);
    } else if (label.writeMark() == written_) {
        return;
    }
    label.setText(text_);
    written_ = label.writeMark();
}

}  // namespace pillars
