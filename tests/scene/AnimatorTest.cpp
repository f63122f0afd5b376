/*
 * Tests the animator classes read from XML. KeyFrame interpolates node properties between timed
 * frames, SetProps sets properties once, and SetStates switches child nodes into named states.
 * animatorFromXml and savedText stand in for a state's loading and saving, so a test can read an
 * animator, drive it and write it back as plain text. In AnimatorFixture the animator joins a
 * state on one node, a timer manager drives it through update calls, and a handler on the node
 * records each finished report. Expected values are worked out by hand from frame times, curves,
 * jumps back, time shift, speed and period.
 */
#include "engine/scene/Animator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/EngineServices.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/Random.h"
#include "engine/device/TimerManager.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/KeyFrameAnimator.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SetPropsAnimator.h"
#include "engine/scene/SetStatesAnimator.h"
#include "tests/support/InlineDocument.h"

namespace vyk {
namespace {

using AnimatorRef = RefPtr<CAnimator>;
using NodeRef = RefPtr<BaseNode>;

using test::InlineDocument;

// Reads an animator element as a state does: Type picks the class, Name is read here, the
// animator reads the rest.
AnimatorRef animatorFromXml(const std::string& xml) {
    // The document's reader is left on the root element, so its Type and Name attributes can be
    // read before loadXml takes over.
    InlineDocument document(xml);
    CXMLReader* reader = document.reader();
    AnimatorRef animator =
        AnimatorRef::adopt(getNodeFactory()->createAnimator(reader->getAttributeValue(u"Type")));
    // An unknown Type gives a null animator, which is returned as is for the caller to check.
    if (!animator) return animator;
    animator->setName(nameIdFromWide(reader->getAttributeValue(u"Name")));
    // The root's element name is passed as the closing tag, so loadXml reads up to the matching
    // end of this element.
    const stringw closing = reader->getNodeName();
    animator->loadXml(reader, nullptr, nullptr, closing);
    return animator;
}

// Everything an animator writes, as ASCII text without the byte-order mark.
std::string savedText(const CAnimator& animator, const char16_t* elementName) {
    auto file = RefPtr<CVirtualFile>::adopt(new CVirtualFile(stringw(u"out.xml"), 128));
    {
        // The inner scope releases the writer before the file is read back.
        auto writer = RefPtr<CXMLWriter>::adopt(new CXMLWriter(file.get()));
        animator.saveXml(writer.get(), nullptr, stringw(elementName));
    }
    const int32_t size = file->getSize();
    std::string bytes(static_cast<size_t>(size), '\0');
    file->seek(0);
    file->read(bytes.data(), size);
    std::string out;
    // Decodes the bytes as little-endian UTF-16, low byte first; the k + 1 < size test drops an
    // odd last byte.
    for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
        const uint32_t unit = static_cast<uint8_t>(bytes[k]) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(bytes[k + 1])) << 8);
        // The byte-order mark is skipped and any unit beyond ASCII becomes a question mark, so the
        // searches below match plain text.
        if (unit == 0xFEFF) continue;
        out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return out;
}

// Saved, then read back as a fresh animator.
AnimatorRef roundTrip(const CAnimator& animator) {
    // Saved under the element name Animator, matching the root the other tests read.
    return animatorFromXml(savedText(animator, u"Animator"));
}

// One report (event 74) as the owner node's own handlers saw it.
struct Report {
    const CAnimator* animator;
    int32_t time;
    bool looped;

    // Compared field by field, so a whole list of reports can be checked in one expectation;
    // operator<< below lets a failure print them.
    bool operator==(const Report& other) const = default;
};

std::ostream& operator<<(std::ostream& out, const Report& report) {
    return out << "{" << report.animator << ", " << report.time << ", " << report.looped << "}";
}

class ReportRecorder : public IEventHandler {
public:
    bool handle(CEvent* event) override {
        // Only animator-finished events are recorded, and false is returned for every event.
        if (event->getTypeId() == CEventAnimatorFinished::kTypeId) {
            const auto* finished = static_cast<const CEventAnimatorFinished*>(event);
            reports.push_back({finished->getAnimator(), finished->getTime(), finished->isLooped()});
        }
        return false;
    }

    std::vector<Report> reports;
};

vector3d positionOf(const BaseNode& node) {
    return node.getPosition();
}

// A node with one state "Run" that owns the animator under test, so its reports reach the
// node's handlers, and the timer manager that drives it.
class AnimatorFixture : public testing::Test {
protected:
    void SetUp() override {
        // Each test moves time only by calling update on this manager.
        m_timers = RefPtr<CTimerManager>::adopt(new CTimerManager());
        m_node = NodeRef::adopt(new BaseNode(NameKey(), nullptr, nullptr));
        // The recorder sits among the node's before-handlers, which is where the fixture's tests
        // expect animator reports to arrive.
        m_node->addHandlerBefore(&m_recorder);
        m_state = RefPtr<NodeState>::adopt(new NodeState(NameId("Run")));
        m_node->addState(m_state.get());
    }

    // m_recorder is declared after m_node and so destroyed first; it is taken off the node here
    // while both still exist.
    void TearDown() override { m_node->removeHandlerBefore(&m_recorder); }

    // Joins the state's Animator list, which targets the node.
    CAnimator* own(const AnimatorRef& animator) {
        // Callers pass a temporary reference and keep only the raw pointer, relying on the state
        // to hold the animator from here on.
        m_state->addAnimator(animator.get());
        return animator.get();
    }

    RefPtr<CTimerManager> m_timers;
    NodeRef m_node;
    RefPtr<NodeState> m_state;
    ReportRecorder m_recorder;
};

void animExpectNear(const vector3d& actual, const vector3d& expected) {
    // A tolerance of 1e-3 absorbs float rounding in the interpolation.
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

// ---- identity ---------------------------------------------------------------------------------

TEST(AnimatorIdentity, FactoryMakesEachClassWithItsIdAndName) {
    const struct {
        const char16_t* name;
        int32_t typeId;
    } cases[] = {{u"KeyFrame", kAnimatorTypeIdKeyFrame},
                 {u"SetProps", kAnimatorTypeIdSetProps},
                 {u"SetStates", kAnimatorTypeIdSetStates}};
    for (const auto& c : cases) {
        SCOPED_TRACE(string(c.name).c_str());
        const AnimatorRef animator =
            AnimatorRef::adopt(getNodeFactory()->createAnimator(stringw(c.name)));
        ASSERT_TRUE(animator);
        EXPECT_EQ(animator->getTypeId(), c.typeId);
        EXPECT_TRUE(animator->getClassName() == stringw(c.name));
        EXPECT_TRUE(animator->isKindOf(c.typeId));
        // Every class is also a kind of the base class, and never a kind of a sibling class.
        EXPECT_TRUE(animator->isKindOf(kAnimatorTypeIdBase));
        for (const auto& other : cases) {
            if (other.typeId != c.typeId) {
                EXPECT_FALSE(animator->isKindOf(other.typeId));
            }
        }
        // A fresh animator has no state, no target and no timer, and is not running.
        EXPECT_EQ(animator->getOwnerState(), nullptr);
        EXPECT_EQ(animator->getTarget(), nullptr);
        EXPECT_FALSE(animator->isRunning());
    }
    EXPECT_TRUE(CAnimator::getStaticClassName() == stringw(u"Base"));
}

TEST(AnimatorIdentity, IntervalsByClass) {
    // KeyFrame updates at most every 20 ms by default; the other two classes use 1.
    EXPECT_EQ(KeyFrame().getUpdateInterval(), 20);
    EXPECT_EQ(SetProps().getUpdateInterval(), 1);
    EXPECT_EQ(SetStates().getUpdateInterval(), 1);
}

// ---- KeyFrame: timing -------------------------------------------------------------------------

constexpr const char* kThreeFrames = R"(<Animator Type="KeyFrame" Name="Slide">
    <Properties><vector3d Name="Position" Value="0;0;0"/></Properties>
    <KeyFrame t="0" Value0="0;0;0"/>
    <KeyFrame t="500" i="0" Value0="100;0;0"/>
    <KeyFrame t="500" i="0" Value0="100;200;0"/>
</Animator>)";

TEST_F(AnimatorFixture, LinearSegmentsRunToTheLastFrameAndReportOnce) {
    // In kThreeFrames, t is each frame's time after the one before, so the frames sit at 0, 500
    // and 1000 ms; Value0 feeds the first property, Position, and i="0" makes both segments
    // linear.
    CAnimator* slide = own(animatorFromXml(kThreeFrames));
    ASSERT_EQ(slide->getTypeId(), kAnimatorTypeIdKeyFrame);
    // The duration is the sum of the frame times: 0 + 500 + 500.
    EXPECT_EQ(slide->getDuration(), 1000);
    slide->reset(0.0f, true);
    ASSERT_TRUE(slide->start(m_timers.get()));
    EXPECT_EQ(slide->getUpdater(), m_timers.get());

    // 250 ms is halfway through the first segment, which runs from x 0 to 100, so x is 50.
    m_timers->update(250);
    animExpectNear(positionOf(*m_node), {50, 0, 0});
    EXPECT_FLOAT_EQ(slide->getElapsed(), 250.0f);
    // The total is now 750 ms: 250 ms into the second segment, halfway from y 0 to 200.
    m_timers->update(500);
    animExpectNear(positionOf(*m_node), {100, 100, 0});
    EXPECT_TRUE(m_recorder.reports.empty());

    // At 1000 ms the last frame is reached exactly, so the animator leaves the manager and reports
    // once, with no time past the end.
    m_timers->update(250);
    animExpectNear(positionOf(*m_node), {100, 200, 0});
    EXPECT_EQ(slide->getUpdater(), nullptr);
    EXPECT_EQ(m_timers->getTimerCount(), 0u);
    EXPECT_FALSE(slide->isRunning());
    EXPECT_EQ(m_recorder.reports, (std::vector<Report>{{slide, 0, false}}));
}

// The speed factor multiplies each update's time: at 2.0 the slide of kThreeFrames reaches its
// last frame (and reports) after 500 ms instead of 1000; 0 holds it; a factor that is negative
// or not a number leaves the last good one.
TEST_F(AnimatorFixture, SpeedFactorScalesTheTimeOfEachUpdate) {
    const struct {
        const char* what;
        float speed;
        float kept;
        int32_t ms;
        vector3d position;
        bool reported;
    } cases[] = {
        {"the normal pace", 1.0f, 1.0f, 250, {50, 0, 0}, false},
        {"double: the first segment in 250 ms", 2.0f, 2.0f, 250, {100, 0, 0}, false},
        {"double: the last frame in 500 ms", 2.0f, 2.0f, 500, {100, 200, 0}, true},
        {"half", 0.5f, 0.5f, 500, {50, 0, 0}, false},
        {"stopped", 0.0f, 0.0f, 500, {0, 0, 0}, false},
        {"negative: ignored", -2.0f, 1.0f, 250, {50, 0, 0}, false},
        {"not a number: ignored", std::nanf(""), 1.0f, 250, {50, 0, 0}, false},
    };
    // Each case uses a fresh animator, so its speed starts at 1 and a rejected factor leaves it at
    // 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_recorder.reports.clear();
        const AnimatorRef animator = animatorFromXml(kThreeFrames);
        auto* slide = static_cast<KeyFrame*>(own(animator));
        EXPECT_EQ(slide->getSpeed(), 1.0f);
        slide->setSpeed(c.speed);
        EXPECT_EQ(slide->getSpeed(), c.kept);
        slide->reset(0.0f, true);
        slide->start(m_timers.get());
        // Each update of 50 ms passes the 20 ms period and is applied; at 2.0 the 500 ms of the
        // third case count as 1000.
        for (int32_t ms = 0; ms < c.ms; ms += 50)
            m_timers->update(50);
        animExpectNear(positionOf(*m_node), c.position);
        EXPECT_EQ(!m_recorder.reports.empty(), c.reported);
        // Stopped and cleared so the next case's animator is the only one moving the node.
        slide->stop(false, false);
        m_state->clearAnimators();
    }
}

// A clone starts at the normal pace: the factor belongs to the running animator.
TEST(KeyFrameSpeed, CloneStartsAtTheNormalPace) {
    KeyFrame original;
    original.setSpeed(3.0f);
    const AnimatorRef copy = AnimatorRef::adopt(original.clone());
    EXPECT_EQ(static_cast<const KeyFrame*>(copy.get())->getSpeed(), 1.0f);
}

TEST_F(AnimatorFixture, PeriodIsTheLeastTimeBetweenUpdates) {
    CAnimator* slide = own(animatorFromXml(R"(<Animator Type="KeyFrame" Period="100">
        <Properties><vector3d Name="Position" Value="0;0;0"/></Properties>
        <KeyFrame t="0" Value0="0;0;0"/>
        <KeyFrame t="1000" i="0" Value0="1000;0;0"/>
    </Animator>)"));
    // The Period attribute replaces KeyFrame's default interval of 20.
    EXPECT_EQ(slide->getUpdateInterval(), 100);
    slide->reset(0.0f, true);
    slide->start(m_timers.get());
    // 60 ms is short of the 100 ms period, so nothing moves yet.
    m_timers->update(60);
    animExpectNear(positionOf(*m_node), {0, 0, 0});
    // The second step completes the period: one update with all 120 ms.
    m_timers->update(60);
    // The segment covers 1000 units in 1000 ms, so 120 ms gives x 120.
    animExpectNear(positionOf(*m_node), {120, 0, 0});
}

// Curves on a segment of 1000 ms from x = 0 to x = 100, sampled at a point of the segment.
struct CurveCase {
    int32_t curve;
    int32_t ms;
    float expectedX;
};

class KeyFrameCurves : public AnimatorFixture, public testing::WithParamInterface<CurveCase> {};

TEST_P(KeyFrameCurves, SegmentFollowsItsCurve) {
    const CurveCase& c = GetParam();
    // The case's curve number is spliced into the i attribute of the only segment.
    const std::string xml = R"(<Animator Type="KeyFrame">
        <Properties><vector3d Name="Position" Value="0;0;0"/></Properties>
        <KeyFrame t="0" Value0="0;0;0"/>
        <KeyFrame t="1000" i=")" +
                            std::to_string(c.curve) + R"(" Value0="100;0;0"/>
    </Animator>)";
    CAnimator* animator = own(animatorFromXml(xml));
    animator->reset(0.0f, true);
    animator->start(m_timers.get());
    // One update of c.ms is enough because every case asks for at least the 20 ms period.
    m_timers->update(static_cast<uint32_t>(c.ms));
    EXPECT_NEAR(positionOf(*m_node).x, c.expectedX, 1e-3f);
}

// Values worked out from the curve formulas: quadratic out at 0.5 is 100 - 100 * 0.5 * -1.5;
// back in at 0.3 is 100 * 0.09 * (2.70158 * 0.3 - 1.70158); bounce out at 0.5 is
// 7.5625 * (0.5 - 0.54545456)^2 + 0.75.
INSTANTIATE_TEST_SUITE_P(Curves, KeyFrameCurves,
                         testing::Values(CurveCase{0, 250, 25.0f}, CurveCase{1, 500, 25.0f},
                                         CurveCase{2, 500, 75.0f}, CurveCase{4, 500, 12.5f},
                                         CurveCase{16, 1000, 100.0f}, CurveCase{26, 500, 76.5625f},
                                         CurveCase{28, 300, -8.01995f},
                                         // A held segment shows its start until its end.
                                         CurveCase{-1, 999, 0.0f}, CurveCase{-1, 1000, 100.0f}));

TEST_F(AnimatorFixture, EnteringAHeldSegmentShowsItsFirstFrame) {
    // Frames at 0 and 100 ms, then a held segment of 1000 ms that ends at 1100 ms.
    CAnimator* animator = own(animatorFromXml(R"(<Animator Type="KeyFrame">
        <Properties><vector3d Name="Position" Value="0;0;0"/></Properties>
        <KeyFrame t="0" Value0="0;0;0"/>
        <KeyFrame t="100" i="0" Value0="100;0;0"/>
        <KeyFrame t="1000" i="-1" Value0="500;0;0"/>
    </Animator>)"));
    animator->reset(0.0f, true);
    animator->start(m_timers.get());
    // At 150 ms it is 50 ms into the held segment, which shows its first frame, x 100.
    m_timers->update(150);
    animExpectNear(positionOf(*m_node), {100, 0, 0});
    m_timers->update(500);
    animExpectNear(positionOf(*m_node), {100, 0, 0});
    // At 1150 ms, past the end at 1100, the last frame is shown and the animator has left the
    // manager.
    m_timers->update(500);
    animExpectNear(positionOf(*m_node), {500, 0, 0});
    EXPECT_EQ(m_timers->getTimerCount(), 0u);
}

TEST_F(AnimatorFixture, TimeShiftStartsIntoTheAnimation) {
    const char* xml = R"(<Animator Type="KeyFrame" TimeShift="300">
        <Properties><vector3d Name="Position" Value="0;0;0"/></Properties>
        <KeyFrame t="0" Value0="0;0;0"/>
        <KeyFrame t="1000" i="0" Value0="1000;0;0"/>
    </Animator>)";
    auto* animator = static_cast<KeyFrame*>(own(animatorFromXml(xml)));
    EXPECT_EQ(animator->getTimeShift(), 300);
    // With a TimeShift of 300, a reset to 0 starts at 300 ms, which on this 1000 ms slide to x
    // 1000 puts x at 300.
    animator->reset(0.0f, true);
    EXPECT_FLOAT_EQ(animator->getElapsed(), 300.0f);
    animExpectNear(positionOf(*m_node), {300, 0, 0});
    // An explicit time wins over the shift.
    animator->reset(700.0f, true);
    animExpectNear(positionOf(*m_node), {700, 0, 0});
    // Without apply only the time moves.
    animator->reset(0.0f, false);
    EXPECT_FLOAT_EQ(animator->getElapsed(), 300.0f);
    animExpectNear(positionOf(*m_node), {700, 0, 0});
}

TEST_F(AnimatorFixture, NegativeTimeShiftStartsAtARandomPhase) {
    auto* animator = static_cast<KeyFrame*>(own(animatorFromXml(R"(<Animator Type="KeyFrame"
            TimeShift="-1">
        <Properties><vector3d Name="Position" Value="0;0;0"/></Properties>
        <KeyFrame t="0" Value0="0;0;0"/>
        <KeyFrame t="1000" i="0" Value0="1000;0;0"/>
    </Animator>)")));
    CRandom* random = getEngineServices()->getRandom();
    ASSERT_NE(random, nullptr);
    for (int round = 0; round < 3; ++round) {
        // A copy of the generator tells the next draw without taking it.
        CRandom preview(*random);
        // With a duration of 1000 the phase falls between 1 and 1000 ms; the copy is made anew
        // each round so it follows the generator after the previous reset's draw.
        const uint32_t expected = 1 + preview.randMwc() % 1000;
        animator->reset(0.0f, true);
        EXPECT_FLOAT_EQ(animator->getElapsed(), static_cast<float>(expected));
        EXPECT_NEAR(positionOf(*m_node).x, static_cast<float>(expected), 1e-3f);
    }
}

TEST_F(AnimatorFixture, JumpBackLoopsAndReportsTheFirstPass) {
    // Frame 2 carries g="0": on reaching it the animator jumps back to frame 0, so one trip lasts
    // 200 ms.
    CAnimator* loop = own(animatorFromXml(R"(<Animator Type="KeyFrame">
        <Properties><vector3d Name="Position" Value="0;0;0"/></Properties>
        <KeyFrame t="0" Value0="0;0;0"/>
        <KeyFrame t="100" i="0" Value0="100;0;0"/>
        <KeyFrame t="100" i="0" g="0" Value0="200;0;0"/>
    </Animator>)"));
    loop->reset(0.0f, true);
    loop->start(m_timers.get());
    // 250 ms: through both segments (200 ms), back to frame 0, 50 ms into the first segment.
    m_timers->update(250);
    animExpectNear(positionOf(*m_node), {50, 0, 0});
    // The report is marked looped and carries 50, the time run past the end of the trip.
    EXPECT_EQ(m_recorder.reports, (std::vector<Report>{{loop, 50, true}}));
    // It runs on; its end has been reported once and is not reported again.
    m_timers->update(100);
    // 150 ms into the trip is 50 ms into the second segment, which runs from 100 to 200.
    animExpectNear(positionOf(*m_node), {150, 0, 0});
    m_timers->update(250);
    // A looping animator stays with its manager.
    EXPECT_EQ(m_timers->getTimerCount(), 1u);
    EXPECT_EQ(loop->getUpdater(), m_timers.get());
    EXPECT_EQ(m_recorder.reports.size(), 1u);
}

TEST_F(AnimatorFixture, LongStepThroughALoopLandsAtTheRightPhase) {
    auto* loop = static_cast<KeyFrame*>(own(animatorFromXml(R"(<Animator Type="KeyFrame">
        <Properties><vector3d Name="Position" Value="0;0;0"/></Properties>
        <KeyFrame t="0" Value0="0;0;0"/>
        <KeyFrame t="100" i="0" Value0="100;0;0"/>
        <KeyFrame t="100" i="0" g="0" Value0="200;0;0"/>
    </Animator>)")));
    // 1050 ms is five trips of 200 ms and 50 ms.
    loop->reset(1050.0f, true);
    // Frame index 0 with time 50 means 50 ms into the first segment.
    EXPECT_EQ(loop->getIndex(), 0);
    EXPECT_FLOAT_EQ(loop->getTime(), 50.0f);
    animExpectNear(positionOf(*m_node), {50, 0, 0});
    // A step of about 12 days: whole trips are taken off at once. The float time is coarse at
    // that size, so only the landing segment is checked.
    loop->reset(1073741888.0f, true);
    // These bounds only check that it landed inside one of the loop's two segments.
    EXPECT_GE(loop->getIndex(), 0);
    EXPECT_LT(loop->getIndex(), 2);
    EXPECT_GE(loop->getTime(), 0.0f);
    EXPECT_LT(loop->getTime(), 100.0f);
}

// ---- KeyFrame: the faults of jump targets -----------------------------------------------------

TEST(KeyFrameJumps, JumpTargetOutsideTheFramesReadsAsNone) {
    const struct {
        const char* g;
        int32_t expected;
    } cases[] = {{"0", 0},   {"2", 2},   {"3", -1},          {"99", -1},
                 {"-1", -1}, {"-2", -1}, {"-2147483648", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.g);
        const std::string xml = std::string(R"(<Animator Type="KeyFrame">
            <Properties><vector3d Name="Position" Value="0;0;0"/></Properties>
            <KeyFrame t="0" Value0="0;0;0"/>
            <KeyFrame t="10" Value0="1;0;0"/>
            <KeyFrame t="10" g=")") +
                                c.g + R"(" Value0="2;0;0"/>
        </Animator>)";
        const AnimatorRef animator = animatorFromXml(xml);
        const auto* keyFrame = static_cast<const KeyFrame*>(animator.get());
        ASSERT_EQ(keyFrame->getFrameCount(), 3u);
        EXPECT_EQ(keyFrame->getFrame(2).g, c.expected);
    }
}

TEST_F(AnimatorFixture, JumpTargetAddedOutsideTheFramesEndsNormally) {
    // Built in code rather than read from XML, so the target 7 on the last of two frames does not
    // pass through the reading checked above.
    auto keyFrame = RefPtr<KeyFrame>::adopt(new KeyFrame());
    auto properties = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    // Position is the collection's first property, so each frame's value 0 drives the node's
    // position.
    properties->setVector3d("Position", {0, 0, 0});
    keyFrame->setProperties(properties);
    KeyFrameRecord first;
    first.values.push_back(makeVector3dProperty({0, 0, 0}));
    KeyFrameRecord last;
    last.values.push_back(makeVector3dProperty({10, 0, 0}));
    last.t = 10;
    last.g = 7;
    keyFrame->addFrame(first);
    keyFrame->addFrame(last);
    own(keyFrame);
    keyFrame->reset(0.0f, true);
    keyFrame->start(m_timers.get());
    m_timers->update(20);
    animExpectNear(positionOf(*m_node), {10, 0, 0});
    // The last frame sits at 10 ms, so after 20 ms the report carries 10 ms past the end and no
    // loop.
    EXPECT_EQ(m_recorder.reports, (std::vector<Report>{{keyFrame.get(), 10, false}}));
}

TEST_F(AnimatorFixture, CycleOfZeroTimeJumpsEnds) {
    const struct {
        const char* xml;
        float lastX;
        // The time past the last frame when the end is reported.
        int32_t reportTime;
    } cycles[] = {
        // Frame 1 jumps back to 0 and nothing takes time: it ends already when reset.
        {R"(<Animator Type="KeyFrame">
            <Properties><vector3d Name="Position" Value="0;0;0"/></Properties>
            <KeyFrame t="0" Value0="0;0;0"/>
            <KeyFrame t="0" g="0" Value0="5;0;0"/>
        </Animator>)",
         5.0f, 200},
        // Time passes before the cycle, none inside it (frame 2 jumps to 1 over no time).
        {R"(<Animator Type="KeyFrame">
            <Properties><vector3d Name="Position" Value="0;0;0"/></Properties>
            <KeyFrame t="0" Value0="0;0;0"/>
            <KeyFrame t="100" i="0" Value0="1;0;0"/>
            <KeyFrame t="0" g="1" Value0="2;0;0"/>
            <KeyFrame t="50" i="0" Value0="9;0;0"/>
        </Animator>)",
         9.0f, 0},
    };
    // In the first cycle nothing takes time, and the end is reported with all 200 ms of the
    // update; in the second, 100 ms reach frame 1 and the end is reported with 0.
    for (const auto& c : cycles) {
        SCOPED_TRACE(c.xml);
        m_recorder.reports.clear();
        auto* animator = static_cast<KeyFrame*>(own(animatorFromXml(c.xml)));
        // The index of the last frame; both cycles must end there rather than loop for ever.
        const int32_t last = static_cast<int32_t>(animator->getFrameCount()) - 1;
        animator->reset(0.0f, true);
        animator->start(m_timers.get());
        m_timers->update(200);
        EXPECT_EQ(animator->getIndex(), last);
        EXPECT_EQ(animator->getUpdater(), nullptr);
        animExpectNear(positionOf(*m_node), {c.lastX, 0, 0});
        EXPECT_EQ(m_recorder.reports, (std::vector<Report>{{animator, c.reportTime, false}}));
    }
}

// ---- KeyFrame: binding, stopping, files -------------------------------------------------------

TEST_F(AnimatorFixture, KeysMissingInTheTableAreLeftAlone) {
    // Nope is not in the node's table and the lookup for position does not match Position, so both
    // rows read -1 and only TintColor is bound.
    auto* animator = static_cast<KeyFrame*>(own(animatorFromXml(R"(<Animator Type="KeyFrame">
        <Properties>
            <vector3d Name="Nope" Value="0;0;0"/>
            <vector3d Name="position" Value="0;0;0"/>
            <color Name="TintColor" Value="ff000000"/>
        </Properties>
        <KeyFrame t="0" Value0="1;1;1" Value1="1;1;1" Value2="ff000000"/>
        <KeyFrame t="100" i="0" Value0="9;9;9" Value1="9;9;9" Value2="ff0000c8"/>
    </Animator>)")));
    const array<int32_t>& rows = animator->getPropertyIndex();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], -1);
    EXPECT_EQ(rows[1], -1);
    EXPECT_EQ(rows[2], m_node->getPropertyTable().indexOf("TintColor"));
    // Halfway through the linear segment, the blue channel moves from 0 to 0xc8 and reaches 0x64,
    // while the unbound position stays at 0.
    animator->reset(50.0f, true);
    EXPECT_EQ(m_node->getTintColor().getArgb(), 0xFF000064u);
    animExpectNear(positionOf(*m_node), {0, 0, 0});
}

TEST_F(AnimatorFixture, StopCanJumpToTheEndAndReport) {
    CAnimator* slide = own(animatorFromXml(kThreeFrames));
    slide->reset(0.0f, true);
    slide->start(m_timers.get());
    // 100 ms into the first 500 ms segment gives x 20.
    m_timers->update(100);
    // With neither flag set it stays where it is and reports nothing.
    slide->stop(false, false);
    animExpectNear(positionOf(*m_node), {20, 0, 0});
    EXPECT_EQ(slide->getUpdater(), nullptr);
    EXPECT_TRUE(m_recorder.reports.empty());

    slide->start(m_timers.get());
    // With both flags set it jumps to the last frame and reports with no time past the end.
    slide->stop(true, true);
    animExpectNear(positionOf(*m_node), {100, 200, 0});
    EXPECT_EQ(m_recorder.reports, (std::vector<Report>{{slide, 0, false}}));
    EXPECT_FALSE(slide->isRunning());
}

TEST(KeyFrameFiles, PeriodAndTimeShiftAreWrittenOnlyWhenSet) {
    const struct {
        int32_t period;
        int32_t shift;
        bool periodWritten;
        bool shiftWritten;
    } cases[] = {
        {20, 0, false, false}, {100, 0, true, false}, {20, -1, false, true}, {1, 300, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        KeyFrame keyFrame;
        keyFrame.setPeriod(c.period);
        keyFrame.setTimeShift(c.shift);
        const std::string text = savedText(keyFrame, u"Animator");
        EXPECT_EQ(text.find("Period=") != std::string::npos, c.periodWritten) << text;
        EXPECT_EQ(text.find("TimeShift=") != std::string::npos, c.shiftWritten) << text;
        const AnimatorRef back = animatorFromXml(text);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getUpdateInterval(), c.period);
        EXPECT_EQ(static_cast<const KeyFrame*>(back.get())->getTimeShift(), c.shift);
    }
}

TEST(KeyFrameFiles, CurveOutsideTheTableReadsAsHold) {
    const struct {
        const char* i;
        int32_t expected;
    } cases[] = {{"31", -1}, {"-7", -1}, {"30", 30}, {"0", 0}, {"-1", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.i);
        const AnimatorRef animator = animatorFromXml(std::string(R"(<Animator Type="KeyFrame">
            <KeyFrame t="5" i=")") + c.i + R"("/></Animator>)");
        const auto* keyFrame = static_cast<const KeyFrame*>(animator.get());
        ASSERT_EQ(keyFrame->getFrameCount(), 1u);
        EXPECT_EQ(keyFrame->getFrame(0).i, c.expected);
    }
}

TEST(KeyFrameFiles, SaveAndLoadKeepFramesAndValues) {
    const AnimatorRef original = animatorFromXml(R"(<Animator Type="KeyFrame" Name="Pulse"
            Period="40" TimeShift="15">
        <Properties>
            <vector3d Name="Scale" Value="1;1;1"/>
            <color Name="TintColor" Value="ffffffff"/>
        </Properties>
        <KeyFrame t="0" Value0="1;1;1" Value1="ffffffff"/>
        <KeyFrame t="250" i="26" Value0="2;2;1" Value1="80ff0000"/>
        <KeyFrame t="250" i="0" g="0" Value0="1;1;1" Value1="ffffffff"/>
    </Animator>)");
    const std::string text = savedText(*original, u"Animator");
    const AnimatorRef back = animatorFromXml(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getName(), NameId("Pulse"));
    const auto* a = static_cast<const KeyFrame*>(original.get());
    const auto* b = static_cast<const KeyFrame*>(back.get());
    EXPECT_EQ(b->getPeriod(), 40);
    EXPECT_EQ(b->getTimeShift(), 15);
    ASSERT_NE(b->getProperties(), nullptr);
    EXPECT_EQ(b->getProperties()->getCount(), 2);
    ASSERT_EQ(b->getFrameCount(), 3u);
    for (uint32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(b->getFrame(k).t, a->getFrame(k).t);
        EXPECT_EQ(b->getFrame(k).g, a->getFrame(k).g);
        EXPECT_EQ(b->getFrame(k).i, a->getFrame(k).i);
        ASSERT_EQ(b->getFrame(k).values.size(), 2u);
        // Values are compared with equals rather than by pointer, since they are read back from
        // text.
        for (uint32_t p = 0; p < 2; ++p)
            EXPECT_TRUE(b->getFrame(k).values[p]->equals(*a->getFrame(k).values[p]));
    }
    // "g" and "i" only where set.
    EXPECT_NE(text.find(R"(<KeyFrame t="0" Value0=)"), std::string::npos) << text;
}

TEST(KeyFrameFiles, FramesWithoutValuesAreNotWritten) {
    const AnimatorRef animator = animatorFromXml(R"(<Animator Type="KeyFrame">
        <KeyFrame t="5"/>
        <Properties><vector3d Name="Position" Value="0;0;0"/></Properties>
        <KeyFrame t="7" Value0="1;2;3"/>
    </Animator>)");
    const auto* keyFrame = static_cast<const KeyFrame*>(animator.get());
    // The first record came before the Properties element, so it has no values.
    ASSERT_EQ(keyFrame->getFrameCount(), 2u);
    EXPECT_TRUE(keyFrame->getFrame(0).values.empty());
    // Saved under a different element name, which is used for both the opening and the closing
    // tag.
    const std::string text = savedText(*keyFrame, u"StartAnimator");
    EXPECT_EQ(text.find(R"(t="5")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(t="7")"), std::string::npos) << text;
    EXPECT_NE(text.find("<StartAnimator Type=\"KeyFrame\">"), std::string::npos) << text;
    EXPECT_NE(text.find("</StartAnimator>"), std::string::npos) << text;
}

TEST(KeyFrameFiles, CloneCopiesSettingsAndSharesFrameValues) {
    const AnimatorRef original = animatorFromXml(R"(<Animator Type="KeyFrame" Name="Slide"
            Period="50" TimeShift="5">
        <Properties><vector3d Name="Position" Value="0;0;0"/></Properties>
        <KeyFrame t="0" Value0="0;0;0"/>
        <KeyFrame t="100" i="3" Value0="1;0;0"/>
    </Animator>)");
    const AnimatorRef copy = AnimatorRef::adopt(original->clone());
    ASSERT_TRUE(copy);
    const auto* a = static_cast<const KeyFrame*>(original.get());
    const auto* b = static_cast<const KeyFrame*>(copy.get());
    EXPECT_EQ(b->getTypeId(), kAnimatorTypeIdKeyFrame);
    EXPECT_EQ(b->getName(), NameId("Slide"));
    EXPECT_EQ(b->getPeriod(), 50);
    EXPECT_EQ(b->getTimeShift(), 5);
    ASSERT_NE(b->getProperties(), nullptr);
    // The property collection and each of its items are copied, while the frame values below are
    // shared by pointer.
    EXPECT_NE(b->getProperties(), a->getProperties());
    EXPECT_NE(b->getProperties()->getAt(0).get(), a->getProperties()->getAt(0).get());
    ASSERT_EQ(b->getFrameCount(), 2u);
    EXPECT_EQ(b->getFrame(1).i, 3);
    EXPECT_EQ(b->getFrame(1).values[0].get(), a->getFrame(1).values[0].get());
    EXPECT_EQ(b->getOwnerState(), nullptr);
}

TEST_F(AnimatorFixture, KeyFrameWithoutFramesReportsAtTheFirstUpdate) {
    CAnimator* empty = own(animatorFromXml(R"(<Animator Type="KeyFrame"/>)"));
    // With no frames the duration is 0.
    EXPECT_EQ(empty->getDuration(), 0);
    empty->reset(0.0f, true);
    empty->start(m_timers.get());
    // The first update ends it at once, and the report carries the 20 ms of that update.
    m_timers->update(20);
    // Reported with the time it has run.
    EXPECT_EQ(m_recorder.reports, (std::vector<Report>{{empty, 20, false}}));
    EXPECT_EQ(m_timers->getTimerCount(), 0u);
}

// ---- SetProps ---------------------------------------------------------------------------------

constexpr const char* kSetProps = R"(<Animator Type="SetProps" Name="Look">
    <vector3d Name="Position" Value="5;6;0"/>
    <color Name="TintColor" Value="80ff0000"/>
    <vector3d Name="Missing" Value="1;1;1"/>
</Animator>)";

TEST_F(AnimatorFixture, SetPropsAppliesOnResetOnly) {
    CAnimator* look = own(animatorFromXml(kSetProps));
    auto* setProps = static_cast<SetProps*>(look);
    // The properties sit directly in the element; Missing is kept even though it is absent from
    // the node's table, with row -1.
    ASSERT_EQ(setProps->getProperties()->getCount(), 3);
    EXPECT_EQ(setProps->getPropertyIndex()[2], -1);
    // Without apply, a reset changes nothing on the node.
    look->reset(0.0f, false);
    animExpectNear(positionOf(*m_node), {0, 0, 0});
    look->reset(0.0f, true);
    animExpectNear(positionOf(*m_node), {5, 6, 0});
    EXPECT_EQ(m_node->getTintColor().getArgb(), 0x80FF0000u);
    EXPECT_EQ(look->getElapsed(), 0.0f);
    EXPECT_EQ(look->getDuration(), 0);

    // Started, it leaves its manager at the first update and says nothing.
    look->start(m_timers.get());
    // Its work is done on reset, so the first update only takes it off the manager.
    m_timers->update(1);
    EXPECT_EQ(look->getUpdater(), nullptr);
    EXPECT_EQ(m_timers->getTimerCount(), 0u);
    EXPECT_TRUE(m_recorder.reports.empty());
}

TEST(SetPropsFiles, SaveWritesItemsWithoutWrapperAndCloneCopies) {
    const AnimatorRef look = animatorFromXml(kSetProps);
    const std::string text = savedText(*look, u"EndAnimator");
    // The items are written straight into the animator element, the same way they are read.
    EXPECT_EQ(text.find("<Properties"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(<EndAnimator Type="SetProps" Name="Look">)"), std::string::npos) << text;
    const AnimatorRef back = animatorFromXml(text);
    ASSERT_TRUE(back);
    const auto* props = static_cast<const SetProps*>(back.get());
    ASSERT_EQ(props->getProperties()->getCount(), 3);
    // Order survives the round trip: TintColor is still second.
    EXPECT_TRUE(props->getProperties()->getNameAt(1) == string("TintColor"));

    const AnimatorRef copy = AnimatorRef::adopt(look->clone());
    const auto* a = static_cast<const SetProps*>(look.get());
    const auto* b = static_cast<const SetProps*>(copy.get());
    EXPECT_EQ(b->getName(), NameId("Look"));
    EXPECT_NE(b->getProperties(), a->getProperties());
    EXPECT_EQ(b->getProperties()->getCount(), 3);
}

// ---- SetStates --------------------------------------------------------------------------------

// A tree of named nodes, each with a state "On" that has no animators.
class SetStatesFixture : public testing::Test {
protected:
    void SetUp() override {
        m_root = NodeRef::adopt(new BaseNode(NameKey(), nullptr, nullptr));
        // The tree is Group with child A, and B and C directly under the root.
        BaseNode* group = addNode(m_root.get(), "Group");
        addNode(group, "A");
        addNode(m_root.get(), "B");
        addNode(m_root.get(), "C");
    }

    BaseNode* addNode(BaseNode* parent, const char* name) {
        auto* node = new BaseNode(NameKey(), parent, nullptr);
        node->setName(NameId(name));
        auto* state = new NodeState(NameId("On"));
        node->addState(state);
        // The local references are dropped; the tests rely on the node keeping the state and the
        // parent keeping the node, so the returned pointer stays usable.
        state->drop();
        node->drop();
        return node;
    }

    bool isOn(const char* name) const {
        const BaseNode* node = m_root->findChild(NameId(name), -1);
        // A node counts as on once it has a current state; SetUp leaves none current, so only the
        // animator can switch one on.
        return node != nullptr && node->getCurrentState() != nullptr;
    }

    NodeRef m_root;
};

TEST_F(SetStatesFixture, ChildrenListedWithBlankPartsSetOnlyTheNamedOnes) {
    const AnimatorRef animator = animatorFromXml(R"(<Animator Type="SetStates">
        <State Name="On" Children="A; ;B"/>
        <State Children="C"/>
    </Animator>)");
    const auto* setStates = static_cast<const SetStates*>(animator.get());
    // The nameless entry is dropped; blank parts are skipped.
    ASSERT_EQ(setStates->getEntries().size(), 1u);
    // A, a blank part and B give two children.
    EXPECT_EQ(setStates->getEntries()[0].children.size(), 2u);
    animator->setTarget(m_root.get());
    // Without apply, nothing is switched.
    animator->reset(0.0f, false);
    EXPECT_FALSE(isOn("A"));
    animator->reset(0.0f, true);
    // A is a grandchild: the whole subtree is searched.
    EXPECT_TRUE(isOn("A"));
    EXPECT_TRUE(isOn("B"));
    EXPECT_FALSE(isOn("C"));
    EXPECT_FALSE(isOn("Group"));
}

TEST_F(SetStatesFixture, EntryWithoutChildrenIsATreeState) {
    SetStates animator;
    // An empty children list makes this a tree state, played on the target's children.
    animator.addEntry(NameId("On"), array<NameId>());
    animator.setTarget(m_root.get());
    animator.reset(0.0f, true);
    // Every child, not the grandchild: a tree state plays on the children.
    EXPECT_TRUE(isOn("Group"));
    EXPECT_TRUE(isOn("B"));
    EXPECT_TRUE(isOn("C"));
    EXPECT_FALSE(isOn("A"));
    EXPECT_FALSE(animator.OnUpdate(5));
}

TEST(SetStatesFiles, SaveAndCloneKeepTheEntries) {
    SetStates animator;
    animator.setName(NameId("Switch"));
    array<NameId> children;
    children.push_back(NameId("A"));
    children.push_back(NameId("B"));
    animator.addEntry(NameId("On"), children);
    animator.addEntry(NameId("Off"), array<NameId>());
    const std::string text = savedText(animator, u"Animator");
    // Children are saved joined by semicolons, and an empty list as an empty attribute.
    EXPECT_NE(text.find(R"(<State Name="On" Children="A;B" />)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(<State Name="Off" Children="" />)"), std::string::npos) << text;
    // The same checks run on a copy read back from text and on a clone.
    for (const AnimatorRef& copy : {roundTrip(animator), AnimatorRef::adopt(animator.clone())}) {
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->getName(), NameId("Switch"));
        const auto& entries = static_cast<const SetStates*>(copy.get())->getEntries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].state, NameId("On"));
        ASSERT_EQ(entries[0].children.size(), 2u);
        EXPECT_EQ(entries[0].children[1], NameId("B"));
        EXPECT_EQ(entries[1].state, NameId("Off"));
        EXPECT_TRUE(entries[1].children.empty());
    }
}

// ---- common -----------------------------------------------------------------------------------

TEST_F(AnimatorFixture, StartWithTheSameManagerKeepsThePhase) {
    CAnimator* slide = own(animatorFromXml(kThreeFrames));
    slide->reset(0.0f, true);
    slide->start(m_timers.get());
    // 10 ms is under KeyFrame's 20 ms period, so nothing moves until the next update.
    m_timers->update(10);
    // Starting again on the same manager keeps the registration and the 10 ms it has gathered.
    slide->start(m_timers.get());
    m_timers->update(10);
    // Had the second start registered anew, the 20 ms period would not have passed yet.
    animExpectNear(positionOf(*m_node), {4, 0, 0});
    auto other = RefPtr<CTimerManager>::adopt(new CTimerManager());
    // Starting on another manager moves the registration there.
    slide->start(other.get());
    EXPECT_EQ(m_timers->getTimerCount(), 0u);
    EXPECT_EQ(other->getTimerCount(), 1u);
    slide->stop(false, false);
    EXPECT_EQ(other->getTimerCount(), 0u);
}

TEST_F(AnimatorFixture, ReportReachesOnlyAStateThatHearsNodeEvents) {
    CAnimator* slide = own(animatorFromXml(kThreeFrames));
    // With this mask the state no longer hears node events, so the report cannot reach the node's
    // handlers.
    m_state->setEventMask(kEventCategoryGameMessage);
    slide->start(m_timers.get());
    // Reporting stops the animator even when the report reaches no handler.
    slide->notifyFinished(7, false);
    EXPECT_TRUE(m_recorder.reports.empty());
    EXPECT_FALSE(slide->isRunning());
    m_state->setEventMask(NodeState::kEventMask);
    // With the mask restored, the report arrives with exactly the time and looped flag given.
    slide->notifyFinished(7, true);
    EXPECT_EQ(m_recorder.reports, (std::vector<Report>{{slide, 7, true}}));
}

}  // namespace
}  // namespace vyk
