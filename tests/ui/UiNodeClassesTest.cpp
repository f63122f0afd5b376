// Scene files create every control by its class name once the controls are registered.
#include <gtest/gtest.h>

#include "engine/scene/NodeFactory.h"
#include "engine/ui/UiNodeClasses.h"
#include "tests/ui/UiTemplates.h"
#include "tests/ui/UiTestSupport.h"

namespace vyk::test {
namespace {

TEST(UiNodeClassesTest, EveryControlIsCreatedUnderItsClassNameWithItsTypeId) {
    NodeFactory factory;
    EXPECT_FALSE(registerUiNodeClasses(nullptr));
    ASSERT_TRUE(registerUiNodeClasses(&factory));
    const struct {
        const char16_t* name;
        int32_t typeId;
    } classes[] = {
        {u"NineGridSpriteNode", 4}, {u"TabSceneNode", 8},  {u"ButtonNode", 9},
        {u"BackButtonNode", 10},    {u"CheckBoxNode", 11}, {u"EditNode", 12},
        {u"BaseListNode", 13},      {u"ListNode", 14},     {u"ProgressBarNode", 16},
        {u"SliderNode", 17},
    };
    for (const auto& entry : classes) {
        const stringw name = stringw::fromWide(entry.name);
        auto node = RefPtr<BaseNode>::adopt(factory.create(name, NameKey()));
        ASSERT_TRUE(node) << entry.typeId;
        EXPECT_EQ(node->getTypeId(), entry.typeId);
        EXPECT_EQ(node->getClassName(), name);
        EXPECT_TRUE(node->isKindOf(0));
        // A clone is of the same class.
        auto copy = RefPtr<BaseNode>::adopt(node->clone(nullptr, nullptr));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->getTypeId(), entry.typeId);
    }
    // Neither the abstract progress bar nor the message box is named in files.
    EXPECT_FALSE(factory.isClassRegistered(stringw::fromWide(u"BaseProgressBarNode")));
    EXPECT_FALSE(factory.isClassRegistered(stringw::fromWide(u"MessageBoxNode")));
}

}  // namespace
}  // namespace vyk::test
