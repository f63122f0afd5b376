// Lists through the scene manager: element grids, scrolling and wrapping at both ends, selection,
// presses, check boxes, hovering, keys, the scroll bar, and lists read from bad files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/PropertyCollection.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/CheckBoxNode.h"
#include "engine/ui/ListNode.h"
#include "engine/ui/SliderNode.h"
#include "engine/ui/UiHelpers.h"
#include "tests/ui/UiTemplates.h"
#include "tests/ui/UiTestSupport.h"

namespace vyk::test {
namespace {

// Wraps the given children in a root scene node sized 1024 x 768, the scene every test shows.
std::string listSceneXml(const std::string& children) {
    return node("SceneNode", "Main", "0;0;0", prop("vector3d", "Bounds", "1024;768;0"), children);
}

// Describes the list under test; the bounds and template name come from the fixture's open, and
// extra carries each test's own property elements.
std::string listXml(const char* bounds, const std::string& extra,
                    const char* templateName = "List") {
    return node(
        "ListNode", "Items", "0;0;0",
        prop("vector3d", "Bounds", bounds) + prop("string", "TemplateName", templateName) + extra);
}

// Builds count texts "i0", "i1" and so on, widening each character into a one-unit UTF-16 string,
// which works because every character here is ASCII.
array<stringw> itemTexts(int count) {
    array<stringw> texts;
    for (int i = 0; i < count; ++i) {
        const std::string text = "i" + std::to_string(i);
        stringw wide;
        for (char c : text)
            wide.append(stringw::fromWide(std::u16string(1, static_cast<char16_t>(c)).c_str()));
        texts.push_back(wide);
    }
    return texts;
}

// Each test calls open first; the list and the event log exist only after it succeeds.
class ListNodeTest : public ::testing::Test, public UiSceneFixture {
protected:
    // Loads the templates, shows the scene and finds the list, then adds a log through
    // addHandlerBefore that records only ids 67 to 72. A failed assertion returns from open early
    // and leaves m_log null.
    void open(const std::string& listProperties, const char* bounds = "400;300;0",
              const char* templateName = "List") {
        loadTemplates(uiTemplates());
        ASSERT_NE(showScene(listSceneXml(listXml(bounds, listProperties, templateName))), nullptr);
        m_list = find<ListNode>("Items");
        ASSERT_NE(m_list, nullptr);
        m_log = std::make_unique<EventLog>(std::set<int32_t>{67, 68, 69, 70, 71, 72});
        scene()->addHandlerBefore(m_log.get());
    }
    // Skips removal when open failed before the log was made.
    void TearDown() override {
        if (m_log) scene()->removeHandlerBefore(m_log.get());
    }

    // Texts of the elements in order; "-" marks an element with no item, as the four-item case
    // below shows.
    std::vector<std::string> shown() const { return elementTexts(m_list); }
    // Casts without checking, so callers pass only the list's buttons.
    bool enabled(const BaseNode* node) const {
        return static_cast<const ControlNode*>(node)->isEnabled();
    }

    ListNode* m_list = nullptr;
    std::unique_ptr<EventLog> m_log;
};

TEST_F(ListNodeTest, AColumnStopsAtItsEndsWhenNotCircular) {
    open(prop("bool", "Circular", "false"));
    m_list->setStrings(itemTexts(12));
    // Five elements of 60 pixels fill the 300-pixel height, so element 3 sits at y 180.
    ASSERT_EQ(m_list->getElementCount(), 5);
    EXPECT_EQ(m_list->getElement(0)->getName(), NameId("Element0"));
    EXPECT_EQ(m_list->getElement(4)->getName(), NameId("Element4"));
    EXPECT_EQ(m_list->getElementPosition(3), vector3d(0.0f, 180.0f, 0.0f));
    EXPECT_EQ(shown(), (std::vector<std::string>{"i0", "i1", "i2", "i3", "i4"}));
    // The selected item's element shows "Focus", the others do not.
    const BaseNode* glow = m_list->getElement(0)->findChild(NameId("Glow"), 1);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->getCurrentState(), glow->findState(NameId("Focus")));
    glow = m_list->getElement(1)->findChild(NameId("Glow"), 1);
    EXPECT_NE(glow->getCurrentState(), glow->findState(NameId("Focus")));
    EXPECT_FALSE(enabled(m_list->getPrevButton()));
    EXPECT_TRUE(enabled(m_list->getNextButton()));

    // Scrolling past the end clamps the top to 12 - 5 = 7, keeping the last page full.
    m_list->scrollTo(100);
    EXPECT_EQ(m_list->getTopItem(), 7);
    EXPECT_EQ(shown(), (std::vector<std::string>{"i7", "i8", "i9", "i10", "i11"}));
    EXPECT_FALSE(enabled(m_list->getNextButton()));
    EXPECT_TRUE(enabled(m_list->getPrevButton()));

    // The previous button steps back one line and reports it.
    click(450, 20);
    EXPECT_EQ(m_list->getTopItem(), 6);
    EXPECT_EQ(m_log->events.back(), (HeardEvent{67, "Items"}));
}

TEST_F(ListNodeTest, ACircularListWrapsAroundBothEnds) {
    open("");
    m_list->setStrings(itemTexts(12));
    m_list->scrollTo(10);
    EXPECT_EQ(shown(), (std::vector<std::string>{"i10", "i11", "i0", "i1", "i2"}));
    // Item 1 is shown by element 3, since elements 0 to 3 show items 10, 11, 0 and 1.
    EXPECT_EQ(m_list->getElementIndex(1), 3);
    click(450, 120);  // next: 11
    click(450, 120);  // next: 0
    EXPECT_EQ(m_list->getTopItem(), 0);
    click(450, 20);  // previous wraps to the end
    EXPECT_EQ(m_list->getTopItem(), 11);
    // Buttons stay enabled on a circular list.
    EXPECT_TRUE(enabled(m_list->getPrevButton()));

    // Fewer items than elements: nothing wraps, the rest is hidden.
    m_list->setStrings(itemTexts(4));
    // Replacing the strings resets the top item to 0.
    EXPECT_EQ(m_list->getTopItem(), 0);
    EXPECT_EQ(shown(), (std::vector<std::string>{"i0", "i1", "i2", "i3", "-"}));
}

TEST_F(ListNodeTest, SelectionIsBroughtIntoRangeByWrappingOrClamping) {
    struct Case {
        bool circular;
        int32_t index;
        int32_t selected;
    };
    // Circular cases wrap modulo 5 (-1 gives 4, 7 gives 2, -5 gives 0); the others clamp to 0..4.
    const Case cases[] = {{true, -1, 4},  {true, 7, 2},  {true, -5, 0},
                          {false, -1, 0}, {false, 7, 4}, {false, 3, 3}};
    open("");
    m_list->setStrings(itemTexts(5));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.circular << " " << c.index);
        m_list->setCircular(c.circular);
        // Starting each case from item 1, which no expected result equals, makes every call a real
        // change; the drain and clear then drop whatever this reset posted, so only the event of
        // the call under test is left.
        m_list->setSelectedItem(1, false);
        drain();
        m_log->events.clear();
        m_list->setSelectedItem(c.index, true);
        drain();
        EXPECT_EQ(m_list->getSelectedIndex(), c.selected);
        // The event carries the corrected index, not the requested one.
        EXPECT_EQ(m_log->events, (std::vector<HeardEvent>{{68, "Items", c.selected}}));
    }
}

TEST_F(ListNodeTest, SelectingBelowTheShownItemsScrollsItToTheTop) {
    open(prop("bool", "Circular", "false"));
    m_list->setStrings(itemTexts(12));
    // Item 6 lies below the shown items 0 to 4, so it becomes the top item.
    m_list->setSelectedItem(6, true);
    EXPECT_EQ(m_list->getTopItem(), 6);
    // Item 11 would become the top, but the top clamps to 12 - 5 = 7.
    m_list->setSelectedItem(11, true);
    EXPECT_EQ(m_list->getTopItem(), 7);  // the last page stays full
}

TEST_F(ListNodeTest, PressingAnElementSelectsItsItemWithoutASelectionEvent) {
    open("");
    m_list->setStrings(itemTexts(12));
    m_list->scrollTo(3);
    m_log->events.clear();
    click(50, 150);  // element 2
    // Element 2 covers y 120 to 180 and, with the top at 3, shows item 3 + 2 = 5.
    EXPECT_EQ(m_list->getSelectedIndex(), 5);
    std::vector<HeardEvent> presses;
    for (const HeardEvent& event : m_log->events) {
        // Drops ids 71 and 72, which pointer movement yields in the hover test, so only the press
        // events are compared.
        if (event.id != 71 && event.id != 72) presses.push_back(event);
    }
    // Both are posted while the queue drains, so the later one is delivered first.
    EXPECT_EQ(presses, (std::vector<HeardEvent>{{67, "Items"}, {69, "Items", 5}}));
}

TEST_F(ListNodeTest, TogglingAnElementsCheckBoxChecksItsItem) {
    open("");
    m_list->setStrings(itemTexts(12));
    m_list->scrollTo(4);
    m_log->events.clear();
    click(170, 20);  // the check box of element 0
    // With the top at 4, element 0 shows item 4, so item 4 is checked and item 0 is not.
    EXPECT_TRUE(m_list->getItemChecked(4));
    EXPECT_FALSE(m_list->getItemChecked(0));
    bool heard = false;
    for (const HeardEvent& event : m_log->events)
        heard = heard || (event.id == 70 && event.item == 4);
    EXPECT_TRUE(heard);
    // The item's flag follows the list when it scrolls.
    m_list->scrollTo(3);
    // After scrolling to 3, item 4 is shown by element 1, whose box must still be checked.
    auto* box = kindCast<CheckBoxNode>(m_list->getElement(1)->findChild(NameId("CheckBox"), 1));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
}

TEST_F(ListNodeTest, ThePointerOverAnElementReportsItsItem) {
    open("");
    m_list->setStrings(itemTexts(12));
    m_list->scrollTo(2);
    m_log->events.clear();
    mouseMove(50, 90);   // element 1: item 3
    mouseMove(50, 150);  // element 2: item 4
    // The first move yields 71 for item 3; the second yields 72 for item 3, then 71 for item 4.
    EXPECT_EQ(m_log->events,
              (std::vector<HeardEvent>{{71, "Items", 3}, {72, "Items", 3}, {71, "Items", 4}}));
}

TEST_F(ListNodeTest, AGridMovesTheSelectionByRowsAndColumns) {
    // Orientation 3 lays elements out as a grid; bounds of 600 x 120 give three columns of 200 and
    // two rows of 60 pixels.
    open(prop("int", "Orientation", "3"), "600;120;0");
    m_list->setStrings(itemTexts(9));
    EXPECT_EQ(m_list->getColumns(), 3);
    EXPECT_EQ(m_list->getRows(), 2);
    // Element 4 is row 1, column 1: x 200, y 60.
    EXPECT_EQ(m_list->getElementPosition(4), vector3d(200.0f, 60.0f, 0.0f));
    mouseMove(50, 30);  // hovering gives the list the focus
    ASSERT_TRUE(m_list->isFocused());
    m_list->setSelectedItem(0, true);
    // Down adds the column count (0 to 3), Right adds 1, Up subtracts 3 and Left subtracts 1.
    key(kVkDown);
    EXPECT_EQ(m_list->getSelectedIndex(), 3);
    key(kVkRight);
    EXPECT_EQ(m_list->getSelectedIndex(), 4);
    key(kVkUp);
    EXPECT_EQ(m_list->getSelectedIndex(), 1);
    key(kVkLeft);
    EXPECT_EQ(m_list->getSelectedIndex(), 0);
}

TEST_F(ListNodeTest, TheScrollBarFollowsTheListAndScrollsIt) {
    open(prop("bool", "Circular", "false"));
    m_list->setStrings(itemTexts(12));
    SliderNode* slider = m_list->getSlider();
    ASSERT_NE(slider, nullptr);
    // The bar's range is the item count, 12, and its step is the five shown elements.
    EXPECT_FLOAT_EQ(slider->getMaxValue(), 12.0f);
    EXPECT_FLOAT_EQ(slider->getDeltaValue(), 5.0f);
    m_list->scrollTo(4);
    EXPECT_FLOAT_EQ(slider->getValue(), 4.0f);
    // The far end of the bar (at x 520, 300 high) scrolls to the last page.
    click(530, 299);
    // The far end maps to the largest top item that keeps the page full, 12 - 5 = 7.
    EXPECT_EQ(m_list->getTopItem(), 7);
}

TEST_F(ListNodeTest, AnElementWithoutWidthGivesNoElementsInsteadOfDividingByZero) {
    // FlatList's element has no width, so no columns or elements can be laid out.
    open("", "400;300;0", "FlatList");
    m_list->setStrings(itemTexts(12));
    EXPECT_EQ(m_list->getElementCount(), 0);
    EXPECT_EQ(m_list->getColumns(), 0);
    // The selection is still stored even though no element can show it.
    m_list->setSelectedItem(3, true);
    EXPECT_EQ(m_list->getSelectedIndex(), 3);
    // The click and key only have to complete, since there is no element to hit.
    click(50, 50);
    key(kVkDown);
}

TEST_F(ListNodeTest, CountsFromAFileAreKeptSane) {
    open("");
    auto values = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    // Two billion items are cut to kMaxListItems.
    values->setInt(string("ItemsCount"), 2000000000);
    m_list->loadProperties(values.get());
    EXPECT_EQ(m_list->getItemCount(), kMaxListItems);
    // A list far larger than its element gets no more elements than the limit.
    m_list->setBounds(vector3d(1e9f, 1e9f, 0.0f));
    m_list->setOrientation(3);
    EXPECT_LE(m_list->getElementCount(), kMaxListElements);
    // A negative count loads as 0.
    values->setInt(string("ItemsCount"), -3);
    m_list->loadProperties(values.get());
    EXPECT_EQ(m_list->getItemCount(), 0);
}

TEST_F(ListNodeTest, SavesTheItemCountEvenAtTheTop) {
    open("");
    m_list->setItemsCount(3);
    auto saved = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    m_list->saveProperties(saved.get());
    EXPECT_EQ(saved->getInt(string("ItemsCount")), 3);
    // The top item, 0, is not written, yet the count and all three strings are.
    EXPECT_LT(saved->indexOf(string("TopItem")), 0);
    EXPECT_EQ(saved->getStringWArray(string("Strings")).size(), 3u);
}

}  // namespace
}  // namespace vyk::test
