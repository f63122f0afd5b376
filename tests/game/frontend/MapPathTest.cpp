/*
 * Tests for map paths: reading a Paths document into a MapPathSet, parsing number pairs, choosing
 * a direction state for a travel vector, and walking a RecordingMover along a path. The mover
 * fixture places the mover in the widget world's scene with a Body child holding Start, Stop and
 * the eight direction states, so the state played on the mover can be read back from Body. Mover
 * tests start a path, call advance with elapsed milliseconds, then check position, scale, target
 * index and the mover's log of starts, stops, directions and finish events.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/frontend/MapMoversTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;
using test::pathThrough;
using test::readPaths;
using test::RecordingMover;

TEST(MapPathFile, ReadsPathsAndSkipsWhatIsNotAPathOrAPoint) {
    const RefPtr<MapPathSet> set = readPaths(R"(<?xml version="1.0"?>
<Paths>
  <Comment p="1,1"/>
  <p p="9,9"/>
  <Path ID="Harbour" Time="5,10" Objects="a; ;b;" Bi="2">
    <p p="10.5,-3" d1="2" d2="4" s="0.5"/>
    <Junk><p p="7,8"/></Junk>
    <p p=" x 20 , y 30 "/>
    <p p="-"/>
    <p/>
  </Path>
  <Path Time="abc" Bi="1"/>
  <Path Time="-3.9">
    <p p="1,2"/>
  </Path>
</Paths>
<Path ID="AfterTheEnd"><p p="1,1"/></Path>)");
    // Only the three Path elements inside Paths count: the Path after the closing Paths tag is not
    // read, and an index past the end gives null.
    ASSERT_EQ(set->getCount(), 3u);
    EXPECT_EQ(set->getPath(3), nullptr);

    const MapPath* first = set->getPath(0);
    EXPECT_EQ(vyk::test::str(first->ID), "Harbour");
    EXPECT_EQ(first->Time[0], 5);
    EXPECT_EQ(first->Time[1], 10);
    // Objects splits "a; ;b;" on semicolons and drops the blank and empty entries, leaving two
    // names.
    ASSERT_EQ(first->Objects.size(), 2u);
    EXPECT_EQ(vyk::test::str(first->Objects[0]), "a");
    EXPECT_EQ(vyk::test::str(first->Objects[1]), "b");
    // Bi="2" reads as false here, while Bi="1" on the second Path reads as true.
    EXPECT_FALSE(first->Bi);
    // Points nested in another element of the Path count as points of the Path too.
    ASSERT_EQ(first->points.size(), 5u);
    const MapPathPoint& p0 = first->points[0];
    EXPECT_FLOAT_EQ(p0.x, 10.5f);
    EXPECT_FLOAT_EQ(p0.y, -3.0f);
    EXPECT_FLOAT_EQ(p0.d1, 2.0f);
    EXPECT_FLOAT_EQ(p0.d2, 4.0f);
    EXPECT_FLOAT_EQ(p0.s, 0.5f);
    // segmentLength is not taken from the file and keeps -1 after reading.
    EXPECT_FLOAT_EQ(p0.segmentLength, -1.0f);
    EXPECT_FLOAT_EQ(first->points[1].x, 7.0f);
    // Letters and spaces around the numbers are skipped, so " x 20 , y 30 " gives 20 and 30.
    EXPECT_FLOAT_EQ(first->points[2].x, 20.0f);
    EXPECT_FLOAT_EQ(first->points[2].y, 30.0f);
    // The points from p="-" and from a p without the attribute get zero coordinates and deviation,
    // and s stays at 1.
    for (uint32_t i = 3; i < 5; ++i) {
        EXPECT_EQ(first->points[i].x, 0.0f);
        EXPECT_EQ(first->points[i].y, 0.0f);
        EXPECT_EQ(first->points[i].d1, 0.0f);
        EXPECT_EQ(first->points[i].s, 1.0f);
    }

    // A self-closing Path has no points and does not swallow the next Path's.
    const MapPath* empty = set->getPath(1);
    // Time="abc" has no numbers, so both halves are 0.
    EXPECT_TRUE(empty->ID.isEmpty());
    EXPECT_EQ(empty->Time[0], 0);
    EXPECT_EQ(empty->Time[1], 0);
    EXPECT_TRUE(empty->Bi);
    EXPECT_EQ(empty->points.size(), 0u);

    const MapPath* last = set->getPath(2);
    // Time="-3.9" is truncated to -3, and the missing second number gives 0.
    EXPECT_EQ(last->Time[0], -3);
    EXPECT_EQ(last->Time[1], 0);
    EXPECT_EQ(last->points.size(), 1u);
}

TEST(MapPathFile, ReadingAgainReplacesTheSetAndBadInputGivesAnEmptySet) {
    const RefPtr<MapPathSet> set =
        readPaths(R"(<Paths><Path><p p="0,0"/><p p="1,1"/></Path><Path/></Paths>)");
    ASSERT_EQ(set->getCount(), 2u);
    // Sharing a reference keeps this path alive after the set is cleared by the reads below.
    const RefPtr<MapPath> kept = RefPtr<MapPath>::share(set->getPath(0));

    for (const char* bad : {"", "not xml at all", "<Paths", "<Path><p p=\"1,2\"", "<<<>>>"}) {
        const RefPtr<CXMLReader> reader = vyk::test::readerOver(bad);
        set->readXml(reader.get());
        // Broken input may still leave one partly read Path, so up to one is accepted.
        EXPECT_LE(set->getCount(), 1u) << bad;
    }
    // A null reader clears the set entirely.
    set->readXml(nullptr);
    EXPECT_EQ(set->getCount(), 0u);
    // A path handed out earlier outlives the set's clearing.
    EXPECT_EQ(kept->points.size(), 2u);
}

TEST(MapPathFile, NumberPairsTakeTheFirstTwoNumbersTruncated) {
    struct Row {
        const char16_t* text;
        int32_t first, second;
    };
    // "1e3,2" honours the exponent and gives 1000; "99999999999,1" clamps the first to the int32
    // maximum; "x7y-8z" shows any non-number text works as a separator.
    const Row rows[] = {
        {u"5,10", 5, 10},     {u"abc", 0, 0},      {u"-3.9", -3, 0},
        {u"10.7,-3", 10, -3}, {u"", 0, 0},         {u"1;2;3", 1, 2},
        {u"x7y-8z", 7, -8},   {u"1e3,2", 1000, 2}, {u"99999999999,1", 2147483647, 1}};
    for (const Row& row : rows) {
        // Starting at -99 shows both outputs are written even when no number is found.
        int32_t first = -99, second = -99;
        parseIntPairW(stringw(row.text), first, second);
        EXPECT_EQ(first, row.first) << test::narrow(stringw(row.text));
        EXPECT_EQ(second, row.second) << test::narrow(stringw(row.text));
    }
}

TEST(PathDirections, EachDirectionHasItsSector) {
    struct Row {
        vector2d direction;
        const char* state;
    };
    // Screen y grows downward, so (0,-1) is Up. Each axis state covers 15 degrees either side, the
    // diagonals the 60 degrees between: (-1,0.3) is about 16.7 degrees below Left and gives
    // LeftDown, while (0.2,-1) is about 78.7 degrees up and gives Up. The zero vector gives Right.
    const Row rows[] = {
        {{1, 0}, "Right"},
        {{0, -1}, "Up"},
        {{1, -1}, "RightUp"},
        {{1, -0.2f}, "Right"},
        {{-1, 0.3f}, "LeftDown"},
        {{-1, 0}, "Left"},
        {{0, 1}, "Down"},
        {{1, 1}, "RightDown"},
        {{-1, -1}, "LeftUp"},
        {{0, 0}, "Right"},
        {{1, 0.2f}, "Right"},
        {{0.2f, -1}, "Up"},
        // 75 degrees is already "Up"; just under 15 still "Right".
        {{std::cos(1.3090f), -std::sin(1.3090f)}, "Up"},
        {{std::cos(0.2617f), -std::sin(0.2617f)}, "Right"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(vyk::test::str(animationForDirection(row.direction)), row.state)
            << row.direction.x << "," << row.direction.y;
    }
}

class PathMoverTest : public ::testing::Test {
protected:
    RecordingMover* makeMover() {
        auto* mover = new RecordingMover(NameKey(), m_world.timed.scene.get(), nullptr);
        mover->drop();
        // The Body child is what currentStateOf reads to see which direction or stop state the
        // mover played.
        m_body = test::addStateChild(mover, "Body", test::kDirectionStates());
        m_world.timed.scene->setOwner(m_world.manager.get(), m_world.timed.scene.get());
        return mover;
    }

    test::MapWorld m_world;
    BaseNode* m_body = nullptr;
};

TEST_F(PathMoverTest, ATwoPointPathIsWalkedToItsEndThenLetGo) {
    RecordingMover* mover = makeMover();
    RefPtr<MapPath> path = pathThrough({{0, 0}, {100, 0}});
    // Scale runs from the first point's s of 1 toward this 0.5, so halfway along, at 50 pixels, it
    // is 0.75.
    path->points[1].s = 0.5f;
    // Speed is per second: 500 ms at 100 gives 50 pixels.
    mover->setSpeed(100.0f);
    mover->startOnPath(path.get(), NameId("Arrived"), false, false);
    EXPECT_EQ(mover->log, (std::vector<std::string>{"start", "Right"}));
    EXPECT_EQ(test::currentStateOf(m_body), "Right");
    EXPECT_EQ(mover->getPosition(), vector3d(0, 0, 0));

    mover->advance(500);
    EXPECT_FLOAT_EQ(mover->getPosition().x, 50.0f);
    EXPECT_FLOAT_EQ(mover->getScale().x, 0.75f);

    // 600 ms would cover 60 more pixels, but the mover halts at 100, logs stop, then the finish
    // event named Arrived.
    mover->advance(600);
    EXPECT_EQ(mover->getPosition(), vector3d(100, 0, 0));
    EXPECT_FLOAT_EQ(mover->getScale().x, 0.5f);
    EXPECT_EQ(test::currentStateOf(m_body), "Stop");
    EXPECT_EQ(mover->log, (std::vector<std::string>{"start", "Right", "stop", "finish:Arrived"}));
    EXPECT_NE(mover->getPath(), nullptr);

    // The next tick finds the end and lets the path go: a second "Stop".
    mover->advance(30);
    // The path is let go only on the tick after arrival, which logs a second stop.
    EXPECT_EQ(mover->getPath(), nullptr);
    EXPECT_EQ(mover->log.back(), "stop");
    EXPECT_EQ(mover->log.size(), 5u);
    // Without a path nothing changes any more.
    mover->advance(30);
    // With no path held, neither advance nor stop logs anything.
    mover->stop();
    EXPECT_EQ(mover->log.size(), 5u);
}

TEST_F(PathMoverTest, OneCallPassesSeveralCornersWithOneDirectionChangeEach) {
    RecordingMover* mover = makeMover();
    // The repeated (10,10) makes a zero-length segment whose zero direction maps to Right, which
    // is why Right appears between Down and Left.
    RefPtr<MapPath> path = pathThrough({{0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}, {0, 20}});
    mover->setSpeed(100.0f);
    mover->startOnPath(path.get(), NameId(), false, false);
    mover->advance(250);
    // 25 pixels: 10 right, 10 down, a corner of zero length, 5 into the way left.
    EXPECT_EQ(mover->log, (std::vector<std::string>{"start", "Right", "Down", "Right", "Left"}));
    // Index 4 is (0,10); 5 of that 10-pixel segment is covered, putting x at 5.
    EXPECT_EQ(mover->getTargetIndex(), 4);
    EXPECT_FLOAT_EQ(mover->getDistance(), 5.0f);
    EXPECT_EQ(mover->getPosition(), vector3d(5, 10, 10));
    EXPECT_EQ(test::currentStateOf(m_body), "Left");
}

TEST_F(PathMoverTest, DeviationsLieLeftOfTheTravelInBothDirections) {
    RecordingMover* mover = makeMover();
    RefPtr<MapPath> path = pathThrough({{0, 0}, {100, 0}, {200, 0}});
    for (MapPathPoint& point : path->points) {
        point.d1 = 2.0f;
        point.d2 = 0.0f;
    }
    for (bool reverse : {false, true}) {
        float furthest = 0.0f;
        for (int run = 0; run < 50; ++run) {
            // Each start draws new deviations; over 50 starts at least one offset must pass 1, so
            // the offset does not sit at zero.
            mover->startOnPath(path.get(), NameId(), reverse, false);
            // Reversed travel begins its first segment at the last point, x 200.
            EXPECT_FLOAT_EQ(mover->getSegmentStart().x, reverse ? 200.0f : 0.0f);
            for (int32_t i = 0; i < 3; ++i) {
                const vector2d point = mover->pointAt(i);
                EXPECT_FLOAT_EQ(point.x, 100.0f * static_cast<float>(i));
                // Left of a rightward travel is up the screen, of a leftward one down.
                const float left = reverse ? point.y : -point.y;
                EXPECT_GE(left, 0.0f);
                EXPECT_LE(left, 2.0f);
                furthest = std::max(furthest, left);
            }
        }
        EXPECT_GT(furthest, 1.0f);
    }
    // Out of range or without enough points: the origin.
    EXPECT_EQ(mover->pointAt(3), vector2d());
    // pointAt gives the origin for indices outside the path.
    EXPECT_EQ(mover->pointAt(-1), vector2d());
}

TEST_F(PathMoverTest, ReversedTravelStartsAtTheLastPointAndEndsOnTheFirst) {
    RecordingMover* mover = makeMover();
    RefPtr<MapPath> path = pathThrough({{0, 0}, {0, 40}, {30, 40}});
    mover->setSpeed(1000.0f);
    mover->startOnPath(path.get(), NameId("Home"), true, false);
    // Reversed, the mover starts at (30,40) and heads Left to (0,40), then Up to (0,0); the 70
    // pixels at 1000 per second fit well inside one second.
    EXPECT_EQ(mover->getPosition(), vector3d(30, 40, 0));
    EXPECT_EQ(mover->log, (std::vector<std::string>{"start", "Left"}));
    mover->advance(1000);
    EXPECT_EQ(mover->getPosition(), vector3d(0, 0, 0));
    EXPECT_EQ(mover->log, (std::vector<std::string>{"start", "Left", "Up", "stop", "finish:Home"}));
}

TEST_F(PathMoverTest, ShortPathsAreIgnoredAndALoopOfZeroLengthEnds) {
    RecordingMover* mover = makeMover();
    RefPtr<MapPath> single = pathThrough({{5, 5}});
    mover->startOnPath(single.get(), NameId(), false, false);
    mover->startOnPath(nullptr, NameId(), false, false);
    EXPECT_EQ(mover->getPath(), nullptr);
    // A one-point path and a null path are both ignored: no path held and nothing logged.
    EXPECT_TRUE(mover->log.empty());

    // A looping path that goes nowhere would spin forever: it runs once to its end instead.
    RefPtr<MapPath> still = pathThrough({{5, 5}, {5, 5}, {5, 5}});
    mover->startOnPath(still.get(), NameId(), false, true);
    mover->advance(1000);
    // The finish event carries the empty name given at start, so the log reads "finish:".
    EXPECT_EQ(mover->log.back(), "finish:");

    // A real loop goes round and round.
    RefPtr<MapPath> square = pathThrough({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    mover->startOnPath(square.get(), NameId(), false, true);
    mover->advance(4150);  // 10 laps of 40 pixels and 15 more
    EXPECT_NE(mover->getPath(), nullptr);
    EXPECT_NEAR(mover->getPosition().x, 10.0f, 1e-3);
    // The 15 pixels past the tenth lap are 10 along the top to (10,0) and 5 down the right side,
    // ending at (10,5).
    EXPECT_NEAR(mover->getPosition().y, 5.0f, 1e-3);
}

// A loop far shorter than one step: taken a segment at a time, the distance left would not shrink
// in single precision and the call would never return. Whole laps are skipped instead, and the
// corners one call passes are bounded even when deviations make every lap shorter.
TEST_F(PathMoverTest, ALoopFarShorterThanOneStepIsWalkedInOneCall) {
    struct Row {
        const char* what;
        std::vector<vector2d> points;
        float deviation;
        uint32_t elapsed;
    };
    // The last row's roughly 4e9 ms at speed 100 is about 4e8 pixels on a loop near 34 pixels
    // long, so lap skipping is needed there too.
    const Row rows[] = {
        {"two points 1e-8 apart", {{0, 0}, {1e-8f, 0}}, 0.0f, 997},
        {"three points 1e-7 apart", {{3, 4}, {3, 4.0000005f}, {3.0000005f, 4}}, 0.0f, 60000},
        {"a tiny loop with wide deviations", {{0, 0}, {1e-8f, 0}, {0, 1e-8f}}, 5.0f, 1000},
        {"a long step on a real loop", {{0, 0}, {10, 0}, {10, 10}}, 0.0f, 4000000000u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RecordingMover* mover = makeMover();
        RefPtr<MapPath> path = pathThrough(row.points);
        for (MapPathPoint& point : path->points)
            point.d1 = point.d2 = row.deviation;
        for (bool reverse : {false, true}) {
            mover->setSpeed(100.0f);
            mover->startOnPath(path.get(), NameId(), reverse, true);
            for (int32_t tick = 0; tick < 3; ++tick)
                mover->advance(row.elapsed);
            // Still going round, somewhere near the loop.
            EXPECT_NE(mover->getPath(), nullptr);
            const vector3d at = mover->getPosition();
            EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y));
            // The bound allows the deviation on either side of the loop's points, twice over.
            EXPECT_LE(std::fabs(at.x), 20.0f + 2.0f * row.deviation);
            EXPECT_LE(std::fabs(at.y), 20.0f + 2.0f * row.deviation);
            EXPECT_TRUE(std::isfinite(mover->getScale().x));
        }
        mover->stop();
    }
}

}  // namespace
}  // namespace velmora
