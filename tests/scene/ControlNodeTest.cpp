/*
 * Unit tests for ControlNode, the scene node that tracks hover, focus, press, enabled state and a
 * template root, driven by delivering input and node events straight to its dispatch.
 * RecordingControl replaces posting with an entry "post id:name" in a shared string log. Watcher
 * handlers, placed before a node's own handlers, add "sent id:name" for events delivered at once.
 * The fixture's only() cuts that log down to chosen ids, so each test compares the exact order in
 * which notifications were sent or queued. StageChild and HitBox are small child nodes that let a
 * test decide when a state animation ends and where a point counts as a hit. The template tests
 * build a SceneManager holding a TemplateCollectionNode in SetUp, before any control that looks up
 * a template is made.
 */
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/EventListener.h"
#include "engine/core/InputEvents.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/RefCounted.h"
#include "engine/device/TimerManager.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/KeyFrameAnimator.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "tests/support/InlineDocument.h"
#include "tests/support/LogFileCapture.h"

namespace vyk {
namespace {

using Log = std::vector<std::string>;

// A null node prints as "-" so an entry always has a subject part after the colon.
std::string nameOf(const BaseNode* node) {
    return node == nullptr ? std::string("-") : std::string(node->getName().getString().c_str());
}

// The node a node event is about: the sender, or the node that gains ("to"), else "from".
const BaseNode* subjectOf(const CEvent* event) {
    // The listed ids choose the event class used for the cast. Any id not listed falls through and
    // is read as a CEventNode carrying a from and a to node.
    switch (event->getTypeId()) {
        case 64:
        case 65:
        case 66:
            return static_cast<const CEventNodeSender*>(event)->getSender();
        case 77:
        case 79:
        case 81:
        case 83:
            return static_cast<const CEventNodeStateChange*>(event)->getNode();
        default:
            break;
    }
    // When "to" is null the entry names "from", so an event that only has a node losing something
    // still names a node.
    const auto* pair = static_cast<const CEventNode*>(event);
    return pair->getTo() != nullptr ? pair->getTo() : pair->getFrom();
}

// Produces text such as "64:root". The expected logs compare this text literally, and only() reads
// the number back from it.
std::string describe(const CEvent* event) {
    return std::to_string(event->getTypeId()) + ":" + nameOf(subjectOf(event));
}

// Posting is replaced by a record, so the tests see what game listeners would receive and in
// which order, without a scene manager's queue.
class RecordingControl : public ControlNode {
public:
    RecordingControl(BaseNode* parent, const char* name, Log& log)
        : ControlNode(NameKey(), parent, nullptr), m_log(log) {
        setName(NameId(name));
    }

protected:
    // The base is not called, so nothing is queued. The only effect is the log entry, written at
    // the moment the control would post.
    void postNotify(CEvent* event) override { m_log.push_back("post " + describe(event)); }

private:
    Log& m_log;
};

// Records the node events that reach a node's own handlers at once; handles nothing.
class Watcher : public IEventHandler {
public:
    Watcher(Log& log, std::set<int32_t> ids) : m_log(log), m_ids(std::move(ids)) {}
    // Ids outside m_ids are ignored, so several watchers on one node each follow their own subset.
    // Returning false lets the event continue to the node's own handlers.
    bool handle(CEvent* event) override {
        if (m_ids.count(event->getTypeId()) != 0) m_log.push_back("sent " + describe(event));
        return false;
    }

private:
    Log& m_log;
    std::set<int32_t> m_ids;
};

// A node that is a hit target inside its bounds.
class HitBox : public BaseNode {
public:
    explicit HitBox(BaseNode* parent) : BaseNode(NameKey(), parent, nullptr) {}
    // Hits depend on the transform, so the tests call updateTransform on the root after adding a
    // HitBox and before sending any mouse event.
    bool hitTest(const vector3d& point) override { return isPointInside(point); }
    BaseNode* clone(BaseNode* parent, SceneManager* sceneManager) const override {
        return finishClone(new HitBox(parent), parent, sceneManager);
    }
};

// A child that records the states it is asked to play. The states named slow keep playing
// until the test reports their end, as an animated state does; the others end at once.
class StageChild : public BaseNode {
public:
    StageChild(BaseNode* parent, const char* name) : BaseNode(NameKey(), parent, nullptr) {
        setName(NameId(name));
    }
    // Every request is recorded, including the fallback and reset states a control asks for later.
    // A slow state never reaches BaseNode::setState, so no end is reported until finish() is
    // called.
    void setState(NameId state, StateFallback fallback, NameId eventName) override {
        requested.push_back(state.getString().c_str());
        if (slow.count(requested.back()) == 0) BaseNode::setState(state, fallback, eventName);
    }
    // What the node reports when a slow state has run out.
    void finish(const char* state) {
        // adopt takes the event's first reference, so the event is released when finished leaves
        // scope after the dispatch.
        const auto finished = RefPtr<CEventNodeStateFinished>::adopt(
            new CEventNodeStateFinished(this, NameId(state)));
        // The parent receives the finished report exactly as it would from a real node, and this
        // is how the press tests complete a pending press.
        passToParent(kDispatchOwn, finished.get());
    }

    // State names in call order. The tests read back() to see what the control last asked for.
    std::vector<std::string> requested;
    // Set by a test before the press it affects. States not listed here end at once.
    std::set<std::string> slow;
};

// Builds one event from the given constructor arguments, dispatches it with the given mode, and
// returns whether any handler took it. The adopted event is released when the call returns.
template <class Event, class... Args>
bool deliver(CEventListener* listener, int32_t mode, Args... args) {
    const auto event = RefPtr<Event>::adopt(new Event(args...));
    return listener->dispatch(mode, event.get());
}

class ControlNodeTest : public ::testing::Test {
protected:
    // A child control that only its parent holds.
    RecordingControl* addControl(BaseNode* parent, const char* name) {
        // The control's log is the fixture's log, so its posts interleave with the watchers'
        // entries in one sequence.
        auto* control = new RecordingControl(parent, name, log);
        control->drop();
        return control;
    }
    void watch(BaseNode* node, std::set<int32_t> ids) {
        // A deque's emplace_back does not move existing elements, so the addresses handed to
        // addHandlerBefore stay valid as more watchers are added.
        watchers.emplace_back(log, std::move(ids));
        node->addHandlerBefore(&watchers.back());
    }
    // The records that mention the given event ids, in order.
    Log only(std::set<int32_t> ids) const {
        Log out;
        for (const std::string& entry : log) {
            // Every entry written in this file has the form "post id:name" or "sent id:name". The
            // text after the first space starts with the id.
            const size_t space = entry.find(' ');
            // std::stoi stops at the colon, so "post 56:middle" yields 56.
            if (ids.count(std::stoi(entry.substr(space + 1))) != 0) out.push_back(entry);
        }
        return out;
    }

    // Declared before watchers and root. Members are destroyed in reverse order, so root and its
    // children go first while the log and the handlers they reference still exist.
    Log log;
    std::deque<Watcher> watchers;
    // A parentless control held only by this RefPtr. Tests hang their children and watchers on it.
    RefPtr<RecordingControl> root =
        RefPtr<RecordingControl>::adopt(new RecordingControl(nullptr, "root", log));
};

// ---- identity, table, properties ----------------------------------------------------------------

TEST_F(ControlNodeTest, IdentityMaskAndFactory) {
    // The type id, the class name and the factory lookup are checked together. The factory is
    // asked by the same name that getClassName returns.
    EXPECT_EQ(root->getTypeId(), 5);
    EXPECT_TRUE(root->isKindOf(5));
    EXPECT_TRUE(root->isKindOf(0));
    EXPECT_FALSE(root->isKindOf(6));
    EXPECT_EQ(root->getClassName(), stringw(u"ControlNode"));
    EXPECT_EQ(root->getEventMask(), 0x1023u | 0x28u);

    // create takes the class name as text, so a control read from a scene file by its type name
    // gets the same type id as one built directly.
    NodeFactory factory;
    const RefPtr<BaseNode> made =
        RefPtr<BaseNode>::adopt(factory.create(stringw(u"ControlNode"), NameKey()));
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->getTypeId(), 5);
}

TEST_F(ControlNodeTest, PropertyTableHasBaseRowsThenTheElevenControlRows) {
    // Row order is checked by index. Any base row added or moved shifts every control row after
    // it.
    const PropertyTable& table = root->getPropertyTable();
    const char* const expected[] = {"Name",
                                    "Visible",
                                    "Position",
                                    "Rotation",
                                    "Scale",
                                    "Bounds",
                                    "PivotPoint",
                                    "TintColor",
                                    "AlignmentX",
                                    "AlignmentY",
                                    "AnchorX",
                                    "AnchorY",
                                    "SizePolicyX",
                                    "SizePolicyY",
                                    "DefaultState",
                                    "ChildrenClipped",
                                    "CanBeHit",
                                    "DefaultFocusObject",
                                    "NavLeftObjectName",
                                    "NavRightObjectName",
                                    "NavDownObjectName",
                                    "NavUpObjectName",
                                    "TemplateName",
                                    "Enabled",
                                    "PressMode",
                                    "WantFocus",
                                    "IsFocusOnHover",
                                    "HoverTrack"};
    // The 17 inherited rows, Name through CanBeHit, come first, then the 11 control rows, for 28
    // in all.
    ASSERT_EQ(table.getRowCount(), 28u);
    for (uint32_t i = 0; i < 28; ++i)
        EXPECT_EQ(std::string(table.getRow(i).name.c_str()), expected[i]) << i;
}

TEST_F(ControlNodeTest, PropertyRowSettersFollowTheirTypeRules) {
    setPropertyByName(root.get(), "DefaultFocusObject", makeStringProperty("ok"));
    EXPECT_EQ(root->getDefaultFocusObjectName(), NameId("ok"));
    EXPECT_EQ(
        getPropertyValue<CPropertyDataString>(getPropertyByName(root.get(), "DefaultFocusObject")),
        string("ok"));
    // The scene-file key is not a row name.
    setPropertyByName(root.get(), "DefaultFocusObjectName", makeStringProperty("other"));
    // No row has the save key as its name, so this set changes nothing and the value stays "ok".
    EXPECT_EQ(root->getDefaultFocusObjectName(), NameId("ok"));
    // A text row takes the text of any value.
    setPropertyByName(root.get(), "NavUpObjectName", makeIntProperty(12));
    // The int 12 is taken as its text, so the stored name is "12".
    EXPECT_EQ(root->getNavUpObjectName(), NameId("12"));

    struct PressModeValue {
        RefPtr<IPropertyData> value;
        int32_t expected;
    };
    // Traced in order: 3 is stored; 4 and -1 are out of range and leave the 3; 2 is stored; the
    // string "1" gives 0, not 1; a null value also gives 0. The expected column therefore depends
    // on the row before it.
    const PressModeValue modes[] = {
        {makeIntProperty(3), 3}, {makeIntProperty(4), 3},      {makeIntProperty(-1), 3},
        {makeIntProperty(2), 2}, {makeStringProperty("1"), 0}, {RefPtr<IPropertyData>(), 0},
    };
    for (const PressModeValue& row : modes) {
        setPropertyByName(root.get(), "PressMode", row.value);
        EXPECT_EQ(root->getPressMode(), row.expected);
    }

    // A bool row set from an int reads false.
    setPropertyByName(root.get(), "WantFocus", makeIntProperty(1));
    EXPECT_FALSE(root->getWantFocus());
    setPropertyByName(root.get(), "Enabled", makeBoolProperty(false));
    EXPECT_FALSE(root->isEnabled());
    EXPECT_FALSE(getPropertyValue<CPropertyDataBool>(getPropertyByName(root.get(), "Enabled")));
    setPropertyByName(root.get(), "HoverTrack", makeBoolProperty(false));
    EXPECT_FALSE(root->getHoverTrack());
    setPropertyByName(root.get(), "IsFocusOnHover", makeBoolProperty(true));
    EXPECT_TRUE(root->isFocusOnHover());
}

TEST_F(ControlNodeTest, SavesOnlyChangedValuesAndLoadsThemBack) {
    PropertyCollection defaults;
    // With every value at its default, only the name is written, so defaults are never stored in a
    // scene file.
    root->saveProperties(&defaults);
    EXPECT_EQ(defaults.getCount(), 1);  // the name only

    // Each value set here differs from its default: Enabled, WantFocus and HoverTrack start true,
    // and IsFocusOnHover starts false. That is why all seven appear among the saved keys.
    root->setDefaultFocusObjectName(NameId("first"));
    root->setNavLeftObjectName(NameId("west"));
    root->setEnabled(false);
    root->setPressMode(2);
    root->setWantFocus(false);
    root->setFocusOnHover(true);
    root->setHoverTrack(false);
    PropertyCollection saved;
    root->saveProperties(&saved);
    const char* const keys[] = {
        "Name",      "DefaultFocusObjectName", "NavLeftObjectName", "Enabled", "PressMode",
        "WantFocus", "IsFocusOnHover",         "HoverTrack"};
    // Eight keys: the name plus the seven changed values, expected in exactly this order.
    ASSERT_EQ(saved.getCount(), 8);
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(std::string(saved.getNameAt(i).c_str()), keys[i]);

    // A fresh control with default values. The loaded collection alone has to bring back each
    // changed value.
    const auto copy = RefPtr<RecordingControl>::adopt(new RecordingControl(nullptr, "", log));
    copy->loadProperties(&saved);
    EXPECT_EQ(copy->getDefaultFocusObjectName(), NameId("first"));
    EXPECT_EQ(copy->getNavLeftObjectName(), NameId("west"));
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_EQ(copy->getPressMode(), 2);
    EXPECT_FALSE(copy->getWantFocus());
    EXPECT_TRUE(copy->isFocusOnHover());
    EXPECT_FALSE(copy->getHoverTrack());

    // A PressMode out of range is ignored; one of another type reads as 0.
    PropertyCollection odd;
    odd.setInt("PressMode", 9);
    copy->loadProperties(&odd);
    EXPECT_EQ(copy->getPressMode(), 2);
    // The text "3" is not converted, so PressMode drops to 0.
    odd.setString("PressMode", "3");
    copy->loadProperties(&odd);
    EXPECT_EQ(copy->getPressMode(), 0);
}

TEST_F(ControlNodeTest, VisualStateFallbacksChainToNormal) {
    // Each row gives the state tried next when a node has no state of the requested name.
    // Following the rows, FocusDisable goes to NormalDisable and then Normal, and an empty name
    // ends the chain. NormalHover ends at once rather than falling back to Normal.
    const std::pair<const char*, const char*> rows[] = {
        {"Focus", "Normal"},
        {"KillFocus", "Normal"},
        {"NormalDisable", "Normal"},
        {"FocusDisable", "NormalDisable"},
        {"Pressed", "Focus"},
        {"KillPressed", "Focus"},
        {"Press", "Focus"},
        {"NormalKillHover", "Normal"},
        {"FocusHover", "NormalHover"},
        {"FocusKillHover", "Focus"},
        {"NormalHover", ""},
        {"Normal", ""},
        {"Other", ""},
    };
    for (const auto& [requested, replacement] : rows)
        EXPECT_EQ(ControlNode::visualStateCallback(NameId(requested)), NameId(replacement))
            << requested;
}

// ---- hover --------------------------------------------------------------------------------------

TEST_F(ControlNodeTest, HoveringAGrandchildHoversItsAncestorsAndUnhoversTheirSiblings) {
    // The tree is root holding middle and side, with middle holding leaf and cousin.
    RecordingControl* middle = addControl(root.get(), "middle");
    RecordingControl* side = addControl(root.get(), "side");
    RecordingControl* leaf = addControl(middle, "leaf");
    RecordingControl* cousin = addControl(middle, "cousin");
    // Hovering cousin also hovers middle and root, so the later step has hovered siblings to clear
    // at two levels.
    cousin->setHovered(true);
    side->setHovered(true);  // un-hovers middle but not the cousin below it
    ASSERT_FALSE(middle->isHovered());
    ASSERT_TRUE(cousin->isHovered());
    // Only the effects of hovering leaf are compared from here on. The watchers on root and middle
    // record id 55 sent to them at once.
    log.clear();
    watch(root.get(), {55});
    watch(middle, {55});

    leaf->setHovered(true);

    EXPECT_TRUE(leaf->isHovered());
    EXPECT_TRUE(middle->isHovered());
    EXPECT_TRUE(root->isHovered());
    EXPECT_FALSE(cousin->isHovered());
    EXPECT_FALSE(side->isHovered());
    // 55 climbs at once, each level un-hovers the siblings of the hovered branch, and the notify
    // twins are queued behind.
    EXPECT_EQ(log, (Log{"sent 55:leaf", "sent 55:middle", "post 58:side", "post 56:middle",
                        "post 58:cousin", "post 56:leaf"}));

    log.clear();
    leaf->setHovered(true);  // unchanged: nothing
    EXPECT_TRUE(log.empty());
}

TEST_F(ControlNodeTest, MouseMoveHoversOnlyWhileTheControlIsHitAndHoverTracked) {
    // The box gives root a hit area. Points (50, 50) count as inside and (150, 50) as outside.
    auto* box = new HitBox(root.get());
    box->drop();
    root->updateTransform();

    EXPECT_TRUE(deliver<CEventMouseMove>(root.get(), kDispatchOwn, 50, 50));
    EXPECT_TRUE(root->isHovered());
    // A move outside the hit area is not handled and takes the hover away again.
    EXPECT_FALSE(deliver<CEventMouseMove>(root.get(), kDispatchOwn, 150, 50));
    EXPECT_FALSE(root->isHovered());

    root->setHoverTrack(false);
    // With HoverTrack off, even a move inside the area is not handled and does not hover.
    EXPECT_FALSE(deliver<CEventMouseMove>(root.get(), kDispatchOwn, 50, 50));
    EXPECT_FALSE(root->isHovered());
    // Only one 56 and one 58 appear, for the hover at (50, 50) and its removal at (150, 50).
    // Turning HoverTrack off while root is not hovered posts nothing.
    EXPECT_EQ(only({56, 58}), (Log{"post 56:root", "post 58:root"}));
}

// ---- focus --------------------------------------------------------------------------------------

TEST_F(ControlNodeTest, FocusMovesBetweenSiblingsAndTheKeyboardFollowsIt) {
    RecordingControl* first = addControl(root.get(), "first");
    RecordingControl* second = addControl(root.get(), "second");
    // root's watcher records 59 as the focus climbs to root. first's watcher records 61 as first
    // gains the focus.
    watch(root.get(), {59});
    watch(first, {61});

    // Focusing a child also focuses its parent and makes the child the parent's focused child. The
    // keyboard category is added to the child's mask, so key events reach it.
    first->setFocused(true);
    EXPECT_TRUE(first->isFocused());
    EXPECT_TRUE(root->isFocused());
    EXPECT_EQ(root->getFocusedChild(), first);
    EXPECT_NE(first->getEventMask() & kEventCategoryKeyboard, 0u);
    // The entries run parent first: 59 reaches root, root's 60 is posted, then first's 61 is sent
    // and its 60 posted.
    EXPECT_EQ(only({59, 60, 61, 62}),
              (Log{"sent 59:first", "post 60:root", "sent 61:first", "post 60:first"}));

    log.clear();
    // The focus moves within root, so root stays focused and posts no second 60. first's loss is
    // posted as 62 before second's 60.
    second->setFocused(true);
    EXPECT_FALSE(first->isFocused());
    EXPECT_TRUE(second->isFocused());
    EXPECT_EQ(root->getFocusedChild(), second);
    // The keyboard category leaves the mask of the control that lost the focus.
    EXPECT_EQ(first->getEventMask() & kEventCategoryKeyboard, 0u);
    EXPECT_EQ(only({59, 60, 61, 62}),
              (Log{"sent 59:second", "sent 61:second", "post 62:first", "post 60:second"}));

    // A control that does not want the focus never takes it.
    RecordingControl* shy = addControl(root.get(), "shy");
    shy->setWantFocus(false);
    shy->setFocused(true);
    EXPECT_FALSE(shy->isFocused());
    EXPECT_TRUE(second->isFocused());
}

TEST_F(ControlNodeTest, GainingTheFocusPassesItToTheDefaultOrElseTheLastControlChild) {
    struct Case {
        const char* defaultName;
        const char* expected;
    };
    // An empty name, "a" and "missing" lead to b, a and b. Any name that matches no control child
    // falls back to the last control child.
    const Case cases[] = {{"", "b"}, {"a", "a"}, {"missing", "b"}};
    for (const Case& row : cases) {
        // Each row builds a fresh parent, so the focus left by one row does not decide the next.
        const auto parent =
            RefPtr<RecordingControl>::adopt(new RecordingControl(nullptr, "p", log));
        RecordingControl* a = addControl(parent.get(), "a");
        RecordingControl* b = addControl(parent.get(), "b");
        // Added last, after b. Because it is not a control, the fallback still picks b.
        auto* plain = new StageChild(parent.get(), "plain");  // not a control: passed over
        plain->drop();
        parent->setDefaultFocusObjectName(NameId(row.defaultName));

        // Focusing a parent passes the focus down to one of its children, so the focused child is
        // set without any child being focused directly.
        parent->setFocused(true);
        EXPECT_EQ(nameOf(parent->getFocusedChild()), row.expected) << row.defaultName;
        EXPECT_EQ(a->isFocused(), std::string(row.expected) == "a");
        EXPECT_EQ(b->isFocused(), std::string(row.expected) == "b");
    }
}

// ---- keyboard navigation ------------------------------------------------------------------------

TEST_F(ControlNodeTest, ArrowKeysMoveTheFocusToTheNamedSibling) {
    struct Case {
        int32_t key;
        bool handled;
        const char* focusedAfter;
    };
    // Each row is traced in the inline comments. Right names east, which takes the focus. Left has
    // no name, Up names no child, and Down names south, which refuses the focus. Return and Tab
    // are not navigation keys, so they are not handled.
    const Case cases[] = {
        {kVkRight, true, "east"},     {kVkLeft, false, "centre"},  // no name stored
        {kVkUp, false, "centre"},                                  // names no child
        {kVkDown, false, "centre"},                                // the neighbour wants no focus
        {kVkReturn, false, "centre"}, {kVkTab, false, "centre"},
    };
    for (const Case& row : cases) {
        // A fresh scene for each key, so a move in one row cannot change the starting focus of the
        // next.
        const auto scene = RefPtr<RecordingControl>::adopt(new RecordingControl(nullptr, "s", log));
        RecordingControl* centre = addControl(scene.get(), "centre");
        addControl(scene.get(), "east");
        // south exists, so the Down row fails only because south wants no focus, not because the
        // name is unknown.
        addControl(scene.get(), "south")->setWantFocus(false);
        centre->setNavRightObjectName(NameId("east"));
        centre->setNavUpObjectName(NameId("nowhere"));
        centre->setNavDownObjectName(NameId("south"));
        centre->setFocused(true);

        // The focused leaf has no focused child, so only its parent moves the focus.
        EXPECT_FALSE(
            deliver<CEventKeyDown>(centre, kDispatchOwn, u'\0', row.key, false, false, false));
        // With children first, centre sees the key, does not take it, and the scene then moves the
        // focus among its children.
        EXPECT_EQ(deliver<CEventKeyDown>(scene.get(), kDispatchChildrenThenOwn, u'\0', row.key,
                                         false, false, false),
                  row.handled)
            << row.key;
        EXPECT_EQ(nameOf(scene->getFocusedChild()), row.focusedAfter) << row.key;
        // Whether the move succeeds or not, the focused child is still a focused control. A failed
        // move leaves the focus on centre.
        EXPECT_TRUE(scene->getFocusedChild()->isKindOf(5));
        EXPECT_TRUE(static_cast<ControlNode*>(scene->getFocusedChild())->isFocused());
        // Key-up is never handled, not even after a successful move.
        EXPECT_FALSE(
            deliver<CEventKeyUp>(scene.get(), kDispatchOwn, u'\0', row.key, false, false, false));
    }
}

TEST_F(ControlNodeTest, NavigationIgnoresAFocusedChildThatHasLeft) {
    RecordingControl* centre = addControl(root.get(), "centre");
    addControl(root.get(), "east");
    centre->setNavRightObjectName(NameId("east"));
    centre->setFocused(true);
    ASSERT_EQ(root->getFocusedChild(), centre);

    // After the removal, getFocusedChild returns null instead of the destroyed node, so the Right
    // key finds no control to move from.
    root->removeChild(centre);  // destroys it: only the parent held it
    EXPECT_EQ(root->getFocusedChild(), nullptr);
    EXPECT_FALSE(
        deliver<CEventKeyDown>(root.get(), kDispatchOwn, u'\0', kVkRight, false, false, false));
}

// ---- press --------------------------------------------------------------------------------------

TEST_F(ControlNodeTest, PressWithoutChildrenActivatesAtOnce) {
    // The watcher records the 65, 81 and 83 events sent to root itself during the press.
    watch(root.get(), {65, 81, 83});
    // With no children, the Press state ends inside the call. Both the 64 posted at the start and
    // the 66 posted at the end are in the log before press returns.
    EXPECT_TRUE(root->press());
    EXPECT_FALSE(root->isPressPending());
    EXPECT_EQ(only({64, 65, 66, 81, 83}),
              (Log{"post 64:root", "sent 81:root", "sent 83:root", "sent 81:root", "sent 83:root",
                   "sent 65:root", "post 66:root"}));
}

TEST_F(ControlNodeTest, ButtonPressIsSignalledOnlyAfterThePressStateFinishes) {
    auto* face = new StageChild(root.get(), "face");
    face->drop();
    auto* glow = new StageChild(root.get(), "glow");
    glow->drop();
    // Both children hold Press, so the press stays pending until each of them has reported its
    // end.
    face->slow = {"Press"};
    glow->slow = {"Press"};

    EXPECT_TRUE(root->press());
    EXPECT_TRUE(root->isPressPending());
    EXPECT_EQ(face->requested.back(), "Press");
    // A second press while the first is pending returns false and posts no second 64.
    EXPECT_FALSE(root->press());  // refused while the first plays
    EXPECT_EQ(only({64, 65, 66}), (Log{"post 64:root"}));

    // One member done: no 66 yet, because the control waits for every member's report.
    face->finish("Press");
    EXPECT_TRUE(root->isPressPending());  // one member still plays
    EXPECT_EQ(only({66}), Log{});

    // The last report completes the press. The 66 follows, and the members are asked for
    // NormalKillHover.
    glow->finish("Press");
    EXPECT_FALSE(root->isPressPending());
    EXPECT_EQ(only({64, 66}), (Log{"post 64:root", "post 66:root"}));
    EXPECT_EQ(face->requested.back(), "NormalKillHover");

    // A late report of a finished press changes nothing.
    face->finish("Press");
    EXPECT_EQ(only({66}), (Log{"post 66:root"}));
}

TEST_F(ControlNodeTest, OnlyTheControlsOwnPressStateCompletesItsPress) {
    auto* face = new StageChild(root.get(), "face");
    face->drop();
    // face keeps root's press pending while inner runs its own.
    face->slow = {"Press"};
    RecordingControl* inner = addControl(root.get(), "inner");

    ASSERT_TRUE(root->press());
    // inner has no children, so its press ends at once and posts 66 for inner alone.
    ASSERT_TRUE(inner->press());  // no children: its own "Press" ends at once
    EXPECT_TRUE(root->isPressPending());
    EXPECT_EQ(only({66}), (Log{"post 66:inner"}));
    // A "Press" tree state of another node that reaches the parent is not the parent's.
    EXPECT_FALSE(deliver<CEventNodeTreeStateFinished>(
        root.get(), kDispatchOwn, static_cast<BaseNode*>(inner), NameId("Press")));
    EXPECT_TRUE(root->isPressPending());

    face->finish("Press");
    EXPECT_FALSE(root->isPressPending());
    EXPECT_EQ(only({66}), (Log{"post 66:inner", "post 66:root"}));
}

// Per PressMode, one row gives: what left-down returns, whether the button is pressed after it,
// how many 64 posts follow the down, what left-up returns, and the total number of 66 posts after
// the up.
struct PressModeCase {
    int32_t mode;
    bool downHandled;
    bool pressedAfterDown;
    int clicksAfterDown;
    bool upHandled;
    int clicksAfterUp;
};

TEST_F(ControlNodeTest, PressModesDecideWhichMouseActionsPress) {
    const PressModeCase cases[] = {
        {0, true, true, 0, false, 1},
        {1, true, false, 1, false, 1},
        {2, true, false, 0, true, 1},
        {3, true, false, 1, true, 2},
    };
    for (const PressModeCase& row : cases) {
        // only() counts the whole log, so the log is cleared per row so that the counts cover one
        // button.
        log.clear();
        const auto button =
            RefPtr<RecordingControl>::adopt(new RecordingControl(nullptr, "b", log));
        auto* box = new HitBox(button.get());
        box->drop();
        button->updateTransform();
        button->setPressMode(row.mode);

        // Every mode handles the down, since each box is hit at (10, 10).
        EXPECT_EQ(deliver<CEventMouseLeftDown>(button.get(), kDispatchOwn, 10, 10),
                  row.downHandled);
        EXPECT_EQ(button->isPressed(), row.pressedAfterDown) << row.mode;
        EXPECT_EQ(button->isFocused(), row.mode != 2) << row.mode;
        EXPECT_EQ(static_cast<int>(only({64}).size()), row.clicksAfterDown) << row.mode;
        EXPECT_EQ(deliver<CEventMouseLeftUp>(button.get(), kDispatchOwn, 10, 10), row.upHandled);
        EXPECT_EQ(static_cast<int>(only({66}).size()), row.clicksAfterUp) << row.mode;
    }
}

// A press is only made when the release lands inside the area where the down was taken.
TEST_F(ControlNodeTest, ReleaseElsewhereClearsPressedWithoutPressing) {
    auto* box = new HitBox(root.get());
    box->drop();
    root->updateTransform();

    EXPECT_TRUE(deliver<CEventMouseLeftDown>(root.get(), kDispatchOwn, 10, 10));
    EXPECT_TRUE(root->isPressed());
    // The up at (500, 10) misses the box, so it is not handled and the pressed flag is cleared.
    EXPECT_FALSE(deliver<CEventMouseLeftUp>(root.get(), kDispatchOwn, 500, 10));
    EXPECT_FALSE(root->isPressed());
    // The down and the missed up post 52 and 54, while no 64 or 66 appears at all.
    EXPECT_EQ(only({52, 54, 64, 66}), (Log{"post 52:root", "post 54:root"}));
}

TEST_F(ControlNodeTest, PressMode3ReleaseDuringThePressAnimationEndsInPressed) {
    auto* face = new StageChild(root.get(), "face");
    face->drop();
    face->slow = {"Press"};
    auto* box = new HitBox(root.get());
    box->drop();
    root->updateTransform();
    root->setPressMode(3);

    deliver<CEventMouseLeftDown>(root.get(), kDispatchOwn, 10, 10);
    EXPECT_TRUE(root->isPressPending());
    // The up inside is handled and leaves the control pressed, but its press is refused because
    // the first is still pending.
    EXPECT_TRUE(deliver<CEventMouseLeftUp>(root.get(), kDispatchOwn, 10, 10));
    EXPECT_TRUE(root->isPressed());
    EXPECT_EQ(only({64}).size(), 1u);  // the second press was refused
    face->finish("Press");
    EXPECT_EQ(face->requested.back(), "Pressed");
    EXPECT_EQ(only({66}).size(), 1u);
}

// ---- enabled ------------------------------------------------------------------------------------

TEST_F(ControlNodeTest, DisabledOrHiddenControlsKeepInputFromTheirSubtree) {
    auto* face = new StageChild(root.get(), "face");
    face->drop();
    RecordingControl* inner = addControl(root.get(), "inner");
    auto* box = new HitBox(inner);
    box->drop();
    root->updateTransform();
    // inner takes the focus, which also focuses root. root's disable therefore asks face for the
    // focused disabled state.
    inner->setFocused(true);

    root->setEnabled(false);
    // A focused control that becomes disabled asks its children for FocusDisable.
    EXPECT_EQ(face->requested.back(), "FocusDisable");
    // With children first, the mouse down still never reaches inner, so the disabled root blocks
    // input for its whole subtree.
    EXPECT_FALSE(deliver<CEventMouseLeftDown>(root.get(), kDispatchChildrenThenOwn, 10, 10));
    EXPECT_FALSE(inner->isPressed());
    EXPECT_FALSE(root->isPressed());
    // Node events still reach the children.
    deliver<CEventNodeFocusLost>(root.get(), kDispatchOwnThenChildren, nullptr, root.get());
    EXPECT_FALSE(inner->isFocused());

    root->setEnabled(true);
    // Enabling again puts face back into the focused state.
    EXPECT_EQ(face->requested.back(), "Focus");
    // Hiding root blocks input in the same way as disabling it.
    root->setVisible(false);
    EXPECT_FALSE(deliver<CEventMouseLeftDown>(root.get(), kDispatchChildrenThenOwn, 10, 10));
    EXPECT_FALSE(inner->isPressed());

    root->setVisible(true);
    // Visible and enabled again, so the down reaches inner and presses it.
    EXPECT_TRUE(deliver<CEventMouseLeftDown>(root.get(), kDispatchChildrenThenOwn, 10, 10));
    EXPECT_TRUE(inner->isPressed());

    inner->setEnabled(false);
    EXPECT_FALSE(deliver<CEventMouseLeftUp>(inner, kDispatchOwn, 10, 10));
    EXPECT_FALSE(inner->isPressed());  // a disabled control's release clears the press
    EXPECT_FALSE(deliver<CEventMouseLeftDown>(inner, kDispatchOwn, 10, 10));
    EXPECT_FALSE(inner->isPressed());
}

// ---- template root ------------------------------------------------------------------------------

class ControlTemplateTest : public ControlNodeTest {
protected:
    void SetUp() override {
        // Both the manager and the collection are built with a null parent and null manager. The
        // collection is filled before the manager receives it.
        manager = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        collection = RefPtr<TemplateCollectionNode>::adopt(
            new TemplateCollectionNode(NameKey(), nullptr, nullptr));
        // Look is 40 by 20 and holds one HitBox of the same size, so a control using Look has a 40
        // by 20 hit area at its own position.
        auto* look = new BaseNode(NameKey(), collection.get(), nullptr);
        look->setName(NameId("Look"));
        look->setBounds(vector3d(40.0f, 20.0f, 0.0f));
        auto* box = new HitBox(look);
        box->setBounds(vector3d(40.0f, 20.0f, 0.0f));
        box->drop();
        // Dropped after use, so the collection holds Look and Look holds the box.
        look->drop();
        // Called after Look and its box are in place, and before the collection is handed to the
        // manager.
        collection->onLoaded();
        manager->setTemplateCollection(collection.get());
    }

    RefPtr<SceneManager> manager;
    RefPtr<TemplateCollectionNode> collection;
};

TEST_F(ControlTemplateTest, TemplateRootIsAnUnlistedChildThatCarriesHitsAndCopies) {
    // Built with the manager, so setTemplateName can find Look through it.
    const auto button =
        RefPtr<ControlNode>::adopt(new ControlNode(NameKey(), nullptr, manager.get()));
    // No root exists until a template name is set.
    EXPECT_EQ(button->getTemplateRoot(), nullptr);
    button->setTemplateName(NameId("Look"));

    ControlNode* templateRoot = button->getTemplateRoot();
    ASSERT_NE(templateRoot, nullptr);
    EXPECT_TRUE(templateRoot->isUnlisted());
    EXPECT_EQ(templateRoot->getParent(), button.get());
    EXPECT_EQ(templateRoot->getName(), NameId("TemplateRoot"));
    // The root is kept out of the child list. Children iterated, saved or found by the usual means
    // never include it.
    EXPECT_TRUE(button->getChildren().empty());
    ASSERT_EQ(templateRoot->getChildren().size(), 1u);
    // The root takes the template's bounds (40, 20, 0).
    EXPECT_EQ(templateRoot->getBounds(), vector3d(40.0f, 20.0f, 0.0f));
    // The collection event sent into the root reaches the template's nodes, but the root takes
    // no template of its own (it would nest roots without end).
    EXPECT_EQ(templateRoot->getTemplateRoot(), nullptr);
    // Handing the manager the same collection again, then dispatching the change event into the
    // root, checks that the root itself still takes no template.
    manager->setTemplateCollection(collection.get());
    templateRoot->dispatch(kDispatchOwnThenChildren,
                           RefPtr<CEventNodeTemplateCollectionChanged>::adopt(
                               new CEventNodeTemplateCollectionChanged(collection.get()))
                               .get());
    EXPECT_EQ(templateRoot->getTemplateRoot(), nullptr);

    button->setPosition(vector3d(100.0f, 100.0f, 0.0f));
    button->updateTransform();
    // At position (100, 100) the hit area runs from x 100 to 140, so (110, 110) is inside and
    // (150, 110), 50 to the right, is outside.
    EXPECT_TRUE(button->hitTest(vector3d(110.0f, 110.0f, 0.0f)));
    EXPECT_FALSE(button->hitTest(vector3d(150.0f, 110.0f, 0.0f)));

    // The root is neither saved as a child nor found through the children; a clone gets a copy
    // of its own.
    const auto copy = RefPtr<BaseNode>::adopt(button->clone(nullptr, nullptr));
    auto* copied = static_cast<ControlNode*>(copy.get());
    ASSERT_NE(copied->getTemplateRoot(), nullptr);
    EXPECT_NE(copied->getTemplateRoot(), templateRoot);
    EXPECT_EQ(copied->getTemplateRoot()->getParent(), copied);
    EXPECT_EQ(copied->getTemplateRoot()->getChildren().size(), 1u);
    EXPECT_TRUE(copied->getChildren().empty());

    // An unknown template leaves the root empty; a control with an empty root and no children
    // still activates at once.
    button->setTemplateName(NameId("Missing"));
    // An unknown name keeps the same root object but empties it, so getTemplateRoot is never null
    // once a name has been set.
    EXPECT_EQ(button->getTemplateRoot(), templateRoot);
    EXPECT_TRUE(templateRoot->getChildren().empty());
    // The empty root ends its part of the tree state at once, and there are no children, so the
    // press completes within the call.
    EXPECT_TRUE(button->press());
    EXPECT_FALSE(button->isPressPending());
}

TEST_F(ControlTemplateTest, TheTemplateRootCountsAsOneMemberOfATreeState) {
    const auto button = RefPtr<RecordingControl>::adopt(new RecordingControl(nullptr, "b", log));
    // The control was made without a manager, so setOwner supplies the one that holds the template
    // collection before the template name is set.
    button->setOwner(manager.get(), nullptr);
    button->setTemplateName(NameId("Look"));
    ASSERT_NE(button->getTemplateRoot(), nullptr);
    // face is a listed child next to the unlisted root. Both take part in the Press tree state.
    auto* face = new StageChild(button.get(), "face");
    face->drop();
    face->slow = {"Press"};

    // The template's members have no states and end at once; the face holds the press.
    EXPECT_TRUE(button->press());
    EXPECT_TRUE(button->isPressPending());
    face->finish("Press");
    EXPECT_FALSE(button->isPressPending());
    // A single 66 comes once face ends. The root's own members, with no Press state, end at once
    // and do not hold the press open.
    EXPECT_EQ(only({66}), (Log{"post 66:b"}));
}

// The whole path through a scene manager: notifies go through its queue, and the press is
// signalled only after the animated "Press" state of a child has run its 300 ms.
TEST_F(ControlTemplateTest, PressSignalArrivesThroughTheQueueAfterThePressAnimation) {
    // A real scene node under the manager. Here posts go through the manager's queue instead of a
    // log.
    const auto scene = RefPtr<SceneNode>::adopt(new SceneNode(NameKey(), nullptr, nullptr));
    ASSERT_TRUE(manager->showScene(scene.get()));
    // One update after showScene, before asking for the scene timer. The timer is then driven by
    // hand in 50 ms steps.
    manager->OnUpdate(0);
    CTimerManager* sceneTimer = manager->getSceneTimer(scene.get());
    ASSERT_NE(sceneTimer, nullptr);

    // The button is made with no manager argument and is parented under the shown scene.
    auto* button = new ControlNode(NameKey(), scene.get(), nullptr);
    button->drop();
    button->setName(NameId("ok"));
    auto* face = new BaseNode(NameKey(), button, nullptr);
    face->drop();
    auto* pressState = new NodeState(NameId("Press"));
    // Two frames, the first at the default time and the last at t = 300, so the Press state runs
    // for 300 ms of scene time.
    auto* animation = new KeyFrame();
    animation->addFrame(KeyFrameRecord{});
    KeyFrameRecord last;
    last.t = 300;
    animation->addFrame(last);
    pressState->addAnimator(animation);
    animation->drop();
    // After addState, face holds the state and the state holds the animation. Each creator
    // reference is dropped once it is handed on.
    face->addState(pressState);
    pressState->drop();
    // The scene's watcher sees the 64 and 66 that the queue delivers to it.
    watch(scene.get(), {64, 66});

    ASSERT_TRUE(button->press());
    manager->OnUpdate(0);
    // The 64 appears only after OnUpdate, because the post waits in the queue until the manager
    // runs.
    EXPECT_EQ(log, (Log{"sent 64:ok"}));
    // Five steps of 50 ms make 250 ms, still short of the last frame at 300.
    for (int step = 0; step < 5; ++step) {  // 250 ms
        sceneTimer->update(50);
        manager->OnUpdate(0);
    }
    EXPECT_TRUE(button->isPressPending());
    // Still pending, so a second press is refused and posts nothing.
    EXPECT_FALSE(button->press());
    EXPECT_EQ(log, (Log{"sent 64:ok"}));

    // At most four more steps (450 ms in all), stopping as soon as the press ends, so the exact
    // step that reaches 300 ms does not matter.
    for (int step = 0; step < 4 && button->isPressPending(); ++step) {
        sceneTimer->update(50);
        manager->OnUpdate(0);
    }
    EXPECT_FALSE(button->isPressPending());
    // The 66 also arrives through the queue, after the Press animation has ended.
    EXPECT_EQ(log, (Log{"sent 64:ok", "sent 66:ok"}));
}

// Template collections as scene files write them. A template that holds a control naming it,
// directly or through other templates, would copy itself without end: the copy that would start
// the second round stays empty, with one error line naming the template, and the rest shows.
TEST(ControlTemplateNesting, ATemplateThatHoldsItselfIsCopiedOnceAndNamed) {
    // A ControlNode element with a Name and a TemplateName property.
    const auto control = [](const char* name, const char* templateName) {
        return std::string(
                   "<SceneNode Type=\"ControlNode\"><Properties><string Name=\"Name\" "
                   "Value=\"") +
               name + "\"/><string Name=\"TemplateName\" Value=\"" + templateName +
               "\"/></Properties></SceneNode>";
    };
    // A BaseNode template named name that always holds a child Face, followed by the given inner
    // elements. Even a template with nothing inside copies into a non-empty root.
    const auto look = [](const char* name, const std::string& inside) {
        return std::string(
                   "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" "
                   "Value=\"") +
               name + "\"/></Properties><SceneNode Type=\"BaseNode\"><Properties><string " +
               "Name=\"Name\" Value=\"Face\"/></Properties></SceneNode>" + inside + "</SceneNode>";
    };
    struct Row {
        const char* what;
        std::string templates;
        const char* shown;
        // Template names met going down the copies, outermost first, until an empty root.
        std::vector<std::string> chain;
        const char* refused;
    };
    // "holds itself": Loop's Inner names Loop, so the copy inside the first copy stays empty.
    // "through another": Ping to Pong back to Ping stops at the second Ping. "side by side": Row
    // uses Leaf twice at the same depth, which is not nesting, so Leaf is copied twice and no
    // error is written.
    const Row rows[] = {
        {"holds itself", look("Loop", control("Inner", "Loop")), "Loop", {"Loop"}, "Loop"},
        {"through another",
         look("Ping", control("Inner", "Pong")) + look("Pong", control("Inner", "Ping")),
         "Ping",
         {"Ping", "Pong"},
         "Ping"},
        {"the same look side by side",
         look("Row", control("Inner", "Leaf") + control("Inner2", "Leaf")) + look("Leaf", ""),
         "Row",
         {"Row", "Leaf"},
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh capture for each row, so the count of error lines covers one row only.
        test::LogFileCapture log;
        const auto reader = test::readerOver("<SceneNode Type=\"TemplateCollectionNode\">" +
                                             row.templates + "</SceneNode>");
        // Moves the reader to the first element, the TemplateCollectionNode, before loadXml reads
        // it.
        while (reader->read() && reader->getNodeType() != XmlNodeType::Element) {
        }
        auto collection = RefPtr<TemplateCollectionNode>::adopt(
            new TemplateCollectionNode(NameKey(), nullptr, nullptr));
        ASSERT_TRUE(collection->loadXml(reader.get(), getNodeFactory()));
        const auto manager =
            RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        manager->setTemplateCollection(collection.get());
        const auto shown =
            RefPtr<ControlNode>::adopt(new ControlNode(NameKey(), nullptr, manager.get()));
        // The chain begins with the copy made for this template name.
        shown->setTemplateName(NameId(row.shown));

        std::vector<std::string> chain;
        const ControlNode* at = shown.get();
        // The walk follows the control named Inner inside each non-empty root. Ten steps at most,
        // so a copy that nested without end would end the loop instead of hanging it.
        while (at != nullptr && at->getTemplateRoot() != nullptr &&
               !at->getTemplateRoot()->getChildren().empty() && chain.size() < 10) {
            chain.push_back(test::str(at->getTemplateName()));
            const BaseNode* inner = at->getTemplateRoot()->findChild(NameId("Inner"), 1);
            // A missing Inner, or an Inner that is not a control, ends the walk. Leaf's root holds
            // only Face, so the walk stops there.
            at = inner != nullptr && inner->isKindOf(kNodeTypeIdControlNode)
                     ? static_cast<const ControlNode*>(inner)
                     : nullptr;
        }
        EXPECT_EQ(chain, row.chain);
        const std::string text = log.text();
        const std::string line = std::string("template \"") + (row.refused ? row.refused : "") +
                                 "\" holds a control that names it again";
        if (row.refused != nullptr) {
            // Equal first and last positions, together with the check below that the line is
            // found, mean the error line is written exactly once.
            EXPECT_EQ(text.find(line), text.rfind(line)) << text;
            EXPECT_NE(text.find(line), std::string::npos) << text;
        } else {
            // No nesting, so no error line at all, whatever template it would name.
            EXPECT_EQ(text.find("names it again"), std::string::npos) << text;
        }
        // The last step of each row. Each iteration then releases its own manager, collection and
        // reader.
        manager->setTemplateCollection(nullptr);
    }
}

}  // namespace
}  // namespace vyk
