// Tab scenes shown by the scene manager: named transitions between tabs, the three tab events,
// buttons that select tabs and input held back while a transition plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/scene/PropertyTable.h"
#include "engine/ui/TabSceneNode.h"
#include "tests/ui/UiTemplates.h"
#include "tests/ui/UiTestSupport.h"

namespace vyk::test {
namespace {

// A state that runs for ms milliseconds.
std::string timedState(const char* name, int ms) {
    // Two key frames with the same scale at 0 and at ms make the state last ms without any visible
    // change.
    return std::string("<State Name=\"") + name + "\"><Animator Type=\"KeyFrame\"><Properties>" +
           prop("vector3d", "Scale", "1;1;1") +
           "</Properties><KeyFrame t=\"0\" Value0=\"1;1;1\"/><KeyFrame t=\"" + std::to_string(ms) +
           "\" i=\"0\" Value0=\"1;1;1\"/></Animator></State>";
}

// Tab n holds a face that plays every transition in 100 ms.
std::string tab(int n) {
    // Each tab holds one child named Face, with a Default state and a transition for every ordered
    // pair of tabs 1 to 3, named like "1To2".
    const std::string name = "Tab" + std::to_string(n);
    std::string states = "<States>" + timedState("Default", 100);
    for (int from = 1; from <= 3; ++from) {
        for (int to = 1; to <= 3; ++to) {
            if (from != to)
                states +=
                    timedState((std::to_string(from) + "To" + std::to_string(to)).c_str(), 100);
        }
    }
    states += "</States>";
    return node("BaseNode", name.c_str(), "0;0;0", prop("vector3d", "Bounds", "1024;600;0"),
                "<SceneNode Type=\"BaseNode\"><Properties>" + prop("string", "Name", "Face") +
                    "</Properties>" + states + "</SceneNode>");
}

std::string tabButton(int n) {
    const std::string name = "Tab" + std::to_string(n) + "Button";
    // Buttons sit 110 pixels apart at y 700, so at x 0, 110 and 220.
    const std::string position = std::to_string(110 * (n - 1)) + ";700;0";
    return node("ButtonNode", name.c_str(), position.c_str(),
                prop("string", "TemplateName", "Btn"));
}

// Three tabs with the first active; withSecondTab false leaves Tab2 out while TabsCount stays 3.
std::string tabScene(const std::string& extra, bool withSecondTab = true) {
    return node("TabSceneNode", "Tabs", "0;0;0",
                prop("vector3d", "Bounds", "1024;768;0") + prop("int", "TabsCount", "3") +
                    prop("int", "ActiveTabIndex", "0") + extra,
                tab(1) + (withSecondTab ? tab(2) : std::string()) + tab(3) + tabButton(1) +
                    tabButton(2) + tabButton(3));
}

class TabSceneNodeTest : public ::testing::Test, public UiSceneFixture {
protected:
    // Waits 120 ms after showing so the first selection's 100 ms Default has ended before any test
    // step; the log records only ids 49, 50 and 66.
    void open(const std::string& extra = "", bool withSecondTab = true) {
        loadTemplates(uiTemplates());
        ASSERT_NE(showScene(tabScene(extra, withSecondTab)), nullptr);
        m_tabs = kindCast<TabSceneNode>(scene());
        ASSERT_NE(m_tabs, nullptr);
        advance(120);  // the first selection's "Default"
        m_log = std::make_unique<EventLog>(std::set<int32_t>{49, 50, 66});
        m_tabs->addHandlerBefore(m_log.get());
    }
    // m_log is null when open failed before making it.
    void TearDown() override {
        if (m_log) m_tabs->removeHandlerBefore(m_log.get());
    }
    bool visible(int32_t index) const { return m_tabs->getTab(index)->isVisible(); }

    TabSceneNode* m_tabs = nullptr;
    std::unique_ptr<EventLog> m_log;
};

TEST_F(TabSceneNodeTest, AButtonPlaysTheNamedTransitionAndReportsWhenBothTabsAreDone) {
    open();
    EXPECT_EQ(m_tabs->getActiveTabIndex(), 0);
    EXPECT_TRUE(visible(0));
    EXPECT_FALSE(visible(1));
    EXPECT_FALSE(visible(2));
    EXPECT_EQ(m_tabs->getPendingCount(), 0);

    click(150, 720);  // Tab2Button
    EXPECT_EQ(m_tabs->getActiveTabIndex(), 1);
    // Two transitions are pending, one for the outgoing tab and one for the incoming tab.
    EXPECT_EQ(m_tabs->getPendingCount(), 2);
    // Both tabs stay visible until their transitions end.
    EXPECT_TRUE(visible(0));
    EXPECT_TRUE(visible(1));
    const NodeState* playing = m_tabs->getTab(0)->findChild(NameId("Face"), 1)->getCurrentState();
    ASSERT_NE(playing, nullptr);
    // Tab 0 plays "1To2", named with one-based tab numbers.
    EXPECT_EQ(playing, m_tabs->getTab(0)->findChild(NameId("Face"), 1)->findState(NameId("1To2")));
    // The press reaches the scene; both tabs heard the change notice, the scene through them.
    EXPECT_EQ(m_log->events,
              (std::vector<HeardEvent>{{66, "Tab2Button"}, {50, "Tab2"}, {50, "Tab2"}}));

    // Input waits while the transition plays.
    m_log->events.clear();
    // x 260 hits Tab3Button at x 220, but the press is held back.
    click(260, 720);
    EXPECT_EQ(m_tabs->getActiveTabIndex(), 1);
    for (const HeardEvent& event : m_log->events)
        EXPECT_NE(event.node, "Tab3Button");

    m_log->events.clear();
    // 120 ms covers the 100 ms transitions.
    advance(120);
    EXPECT_EQ(m_tabs->getPendingCount(), 0);
    EXPECT_FALSE(visible(0));
    EXPECT_TRUE(visible(1));
    EXPECT_EQ(m_log->events, (std::vector<HeardEvent>{{49, "Tab2"}, {49, "Tab2"}}));
}

TEST_F(TabSceneNodeTest, ATabThatIsMissingCannotBeSelected) {
    open("", false);
    EXPECT_EQ(m_tabs->getTab(1), nullptr);
    // Index 1 is within the count but has no tab, and 7 and -1 are out of range; all three are
    // ignored.
    m_tabs->selectTab(1, false);
    m_tabs->selectTab(7, false);
    m_tabs->selectTab(-1, false);
    EXPECT_EQ(m_tabs->getActiveTabIndex(), 0);
    EXPECT_EQ(m_tabs->getPendingCount(), 0);
}

TEST_F(TabSceneNodeTest, HiddenButtonOfTheSelectedTab) {
    open(prop("bool", "HideTabButtonOnSelect", "true"));
    // Selecting the third tab hides only its own button.
    m_tabs->selectTab(2, false);
    advance(120);
    EXPECT_TRUE(m_tabs->getTabButton(0)->isVisible());
    EXPECT_TRUE(m_tabs->getTabButton(1)->isVisible());
    EXPECT_FALSE(m_tabs->getTabButton(2)->isVisible());
}

TEST_F(TabSceneNodeTest, ThePropertySelectsAtOnceWhileLoadingOnlyStores) {
    open();
    // Setting the property selects at once and plays the transition, which gives two pending.
    setPropertyByName(m_tabs, string("ActiveTabIndex"),
                      RefPtr<IPropertyData>::adopt(new CPropertyDataInt(2)));
    EXPECT_EQ(m_tabs->getActiveTabIndex(), 2);
    EXPECT_EQ(m_tabs->getPendingCount(), 2);
    advance(120);

    auto values = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    values->setInt(string("ActiveTabIndex"), 0);
    // Loading stores index 0 without touching visibility, so tab 2 stays shown.
    m_tabs->loadProperties(values.get());
    EXPECT_EQ(m_tabs->getActiveTabIndex(), 0);
    EXPECT_TRUE(visible(2));
    EXPECT_FALSE(visible(0));
    // A forced reselection plays "Default" and leaves only the active tab shown.
    m_tabs->selectTab(0, true);
    EXPECT_TRUE(visible(0));
    EXPECT_FALSE(visible(2));
}

TEST_F(TabSceneNodeTest, TheTabCountFromAFileIsKeptSane) {
    open();
    m_tabs->setTabsCount(1000000);
    // Rebuilding with a huge count stops at 64 tabs.
    m_tabs->rebuildTabs();
    EXPECT_LE(m_tabs->getTabsCount(), 64);
    // A negative count becomes 0.
    m_tabs->setTabsCount(-4);
    EXPECT_EQ(m_tabs->getTabsCount(), 0);
}

}  // namespace
}  // namespace vyk::test
