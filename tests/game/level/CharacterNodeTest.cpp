/*
 * Tests GCharacterNode: which of eight move states a heading picks, how a path is walked frame by
 * frame, how a level's grid shapes a walk, how characters' depths order the render list, and how
 * velocity is saved and loaded. Walker logs each tree state name and each walk hook in call order,
 * and most tests compare that log. Paths are built with points(); followPath's bool tells whether
 * the list is given destination first (true) or start first (false).
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SpriteNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/Image.h"
#include "engine/video/ImageTexture.h"
#include "game/level/CharacterNode.h"
#include "game/level/GameLevelScene.h"
#include "tests/support/RecordingVideoDriver.h"

namespace velmora {
namespace {

using vyk::array;
using vyk::NameKey;
using vyk::vector2d;
using vyk::vector3d;

// Records the tree states and the walk hooks.
class Walker : public GCharacterNode {
public:
    // Built with an empty key and no parent or manager, so each test owns it alone through
    // RefPtr::adopt.
    Walker() : GCharacterNode(NameKey(), nullptr, nullptr) {}
    // Logs the name, then still calls the base, so the node's move state really changes.
    void setTreeState(NameId state, vyk::StateFallback fallback) override {
        log.push_back(state.getString().c_str());
        GCharacterNode::setTreeState(state, fallback);
    }
    // Unlike setTreeState, these hooks only log and do not call the base.
    void onWalkStarted() override { log.push_back("started"); }
    void onWalkFinished() override { log.push_back("finished"); }
    std::vector<std::string> log;
};

// Copies the brace list into the array type that followPath takes.
array<vector2d> points(std::initializer_list<vector2d> list) {
    array<vector2d> out;
    for (const vector2d& p : list)
        out.push_back(p);
    return out;
}

// The x axis points right and y points down, so a negative y heads up.
TEST(CharacterNodeTest, HeadingsPickTheirMoveStates) {
    const struct {
        vector2d heading;
        const char* state;
    } cases[] = {
        {{1, 0}, "MoveRight"},      {{1, -1}, "MoveRightUp"},
        {{0, -1}, "MoveUp"},        {{-1, -1}, "MoveLeftUp"},
        {{-1, 0}, "MoveLeft"},      {{-1, 1}, "MoveLeftDown"},
        {{0, 1}, "MoveDown"},       {{1, 1}, "MoveRightDown"},
        {{0, 0}, "MoveRight"},      {{10, -4.3f}, "MoveRightUp"},
        {{10, -4.0f}, "MoveRight"}, {{10, 4.0f}, "MoveRight"},  // 338.2 degrees: right again
    };
    // Border check: (10,-4.3) lies about 23.3 degrees above the x axis and gives MoveRightUp,
    // while (10,-4) lies about 21.8 degrees above it and stays MoveRight. This matches 45-degree
    // sectors centred on the eight directions.
    for (const auto& c : cases) {
        // Failures are tagged with the expected state name.
        SCOPED_TRACE(c.state);
        EXPECT_EQ(GCharacterNode::moveStateFor(c.heading), NameId(c.state));
    }
    // A hair below the x axis rounds to 360 degrees: no sector, the state stays.
    EXPECT_EQ(GCharacterNode::sectorFor(vector2d(1.0f, 1e-9f)), -1);
    // A down heading first gives a known state, which the sector -1 heading must leave as it is.
    auto walker = vyk::RefPtr<Walker>::adopt(new Walker());
    walker->setDirection(vector2d(0, 1));
    walker->setDirection(vector2d(1.0f, 1e-9f));
    EXPECT_EQ(walker->getMoveState(), NameId("MoveDown"));
}

// Both headings lie about 5.7 degrees from the x axis, one on each side, so both fall in the right
// sector. The second setDirection sets no state, and the log holds one entry.
TEST(CharacterNodeTest, TurningTwiceWithinASectorSwitchesOnce) {
    auto walker = vyk::RefPtr<Walker>::adopt(new Walker());
    walker->setDirection(vector2d(1, 0.1f));
    walker->setDirection(vector2d(1, -0.1f));
    EXPECT_EQ(walker->log, (std::vector<std::string>{"MoveRight"}));
}

TEST(CharacterNodeTest, APathOfOnePointOnlyRunsTheHooks) {
    auto walker = vyk::RefPtr<Walker>::adopt(new Walker());
    walker->setPosition(vector3d(7, 8, 0));
    walker->setDirection(vector2d(0, 1));
    // Clears the MoveDown entry so that only what followPath logs is compared.
    walker->log.clear();
    EXPECT_TRUE(walker->followPath(points({{50, 50}}), true));
    EXPECT_EQ(walker->log, (std::vector<std::string>{"started", "finished"}));
    EXPECT_EQ(walker->getPosition(), vector3d(7, 8, 0));
    // Even the MoveDown set above is cleared: a one-point path leaves no move state.
    EXPECT_TRUE(walker->getMoveState().isEmpty());
    EXPECT_FALSE(walker->isWalking());
}

TEST(CharacterNodeTest, WalksAtItsVelocityWithDepthByPosition) {
    auto walker = vyk::RefPtr<Walker>::adopt(new Walker());
    // Start to destination order: reversed before use.
    ASSERT_TRUE(walker->followPath(points({{100, 200}, {200, 200}}), false));
    // The Start and MoveRight states are set before the started hook runs.
    EXPECT_EQ(walker->log, (std::vector<std::string>{"Start", "MoveRight", "started"}));
    // Depth z is y + 0.1 * x: 200 + 0.1 * 100 = 210.
    EXPECT_EQ(walker->getPosition(), vector3d(100, 200, 210));
    // 20 ms at the default 250 px/s moves 5 px, so x = 105 and z = 200 + 0.1 * 105.
    walker->OnUpdate(20);  // 250 px/s: 5 px
    EXPECT_FLOAT_EQ(walker->getPosition().x, 105.0f);
    EXPECT_FLOAT_EQ(walker->getPosition().z, 200.0f + 10.5f);
    EXPECT_TRUE(walker->isWalking());
}

// At 1000 px/s each millisecond of OnUpdate moves 1 px, so the distances below equal the frame
// times.
TEST(CharacterNodeTest, ALongFramePassesPointsTurningAtEach) {
    auto walker = vyk::RefPtr<Walker>::adopt(new Walker());
    walker->setVelocity(1000.0f);
    // Destination first: right, then down, then left.
    ASSERT_TRUE(walker->followPath(points({{0, 100}, {100, 100}, {100, 0}, {0, 0}}), true));
    walker->log.clear();
    walker->OnUpdate(150);  // 150 px: past the first corner, 50 down the second segment
    EXPECT_EQ(walker->log, (std::vector<std::string>{"MoveDown"}));
    EXPECT_EQ(walker->getPosition().x, 100.0f);
    EXPECT_EQ(walker->getPosition().y, 50.0f);
    // 100 px: the last 50 of the down segment, then 50 left.
    walker->OnUpdate(100);  // past the second corner: left
    EXPECT_EQ(walker->getMoveState(), NameId("MoveLeft"));
    // Far more than the 50 px left: the walker stops on the last point and does not overshoot. Its
    // depth is 100 + 0.1 * 0 = 100.
    walker->OnUpdate(1000);  // arrives
    EXPECT_EQ(walker->getPosition(), vector3d(0, 100, 100));
    EXPECT_EQ(walker->getMoveState(), NameId("Stand"));
    EXPECT_EQ(walker->log.back(), "finished");
    // Stand is set just before the finished hook.
    EXPECT_EQ(walker->log[walker->log.size() - 2], "Stand");
    EXPECT_FALSE(walker->isWalking());
}

// The level's walk grid has a wall of cost 255 in column 10, from row 1 to row 38. Rows 0 and 39
// of that column stay open.
TEST(CharacterNodeTest, WalkingToAPointAsksTheLevelsGrid) {
    auto level =
        vyk::RefPtr<GGameLevelScene>::adopt(new GGameLevelScene(NameKey(), nullptr, nullptr));
    // A wall of cost 255 between start and goal except at its top.
    for (int32_t y = 1; y < 39; ++y)
        level->getWalkGrid().setCost(10, y, 255);
    auto walker = vyk::RefPtr<Walker>::adopt(new Walker());
    walker->setLevelScene(level.get());
    // Before any walk the state is Stand, not empty.
    EXPECT_EQ(walker->getMoveState(), NameId("Stand"));
    ASSERT_TRUE(walker->walkTo(vector2d(100, 400), vector2d(300, 400), 1));
    const array<vector2d>& path = walker->getPath();
    ASSERT_GE(path.size(), 3u);
    // The path the walk returns is stored destination first, like a path passed to followPath with
    // true.
    EXPECT_EQ(path[0], vector2d(300, 400));
    EXPECT_EQ(path[path.size() - 1], vector2d(100, 400));
    // The walk goes up through the gap in the top row.
    bool throughGap = false;
    for (const vector2d& p : path)
        throughGap = throughGap || p.y < 20.0f;
    EXPECT_TRUE(throughGap);

    // Without a level: a straight walk.
    auto alone = vyk::RefPtr<Walker>::adopt(new Walker());
    // With no level scene there is no grid to search, so the path is just its two ends. The (0,50)
    // heading picks MoveDown.
    ASSERT_TRUE(alone->walkTo(vector2d(0, 0), vector2d(0, 50), 0));
    EXPECT_EQ(alone->getPath().size(), 2u);
    EXPECT_EQ(alone->getMoveState(), NameId("MoveDown"));
}

// Characters with a sprite each under one holder: the render list, sorted as the scene manager
// sorts it, puts the character lower on the screen (and on one row, further right) in front.
TEST(CharacterNodeTest, TheRenderListOrdersCharactersByTheirPlaceOnTheFloor) {
    // An 8x8 sheet with one atlas frame that covers it all, so each sprite has an image and counts
    // as a renderable.
    auto image = vyk::RefPtr<vyk::CImage>::adopt(new vyk::CImage(NameKey(), vyk::A8R8G8B8, 8, 8));
    auto texture = vyk::RefPtr<vyk::ITexture>::adopt(
        new vyk::test::CSoftwareTexture(image.get(), vyk::A8R8G8B8, vyk::dimension2du(8, 8), true));
    auto sheet = vyk::RefPtr<vyk::CImageTexture>::adopt(new vyk::CImageTexture(
        NameKey(nullptr, u"sheet.png"), vyk::stringw(u"sheet.png"), texture.get()));
    auto look = vyk::RefPtr<vyk::CAtlasTexture>::adopt(
        new vyk::CAtlasTexture(NameKey(nullptr, u"look.png"), sheet.get(), vyk::rectf(0, 0, 1, 1),
                               vector2d(), vector2d()));

    auto holder = vyk::RefPtr<vyk::BaseNode>::adopt(new vyk::BaseNode(NameKey(), nullptr, nullptr));
    const vector2d places[] = {{500, 300}, {100, 400}, {900, 275}, {400, 300}};
    std::vector<GCharacterNode*> characters;
    std::vector<vyk::SpriteNode*> bodies;
    for (const vector2d& place : places) {
        auto* character = new GCharacterNode(NameKey(), holder.get(), nullptr);
        // Each node is created under its parent, and drop gives up the reference that new
        // returned.
        character->drop();
        auto* body = new vyk::SpriteNode(NameKey(), character, nullptr);
        body->drop();
        body->setImage(look.get());
        character->placeAt(place);
        characters.push_back(character);
        bodies.push_back(body);
    }
    // One of them walks down past another.
    characters[3]->followPath(points({{400, 300}, {400, 330}}), false);
    // 1000 ms at the default 250 px/s covers 250 px, more than the 30 px path, so the walker
    // arrives.
    characters[3]->OnUpdate(1000);

    vyk::RenderList list;
    holder->collectRenderables(list);
    ASSERT_EQ(list.size(), 4u);
    // After sorting, the list runs from lowest depth to highest, so the characters higher on the
    // screen come first.
    list.sort();
    std::vector<vyk::BaseNode*> order;
    for (const vyk::RenderItem& item : list)
        order.push_back(item.node);
    // Depths 350, 410, 365 and, after the walk down to y 330, 370: the far-right one at 275
    // comes before the walker, who passed in front of it.
    EXPECT_EQ(order, (std::vector<vyk::BaseNode*>{bodies[0], bodies[2], bodies[3], bodies[1]}));
    for (const vyk::RenderItem& item : list) {
        const vyk::BaseNode* character = item.node->getParent();
        // Each sprite's depth comes from its parent character's place, y + 0.1 * x.
        EXPECT_FLOAT_EQ(item.z, character->getPosition().y + 0.1f * character->getPosition().x);
    }
}

// A fresh node's velocity is not written. After it is set to 400 it is written, and it is read
// back both by loadProperties and by clone.
TEST(CharacterNodeTest, VelocityIsSavedOnlyWhenItDiffers) {
    auto walker =
        vyk::RefPtr<GCharacterNode>::adopt(new GCharacterNode(NameKey(), nullptr, nullptr));
    auto saved = vyk::RefPtr<vyk::PropertyCollection>::adopt(new vyk::PropertyCollection());
    walker->saveProperties(saved.get());
    vyk::RefPtr<vyk::IPropertyData> value;
    EXPECT_FALSE(vyk::findPropertyKey(*saved, "Velocity", value));
    walker->setVelocity(400.0f);
    walker->saveProperties(saved.get());
    ASSERT_TRUE(vyk::findPropertyKey(*saved, "Velocity", value));

    auto copy = vyk::RefPtr<GCharacterNode>::adopt(new GCharacterNode(NameKey(), nullptr, nullptr));
    copy->loadProperties(saved.get());
    EXPECT_EQ(copy->getVelocity(), 400.0f);
    auto clone = vyk::RefPtr<vyk::BaseNode>::adopt(walker->clone(nullptr, nullptr));
    ASSERT_TRUE(clone->isKindOf(kNodeTypeIdCharacter));
    EXPECT_EQ(static_cast<GCharacterNode*>(clone.get())->getVelocity(), 400.0f);

    auto wrong = vyk::RefPtr<vyk::PropertyCollection>::adopt(new vyk::PropertyCollection());
    // Velocity stored as an int: loading it leaves 0, neither the 3 given nor the 400 the copy
    // had.
    wrong->setInt("Velocity", 3);
    copy->loadProperties(wrong.get());
    EXPECT_EQ(copy->getVelocity(), 0.0f);
}

}  // namespace
}  // namespace velmora
