/*
 * Tests for GShopListNode, a carousel that shows a window of items in template-built elements,
 * with previous and next buttons that wrap around. The fixture registers widget classes and loads
 * templates; Shop and FlatShop differ only in element width. It then shows a 1024 by 768 scene
 * holding the list, fills each item's text with its index, and installs MessageLog before the
 * scene's handlers to capture pressed and hovered messages. Tests drive the list with clicks and
 * mouse moves and read back element texts, positions and item data.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/TextNode.h"
#include "game/widgets/ShopListMessages.h"
#include "game/widgets/ShopListNode.h"
#include "game/widgets/WidgetNodeClasses.h"
#include "tests/ui/UiTemplates.h"
#include "tests/ui/UiTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;
using vyk::test::node;
using vyk::test::prop;

std::string shopTemplates() {
    // Each template holds one Element (100 by 40 text above an image at y 40), plus PrevButton at
    // x 0 and NextButton at x 200, both at y 150.
    const auto shopTemplate = [](const char* name, const char* elementBounds) {
        const std::string element =
            node("ButtonNode", "Element", "0;0;0", prop("vector3d", "Bounds", elementBounds),
                 node("TextNode", "Text", "0;0;0", prop("vector3d", "Bounds", "100;40;0")) +
                     node("SpriteNode", "Image", "0;40;0"));
        return node(
            "BaseNode", name, "0;0;0", prop("vector3d", "Bounds", "300;200;0"),
            element +
                node("ButtonNode", "PrevButton", "0;150;0", prop("string", "TemplateName", "Btn")) +
                node("ButtonNode", "NextButton", "200;150;0",
                     prop("string", "TemplateName", "Btn")));
    };
    return "<SceneNode Type=\"TemplateCollectionNode\">" +
           node("BaseNode", "Btn", "0;0;0", prop("vector3d", "Bounds", "100;40;0"),
                node("TextNode", "Text", "0;0;0", prop("vector3d", "Bounds", "100;40;0"))) +
           shopTemplate("Shop", "100;100;0") + shopTemplate("FlatShop", "0;100;0") + "</SceneNode>";
}

// Writes down the item of every shop message that reaches the scene.
class MessageLog : public IEventHandler {
public:
    bool handle(CEvent* event) override {
        if (event->getTypeId() == kMsgShopItemPressed)
            pressed.push_back(static_cast<GShopItemPressedMessage*>(event)->getItemIndex());
        if (event->getTypeId() == kMsgShopItemHovered)
            hovered.push_back(static_cast<GShopItemHoveredMessage*>(event)->getItemIndex());
        // Returns false for every event; it only records.
        return false;
    }
    std::vector<int32_t> pressed;
    std::vector<int32_t> hovered;
};

class ShopListNodeTest : public ::testing::Test, public vyk::test::UiSceneFixture {
protected:
    void open(const char* bounds, const char* templateName = "Shop", int items = 5) {
        registerWidgetNodeClasses();
        loadTemplates(shopTemplates());
        const std::string list =
            node("GShopListNode", "Offers", "0;0;0",
                 prop("vector3d", "Bounds", bounds) + prop("string", "TemplateName", templateName));
        ASSERT_NE(showScene(node("SceneNode", "Shop", "0;0;0",
                                 prop("vector3d", "Bounds", "1024;768;0"), list)),
                  nullptr);
        m_list = dynamic_cast<GShopListNode*>(findAnywhere("Offers"));
        ASSERT_NE(m_list, nullptr);
        // Sets the count first, then each item's text, then refreshes the elements so they show
        // it.
        m_list->setItemsCount(items);
        for (int i = 0; i < items; ++i)
            m_list->setItemText(i, 0, stringw(std::to_string(i).c_str()));
        m_list->refreshElements();
        // Added after the scene is shown and removed in TearDown, so it sees only messages from
        // the test body.
        scene()->addHandlerBefore(&m_log);
    }
    void TearDown() override {
        // Skips removal when open never showed a scene, such as after an early assertion failure.
        if (scene() != nullptr) scene()->removeHandlerBefore(&m_log);
    }

    std::vector<std::string> shown() const { return vyk::test::elementTexts(m_list); }

    GShopListNode* m_list = nullptr;
    MessageLog m_log;
};

TEST_F(ShopListNodeTest, TheCarouselWrapsBothWays) {
    open("300;100;0");
    // A 300-wide list of 100-wide elements fits three, the third at x 200.
    ASSERT_EQ(m_list->getElementCount(), 3);
    EXPECT_EQ(m_list->getElementPosition(2), vector3d(200, 0, 0));
    EXPECT_EQ(m_list->getElementSize(), vector2d(100, 100));
    m_list->setTopItem(4);
    // Top item 4 of 5 wraps, so the elements show 4, 0, 1.
    EXPECT_EQ(shown(), (std::vector<std::string>{"4", "0", "1"}));
    // The next button covers x 200 to 300 and y 150 to 190; it moves the top from 4 around to 0.
    click(250, 170);  // next
    EXPECT_EQ(m_list->getTopItem(), 0);
    EXPECT_EQ(shown(), (std::vector<std::string>{"0", "1", "2"}));
    click(50, 170);  // previous
    EXPECT_EQ(m_list->getTopItem(), 4);
}

TEST_F(ShopListNodeTest, PressingAnElementPostsItsItem) {
    open("300;100;0");
    m_list->setTopItem(4);
    // With top 4, element 1 holds item 0; the click logs both a press and a hover for item 0.
    click(150, 20);  // element 1 (its text is what is hit)
    EXPECT_EQ(m_log.pressed, std::vector<int32_t>{0});
    EXPECT_EQ(m_log.hovered, std::vector<int32_t>{0});
    // Moving over element 2 hovers item 1.
    mouseMove(250, 20);
    EXPECT_EQ(m_log.hovered, (std::vector<int32_t>{0, 1}));
}

TEST_F(ShopListNodeTest, FewerItemsThanElementsHideTheRest) {
    open("300;100;0", "Shop", 2);
    m_list->setTopItem(1);
    // With 2 items and top 1, the third element has no item, and the helper reports it as -.
    EXPECT_EQ(shown(), (std::vector<std::string>{"1", "0", "-"}));
}

TEST_F(ShopListNodeTest, TopItemsWrapIntoTheItems) {
    open("300;100;0");
    for (const auto& [asked, top] :
         {std::pair{-1, 4}, std::pair{7, 2}, std::pair{-5, 0}, std::pair{10, 0}}) {
        m_list->setTopItem(asked);
        EXPECT_EQ(m_list->getTopItem(), top) << asked;
    }
    m_list->setTopItem(4);
    // getElementIndex maps an item to its element. With top 4, item 0 is in element 1, item 4 is
    // in element 0, and item 3 is not shown, which gives -1.
    EXPECT_EQ(m_list->getElementIndex(0), 1);
    EXPECT_EQ(m_list->getElementIndex(3), -1);
    EXPECT_EQ(m_list->getElementIndex(4), 0);
    m_list->setItemsCount(0);
    // With no items the top resets to 0.
    EXPECT_EQ(m_list->getTopItem(), 0);
}

TEST_F(ShopListNodeTest, ANarrowListAndAWidthlessElementStillShowAnOffer) {
    // A 50-wide list fits no whole 100-wide element, yet one element is still made.
    open("50;100;0");
    EXPECT_EQ(m_list->getElementCount(), 1);
    EXPECT_EQ(shown(), std::vector<std::string>{"0"});
}

TEST_F(ShopListNodeTest, AnElementTemplateWithoutWidthGivesOneElement) {
    open("300;100;0", "FlatShop");
    // An element template with zero width still yields one element.
    EXPECT_EQ(m_list->getElementCount(), 1);
    EXPECT_EQ(shown(), std::vector<std::string>{"0"});
}

TEST_F(ShopListNodeTest, ItemsKeepTheirOffersAndCopiesShareThem) {
    open("300;100;0");
    auto offer = RefPtr<IRefCounted>::adopt(new IRefCounted());
    m_list->setItemObject(1, offer.get());
    // Index 9 is past the 5 items, so it reads back null.
    m_list->setItemObject(9, offer.get());
    m_list->setItemData(1, 77);
    m_list->setItemEnabled(1, false);
    EXPECT_EQ(m_list->getItemObject(1), offer.get());
    EXPECT_EQ(m_list->getItemObject(9), nullptr);
    m_list->setTopItem(3);
    // The clone returns the same object for item 1 and keeps the top item and all 5 strings; drop
    // releases the reference clone returned.
    auto* copy = dynamic_cast<GShopListNode*>(m_list->clone(nullptr, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getItemObject(1), offer.get());
    EXPECT_EQ(copy->getTopItem(), 3);
    EXPECT_EQ(copy->getStrings().size(), 5u);
    copy->drop();
    // Shrinking to one item discards item 1's object.
    m_list->setItemsCount(1);
    EXPECT_EQ(m_list->getItemObject(1), nullptr);
}

}  // namespace
}  // namespace velmora
