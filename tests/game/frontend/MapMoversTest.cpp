/*
 * Tests the map's moving decorations on nodes built from small XML scenes in a MapWorld: cars,
 * pedestrians, planes and scooters that follow a MapPath, circular movers and birds on ellipses,
 * and balloons, bursts, waves and jumping rows. Apart from two tests of pure functions, each test
 * builds a node and drives it, either by calling OnUpdate with milliseconds directly or by
 * stepping the world. Many of them first collect the node, which attaches the world's timer as its
 * updater. A mover's OnUpdate returns false on the tick it leaves, and the node then has no
 * parent, so tests that inspect it afterwards hold it through RefPtr::share.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

#include "engine/scene/SpriteNode.h"
#include "game/frontend/CarNode.h"
#include "game/frontend/CircularMovers.h"
#include "game/frontend/JumpingRowNode.h"
#include "game/frontend/MapEffectNodes.h"
#include "game/frontend/MapPathMovers.h"
#include "tests/game/frontend/MapMoversTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;
using test::pathThrough;

// A node of the class with a child named childName whose states are the given names.
std::string nodeWithStatesXml(const char* type, const char* properties, const char* childType,
                              const char* childName, std::initializer_list<const char*> states) {
    // Properties are written into the XML verbatim, so callers pass ready-made property elements
    // or an empty string; the child gets only a Name and empty State elements, which the tests
    // read back by name through currentStateOf.
    std::ostringstream xml;
    xml << "<SceneNode Type=\"" << type << "\"><Properties>" << properties << "</Properties>"
        << "<SceneNode Type=\"" << childType << "\"><Properties><string Name=\"Name\" Value=\""
        << childName << "\"/></Properties><States>";
    for (const char* state : states)
        xml << "<State Name=\"" << state << "\"/>";
    xml << "</States></SceneNode></SceneNode>";
    return xml.str();
}

// A car whose body's "Rotation" state moves the body's x to the frame number: frame f shows
// x = f, 10 ms apart.
std::string carXml() {
    std::ostringstream xml;
    xml << R"(<SceneNode Type="GCarNode"><SceneNode Type="SpriteNode"><Properties>)"
        << R"(<string Name="Name" Value="Body"/></Properties><States><State Name="Rotation">)"
        << R"(<Animator Type="KeyFrame"><Properties><vector3d Name="Position" Value="0;0;0"/>)"
        << R"(</Properties>)";
    // 36 frames, matching the range 0 to 35 that headingFrame returns.
    for (int frame = 0; frame < 36; ++frame)
        xml << "<KeyFrame t=\"" << (frame == 0 ? 0 : 10) << "\" i=\"0\" Value0=\"" << frame
            << ";0;0\"/>";
    xml << "</Animator></State></States></SceneNode></SceneNode>";
    return xml.str();
}

class MapMoversTest : public ::testing::Test {
protected:
    // EXPECT rather than ASSERT, so the cast result is returned even after a failure; callers
    // assert on it or use it at once.
    template <class Node>
    Node* load(const std::string& xml) {
        BaseNode* node = m_world.load(xml);
        EXPECT_NE(node, nullptr) << xml;
        EXPECT_TRUE(node == nullptr || node->isKindOf(Node::kTypeId));
        return static_cast<Node*>(node);
    }
    // Ticks the node's hook in steps of stepMs for totalMs, or until it ends.
    template <class Node>
    bool tick(Node* node, int32_t totalMs, int32_t stepMs) {
        // Runs ceil(totalMs / stepMs) updates, for example 100 updates of 10 ms for 1000 ms, and
        // stops early at the first update that reports the node has ended.
        for (int32_t t = 0; t < totalMs; t += stepMs) {
            if (!node->OnUpdate(stepMs)) return false;
        }
        return true;
    }

    test::MapWorld m_world;
};

// ---- cars ------------------------------------------------------------------------------------

TEST(CarHeadings, EachAngleShowsTheNearestDrawnHeading) {
    struct Row {
        float degrees;
        int32_t frame;
    };
    // The drawn headings are not evenly spaced, so the nearest frame is found among them: 2.5
    // still gives 0 and 2.6 gives 1, while 178.3 gives 17 and 178.4 gives 18. Angles wrap round
    // the circle: 360, 720.5, -360 and -1 give 0, -90 gives 27 and 450 gives 9; NaN falls back to
    // frame 0.
    const Row rows[] = {{0, 0},    {2.5f, 0},    {2.6f, 1},    {12.4f, 1},   {12.6f, 2}, {84.2f, 9},
                        {90, 9},   {92.5f, 10},  {178.3f, 17}, {178.4f, 18}, {180, 18},  {185, 19},
                        {190, 19}, {192.6f, 20}, {359, 0},     {356.6f, 35}, {360, 0},   {-1, 0},
                        {-90, 27}, {450, 9},     {720.5f, 0},  {-360, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(headingFrame(row.degrees), row.frame) << row.degrees;
    EXPECT_EQ(headingFrame(std::nanf("")), 0);
}

TEST_F(MapMoversTest, ACarDrivesAStraightPathFacingItsWayAndLeavesOneTickAfterTheEnd) {
    struct Row {
        vector2d from, to;
        float frame;
    };
    // Screen y grows downwards, so right is frame 0, left is frame 18 and up, from y 300 to 0, is
    // frame 9; through carXml the body's x reads as that frame number.
    for (const Row& row : {Row{{0, 100}, {200, 100}, 0.0f}, Row{{200, 100}, {0, 100}, 18.0f},
                           Row{{50, 300}, {50, 0}, 9.0f}}) {
        auto* car = load<GCarNode>(carXml());
        ASSERT_NE(car->getBody(), nullptr);
        // The car leaves its parent at the end of the path; this reference keeps it alive for the
        // checks after that.
        const RefPtr<GCarNode> keep = RefPtr<GCarNode>::share(car);
        RefPtr<MapPath> path = pathThrough({row.from, row.to});
        car->setSpeed(100.0f);
        car->startOnPath(path.get());
        EXPECT_FLOAT_EQ(car->getPosition().x, row.from.x);
        EXPECT_FLOAT_EQ(car->getPosition().y, row.from.y);
        // The stored length runs only to the last sample, taken at t = 0.99, so a 200-unit chord
        // measures about 198.
        const float length = path->points[0].segmentLength;
        const float chord = std::hypot(row.to.x - row.from.x, row.to.y - row.from.y);
        // Measured up to the last sample, at t = 0.99.
        EXPECT_NEAR(length, 0.99f * chord, 0.01f);

        EXPECT_TRUE(car->OnUpdate(1000));
        EXPECT_FLOAT_EQ(car->getBody()->getPosition().x, row.frame);
        const float travelled =
            std::hypot(car->getPosition().x - row.from.x, car->getPosition().y - row.from.y);
        EXPECT_NEAR(travelled, 100.0f, 1.5f);

        // Just short of the end, then the tick passing it keeps the place, then it is gone.
        const auto toEnd = static_cast<int32_t>((length - 100.0f) * 10.0f) - 1;
        EXPECT_TRUE(car->OnUpdate(toEnd));
        const vector3d lastPlace = car->getPosition();
        EXPECT_TRUE(car->OnUpdate(20));
        EXPECT_EQ(car->getPosition(), lastPlace);
        EXPECT_EQ(car->getParent(), m_world.timed.scene.get());
        EXPECT_FALSE(car->OnUpdate(20));
        EXPECT_EQ(car->getParent(), nullptr);
    }
}

// startOnPath fills in segmentLength on the points of the shared path, so the second car finds
// them already set and builds the same spline keys.
TEST_F(MapMoversTest, TheFirstCarMeasuresThePathAndTheNextOneReusesItsLengths) {
    RefPtr<MapPath> path = pathThrough({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    // Point 1's s is the scale at that point; the check at the end shows point 0's scale is 1.
    path->points[1].s = 0.5f;
    auto* first = load<GCarNode>(carXml());
    first->startOnPath(path.get());
    for (const MapPathPoint& point : path->points)
        EXPECT_GT(point.segmentLength, 0.0f);
    // A curve through a corner is longer than the chord.
    EXPECT_GT(path->points[1].segmentLength, 100.0f);
    // The last point starts no segment and stores 1 as its length.
    EXPECT_FLOAT_EQ(path->points[3].segmentLength, 1.0f);

    auto* second = load<GCarNode>(carXml());
    second->startOnPath(path.get());
    ASSERT_EQ(second->getKeys().size(), first->getKeys().size());
    for (uint32_t i = 0; i < first->getKeys().size(); ++i) {
        const SplineKey& a = first->getKeys()[i];
        const SplineKey& b = second->getKeys()[i];
        EXPECT_EQ(a.position, b.position);
        EXPECT_EQ(a.incoming, b.incoming);
        EXPECT_EQ(a.outgoing, b.outgoing);
        EXPECT_EQ(a.segmentLength, b.segmentLength);
    }

    // Halfway along the first segment's parameter the scale is halfway from 1 to 0.5.
    second->setSpeed(path->points[0].segmentLength * 0.5f);
    EXPECT_TRUE(second->OnUpdate(1000));
    EXPECT_FLOAT_EQ(second->getScale().x, 0.75f);
}

// A path with one point, and then no path at all, leaves the car with nothing to drive: its first
// update returns false and it leaves the scene.
TEST_F(MapMoversTest, ACarWithoutAPathOrBodyIsHarmless) {
    auto* idle = m_world.make<GCarNode>();
    const RefPtr<GCarNode> keep = RefPtr<GCarNode>::share(idle);
    RefPtr<MapPath> single = pathThrough({{1, 1}});
    idle->startOnPath(single.get());
    idle->startOnPath(nullptr);
    idle->setHeading(90.0f);
    EXPECT_FALSE(idle->OnUpdate(20));
    EXPECT_EQ(idle->getParent(), nullptr);

    // A body that is not a sprite does not turn, but the car drives.
    auto* plain = load<GCarNode>(nodeWithStatesXml("GCarNode", "", "BaseNode", "Body", {}));
    EXPECT_EQ(plain->getBody(), nullptr);
    RefPtr<MapPath> path = pathThrough({{0, 0}, {100, 0}});
    plain->startOnPath(path.get());
    EXPECT_TRUE(plain->OnUpdate(200));
    EXPECT_GT(plain->getPosition().x, 10.0f);
}

// startOnPath alone does not drive the car: stepping the world leaves it at x 0 until collect
// attaches the world's timer as its updater, after which 200 ms of steps move it.
TEST_F(MapMoversTest, ACarStartsMovingWhenItIsFirstDrawn) {
    auto* car = load<GCarNode>(carXml());
    RefPtr<MapPath> path = pathThrough({{0, 0}, {1000, 0}});
    car->startOnPath(path.get());
    m_world.step(100);
    EXPECT_EQ(car->getPosition().x, 0.0f);
    test::WidgetWorld::collect(car);
    EXPECT_EQ(car->getUpdater(), m_world.timed.timer.get());
    for (int i = 0; i < 10; ++i)
        m_world.step(20);
    EXPECT_GT(car->getPosition().x, 5.0f);
}

// ---- pedestrians, planes, scooters -----------------------------------------------------------

std::initializer_list<const char*> pedestrianStates() {
    static const std::initializer_list<const char*> names = {
        "Start",   "Stop",        "Right",     "RightUp",       "Up",         "LeftUp",
        "Left",    "LeftDown",    "Down",      "RightDown",     "RightStand", "RightUpStand",
        "UpStand", "LeftUpStand", "LeftStand", "LeftDownStand", "DownStand",  "RightDownStand"};
    return names;
}

// The path is long enough that the pause falls mid-way. Until it is collected the walker is
// kNotStarted; collecting starts the walk with a timer of 10 to 30 s before it stops.
TEST_F(MapMoversTest, APedestrianPausesMidWayWithStandPosesThenWalksOnTheSameWay) {
    auto* walker = load<GPedestrianNode>(
        nodeWithStatesXml("GPedestrianNode", "", "BaseNode", "Body", pedestrianStates()));
    ASSERT_NE(walker->getBody(), nullptr);
    RefPtr<MapPath> path = pathThrough({{0, 0}, {100000, 0}});
    walker->setSpeed(10.0f);
    walker->startOnPath(path.get(), NameId(), false, false);
    EXPECT_EQ(walker->getMode(), GPedestrianNode::kNotStarted);
    test::WidgetWorld::collect(walker);
    EXPECT_EQ(walker->getMode(), GPedestrianNode::kWalking);
    EXPECT_GE(walker->getTimer(), 10000);
    EXPECT_LE(walker->getTimer(), 30000);

    int32_t walked = 0;
    // Updates of 30 ms run until the mode changes, capped at 40 s, so the walk may overrun its
    // timer by up to one tick, hence the 30030 bound.
    while (walker->getMode() == GPedestrianNode::kWalking && walked < 40000) {
        ASSERT_TRUE(walker->OnUpdate(30));
        walked += 30;
    }
    EXPECT_GE(walked, 10000);
    EXPECT_LE(walked, 30030);
    const float stoppedAt = walker->getPosition().x;

    std::set<std::string> poses;
    int32_t stood = 0;
    // The pause lasts 4 to 6 s, again with up to one tick over; only poses seen while still
    // standing are recorded, and each must be a Stand state.
    while (walker->getMode() == GPedestrianNode::kStanding && stood < 10000) {
        ASSERT_TRUE(walker->OnUpdate(30));
        stood += 30;
        if (walker->getMode() == GPedestrianNode::kStanding)
            poses.insert(test::currentStateOf(walker->getBody()));
    }
    EXPECT_GE(stood, 4000);
    EXPECT_LE(stood, 6030);
    EXPECT_EQ(walker->getPosition().x, stoppedAt);
    // One pose at once and more every 1 to 3 s.
    EXPECT_GE(poses.size(), 2u);
    for (const std::string& pose : poses)
        EXPECT_NE(pose.find("Stand"), std::string::npos) << pose;

    // After the pause the walker faces its way again and moves on at 10 units per second, so one
    // second adds 10 units.
    EXPECT_EQ(test::currentStateOf(walker->getBody()), "Right");
    EXPECT_TRUE(walker->OnUpdate(1000));
    EXPECT_NEAR(walker->getPosition().x, stoppedAt + 10.0f, 1e-2);
}

// 30 units at 15 per second take 2 s, and the walker starts facing Down because screen y grows
// downwards. Up to 70 world steps of 30 ms, 2.1 s in all, give it time to reach the end and take
// one more tick to leave, after which it has neither parent nor updater.
TEST_F(MapMoversTest, APedestrianAtTheEndOfItsPathLeavesTheMap) {
    auto* walker = load<GPedestrianNode>(
        nodeWithStatesXml("GPedestrianNode", "", "BaseNode", "Body", pedestrianStates()));
    const RefPtr<GPedestrianNode> keep = RefPtr<GPedestrianNode>::share(walker);
    RefPtr<MapPath> path = pathThrough({{0, 0}, {0, 30}});
    walker->setSpeed(15.0f);
    walker->startOnPath(path.get(), NameId(), false, false);
    EXPECT_EQ(test::currentStateOf(walker->getBody()), "Down");
    test::WidgetWorld::collect(walker);
    // 2 s to the end, one more tick to go.
    for (int i = 0; i < 70 && walker->getParent() != nullptr; ++i)
        m_world.step(30);
    EXPECT_EQ(walker->getParent(), nullptr);
    EXPECT_EQ(walker->getUpdater(), nullptr);
}

// The plane's own speed is drawn from 150 to 200; it is then set to 1000, so each 10 ms update
// crosses one of the nine 10-unit segments.
TEST_F(MapMoversTest, APlaneShowsOneNumberedStatePerSegmentUpToEight) {
    auto* plane = load<GPlaneNode>(
        nodeWithStatesXml("GPlaneNode", "", "BaseNode", "Body",
                          {"Start", "Stop", "1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_GE(plane->getSpeed(), 150.0f);
    EXPECT_LE(plane->getSpeed(), 200.0f);
    const RefPtr<GPlaneNode> keep = RefPtr<GPlaneNode>::share(plane);
    RefPtr<MapPath> path = pathThrough(
        {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {60, 0}, {70, 0}, {80, 0}, {90, 0}});
    plane->setSpeed(1000.0f);
    plane->startOnPath(path.get(), NameId(), false, false);
    BaseNode* body = plane->getChildren()[0];
    std::vector<std::string> shown{test::currentStateOf(body)};
    for (int segment = 1; segment < 9; ++segment) {
        EXPECT_TRUE(plane->OnUpdate(10));
        shown.push_back(test::currentStateOf(body));
    }
    // The ninth segment still shows 8, the last numbered state.
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "8"}));
    // At the last point it stops; the tick after that it leaves.
    EXPECT_TRUE(plane->OnUpdate(10));
    EXPECT_EQ(test::currentStateOf(body), "Stop");
    EXPECT_EQ(plane->getParent(), m_world.timed.scene.get());
    EXPECT_FALSE(plane->OnUpdate(10));
    EXPECT_EQ(plane->getParent(), nullptr);
}

// Rows give a course direction and whether the template is mirrored. A level course gives 0, and
// slopes give up to two steps either way: (1, 0.07) gives -1, (1, 0.2) gives -2 and (1, -0.07)
// gives 1. Mirroring changes the leftward cases: (-1, -0.05) gives 1 when mirrored and 2 when not.
TEST(ScooterTilt, TheCourseSlopePicksTheTiltAndTheReversedTemplateMirrorsIt) {
    struct Row {
        vector2d direction;
        bool mirrored;
        const char* state;
    };
    const Row rows[] = {{{-1, -0.05f}, true, "1"}, {{-1, -0.05f}, false, "2"},
                        {{-1, 0}, true, "0"},      {{1, 0}, false, "0"},
                        {{1, 0.2f}, false, "-2"},  {{1, 0.07f}, false, "-1"},
                        {{1, -0.07f}, false, "1"}, {{-1, 0.07f}, true, "-1"},
                        {{0, -1}, true, "2"},      {{0, 1}, true, "-2"}};
    for (const Row& row : rows) {
        EXPECT_EQ(vyk::test::str(GScooterNode::tiltStateFor(row.direction, row.mirrored)),
                  row.state)
            << row.direction.x << "," << row.direction.y << " " << row.mirrored;
    }
}

// The sea layer sits at (100, 400) and the path is in map coordinates, so the scooter's own
// position is the map point minus that offset. By the tilt each one shows, MapScooter1 behaves as
// the mirrored template and MapScooter2 does not.
TEST_F(MapMoversTest, AScooterRidesInItsSeaLayersCoordinatesAndTiltsByItsName) {
    BaseNode* sea = m_world.make<BaseNode>();
    sea->setPosition(vector3d(100, 400, 0));
    for (const char* name : {"MapScooter1", "MapScooter2"}) {
        // drop releases the reference that new returned.
        auto* scooter = new GScooterNode(NameKey(), sea, nullptr);
        scooter->drop();
        scooter->setName(NameId(name));
        test::addStateChild(
            scooter, "Body",
            {"Start", "Stop", "Color1", "Color2", "Color3", "-2", "-1", "0", "1", "2"});
        m_world.timed.scene->setOwner(m_world.manager.get(), m_world.timed.scene.get());
        // Leftwards and slightly up, in map coordinates.
        RefPtr<MapPath> path = pathThrough({{600, 500}, {200, 480}});
        scooter->setSpeed(100.0f);
        scooter->startOnPath(path.get(), NameId(), false, false);
        EXPECT_EQ(test::currentStateOf(scooter->getChildren()[0]),
                  std::string(name) == "MapScooter1" ? "1" : "2");
        EXPECT_TRUE(scooter->OnUpdate(1000));
        // The direction (-400, -20) has a length of about 400.5, so 100 units travelled are 99.88
        // to the left and 4.99 up; the sea's offset is then subtracted, and z follows y.
        EXPECT_NEAR(scooter->getPosition().x, 600.0f - 99.88f - 100.0f, 0.1f);
        EXPECT_NEAR(scooter->getPosition().y, 500.0f - 4.99f - 400.0f, 0.1f);
        EXPECT_FLOAT_EQ(scooter->getPosition().z, scooter->getPosition().y);
    }
}

// ---- circular movers -------------------------------------------------------------------------

TEST_F(MapMoversTest, AMovableRunsClockwiseRoundItsEllipseAndIsBackAfterAFullTurn) {
    // An ellipse with radii of 100 by 50, turning 90 degrees a second on the first angle and not
    // at all on the second.
    auto* mover = load<GCircularMovableNode>(nodeWithStatesXml(
        "GCircularMovableNode",
        R"(<string Name="MovableName" Value="Boat"/><vector2d Name="Ellipse1Size" Value="100;50"/>)"
        R"(<float Name="AngularVelocity1" Value="90"/><float Name="AngularVelocity2" Value="0"/>)",
        "BaseNode", "Boat", {}));
    ASSERT_NE(mover->getMovable(), nullptr);
    // Collecting places the boat at the first angle on the ellipse and attaches the world's timer.
    test::WidgetWorld::collect(mover);
    BaseNode* boat = mover->getMovable();
    const vector3d start = boat->getPosition();
    const float angle = mover->getAngle1();
    EXPECT_NEAR(start.x, 100.0f * std::cos(angle * 0.017453292f), 1e-3);
    EXPECT_NEAR(start.y, 50.0f * std::sin(angle * 0.017453292f), 1e-3);
    EXPECT_EQ(mover->getUpdater(), m_world.timed.timer.get());
    // 100 updates of 10 ms add 90 degrees, and with screen y pointing down an increasing angle
    // runs clockwise. 3000 ms more complete 360 degrees and bring the boat back to its start.
    EXPECT_TRUE(tick(mover, 1000, 10));
    // A quarter turn on: clockwise on screen.
    EXPECT_NEAR(boat->getPosition().x, 100.0f * std::cos((angle + 90.0f) * 0.017453292f), 0.5f);
    EXPECT_NEAR(boat->getPosition().y, 50.0f * std::sin((angle + 90.0f) * 0.017453292f), 0.5f);
    EXPECT_TRUE(tick(mover, 3000, 10));
    EXPECT_NEAR(boat->getPosition().x, start.x, 0.5f);
    EXPECT_NEAR(boat->getPosition().y, start.y, 0.5f);
}

// The Gull template gets a body with eight directions and a _Flap variant of each, and then the
// collection is told it has loaded.
TEST_F(MapMoversTest, ABirdFacesItsFlightOnTheSecondEllipseAndFlaps) {
    BaseNode* bird = m_world.addTemplate("Gull");
    test::addStateChild(bird, "Body",
                        {"Right", "RightUp", "Up", "LeftUp", "Left", "LeftDown", "Down",
                         "RightDown", "Right_Flap", "RightUp_Flap", "Up_Flap", "LeftUp_Flap",
                         "Left_Flap", "LeftDown_Flap", "Down_Flap", "RightDown_Flap"});
    m_world.templates->onLoaded();
    auto* flock = load<GCircularBirdNode>(
        R"(<SceneNode Type="GCircularBirdNode"><Properties><string Name="BirdTemplateID" Value="Gull"/>)"
        R"(<vector2d Name="Ellipse2Size" Value="40;40"/><float Name="AngularVelocity2" Value="0"/>)"
        R"(</Properties></SceneNode>)");
    // Read before it joined the scene manager: resolved when the scene changes.
    EXPECT_EQ(flock->getBodyTemplate(), nullptr);
    // onSceneChanged resolves BirdTemplateID into the template; collecting then creates the bird
    // and sets the next wing beat 4 to 7 s away.
    flock->onSceneChanged(nullptr);
    ASSERT_NE(flock->getBodyTemplate(), nullptr);
    test::WidgetWorld::collect(flock);
    ASSERT_NE(flock->getBird(), nullptr);
    EXPECT_GE(flock->getFlapTimer(), 4000);
    EXPECT_LT(flock->getFlapTimer(), 7000);

    struct Row {
        float angle2;
        const char* state;
    };
    // OnUpdate(0) moves the bird to the second angle without time passing and picks the state for
    // its direction: 0 is Down, 45 LeftDown, 90 Left, 180 Up, 280 Right and 300 RightDown, and the
    // repeated 280 shows the earlier state comes back. The bird's x is 40 times the cosine of the
    // angle.
    for (const Row& row : {Row{0, "Down"}, Row{90, "Left"}, Row{45, "LeftDown"}, Row{180, "Up"},
                           Row{280, "Right"}, Row{300, "RightDown"}, Row{280, "Right"}}) {
        flock->setAngles(0.0f, row.angle2);
        EXPECT_TRUE(flock->OnUpdate(0));
        EXPECT_EQ(test::currentStateOf(flock->getBird()), row.state) << row.angle2;
        EXPECT_NEAR(flock->getBird()->getPosition().x, 40.0f * std::cos(row.angle2 * 0.017453292f),
                    1e-3);
    }
    // The wing beat comes when the timer runs out, in the current direction.
    EXPECT_TRUE(flock->OnUpdate(7000));
    EXPECT_EQ(test::currentStateOf(flock->getBird()), "Right_Flap");
    EXPECT_GE(flock->getFlapTimer(), 4000 - 3000);

    // The bird clone is neither saved nor cloned with the node.
    const RefPtr<PropertyCollection> props = test::saved(flock);
    EXPECT_TRUE(props->indexOf("BirdTemplateID") >= 0);
    EXPECT_TRUE(props->indexOf("AngularVelocity1") < 0);
    EXPECT_TRUE(props->indexOf("AngularVelocity2") >= 0);
    BaseNode* copy = flock->clone(m_world.timed.scene.get(), nullptr);
    EXPECT_TRUE(copy->getChildren().empty());
    EXPECT_EQ(static_cast<GCircularBirdNode*>(copy)->getBodyTemplate(), flock->getBodyTemplate());
}

// An unknown id leaves the template unresolved, so collecting creates no bird and attaches no
// updater.
TEST_F(MapMoversTest, ABirdWithAnUnknownTemplateStaysIdle) {
    auto* flock = load<GCircularBirdNode>(
        R"(<SceneNode Type="GCircularBirdNode"><Properties><string Name="BirdTemplateID" Value="Nobody"/>)"
        R"(</Properties></SceneNode>)");
    flock->onSceneChanged(nullptr);
    test::WidgetWorld::collect(flock);
    EXPECT_EQ(flock->getBird(), nullptr);
    EXPECT_EQ(flock->getUpdater(), nullptr);
}

// ---- balloons, bursts, waves -----------------------------------------------------------------

TEST_F(MapMoversTest, ABalloonFadesOverItsLastSecondAndIsGoneAtTheEndOfItsLife) {
    // The balloon lives 3 s, rising 20 units a second, so after 2 s it is at -40 and fully opaque.
    // Halfway through its last second alpha is about 128; 499 more ms keep it alive, and the final
    // 1 ms ends it and removes it from the scene.
    auto* balloon = load<GBaloonNode>(
        R"(<SceneNode Type="GBaloonNode"><Properties><int Name="LifeTime" Value="3000"/>)"
        R"(<vector2d Name="YVelocityRange" Value="-20;-20"/></Properties></SceneNode>)");
    const RefPtr<GBaloonNode> keep = RefPtr<GBaloonNode>::share(balloon);
    test::WidgetWorld::collect(balloon);
    EXPECT_TRUE(tick(balloon, 2000, 20));
    EXPECT_EQ(balloon->getTintColor().getAlpha(), 255u);
    EXPECT_NEAR(balloon->getPosition().y, -40.0f, 1.0f);
    EXPECT_TRUE(balloon->OnUpdate(500));
    EXPECT_NEAR(static_cast<int>(balloon->getTintColor().getAlpha()), 128, 1);
    EXPECT_TRUE(balloon->OnUpdate(499));
    EXPECT_FALSE(balloon->OnUpdate(1));
    EXPECT_EQ(balloon->getParent(), nullptr);
}

// With a sideways speed of 10 and a width of 20, over 60 s of 30 ms updates the balloon turns back
// each time it is 20 units from its start x of 300, so x stays between 280 and 320.
TEST_F(MapMoversTest, ABalloonSwaysBackWhenItIsItsWidthAwayFromItsStart) {
    auto* balloon = load<GBaloonNode>(
        R"(<SceneNode Type="GBaloonNode"><Properties><int Name="LifeTime" Value="100000"/>)"
        R"(<vector2d Name="WidthRange" Value="20;20"/><vector2d Name="XVelocityRange" Value="10;10"/>)"
        R"(<vector3d Name="Position" Value="300;200;0"/></Properties></SceneNode>)");
    test::WidgetWorld::collect(balloon);
    EXPECT_FLOAT_EQ(std::fabs(balloon->getXVelocity()), 10.0f);
    float lowest = 300.0f, highest = 300.0f;
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(balloon->OnUpdate(30));
        lowest = std::min(lowest, balloon->getPosition().x);
        highest = std::max(highest, balloon->getPosition().x);
    }
    EXPECT_NEAR(lowest, 280.0f, 0.7f);
    EXPECT_NEAR(highest, 320.0f, 0.7f);
}

TEST_F(MapMoversTest, ABurstSlowsPerTickInPhaseOneAndAScenePlacedBurstRelaunches) {
    // A radius of 10 puts the piece at x 10 at launch. In phase one, up to 500 ms, each update
    // multiplies the velocity by 0.9: five 30 ms updates leave 100 times 0.9 to the fifth power,
    // about 59.05. The 400 ms update passes 500 ms, and after that the velocity stays the same
    // over the next 100 ms.
    auto* burst = load<GBurstGravityNode>(
        R"(<SceneNode Type="GBurstGravityNode"><Properties><int Name="LifeTime" Value="1000"/>)"
        R"(<int Name="DisappearTime" Value="0"/><vector2d Name="VelocityRange" Value="100;100"/>)"
        R"(<vector2d Name="RadiusRange" Value="10;10"/><vector2d Name="Accel1Range" Value="0.9;0.9"/>)"
        R"(<vector2d Name="Accel1EndTimeRange" Value="500;500"/></Properties></SceneNode>)");
    test::WidgetWorld::collect(burst);
    EXPECT_NEAR(burst->getPosition().x, 10.0f, 1e-4);
    // Phase 1 lasts from launch to 500 ms: five ticks lose a tenth each.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(burst->OnUpdate(30));
    EXPECT_NEAR(burst->getVelocity().x, 100.0f * std::pow(0.9f, 5.0f), 1e-3);
    ASSERT_TRUE(burst->OnUpdate(400));
    const float slowed = burst->getVelocity().x;
    ASSERT_TRUE(burst->OnUpdate(100));
    EXPECT_FLOAT_EQ(burst->getVelocity().x, slowed);

    // Its end comes through the scene's clock, which lets the hook go.
    m_world.timed.advance(600, 30);
    // 650 ms had passed, and 600 more through the scene's clock pass the 1000 ms life. A burst
    // placed in the scene is then hidden, reset to the origin and released by its updater, but it
    // stays in the scene.
    EXPECT_EQ(burst->getUpdater(), nullptr);
    EXPECT_EQ(burst->getParent(), m_world.timed.scene.get());
    EXPECT_FALSE(burst->isVisible());
    EXPECT_EQ(burst->getPosition(), vector3d());
    // Showing and collecting it again relaunches it with a full life, back at radius 10.
    burst->setVisible(true);
    test::WidgetWorld::collect(burst);
    EXPECT_EQ(burst->getUpdater(), m_world.timed.timer.get());
    EXPECT_EQ(burst->getRemainingLife(), 1000);
    EXPECT_NEAR(burst->getPosition().x, 10.0f, 1e-4);

    // A clone made at run time leaves instead.
    BaseNode* piece = burst->clone(m_world.timed.scene.get(), nullptr);
    // A clone made at run time and marked as a ghost is removed at the end of its life instead of
    // being kept for a relaunch.
    piece->setGhost(true);
    const RefPtr<BaseNode> keep = RefPtr<BaseNode>::share(piece);
    test::WidgetWorld::collect(piece);
    EXPECT_FALSE(static_cast<GBurstGravityNode*>(piece)->OnUpdate(1000));
    EXPECT_EQ(piece->getParent(), nullptr);
}

// The fade lasts 1300 ms each way, and alpha is truncated: 650 ms gives 127 and 1299 ms gives 254.
// At 1300 ms there are 700 ms left, which is under the fade time, so alpha falls to 700/1300 of
// 255, which is 137; by then the position is 1.3 s of velocity (10, -5). With 1 ms left alpha is
// 0, and the next update ends the wave.
TEST_F(MapMoversTest, AWaveFadesInAndOutAndAnEndlessOneStaysClear) {
    auto* wave = load<GWaveNode>(
        R"(<SceneNode Type="GWaveNode"><Properties><int Name="LifeTime" Value="2000"/>)"
        R"(<vector3d Name="Velocity" Value="10;-5;0"/></Properties></SceneNode>)");
    const RefPtr<GWaveNode> keep = RefPtr<GWaveNode>::share(wave);
    test::WidgetWorld::collect(wave);
    EXPECT_EQ(wave->getTintColor().getAlpha(), 0u);
    EXPECT_TRUE(wave->OnUpdate(650));
    EXPECT_EQ(wave->getTintColor().getAlpha(), 127u);
    EXPECT_TRUE(wave->OnUpdate(649));
    EXPECT_EQ(wave->getTintColor().getAlpha(), 254u);
    // 700 ms left, under the 1300 of the fade: out from 137.
    EXPECT_TRUE(wave->OnUpdate(1));
    EXPECT_EQ(wave->getTintColor().getAlpha(), 137u);
    EXPECT_NEAR(wave->getPosition().x, 13.0f, 1e-3);
    EXPECT_NEAR(wave->getPosition().y, -6.5f, 1e-3);
    EXPECT_TRUE(wave->OnUpdate(699));
    EXPECT_EQ(wave->getTintColor().getAlpha(), 0u);
    EXPECT_FALSE(wave->OnUpdate(1));
    EXPECT_EQ(wave->getParent(), nullptr);

    // Without a LifeTime the wave never ends: 100 s at 3 units per second move it 300 units, and
    // its alpha stays 0.
    auto* endless = load<GWaveNode>(
        R"(<SceneNode Type="GWaveNode"><Properties><vector3d Name="Velocity" Value="0;3;0"/>)"
        R"(</Properties></SceneNode>)");
    test::WidgetWorld::collect(endless);
    EXPECT_TRUE(tick(endless, 100000, 1000));
    EXPECT_NEAR(endless->getPosition().y, 300.0f, 1e-2);
    EXPECT_EQ(endless->getTintColor().getAlpha(), 0u);
}

// ---- jumping rows ----------------------------------------------------------------------------

TEST_F(MapMoversTest, AFigureJumpsToItsPeakAndLandsExactlyOnTheGround) {
    // A jump speed of -300 with gravity 1000 and no wait before jumping puts the peak at 300
    // squared over 2000, which is 45 units up, and the time in the air at 2 × 300 / 1000, which is
    // 0.6 s. The single child becomes the row's only figure.
    auto* row = load<GJumpingRowNode>(
        R"(<SceneNode Type="GJumpingRowNode"><Properties>)"
        R"(<vector2d Name="VelocityYRange" Value="-300;-300"/><vector2d Name="AccelYRange" Value="1000;1000"/>)"
        R"(<vector2d Name="JumpTimeRange" Value="0;0"/><vector2d Name="ActionTimeRange" Value="250;250"/>)"
        R"(</Properties><SceneNode Type="BaseNode"/></SceneNode>)");
    ASSERT_EQ(row->getFigures().size(), 1u);
    BaseNode* dancer = row->getChildren()[0];
    // A Pose child with Action and Idle states lets the test see the action pose, which lasts 250
    // ms, while the figure is in the air.
    BaseNode* pose = test::addStateChild(dancer, "Pose", {"Action", "Idle"});
    test::WidgetWorld::collect(row);
    EXPECT_EQ(row->getUpdater(), m_world.timed.timer.get());
    ASSERT_TRUE(row->OnUpdate(1));  // the jump is drawn
    float peak = 0.0f;
    int32_t airborne = 0;
    bool actionInAir = false;
    // The loop runs 5 ms updates until the figure's yAcceleration returns to 0 on landing, capped
    // at 2 s; landing sets y to exactly 0.
    do {
        ASSERT_TRUE(row->OnUpdate(5));
        airborne += 5;
        peak = std::min(peak, dancer->getPosition().y);
        if (test::currentStateOf(pose) == "Action") actionInAir = true;
    } while (row->getFigures()[0].yAcceleration != 0.0f && airborne < 2000);
    EXPECT_NEAR(peak, -45.0f, 1.5f);
    EXPECT_NEAR(airborne, 600, 10);
    EXPECT_EQ(dancer->getPosition().y, 0.0f);
    EXPECT_TRUE(actionInAir);
}

}  // namespace
}  // namespace velmora
