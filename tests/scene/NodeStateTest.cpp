/*
 * Tests NodeState: how a state is read from XML, started on a node, ended by its animators or by
 * stop calls, chained to its NextState, copied, saved and given events. The fixture builds a
 * parent and a child node that join a scene whose timer manager runs the animators. Tests advance
 * time with m_timers->update, then check the child's pose and the entries that EventLog handlers
 * on both nodes recorded. readState and stateFromXml build states from inline XML, stateXml
 * composes State elements, and savedText turns saveXml output into plain text for searching. The
 * later groups need no scene and check the animator lists, cloning, file round-trips and the Name
 * property.
 */
#include "engine/scene/NodeState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/content/PropertyCollection.h"
#include "engine/core/Logger.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/Utf.h"
#include "engine/device/TimerManager.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/KeyFrameAnimator.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SetPropsAnimator.h"
#include "tests/support/InlineDocument.h"
#include "tests/support/LogFileCapture.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

using NodeRef = RefPtr<BaseNode>;
using StateRef = RefPtr<NodeState>;

using test::InlineDocument;

// Reads the State element the reader stands on as the scene loader does: Name and NextState
// here, the rest by the state.
StateRef readState(CXMLReader* reader, BaseNode* node) {
    auto state = StateRef::adopt(new NodeState(nameIdFromWide(reader->getAttributeValue(u"Name"))));
    state->setNextState(nameIdFromWide(reader->getAttributeValue(u"NextState")));
    state->loadXml(reader, nullptr, node, nullptr);
    return state;
}

// The InlineDocument is destroyed on return, so the whole State element must be read before then,
// which readState does in one call.
StateRef stateFromXml(const std::string& xml, BaseNode* node = nullptr) {
    InlineDocument document(xml);
    return readState(document.reader(), node);
}

// Saves the state into an in-memory file and decodes the bytes back into narrow text, so tests can
// search it with std::string::find.
std::string savedText(const NodeState& state) {
    auto file = RefPtr<CVirtualFile>::adopt(new CVirtualFile(stringw(u"out.xml"), 128));
    {
        // The inner scope releases the writer before the file's size is taken, so anything the
        // writer does when it is released happens first.
        auto writer = RefPtr<CXMLWriter>::adopt(new CXMLWriter(file.get()));
        state.saveXml(writer.get());
    }
    const int32_t size = file->getSize();
    std::string bytes(static_cast<size_t>(size), '\0');
    // Rewinding makes read start at the first written byte, whatever position the writes left.
    file->seek(0);
    file->read(bytes.data(), size);
    std::string out;
    // Bytes are paired as little-endian 16-bit units, low byte first: bytes 0x3C 0x00 give unit
    // 0x3C, the character '<'. The k + 1 bound drops a trailing odd byte.
    for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
        const uint32_t unit = static_cast<uint8_t>(bytes[k]) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(bytes[k + 1])) << 8);
        // The byte-order mark 0xFEFF is dropped, and any unit at or above 0x80 turns into '?', so
        // non-ASCII text never matches an ASCII search.
        if (unit != 0xFEFF) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return out;
}

// The node events a node's own handlers saw, as short texts: "75:Name", "76:Name",
// "76:Name stopped", "74", "79:Name", "73".
class EventLog : public IEventHandler {
public:
    // Turns each event into one entry that starts with its numeric type id. The two state event
    // types and the two node-state-change types add ':' and the state name, and a finished state
    // event marked stopped adds ' stopped'. Returning false leaves every event unclaimed.
    bool handle(CEvent* event) override {
        const int32_t id = event->getTypeId();
        std::string entry = std::to_string(id);
        // The static_casts rest on the type id alone: only events with these ids are read as
        // carrying a state name.
        if (id == CEventStateStarted::kTypeId || id == CEventStateFinished::kTypeId) {
            entry += ":";
            entry += static_cast<const CEventState*>(event)->getStateName().getString().c_str();
        } else if (id == CEventNodeStateStarted::kTypeId ||
                   id == CEventNodeStateFinished::kTypeId) {
            entry += ":";
            entry += static_cast<const CEventNodeStateChange*>(event)
                         ->getStateName()
                         .getString()
                         .c_str();
        }
        if (id == CEventStateFinished::kTypeId &&
            static_cast<const CEventStateFinished*>(event)->isStopped())
            entry += " stopped";
        entries.push_back(entry);
        return false;
    }

    // Counts exact matches, so count("76:L") does not include an entry "76:L stopped".
    size_t count(const std::string& entry) const {
        return static_cast<size_t>(std::count(entries.begin(), entries.end(), entry));
    }

    // Entries are kept in the order the events arrived, and tests compare the whole vector to pin
    // that order.
    std::vector<std::string> entries;
};

using Entries = std::vector<std::string>;

// A parent and a child node inside a scene whose timer manager drives the animators. The test
// holds the child too, so that a state that ends on its own may lead to its NextState.
class NodeStateFixture : public testing::Test {
protected:
    // Only the parent is given to the scene, later and by enterScene, and the child reaches the
    // scene through its parent. The handlers are attached here, before any state starts, so the
    // first report of every test is logged.
    void SetUp() override {
        m_timers = RefPtr<CTimerManager>::adopt(new CTimerManager());
        m_scene = RefPtr<SceneNode>::adopt(new SceneNode(NameKey(), nullptr, nullptr));
        m_scene->setTimerManager(m_timers.get());
        m_parent = NodeRef::adopt(new BaseNode(NameKey(), nullptr, nullptr));
        m_parent->setName(NameId("Parent"));
        m_node = NodeRef::adopt(new BaseNode(NameKey(), m_parent.get(), nullptr));
        m_node->setName(NameId("Node"));
        m_node->addHandlerBefore(&m_nodeLog);
        m_parent->addHandlerBefore(&m_parentLog);
    }

    // The logs are fixture members, so they are detached before the fixture ends; releaseStates
    // then runs with no log attached, and anything it reports is not recorded.
    void TearDown() override {
        m_node->removeHandlerBefore(&m_nodeLog);
        m_parent->removeHandlerBefore(&m_parentLog);
        m_node->releaseStates();
    }

    // Giving the parent the scene is what gives the states their timer manager; tests that skip
    // this see start poses but no animator running, as the outside-a-scene test shows.
    void enterScene() { m_parent->setOwner(nullptr, m_scene.get()); }

    // Reads the state and gives it to the node.
    NodeState* addState(const std::string& xml) {
        // EXPECT_TRUE records a refused state but carries on. The local StateRef is released on
        // return, so the returned pointer relies on the node's own reference.
        const StateRef state = stateFromXml(xml, m_node.get());
        EXPECT_TRUE(m_node->addState(state.get()));
        return state.get();
    }

    // Time moves only when a test calls update, so each check sees a known elapsed time;
    // getTimerCount shows what is still scheduled.
    RefPtr<CTimerManager> m_timers;
    RefPtr<SceneNode> m_scene;
    NodeRef m_parent;
    NodeRef m_node;
    // m_nodeLog sees the child's own events, and m_parentLog sees what reaches the parent.
    EventLog m_nodeLog;
    EventLog m_parentLog;
};

// A KeyFrame of Position x from 0 to 100 over 100 ms.
const char* const kSlide = R"(<Animator Type="KeyFrame" Name="Slide">
        <Properties><vector3d Name="Position" Value="0;0;0"/></Properties>
        <KeyFrame t="0" Value0="0;0;0"/>
        <KeyFrame t="100" i="0" Value0="100;0;0"/>
    </Animator>)";

// A KeyFrame of Position x that loops every 100 ms.
const char* const kLoop = R"(<Animator Type="KeyFrame" Name="Loop">
        <Properties><vector3d Name="Position" Value="0;0;0"/></Properties>
        <KeyFrame t="0" Value0="0;0;0"/>
        <KeyFrame t="50" i="0" Value0="50;0;0"/>
        <KeyFrame t="50" i="0" g="0" Value0="100;0;0"/>
    </Animator>)";

// An end animator that sets Rotation z to 45; tests read Rotation z to tell whether end animators
// have run.
const char* const kRotateAtEnd = R"(<EndAnimator Type="SetProps" Name="Outro">
        <vector3d Name="Rotation" Value="0;0;45"/>
    </EndAnimator>)";

// For example, stateXml("A", "B") gives <State Name="A" NextState="B"></State>; a null next leaves
// the attribute out, and content goes between the tags as given.
std::string stateXml(const char* name, const char* next, const std::string& content = "") {
    std::string xml = std::string(R"(<State Name=")") + name + "\"";
    if (next != nullptr) xml += std::string(R"( NextState=")") + next + "\"";
    return xml + ">" + content + "</State>";
}

// ---- starting and ending ----------------------------------------------------------------------

TEST_F(NodeStateFixture, StateWithoutAnimatorsEndsAtOnceAndMovesOn) {
    enterScene();
    addState(stateXml("A", "B"));
    NodeState* b = addState(stateXml("B", nullptr));
    // A has no animators, so it ends inside setState, and its NextState B starts and ends at once,
    // all before setState returns; B has no NextState, so it stays current.
    m_node->setState(NameId("A"));
    EXPECT_EQ(m_nodeLog.entries, (Entries{"75:A", "76:A", "75:B", "76:B"}));
    // The parent gets one entry per state, under that state's name.
    EXPECT_EQ(m_parentLog.entries, (Entries{"79:A", "79:B"}));
    EXPECT_EQ(m_node->getCurrentState(), b);
}

TEST_F(NodeStateFixture, OutsideASceneStartPosesShowButTheStateNeverEnds) {
    NodeState* state = addState(stateXml("Show", "Next",
                                         R"(<Animator Type="KeyFrame" TimeShift="30">
            <Properties><vector3d Name="Position" Value="0;0;0"/></Properties>
            <KeyFrame t="0" Value0="0;0;0"/>
            <KeyFrame t="100" i="0" Value0="100;0;0"/>
        </Animator>
        <StartAnimator Type="SetProps"><color Name="TintColor" Value="ff00ff00"/></StartAnimator>)"));
    addState(stateXml("Next", nullptr));
    m_node->setState(NameId("Show"));
    // The KeyFrame is posed 30 ms in, 30 percent of the way from 0 to 100, and the StartAnimator
    // applies its tint, even though the node is in no scene.
    EXPECT_FLOAT_EQ(m_node->getPosition().x, 30.0f);
    EXPECT_EQ(m_node->getTintColor().getArgb(), 0xFF00FF00u);
    // Nothing counts as running outside a scene, so nothing can report the end.
    EXPECT_EQ(state->getRunningCount(), 0u);
    // Time passing changes nothing: no timer was scheduled, the pose stays at 30, and the state
    // neither ends nor moves on to Next.
    m_timers->update(500);
    EXPECT_EQ(m_timers->getTimerCount(), 0u);
    EXPECT_FLOAT_EQ(m_node->getPosition().x, 30.0f);
    EXPECT_EQ(m_nodeLog.entries, (Entries{"75:Show"}));
    EXPECT_EQ(m_node->getCurrentState(), state);
}

TEST_F(NodeStateFixture, StartAndEndAnimatorsShowTheirPoseOnce) {
    enterScene();
    NodeState* state = addState(stateXml("S", nullptr, std::string(kSlide) + R"(
        <StartAnimator Type="KeyFrame" TimeShift="30">
            <Properties><vector3d Name="Scale" Value="1;1;1"/></Properties>
            <KeyFrame t="0" Value0="1;1;1"/>
            <KeyFrame t="100" i="0" Value0="2;2;1"/>
        </StartAnimator>)" + kRotateAtEnd));
    m_node->setState(NameId("S"));
    // The StartAnimator shows its 30 ms pose once, 1 + 0.3 × (2 − 1) = 1.3, and is not run any
    // further; the end pose is not applied yet.
    EXPECT_NEAR(m_node->getScale().x, 1.3f, 1e-5f);
    EXPECT_FLOAT_EQ(m_node->getRotation().z, 0.0f);
    // Only the Animator list runs over time.
    EXPECT_EQ(m_timers->getTimerCount(), 1u);
    // Only Slide is counted as running, and the state has not begun ending.
    EXPECT_EQ(state->getRunningCount(), 1u);
    EXPECT_FALSE(state->isEndStarted());

    // After 100 ms Slide reaches its last frame, which ends the state; the end animator's rotation
    // then appears, while scale stays at its start pose.
    m_timers->update(100);
    EXPECT_FLOAT_EQ(m_node->getPosition().x, 100.0f);
    EXPECT_NEAR(m_node->getScale().x, 1.3f, 1e-5f);
    EXPECT_FLOAT_EQ(m_node->getRotation().z, 45.0f);
    EXPECT_TRUE(state->isEndStarted());
    // One event with no state name arrives between the start and finish entries.
    EXPECT_EQ(m_nodeLog.entries, (Entries{"75:S", "74", "76:S"}));
    EXPECT_EQ(m_parentLog.entries, (Entries{"79:S"}));
}

TEST_F(NodeStateFixture, LoopEndsTheStateWithoutTheEndPosesAndStopAppliesThem) {
    enterScene();
    NodeState* state = addState(stateXml("L", nullptr, std::string(kLoop) + kRotateAtEnd));
    m_node->setState(NameId("L"));
    // After 125 ms the loop has reported its end once, which ends the state, yet the end animator
    // is not applied while the loop keeps moving.
    m_timers->update(125);
    EXPECT_EQ(m_nodeLog.entries, (Entries{"75:L", "74", "76:L"}));
    EXPECT_FLOAT_EQ(m_node->getRotation().z, 0.0f);
    EXPECT_FALSE(state->isEndStarted());
    // Still looping.
    m_timers->update(50);
    EXPECT_FLOAT_EQ(m_node->getPosition().x, 75.0f);

    // All animators have reported: no second end report, but the end poses come now.
    m_node->stopState(NameId("L"), false);
    EXPECT_EQ(m_nodeLog.count("76:L"), 1u);
    EXPECT_EQ(m_nodeLog.count("76:L stopped"), 0u);
    EXPECT_FLOAT_EQ(m_node->getRotation().z, 45.0f);
    EXPECT_TRUE(state->isEndStarted());
    // A null updater means the loop is no longer driven by any timer.
    EXPECT_EQ(state->getAnimator(0)->getUpdater(), nullptr);
}

TEST_F(NodeStateFixture, LoopFollowedByNextStateStops) {
    enterScene();
    NodeState* loop = addState(stateXml("L", "Idle", kLoop));
    NodeState* idle = addState(stateXml("Idle", nullptr));
    m_node->setState(NameId("L"));
    // The loop's end report at 125 ms starts Idle, which has no animators and ends at once; the
    // loop is then detached, so x no longer moves.
    m_timers->update(125);
    EXPECT_EQ(m_nodeLog.entries, (Entries{"75:L", "74", "76:L", "75:Idle", "76:Idle"}));
    EXPECT_EQ(m_node->getCurrentState(), idle);
    EXPECT_EQ(loop->getAnimator(0)->getUpdater(), nullptr);
    const float x = m_node->getPosition().x;
    m_timers->update(30);
    EXPECT_FLOAT_EQ(m_node->getPosition().x, x);
}

TEST_F(NodeStateFixture, SetPropsInTheAnimatorListEndsOnlyByStop) {
    enterScene();
    NodeState* state = addState(stateXml("P", "Never", R"(<Animator Type="SetProps">
            <vector3d Name="Position" Value="7;8;0"/>
        </Animator>)"));
    addState(stateXml("Never", nullptr));
    m_node->setState(NameId("P"));
    // The SetProps pose applies as soon as the state starts.
    EXPECT_FLOAT_EQ(m_node->getPosition().y, 8.0f);
    m_timers->update(10);
    m_timers->update(10);
    // SetProps schedules no timer, yet it stays counted as running, so it never reports and the
    // state waits, with no move to Never.
    EXPECT_EQ(m_timers->getTimerCount(), 0u);
    EXPECT_EQ(state->getRunningCount(), 1u);
    EXPECT_EQ(m_nodeLog.entries, (Entries{"75:P"}));

    m_node->stopState(NameId("P"), false);
    // The second stop finds the state already stopped and adds no entry.
    m_node->stopState(NameId("P"), false);
    EXPECT_EQ(m_nodeLog.entries, (Entries{"75:P", "76:P stopped"}));
    // A stopped state does not lead to its NextState.
    EXPECT_EQ(m_node->getCurrentState(), state);
}

TEST_F(NodeStateFixture, StateReplacedWhileRunningReportsStoppedAndDoesNotMoveOn) {
    enterScene();
    addState(stateXml("K", "Idle", kSlide));
    addState(stateXml("Idle", nullptr));
    NodeState* other = addState(stateXml("Other", nullptr, kSlide));
    m_node->setState(NameId("K"));
    m_timers->update(50);
    // Switching states mid-run ends K with a stopped finish; K's NextState, Idle, is not started,
    // and Other starts.
    m_node->setState(NameId("Other"));
    EXPECT_EQ(m_nodeLog.entries, (Entries{"75:K", "76:K stopped", "75:Other"}));
    EXPECT_EQ(m_node->getCurrentState(), other);
    // K's animator is detached even though K is no longer current.
    EXPECT_EQ(m_node->findState(NameId("K"))->getAnimator(0)->getUpdater(), nullptr);
}

TEST_F(NodeStateFixture, StoppingChildrenStatesJumpsToTheEndAndClearsThem) {
    enterScene();
    NodeState* slide = addState(stateXml("S", "Idle", std::string(kSlide) + kRotateAtEnd));
    addState(stateXml("Idle", nullptr));
    // A sibling with no states, used to check that the call leaves it with no current state too.
    auto sibling = NodeRef::adopt(new BaseNode(NameKey(), m_parent.get(), nullptr));
    m_node->setState(NameId("S"));
    m_timers->update(30);

    // With true, the running state jumps to its end: Slide's last frame puts x at 100 and the end
    // animator rotates z to 45, and the state is reported as stopped.
    m_parent->stopChildrenStates(true);
    EXPECT_FLOAT_EQ(m_node->getPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(m_node->getRotation().z, 45.0f);
    EXPECT_EQ(m_nodeLog.entries, (Entries{"75:S", "76:S stopped"}));
    // Stopped, so no move to NextState; the node is left without a current state.
    EXPECT_EQ(m_parentLog.entries, (Entries{"79:S"}));
    EXPECT_EQ(m_node->getCurrentState(), nullptr);
    EXPECT_EQ(sibling->getCurrentState(), nullptr);
    EXPECT_EQ(slide->getAnimator(0)->getUpdater(), nullptr);
    // The timer no longer moves the node after the stop.
    m_timers->update(50);
    EXPECT_FLOAT_EQ(m_node->getPosition().x, 100.0f);
}

TEST_F(NodeStateFixture, StopAllStatesStopsEveryRunningStateWithoutJumping) {
    enterScene();
    NodeState* first = addState(stateXml("A", nullptr, kSlide));
    NodeState* second = addState(stateXml("B", nullptr, kSlide));
    m_node->setState(NameId("A"));
    m_timers->update(30);
    // A second state started directly, outside setState, so that two run at once.
    second->start(m_timers.get(), NameId());
    // With false, both states stop where they are, each gets one stopped finish, and no timers are
    // left.
    m_node->stopAllStates(false);
    EXPECT_EQ(m_nodeLog.count("76:A stopped"), 1u);
    EXPECT_EQ(m_nodeLog.count("76:B stopped"), 1u);
    EXPECT_EQ(first->getRunningCount(), 0u);
    EXPECT_EQ(second->getRunningCount(), 0u);
    EXPECT_EQ(m_timers->getTimerCount(), 0u);
    // Without the jump the pose stays where the run was stopped.
    EXPECT_LT(m_node->getPosition().x, 100.0f);
    // stopAllStates leaves the current state as it was, unlike stopChildrenStates.
    EXPECT_EQ(m_node->getCurrentState(), first);
}

TEST_F(NodeStateFixture, FallbackNameIsCarriedInTheReports) {
    enterScene();
    NodeState* hover = addState(stateXml("Hover", nullptr));
    // No state is named FocusHover, so the fallback maps it to Hover; for any other name it
    // returns an empty NameId.
    m_node->setState(NameId("FocusHover"), [](NameId state) {
        return state == NameId("FocusHover") ? NameId("Hover") : NameId();
    });
    // The reports carry the requested name, not the name of the state that plays, and
    // getPlayingName keeps the requested name too.
    EXPECT_EQ(m_nodeLog.entries, (Entries{"75:FocusHover", "76:FocusHover"}));
    EXPECT_EQ(m_parentLog.entries, (Entries{"79:FocusHover"}));
    EXPECT_EQ(hover->getPlayingName(), NameId("FocusHover"));
    EXPECT_EQ(hover->getName(), NameId("Hover"));
}

TEST_F(NodeStateFixture, EachAnimatorEndsTheStateOnlyOnce) {
    enterScene();
    NodeState* state = addState(stateXml("Two", nullptr, std::string(kLoop) + R"(
        <Animator Type="KeyFrame" Name="Long">
            <Properties><vector3d Name="Scale" Value="1;1;1"/></Properties>
            <KeyFrame t="0" Value0="1;1;1"/>
            <KeyFrame t="300" i="0" Value0="4;4;1"/>
        </Animator>)"));
    m_node->setState(NameId("Two"));
    // At 100 ms the loop has reported once, so only Long is still counted.
    m_timers->update(100);
    EXPECT_EQ(state->getRunningCount(), 1u);
    // A second report of the looping animator (here by game code) does not count again.
    state->findAnimator(NameId("Loop"))->stop(false, true);
    m_timers->update(100);
    EXPECT_EQ(state->getRunningCount(), 1u);
    EXPECT_EQ(m_nodeLog.count("76:Two"), 0u);
    // At 300 ms Long reaches its last frame; the count reaches 0 and the state reports its end
    // once.
    m_timers->update(100);
    EXPECT_EQ(state->getRunningCount(), 0u);
    EXPECT_EQ(m_nodeLog.count("76:Two"), 1u);
}

TEST_F(NodeStateFixture, StartOnARunningStateRestartsWithoutReporting) {
    // There is no enterScene here: calling start with the timer manager drives the animators
    // anyway.
    NodeState* state = addState(stateXml("K", nullptr, kSlide));
    state->start(m_timers.get(), NameId());
    m_timers->update(60);
    EXPECT_FLOAT_EQ(m_node->getPosition().x, 60.0f);
    // Restarting sets Slide back to its first frame and logs a second start, with no finish in
    // between.
    state->start(m_timers.get(), NameId());
    EXPECT_FLOAT_EQ(m_node->getPosition().x, 0.0f);
    EXPECT_EQ(state->getRunningCount(), 1u);
    EXPECT_EQ(m_nodeLog.entries, (Entries{"75:K", "75:K"}));
}

TEST_F(NodeStateFixture, StateThatFollowsItselfKeepsPlaying) {
    enterScene();
    addState(stateXml("Again", "Again", kSlide));
    m_node->setState(NameId("Again"));
    // Each 100 ms round ends Again, whose NextState is itself, so it restarts: three finishes and
    // four starts counting the first, with one timer live at the end.
    for (int round = 0; round < 3; ++round)
        m_timers->update(100);
    EXPECT_EQ(m_nodeLog.count("76:Again"), 3u);
    EXPECT_EQ(m_nodeLog.count("75:Again"), 4u);
    EXPECT_EQ(m_timers->getTimerCount(), 1u);
}

// ---- the fault of a NextState loop ------------------------------------------------------------

using test::LogFileCapture;

TEST_F(NodeStateFixture, NextStateLoopWithoutAnimatorsIsCutWithAWarning) {
    enterScene();
    addState(stateXml("A", "B"));
    addState(stateXml("B", "A"));
    addState(stateXml("Self", "Self"));
    addState(stateXml("Calm", nullptr));
    // Each case names the state the chain starts from and the state expected to be current after
    // the cut.
    const struct {
        const char* start;
        const char* last;
    } loops[] = {{"A", "A"}, {"Self", "Self"}};
    for (const auto& loop : loops) {
        SCOPED_TRACE(loop.start);
        // A fresh capture for each case, so each case's warning is checked on its own.
        const LogFileCapture log;
        m_nodeLog.entries.clear();
        m_node->setState(NameId(loop.start));
        // Every entry that is not a finish entry is a start, so this counts the starts.
        const size_t started = m_nodeLog.entries.size() - m_nodeLog.count("76:A") -
                               m_nodeLog.count("76:B") - m_nodeLog.count("76:Self");
        // Every state that ended started the next one; the last one started is left playing.
        EXPECT_EQ(started, static_cast<size_t>(NodeState::kMaxImmediateChain) + 1);
        // With N as kMaxImmediateChain, N states end and N + 1 start; for Self, every one of them
        // is Self.
        EXPECT_EQ(m_nodeLog.entries.size() - started,
                  static_cast<size_t>(NodeState::kMaxImmediateChain));
        EXPECT_EQ(m_node->getCurrentState()->getName(), NameId(loop.last));
        EXPECT_NE(log.text().find("State chain cut"), std::string::npos) << log.text();
    }
    // The cut leaves nothing behind: a later state ends at once as before.
    m_nodeLog.entries.clear();
    // Calm has no NextState, so its single start and finish are all that is logged.
    m_node->setState(NameId("Calm"));
    EXPECT_EQ(m_nodeLog.entries, (Entries{"75:Calm", "76:Calm"}));
}

// ---- animators of a state ---------------------------------------------------------------------

TEST(NodeStateAnimators, FindAnimatorLooksOnlyInTheAnimatorList) {
    const StateRef state = stateFromXml(stateXml("S", nullptr, std::string(kSlide) + R"(
        <StartAnimator Type="SetProps" Name="Intro"/>
        <EndAnimator Type="SetProps" Name="Outro"/>)"));
    // The name lookup covers the Animator list only; start and end animators are reached by index.
    CAnimator* slide = state->findAnimator(NameId("Slide"));
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(state->getAnimator(0), slide);
    EXPECT_EQ(state->getAnimator(1), nullptr);
    // An out-of-range index, even the largest unsigned value, gives null.
    EXPECT_EQ(state->getAnimator(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(state->findAnimator(NameId("Intro")), nullptr);
    EXPECT_EQ(state->findAnimator(NameId("Outro")), nullptr);
    ASSERT_NE(state->getStartAnimator(0), nullptr);
    EXPECT_EQ(state->getStartAnimator(0)->getName(), NameId("Intro"));
    EXPECT_EQ(state->getEndAnimator(0)->getName(), NameId("Outro"));
    EXPECT_EQ(state->getEndAnimator(1), nullptr);
}

TEST(NodeStateAnimators, AddedAnimatorsKnowTheirStateAndNode) {
    const NodeRef node = NodeRef::adopt(new BaseNode(NameKey(), nullptr, nullptr));
    const StateRef state = StateRef::adopt(new NodeState(NameId("S")));
    const auto start = RefPtr<CAnimator>::adopt(new SetProps());
    const auto run = RefPtr<CAnimator>::adopt(new KeyFrame());
    state->addStartAnimator(start.get());
    state->addAnimator(run.get());
    // The call takes a null end animator; the counts checked at the end cover only the other two
    // lists.
    state->addEndAnimator(nullptr);
    EXPECT_EQ(start->getOwnerState(), state.get());
    EXPECT_EQ(start->getTarget(), nullptr);
    // There are two references: the test's RefPtr and the one the state holds.
    EXPECT_EQ(start->getReferenceCount(), 2);
    // The target is set only once the state has an owner node; addState passes the node on to both
    // animators added earlier.
    node->addState(state.get());
    EXPECT_EQ(state->getOwner(), node.get());
    EXPECT_EQ(start->getTarget(), node.get());
    EXPECT_EQ(run->getTarget(), node.get());

    auto timers = RefPtr<CTimerManager>::adopt(new CTimerManager());
    run->start(timers.get());
    // clearAnimators stops the running KeyFrame, which drops its timer, and undoes each link:
    // owner state, target and the state's reference, so the count is back to one.
    state->clearAnimators();
    EXPECT_EQ(run->getUpdater(), nullptr);
    EXPECT_EQ(timers->getTimerCount(), 0u);
    for (const CAnimator* animator : {start.get(), run.get()}) {
        EXPECT_EQ(animator->getOwnerState(), nullptr);
        EXPECT_EQ(animator->getTarget(), nullptr);
        EXPECT_EQ(animator->getReferenceCount(), 1);
    }
    EXPECT_EQ(state->getAnimatorCount() + state->getStartAnimatorCount(), 0u);
}

TEST(NodeStateAnimators, CloneCopiesEveryListForANewOwner) {
    const NodeRef node = NodeRef::adopt(new BaseNode(NameKey(), nullptr, nullptr));
    const StateRef state = stateFromXml(stateXml("S", "T", std::string(kSlide) + R"(
        <StartAnimator Type="SetProps" Name="Intro"/>)" + kRotateAtEnd));
    node->addState(state.get());
    // The copy keeps the name and NextState but has no owner; each list gets new animators of the
    // same type and name that point at the copy and have no target yet.
    const StateRef copy = StateRef::adopt(state->clone());
    EXPECT_EQ(copy->getName(), NameId("S"));
    EXPECT_EQ(copy->getNextState(), NameId("T"));
    EXPECT_EQ(copy->getOwner(), nullptr);
    ASSERT_EQ(copy->getAnimatorCount(), 1u);
    ASSERT_EQ(copy->getStartAnimatorCount(), 1u);
    ASSERT_EQ(copy->getEndAnimatorCount(), 1u);
    const CAnimator* pairs[][2] = {{state->getAnimator(0), copy->getAnimator(0)},
                                   {state->getStartAnimator(0), copy->getStartAnimator(0)},
                                   {state->getEndAnimator(0), copy->getEndAnimator(0)}};
    for (const auto& pair : pairs) {
        EXPECT_NE(pair[0], pair[1]);
        EXPECT_EQ(pair[1]->getTypeId(), pair[0]->getTypeId());
        EXPECT_EQ(pair[1]->getName(), pair[0]->getName());
        EXPECT_EQ(pair[1]->getOwnerState(), copy.get());
        EXPECT_EQ(pair[1]->getTarget(), nullptr);
    }
    const NodeRef other = NodeRef::adopt(new BaseNode(NameKey(), nullptr, nullptr));
    // Giving the copy an owner retargets only its own animators; the original's animators still
    // target the first node.
    copy->setOwner(other.get());
    EXPECT_EQ(copy->getAnimator(0)->getTarget(), other.get());
    EXPECT_EQ(state->getAnimator(0)->getTarget(), node.get());
}

TEST(NodeStateAnimators, NodeCopyGetsItsOwnStates) {
    const NodeRef node = NodeRef::adopt(new BaseNode(NameKey(), nullptr, nullptr));
    node->addState(stateFromXml(stateXml("S", nullptr, kSlide)).get());
    const NodeRef copy = NodeRef::adopt(node->clone(nullptr, nullptr));
    // Cloning a node copies its states instead of sharing them, and each copied state points at
    // the new node.
    NodeState* copied = copy->findState(NameId("S"));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, node->findState(NameId("S")));
    EXPECT_EQ(copied->getOwner(), copy.get());
    EXPECT_EQ(copied->getAnimator(0)->getTarget(), copy.get());
}

// ---- files ------------------------------------------------------------------------------------

TEST(NodeStateFiles, UnknownTypesAndOtherElementsAreSkipped) {
    const StateRef state = stateFromXml(R"(<State Name="S">
        <Animator Type="Bogus" Name="Lost">
            <KeyFrame t="5"/>
            <Animator Type="SetProps" Name="Inner"><vector3d Name="Position" Value="1;1;1"/></Animator>
        </Animator>
        <Note Text="ignored"/>
        <Animator Type="SetProps" Name="Empty"/>
        <Animator Name="NoType"></Animator>
        <StartAnimator Type="SetStates" Name="Kids"><State Name="On" Children="A"/></StartAnimator>
        <EndAnimator Type="KeyFrame" Name="Fade" Period="40"/>
    </State>)");
    // The Bogus animator is skipped, but its nested Animator is still read into the list as Inner;
    // the Note element and the animator with no Type are skipped.
    ASSERT_EQ(state->getAnimatorCount(), 2u);
    EXPECT_EQ(state->getAnimator(0)->getName(), NameId("Inner"));
    EXPECT_EQ(state->getAnimator(1)->getName(), NameId("Empty"));
    EXPECT_EQ(state->findAnimator(NameId("Lost")), nullptr);
    ASSERT_EQ(state->getStartAnimatorCount(), 1u);
    EXPECT_EQ(state->getStartAnimator(0)->getTypeId(), kAnimatorTypeIdSetStates);
    ASSERT_EQ(state->getEndAnimatorCount(), 1u);
    // Period is read as the update interval.
    EXPECT_EQ(state->getEndAnimator(0)->getUpdateInterval(), 40);
    const auto* inner = static_cast<const SetProps*>(state->getAnimator(0));
    // Inner keeps its one Position property.
    EXPECT_EQ(inner->getProperties()->getCount(), 1);
}

TEST(NodeStateFiles, EmptyElementsDoNotSwallowWhatFollows) {
    InlineDocument document(R"(<States>
        <State Name="A"/>
        <State Name="B">
            <Animator Type="SetProps" Name="Quick"/>
            <Animator Type="SetProps" Name="Next"><vector3d Name="Scale" Value="2;2;1"/></Animator>
        </State>
        <State Name="C"/>
    </States>)");
    std::vector<StateRef> states;
    // The loop goes on from wherever readState left the reader, so a State that read too far would
    // hide the next one from the loop.
    while (document.nextElement()) {
        if (document.reader()->getNodeName().equalsChars(u"State"))
            states.push_back(readState(document.reader(), nullptr));
    }
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0]->getName(), NameId("A"));
    EXPECT_EQ(states[0]->getAnimatorCount(), 0u);
    EXPECT_EQ(states[1]->getName(), NameId("B"));
    ASSERT_EQ(states[1]->getAnimatorCount(), 2u);
    // The second SetProps is reached after the empty, self-closing first one.
    EXPECT_EQ(states[1]->getAnimator(1)->getName(), NameId("Next"));
    EXPECT_EQ(states[2]->getName(), NameId("C"));
}

TEST(NodeStateFiles, SaveWritesTheListsInOrderAndReadsBack) {
    // The end animator comes first in the XML; the saved text must still list the Animator list
    // first, then the start list, then the end list.
    const StateRef state = stateFromXml(stateXml("S", "T", std::string(kRotateAtEnd) + kSlide + R"(
        <StartAnimator Type="SetStates" Name="Kids"><State Name="On" Children="A;B"/></StartAnimator>)"));
    const std::string text = savedText(*state);
    EXPECT_NE(text.find(R"(<State Name="S" NextState="T">)"), std::string::npos) << text;
    const size_t run = text.find(R"(<Animator Type="KeyFrame" Name="Slide">)");
    const size_t start = text.find(R"(<StartAnimator Type="SetStates" Name="Kids">)");
    const size_t end = text.find(R"(<EndAnimator Type="SetProps" Name="Outro">)");
    ASSERT_NE(run, std::string::npos) << text;
    ASSERT_NE(start, std::string::npos) << text;
    ASSERT_NE(end, std::string::npos) << text;
    EXPECT_LT(run, start);
    EXPECT_LT(start, end);
    // Lines end with CR LF.
    EXPECT_NE(text.find("</State>\r\n"), std::string::npos) << text;

    // Reading the saved text back restores the name, NextState and all three lists.
    const StateRef back = stateFromXml(text);
    EXPECT_EQ(back->getName(), NameId("S"));
    EXPECT_EQ(back->getNextState(), NameId("T"));
    ASSERT_EQ(back->getAnimatorCount(), 1u);
    EXPECT_EQ(back->getAnimator(0)->getTypeId(), kAnimatorTypeIdKeyFrame);
    EXPECT_EQ(static_cast<const KeyFrame*>(back->getAnimator(0))->getFrameCount(), 2u);
    ASSERT_EQ(back->getStartAnimatorCount(), 1u);
    EXPECT_EQ(back->getStartAnimator(0)->getName(), NameId("Kids"));
    ASSERT_EQ(back->getEndAnimatorCount(), 1u);
    EXPECT_EQ(back->getEndAnimator(0)->getName(), NameId("Outro"));

    const StateRef plain = StateRef::adopt(new NodeState(NameId("Plain")));
    const std::string plainText = savedText(*plain);
    // A state with no animators saves only its opening and closing tags, on separate lines.
    EXPECT_EQ(plainText, "<State Name=\"Plain\">\r\n</State>\r\n");
}

// ---- events and properties --------------------------------------------------------------------

class ReservedEvent final : public EventType<CEventNodeBase, kEventIdReserved73> {};

TEST_F(NodeStateFixture, EventsPassToTheOwnerNode) {
    NodeState* state = addState(stateXml("S", nullptr));
    EXPECT_EQ(state->getEventMask(), kEventCategoryNode | kEventCategoryGameMessage);
    const auto reserved = RefPtr<ReservedEvent>::adopt(new ReservedEvent());
    // onEvent hands the event to the owner node, so the node's log gets it, and the result is
    // false.
    EXPECT_FALSE(state->onEvent(reserved.get()));
    EXPECT_EQ(m_nodeLog.entries, (Entries{"73"}));
    // Passing to children with kDispatchOwn reaches no one and returns false.
    EXPECT_FALSE(state->passToChildren(kDispatchOwn, reserved.get()));
    EXPECT_EQ(m_nodeLog.entries.size(), 1u);
    // kDispatchOwnThenParent sends the event to the owner node and then to its parent, one entry
    // in each log.
    state->passToParent(kDispatchOwnThenParent, reserved.get());
    EXPECT_EQ(m_nodeLog.entries, (Entries{"73", "73"}));
    EXPECT_EQ(m_parentLog.entries, (Entries{"73"}));
}

TEST(NodeStateProperties, NameIsTheOneProperty) {
    NodeState state(NameId("First"));
    PropertyCollection collection;
    // Saving yields one property, Name, as a string.
    state.saveProperties(&collection);
    EXPECT_EQ(collection.getCount(), 1);
    EXPECT_TRUE(collection.getString("Name") == string("First"));
    collection.setString("Name", string("Second"));
    state.loadProperties(&collection);
    EXPECT_EQ(state.getName(), NameId("Second"));
    PropertyCollection empty;
    // A collection without Name leaves the name as it was.
    state.loadProperties(&empty);
    EXPECT_EQ(state.getName(), NameId("Second"));
}

}  // namespace
}  // namespace vyk
