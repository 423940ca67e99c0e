/*
 * Checks that instantiating a template yields an independent live copy. Part carries plain values,
 * a hook counter and two references, and the tests compare the copy's Part with the template's
 * after instantiate.
 */
#include <gtest/gtest.h>

#include "engine/Ref.h"
#include "support/EngineFixture.h"

namespace pillars::test {
namespace {

struct Part : ComponentBase<Part> {
    int height = 0;
    std::string label;
    int awakes = 0;
    Ref<Part> partner;  // inside the template: must follow the copy
    ObjectRef outside;  // outside the template: must stay
    void awake() override { ++awakes; }
    // Both references are offered to the map in the same way; it redirects the one whose target
    // was copied and leaves the other as it was.
    void remapReferences(const ReferenceMap& map) override {
        map.remap(partner);
        map.remap(outside);
    }
};

TEST_F(EngineTest, CopyCarriesFieldValuesChildrenAndPlace) {
    GameObject& other = make("other");
    GameObjectDef def;
    def.name = "pillar";
    def.tag = "Pilar";
    def.scale = {2, 0.5f, 1};
    GameObject& tmpl = engine.createTemplate(def);
    auto& rootPart = tmpl.addComponent<Part>();
    rootPart.height = 7;
    rootPart.label = "root";
    rootPart.outside = ObjectRef(&other);
    GameObjectDef markDef;
    markDef.name = "perfectpoint";
    markDef.position = {0, 1, 0};
    markDef.parent = &tmpl;
    GameObject& mark = engine.createObject(markDef);
    auto& markPart = mark.addComponent<Part>();
    rootPart.partner = Ref<Part>(&markPart);
    // Gives the template a frame in which a hook could wrongly run before the count is checked.
    frames(1);
    EXPECT_EQ(rootPart.awakes, 0) << "templates never run hooks";

    GameObject& copy = engine.instantiate(tmpl, {3, 4, 0}, Quat::identity());
    EXPECT_FALSE(copy.isTemplate());
    EXPECT_EQ(copy.name(), "pillar");
    EXPECT_EQ(copy.tag(), "Pilar");
    EXPECT_EQ(copy.transform().position(), (Vec3{3, 4, 0}));
    EXPECT_EQ(copy.transform().localScale(), (Vec3{2, 0.5f, 1}));
    auto* part = copy.getComponent<Part>();
    ASSERT_NE(part, nullptr);
    EXPECT_NE(part, &rootPart);
    EXPECT_EQ(part->height, 7);
    EXPECT_EQ(part->label, "root");
    // No frame has passed since instantiate, so awake ran within that call.
    EXPECT_EQ(part->awakes, 1) << "the copy's creation hook ran";

    Transform* child = copy.transform().find("perfectpoint");
    ASSERT_NE(child, nullptr);
    EXPECT_NE(&child->gameObject(), &mark);
    // The mark's local y of 1 is scaled by the copied root's 0.5 and added to 4, giving 4.5.
    EXPECT_EQ(child->position(), (Vec3{3, 4.5f, 0}));
    EXPECT_EQ(part->partner.get(), child->gameObject().getComponent<Part>())
        << "inner reference follows the copy";
    EXPECT_EQ(part->outside.get(), &other) << "outer reference stays";
}

TEST_F(EngineTest, TemplateIsInvisibleToSearchAndCopiesAreFound) {
    GameObject& tmpl = engine.createTemplate();
    tmpl.addComponent<Part>();
    EXPECT_EQ(engine.findFirst<Part>(), nullptr);
    // The same search that found nothing must now return the copy, not the template.
    GameObject& copy = engine.instantiate(tmpl);
    EXPECT_EQ(&engine.findFirst<Part>()->gameObject(), &copy);
}

}  // namespace
}  // namespace pillars::test
