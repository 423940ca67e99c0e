#include <string>

#include "engine/TextLabel.h"
#include "run/ShownNumber.h"
#include "support/EngineFixture.h"

namespace pillars::test {
namespace {

using ShownNumberTest = EngineTest;

// What a shown number skips is a write to a label that still holds its text:
// handed another label, or its label written by another shown number or by
// anything else (even with the same text, or with the text a label held at
// its start), it writes the label again.
TEST_F(ShownNumberTest, TheLabelItIsHandedShowsTheNumberAfterEveryShow) {
    TextLabel* labels[] = {&make("a").addComponent<TextLabel>("5"), &make("b").addComponent<TextLabel>("5")};
    struct Step {
        int shower;  // which of the two shown numbers
        int label;
        int value;
        const char* writtenBefore;  // into the label, before the show; null for none
    };
    const Step steps[] = {
        {0, 0, 5, nullptr}, {0, 0, 5, nullptr}, {0, 1, 5, nullptr}, {0, 0, 5, nullptr}, {1, 0, 6, nullptr},
        {0, 0, 5, nullptr}, {1, 1, 6, nullptr}, {0, 1, 5, nullptr}, {0, 1, 5, "5"},     {0, 1, 5, "x"},
        {0, 1, 7, nullptr}, {1, 1, 6, nullptr}, {0, 1, 7, nullptr}, {0, 1, 7, "7"},     {0, 0, 7, "7"},
    };
    ShownNumber shown[2];
    for (const Step& step : steps) {
        SCOPED_TRACE("shown number " + std::to_string(step.shower) + " shows " + std::to_string(step.value) +
                     " on label " + std::to_string(step.label));
        TextLabel& label = *labels[step.label];
        TextLabel& other = *labels[1 - step.label];
        const std::string otherBefore = other.text();
        if (step.writtenBefore != nullptr) {
            label.setText(step.writtenBefore);
        }
        shown[step.shower].show(label, step.value);
        EXPECT_EQ(label.text(), std::to_string(step.value));
        EXPECT_EQ(other.text(), otherBefore) << "the other label is left alone";
    }
}

TEST_F(ShownNumberTest, WriteMarksMoveOnWithEveryWriteOfAnyLabel) {
    TextLabel& a = make("a").addComponent<TextLabel>("start");
    TextLabel& b = make("b").addComponent<TextLabel>();
    EXPECT_EQ(a.writeMark(), 0u) << "not yet written";
    EXPECT_EQ(b.writeMark(), 0u);
    a.setText("x");
    const std::uint64_t first = a.writeMark();
    b.setText("x");
    EXPECT_NE(b.writeMark(), first) << "another label's write";
    a.setText("x");
    EXPECT_NE(a.writeMark(), first) << "the same text written again";
    EXPECT_NE(a.writeMark(), b.writeMark());
}

}  // namespace
}  // namespace pillars::test
