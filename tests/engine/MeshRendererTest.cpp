#include <map>
#include <string>

#include <gtest/gtest.h>

#include "engine/MeshRenderer.h"

namespace pillars::test {
namespace {

// Properties that sort next to each other, one the start of another: each
// keeps its own offset however the sets interleave, a property set again is
// the same one, and one never set reads no offset.
TEST(MaterialTest, EachPropertyKeepsItsOwnOffset) {
    Material m;
    struct Step {
        const char* property;
        Vec2 offset;
    };
    const Step steps[] = {
        {"_MainTex", {0.5f, 0.0f}},  {"_MainTe", {1.0f, 2.0f}}, {"_MainTexX", {-1.0f, 0.25f}},
        {"_MainTex", {0.75f, 0.0f}}, {"", {3.0f, 3.0f}},        {"_MainTe", {0.0f, -0.0f}}};
    std::map<std::string, Vec2> expected;
    for (const Step& step : steps) {
        m.setTextureOffset(step.property, step.offset);
        expected[step.property] = step.offset;
        for (const auto& [property, offset] : expected) {
            SCOPED_TRACE("after setting \"" + std::string(step.property) + "\", reading \"" + property +
                         "\"");
            EXPECT_EQ(m.textureOffset(property).x, offset.x);
            EXPECT_EQ(m.textureOffset(property).y, offset.y);
        }
    }
    EXPECT_EQ(m.textureOffset("_Main").x, 0.0f) << "never set";
    EXPECT_EQ(m.textureOffset("_Main").y, 0.0f);
}

}  // namespace
}  // namespace pillars::test
