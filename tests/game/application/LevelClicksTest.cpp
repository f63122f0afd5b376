// Clicks in a level as a player makes them on the fake window system, with the game's pictures
// placed where they are drawn: a seated client takes a click on anything drawn for her, a press
// on a waiting client takes her and no one else, a client is seated by a drag or, with the
// option on, by a click on her and a click on a free place, and the first day's tutorial sends
// the heroine with one click while its texts hold the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/Profile.h"
#include "engine/core/Matrix4.h"
#include "engine/platform/PlatformMessage.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SpriteNode.h"
#include "game/base/AppGlobals.h"
#include "game/level/ClientNode.h"
#include "game/level/DeviceNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/HeroNode.h"
#include "game/level/LocationNode.h"
#include "game/level/SandwichMachineNode.h"
#include "game/level/StaffNode.h"
#include "game/screens/GamePlayScene.h"
#include "tests/game/application/AppTestSupport.h"
#include "tests/game/application/ScreensPlayer.h"
#include "tests/game/level/ClientTestSupport.h"
#include "tools/headless/HeadlessPlayer.h"

namespace velmora {
namespace {

using namespace vyk;
using Mouse = test::PlayerHost::Mouse;

// A table row's name as the test's name.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& test) {
    return test.param.name;
}

// A level opened from the main menu by a player at that level, pop-ups closed.
struct OpenLevel {
    test::GameHarness game;
    test::ScreensPlayer screens{game};
    CProfile* player = nullptr;

    bool open(int32_t levelIndex, bool tutorial, bool dragViaClick) {
        player = game.startWithPlayer(tutorial);
        if (player == nullptr) return false;
        player->setBool("DragViaClick", dragViaClick);
        if (levelIndex > 1) {
            player->setInt("LevelIndex", levelIndex);
            player->setInt("MaxUnlockedLevelIndex", levelIndex - 1);
            for (int32_t n = 1; n < levelIndex; ++n) {
                const std::string key = "Level" + std::to_string(n) + "Stats";
                player->setString(key.c_str(), "300;61000;12");
            }
        }
        if (!screens.playFromMenu()) return false;
        if (screens.hud() == nullptr && !screens.shopAndContinue()) return false;
        return screens.hud() != nullptr && level() != nullptr;
    }
    GGameLevelScene* level() const { return screens.level(); }

    // Frames pass, pop-ups closed, until the test holds; false when it never does.
    template <typename Done>
    bool waitUntil(Done done, int32_t frames) {
        for (int32_t i = 0; i < frames; ++i) {
            if (game.currentScene() == screens.hud() && done()) return true;
            screens.beforeDecision();
            game.update(20);
        }
        return false;
    }

    // Where the player sees a point of the level, in window pixels.
    vector2di window(const vector2di& levelPoint) const {
        vector3d at(static_cast<float>(levelPoint.x), static_cast<float>(levelPoint.y), 0.0f);
        level()->getAbsoluteTransform().transformVector(at);
        return vector2di(static_cast<int32_t>(at.x + 0.5f), static_cast<int32_t>(at.y + 0.5f));
    }
    // The middle of the picture, in the level's coordinates.
    vector2di middle(BaseNode* picture) const {
        vector2di at(-1, -1);
        EXPECT_TRUE(test::HeadlessPlayer::middleOfPicture(level(), picture, at))
            << "nothing drawn for "
            << (picture != nullptr ? picture->getName().getString().c_str() : "(none)");
        return at;
    }
    // The main picture of a client (her figure) or of a place (its pad).
    static BaseNode* figure(ControlNode* node) {
        if (BaseNode* body = node->findChild(NameId("Body"), 1)) return body;
        return node->getTemplateRoot() != nullptr
                   ? node->getTemplateRoot()->findChild(NameId("Body"), 1)
                   : nullptr;
    }
    // The first shown picture under the holder.
    static BaseNode* firstPicture(BaseNode* holder) {
        if (holder == nullptr || !holder->isVisible()) return nullptr;
        for (BaseNode* child : holder->getChildren()) {
            if (!child->isVisible()) continue;
            if (child->isKindOf(kNodeTypeIdSpriteNode)) return child;
            if (BaseNode* found = firstPicture(child)) return found;
        }
        if (const auto* control = kindCast<ControlNode>(holder))
            return firstPicture(control->getTemplateRoot());
        return nullptr;
    }
    // A player looks for a moment before acting: frames pass, pop-ups closed.
    bool look(int32_t frames) {
        int32_t seen = 0;
        return waitUntil([&] { return ++seen > frames; }, frames * 20);
    }
    // The first client to stand waiting at the door, once the player has looked at her for a
    // moment; null when none comes.
    GClientNode* firstAtDoor(int32_t lookFrames) {
        GClientNode* client = nullptr;
        if (!waitUntil([&] { return (client = waitingAtDoor()) != nullptr; }, 3000)) return nullptr;
        return look(lookFrames) ? client : nullptr;
    }
    // The first client waiting at the door, once she stands there.
    GClientNode* waitingAtDoor() const {
        for (GLocationNode* door : level()->getClientAppearLocations())
            for (GClientNode* client : door->getClients())
                if (client->getClientState() == Waiting && !client->isWalking()) return client;
        return nullptr;
    }
    // The dance pads the club shows.
    array<GLocationNode*> shownPads() const {
        array<GLocationNode*> out;
        for (GLocationNode* place : level()->getLocations())
            if (place->isVisible() && place->getLocationConfig() != nullptr &&
                std::string(place->getName().getString().c_str()).find("DancePad") == 0)
                out.push_back(place);
        return out;
    }
    // A free place of the club that serves what the client asks for now.
    GLocationNode* freePlaceFor(GClientNode* client) const {
        for (GLocationNode* place : level()->getLocations())
            if (place->isVisible() && place->isFree() && client->canBeServedAt(place) &&
                place->getLocationConfig() != nullptr && figure(place) != nullptr)
                return place;
        return nullptr;
    }
    GLocationNode* freePadFor(GClientNode* client) const {
        for (GLocationNode* place : level()->getLocations())
            if (place->isVisible() && place->isFree() && client->canBeServedAt(place) &&
                place->getLocationConfig() != nullptr &&
                std::string(place->getName().getString().c_str()).find("DancePad") == 0)
                return place;
        return nullptr;
    }
    // A press on the client's figure, the hand moved in steps, released over the place.
    void drag(GClientNode* client, GLocationNode* place) {
        const vector2di from = middle(figure(client));
        const vector2di to = middle(figure(place));
        screens.mouse(Mouse::Move, from);
        screens.mouse(Mouse::Down, from);
        for (int32_t step = 1; step <= 4; ++step)
            screens.mouse(Mouse::Move, vector2di(from.x + (to.x - from.x) * step / 4,
                                                 from.y + (to.y - from.y) * step / 4));
        screens.mouse(Mouse::Up, to);
    }
    // The device's own click: the pointer moved and the button pressed and released, with no
    // frame in between.
    void click(const vector2di& levelPoint) {
        const vector2di at = window(levelPoint);
        game.clickPixel(at.x, at.y);
    }
    // A point of the machine's picture that no drink button covers, or (-1, -1).
    vector2di machineBody(GDrinksMachineNode* machine) const {
        auto* body = static_cast<SpriteNode*>(figure(machine));
        if (body == nullptr) return vector2di(-1, -1);
        const vector2di centre = middle(body);
        for (int32_t dy = 0; dy <= 60; dy += 3) {
            for (const int32_t sign : {1, -1}) {
                const vector2di shown = window(vector2di(centre.x, centre.y + sign * dy));
                const vector3d at(static_cast<float>(shown.x), static_cast<float>(shown.y), 0.0f);
                if (!body->isDrawnAt(at)) continue;
                if (machine->getButtons() != nullptr && machine->getButtons()->isVisible() &&
                    machine->getButtons()->hitTestTree(at) != nullptr)
                    continue;
                return vector2di(centre.x, centre.y + sign * dy);
            }
        }
        return vector2di(-1, -1);
    }
    // Clients at the doors seated by drags on free places until the test holds.
    template <typename Done>
    bool seatUntil(Done done) {
        for (int32_t round = 0; round < 60; ++round) {
            if (done()) return true;
            waitUntil([&] { return done() || waitingAtDoor() != nullptr; }, 500);
            if (done()) return true;
            GClientNode* client = waitingAtDoor();
            if (client == nullptr) continue;
            GLocationNode* place = nullptr;
            for (GLocationNode* candidate : level()->getLocations())
                if (place == nullptr && candidate->isVisible() && candidate->isFree() &&
                    client->canBeServedAt(candidate))
                    place = candidate;
            if (place == nullptr) continue;
            drag(client, place);
            game.update(20, 5);
        }
        return done();
    }
    bool heroineSentTo(GClientNode* client) const {
        GHeroNode* hero = level()->getHero();
        if (hero == nullptr) return false;
        for (const QueueEntry& entry : hero->getLocationsQueue())
            if (entry.name == client->getName()) return true;
        return false;
    }
};

// A client who has danced and waits to pay: a click on her figure, her bubble, her hearts, the
// colour badge over her or the pad under her sends the heroine to her.
TEST(LevelClicks, EverythingDrawnForASeatedClientSendsTheHeroineToHer) {
    OpenLevel play;
    ASSERT_TRUE(play.open(1, false, false)) << play.screens.failure();
    GClientNode* client = nullptr;
    ASSERT_TRUE(play.waitUntil([&] { return (client = play.waitingAtDoor()) != nullptr; }, 3000));
    ASSERT_TRUE(play.look(50));
    GLocationNode* pad = play.freePadFor(client);
    ASSERT_NE(pad, nullptr);
    play.drag(client, pad);
    ASSERT_EQ(client->getLocation(), pad) << "the drag did not seat her";
    ASSERT_TRUE(play.waitUntil([&] { return client->getClientState() == CheckingOut; }, 6000));
    play.game.update(20, 10);

    BaseNode* badge = pad->getIndicators() != nullptr
                          ? pad->getIndicators()->findChild(NameId("ColorMatch"), 1)
                          : nullptr;
    const struct {
        const char* what;
        BaseNode* picture;
    } aims[] = {
        {"her figure", OpenLevel::figure(client)},
        {"her bubble", OpenLevel::firstPicture(client->getIconsHolder())},
        {"her hearts", OpenLevel::firstPicture(client->getHeartsHolder())},
        {"the colour badge",
         badge != nullptr && badge->isVisible() ? badge->findChild(NameId("Color"), 1) : nullptr},
        {"the pad", OpenLevel::figure(pad)},
    };
    int32_t tried = 0;
    for (const auto& aim : aims) {
        SCOPED_TRACE(aim.what);
        // The badge shows only when her colour matched the pad's.
        if (aim.picture == nullptr && std::string(aim.what) == "the colour badge") continue;
        ASSERT_NE(aim.picture, nullptr);
        play.click(play.middle(aim.picture));
        EXPECT_TRUE(play.heroineSentTo(client));
        EXPECT_EQ(client->getClientState(), CheckingOut);
        play.level()->getHero()->clearOrders();
        ++tried;
    }
    EXPECT_GE(tried, 4);
}

// Level 1.3 opens with several clients at the doors: a press on the figure of each takes that
// client and no other, also the ones the level held before play began.
TEST(LevelClicks, APressOnAWaitingClientTakesHerAndNoOtherOne) {
    OpenLevel play;
    ASSERT_TRUE(play.open(3, false, false)) << play.screens.failure();
    const auto waiting = [&] {
        array<GClientNode*> out;
        for (GLocationNode* door : play.level()->getClientAppearLocations())
            for (GClientNode* client : door->getClients())
                if (client->getClientState() == Waiting) out.push_back(client);
        return out;
    };
    ASSERT_TRUE(play.waitUntil([&] { return waiting().size() >= 2; }, 4000));
    for (GClientNode* client : waiting()) {
        SCOPED_TRACE(client->getName().getString().c_str());
        // A point of her figure where no other client is drawn in front of her.
        BaseNode* body = OpenLevel::figure(client);
        ASSERT_NE(body, nullptr);
        const vector2di middle = play.middle(body);
        vector2di aim(-1, -1);
        for (int32_t dy = 0; dy <= 40 && aim.x < 0; dy += 4) {
            for (const int32_t sign : {-1, 1}) {
                const vector2di point(middle.x, middle.y + sign * dy);
                const vector2di shown = play.window(point);
                const vector3d at(static_cast<float>(shown.x), static_cast<float>(shown.y), 0.0f);
                if (!static_cast<SpriteNode*>(body)->isDrawnAt(at)) continue;
                bool covered = false;
                for (GClientNode* other : waiting()) {
                    if (other == client) continue;
                    covered = covered || (other->getAbsoluteTransform()[14] >
                                              client->getAbsoluteTransform()[14] &&
                                          GGameLevelScene::isNodeHit(other, at));
                }
                if (!covered) {
                    aim = point;
                    break;
                }
            }
        }
        if (aim.x < 0) continue;
        play.screens.mouse(Mouse::Move, aim);
        play.screens.mouse(Mouse::Down, aim);
        EXPECT_EQ(play.level()->getDraggedClient(), play.level()->leadOf(client));
        EXPECT_EQ(play.level()->getPressedClient(), client);
        // Let go where she was taken: she goes back to her place.
        play.screens.mouse(Mouse::Up, aim);
        EXPECT_EQ(play.level()->getDraggedClient(), nullptr);
    }
}

// Level 1.3's second group comes in while the player still holds the client from the front of the
// line (the press came just before it): the newcomer comes in at the front and the held client
// takes the place behind her in the line but stays in the hand where the pointer is; the release
// seats the held client and only her, and the day goes on. Then a drag from the newcomer, still at
// the front, seats her.
TEST(LevelClicks, AClientComingInWhileAnotherIsHeldTakesNoPartInTheDrag) {
    OpenLevel play;
    ASSERT_TRUE(play.open(3, false, true)) << play.screens.failure();
    GClientNode* held = nullptr;
    ASSERT_TRUE(play.waitUntil([&] { return (held = play.waitingAtDoor()) != nullptr; }, 3000));
    const array<GLocationNode*>& doors = play.level()->getClientAppearLocations();
    ASSERT_GE(doors.size(), 2u);
    ASSERT_EQ(held->getLocation(), doors[0]);
    const auto clientsAtDoors = [&] {
        int32_t count = 0;
        for (GLocationNode* door : doors)
            count += static_cast<int32_t>(door->getClients().size());
        return count;
    };
    ASSERT_TRUE(play.look(20));
    ASSERT_EQ(clientsAtDoors(), 1) << "the test wants the moment before the second group";
    GLocationNode* pad = play.freePadFor(held);
    ASSERT_NE(pad, nullptr);

    const vector2di from = play.middle(OpenLevel::figure(held));
    const vector2di to = play.middle(OpenLevel::figure(pad));
    const vector2di halfway((from.x + to.x) / 2, (from.y + to.y) / 2);
    play.screens.mouse(Mouse::Move, from);
    play.screens.mouse(Mouse::Down, from);
    play.screens.mouse(Mouse::Move, vector2di((from.x + halfway.x) / 2, (from.y + halfway.y) / 2));
    play.screens.mouse(Mouse::Move, halfway);
    ASSERT_EQ(play.level()->getDraggedClient(), held);
    // The button stays down while the next group comes in.
    int32_t frames = 0;
    while (clientsAtDoors() < 2 && frames++ < 1000)
        play.game.update(20);
    ASSERT_EQ(clientsAtDoors(), 2) << "no one came in while she was held";
    ASSERT_EQ(doors[0]->getClients().size(), 1u) << "the newcomer did not come in at the front";
    GClientNode* newcomer = doors[0]->getClients()[0];
    ASSERT_NE(newcomer, held);
    EXPECT_EQ(held->getLocation(), doors[1]) << "the held client kept the front of the line";
    EXPECT_EQ(play.level()->getDraggedClient(), held);
    play.game.update(20, 2);
    // Still in the hand, not put at her new place.
    const vector3d& shown = held->getPosition();
    EXPECT_NEAR(shown.x, static_cast<float>(halfway.x), 40.0f);
    EXPECT_GT(shown.y, static_cast<float>(halfway.y) - 10.0f);
    EXPECT_LT(shown.y, static_cast<float>(halfway.y) + 120.0f);

    for (int32_t step = 1; step <= 4; ++step)
        play.screens.mouse(Mouse::Move, vector2di(halfway.x + (to.x - halfway.x) * step / 4,
                                                  halfway.y + (to.y - halfway.y) * step / 4));
    play.screens.mouse(Mouse::Up, to);
    play.game.update(20, 2);
    EXPECT_EQ(play.level()->getDraggedClient(), nullptr);
    EXPECT_EQ(held->getLocation(), pad) << "the release did not seat the client held";
    EXPECT_NE(held->getClientState(), Waiting);
    ASSERT_NE(newcomer->getLocation(), nullptr);
    EXPECT_NE(newcomer->getLocation(), pad);
    EXPECT_EQ(newcomer->getLocation(), doors[0]) << "the newcomer left the front";
    EXPECT_EQ(newcomer->getClientState(), Waiting);
    EXPECT_EQ(play.level()->getLostClients(), 0);

    // The day goes on: its clock runs at its own pace and the queue still has clients to come.
    const int32_t before = play.level()->getElapsedTime();
    play.game.update(20, 100);
    EXPECT_FALSE(play.level()->wasClosed());
    EXPECT_LT(play.level()->getElapsedTime() - before, 2500);
    EXPECT_EQ(play.level()->getLostClients(), 0);

    // The newcomer still stands at the front: a drag from her figure there seats her.
    EXPECT_EQ(newcomer->getLocation(), doors[0]);
    GLocationNode* otherPad = play.freePadFor(newcomer);
    ASSERT_NE(otherPad, nullptr);
    play.drag(newcomer, otherPad);
    EXPECT_EQ(newcomer->getLocation(), otherPad);
    EXPECT_EQ(held->getLocation(), pad);
}

// The level pauses while the player carries a client: the in-game menu opened by Escape or by the
// window losing the focus, with the button let go over the menu or outside the window, or the
// menu's Restart. Whatever paused it, the carry ends as a cancelled drop: she is back at her place
// in the line (which may have moved on meanwhile) and stays there when the pointer moves on, no
// place is lit, and the clients take the pointer again; a restarted level has nobody carried.
// A group of two carried over a pair of pads and let go by the pause keeps nothing of them: a
// later press and release on her lead, without a move, seats nobody.
enum class PauseBy { Escape, FocusLoss, Restart };

struct PauseCase {
    const char* name;
    PauseBy by;
    bool dragViaClick;
    bool group = false;  // a group of two carried over a pair of pads
};

class PausedCarry : public testing::TestWithParam<PauseCase> {};

TEST_P(PausedCarry, TheCarriedClientGoesBackToTheLine) {
    const PauseCase& row = GetParam();
    OpenLevel play;
    // The second level's first client; for a group, the one that comes in third on level 24.
    ASSERT_TRUE(play.open(row.group ? 24 : 2, false, row.dragViaClick)) << play.screens.failure();
    GClientNode* held = nullptr;
    if (row.group) {
        ASSERT_TRUE(play.waitUntil(
            [&] {
                held = play.waitingAtDoor();
                for (GLocationNode* door : play.level()->getClientAppearLocations())
                    for (GClientNode* client : door->getClients())
                        if (client->getFollower() != nullptr &&
                            client->getClientState() == Waiting && !client->isWalking() &&
                            !client->getFollower()->isWalking())
                            held = client;
                return held != nullptr && held->getFollower() != nullptr;
            },
            6000))
            << "no group came in";
        ASSERT_TRUE(play.look(10));
    } else {
        held = play.firstAtDoor(10);
    }
    ASSERT_NE(held, nullptr);
    GClientNode* follower = held->getFollower();
    // The pad she is carried to; for a group, the first pair of pads free for it.
    GLocationNode* pad = nullptr;
    const LocationPair* pair = nullptr;
    if (row.group) {
        for (const LocationPair& candidate : play.level()->getLocationPairs()) {
            if (pair == nullptr && candidate.a->isFree() && candidate.b->isFree() &&
                held->canBeServedAt(candidate.a) && follower->canBeServedAt(candidate.b) &&
                held->canBeServedAt(candidate.b) && follower->canBeServedAt(candidate.a))
                pair = &candidate;
        }
        ASSERT_NE(pair, nullptr) << "no pair of pads free for the group";
        pad = pair->a;
    } else {
        pad = play.freePadFor(held);
    }
    ASSERT_NE(pad, nullptr);
    // A place is lit when a part of it shows one of the two highlights.
    const std::function<bool(BaseNode*, int32_t)> showsLight = [&](BaseNode* node, int32_t depth) {
        if (node == nullptr || depth > 16) return false;
        const NodeState* state = node->getCurrentState();
        if (state != nullptr && (state->getName() == NameId(kDragHighlightStates[0]) ||
                                 state->getName() == NameId(kDragHighlightStates[1])))
            return true;
        if (const auto* control = kindCast<ControlNode>(node))
            if (showsLight(control->getTemplateRoot(), depth + 1)) return true;
        for (BaseNode* child : node->getChildren())
            if (showsLight(child, depth + 1)) return true;
        return false;
    };
    const auto litPlaces = [&] {
        int32_t lit = 0;
        for (GLocationNode* place : play.level()->getLocations())
            if (showsLight(place, 0)) ++lit;
        return lit;
    };
    const auto pump = [&] {
        while (play.game.backend()->getPendingMessageCount() > 0)
            play.game.device()->run();
    };
    const auto key = [&](int32_t vk) {
        play.game.backend()->pushMessage(makeKeyMessage(PlatformMessageType::KeyDown, vk, 0, {}));
        play.game.backend()->pushMessage(makeKeyMessage(PlatformMessageType::KeyUp, vk, 0, {}));
        pump();
    };
    const auto menuShown = [&] {
        SceneNode* top = play.game.currentScene();
        return top != nullptr && top->getTypeId() == kNodeTypeIdInGameMenuScene;
    };
    // The menu's button pressed once the menu takes clicks (its opening may still run).
    const auto pressInMenu = [&](const char* button) {
        for (int32_t i = 0; i < 100 && menuShown(); ++i) {
            play.game.clickNamed(button);
            play.game.update(20, 5);
        }
        return !menuShown();
    };

    // Taken from her place and carried halfway to the pad, its ring lit; a group is carried on
    // over the middle of its pair, drawn on both pads.
    const vector2di from = play.middle(OpenLevel::figure(held));
    const vector2di to = pair != nullptr
                             ? vector2di(static_cast<int32_t>((pair->x0 + pair->x1) / 2.0f),
                                         static_cast<int32_t>((pair->y0 + pair->y1) / 2.0f))
                             : play.middle(OpenLevel::figure(pad));
    const vector2di halfway((from.x + to.x) / 2, (from.y + to.y) / 2);
    play.screens.mouse(Mouse::Move, from);
    play.screens.mouse(Mouse::Down, from);
    if (row.dragViaClick) play.screens.mouse(Mouse::Up, from);
    play.screens.mouse(Mouse::Move, vector2di((from.x + halfway.x) / 2, (from.y + halfway.y) / 2));
    play.screens.mouse(Mouse::Move, halfway);
    ASSERT_EQ(play.level()->getDraggedClient(), held);
    EXPECT_GT(litPlaces(), 0) << "no place lit for the carried client";
    if (row.group) {
        play.screens.mouse(Mouse::Move, to);
        play.game.update(20, 2);
        ASSERT_NE(held->getDropTarget(), nullptr) << "the group is not shown on the pads";
        ASSERT_NE(follower->getDropTarget(), nullptr) << "the group is not shown on the pads";
    }

    if (row.by == PauseBy::FocusLoss) {
        play.game.backend()->pushMessage(
            makeActivateMessage(PlatformMessageType::WindowActivate, false, false));
        play.game.backend()->pushMessage(
            makeActivateMessage(PlatformMessageType::ApplicationActivate, false, false));
        pump();
    } else {
        key(kVkEscape);
    }
    for (int32_t i = 0; i < 200 && !menuShown(); ++i)
        play.game.update(20);
    ASSERT_TRUE(menuShown()) << "the pause did not open the in-game menu";
    // The button goes up over the menu, or outside the window, where the level never sees it.
    if (!row.dragViaClick) {
        const vector2di away = row.by == PauseBy::FocusLoss ? vector2di(-40, -40) : to;
        play.game.backend()->pushMessage(
            makeMouseMessage(PlatformMessageType::MouseButtonUp, away.x, away.y));
        pump();
    }
    if (row.by == PauseBy::FocusLoss) {
        play.game.backend()->pushMessage(
            makeActivateMessage(PlatformMessageType::ApplicationActivate, true, false));
        play.game.backend()->pushMessage(
            makeActivateMessage(PlatformMessageType::WindowActivate, true, false));
        pump();
    }
    play.game.update(20, 10);

    if (row.by == PauseBy::Restart) {
        ASSERT_TRUE(pressInMenu("RestartButton"));
        ASSERT_TRUE(play.screens.waitForLevelScreen()) << play.screens.failure();
        ASSERT_TRUE(play.look(20));
        EXPECT_EQ(play.level()->getDraggedClient(), nullptr);
        EXPECT_EQ(litPlaces(), 0);
        ASSERT_NE(play.level()->getCharactersNode(), nullptr);
        EXPECT_TRUE(play.level()->getCharactersNode()->isEnabled())
            << "the restarted level's clients take no hover";
        // The restarted day brings clients, and a press takes one as in any level.
        GClientNode* next = nullptr;
        ASSERT_TRUE(play.waitUntil([&] { return (next = play.waitingAtDoor()) != nullptr; }, 3000));
        ASSERT_TRUE(play.look(10));
        const vector2di aim = play.middle(OpenLevel::figure(next));
        play.screens.mouse(Mouse::Move, aim);
        play.screens.mouse(Mouse::Down, aim);
        EXPECT_EQ(play.level()->getDraggedClient(), next);
        play.screens.mouse(Mouse::Up, aim);
        return;
    }

    ASSERT_TRUE(pressInMenu("ResumeButton"));
    for (int32_t i = 0; i < 200 && play.game.currentScene() != play.screens.hud(); ++i)
        play.game.update(20);
    ASSERT_EQ(play.game.currentScene(), play.screens.hud()) << "the menu did not close";
    play.game.update(20, 5);
    EXPECT_EQ(play.level()->getDraggedClient(), nullptr) << "she is still carried";
    EXPECT_EQ(litPlaces(), 0) << "places stay lit with nobody carried";
    ASSERT_NE(play.level()->getCharactersNode(), nullptr);
    EXPECT_TRUE(play.level()->getCharactersNode()->isEnabled());
    ASSERT_NE(held->getLocation(), nullptr);
    EXPECT_NE(held->getLocation(), pad);
    EXPECT_EQ(held->getClientState(), Waiting);
    bool inLine = false;
    for (GLocationNode* door : play.level()->getClientAppearLocations())
        inLine = inLine || held->getLocation() == door;
    EXPECT_TRUE(inLine) << "she is not back in the line";
    // Drawn at her place, and the pointer moving on leaves her there.
    const vector3d place = held->getLocation()->getPosition();
    EXPECT_NEAR(held->getPosition().x, place.x, 2.0f);
    EXPECT_NEAR(held->getPosition().y, place.y, 2.0f);
    play.screens.mouse(Mouse::Move, to);
    play.screens.mouse(Mouse::Move, vector2di(to.x + 30, to.y - 40));
    play.game.update(20, 3);
    EXPECT_NEAR(held->getPosition().x, place.x, 2.0f) << "she follows the pointer";
    EXPECT_NEAR(held->getPosition().y, place.y, 2.0f) << "she follows the pointer";
    if (row.group) {
        ASSERT_EQ(held->getFollower(), follower) << "the group came apart";
        EXPECT_EQ(held->getDropTarget(), nullptr);
        EXPECT_EQ(follower->getDropTarget(), nullptr);
        // A plain press and release on her lead, without a move, is a click: nobody is seated
        // on the pads shown before the pause, and the group stays in the line.
        const vector2di lead = play.middle(OpenLevel::figure(held));
        play.screens.mouse(Mouse::Move, lead);
        play.screens.mouse(Mouse::Down, lead);
        play.screens.mouse(Mouse::Up, lead);
        play.game.update(20, 5);
        EXPECT_EQ(play.level()->getDraggedClient(), nullptr);
        EXPECT_EQ(held->getClientState(), Waiting) << "the click seated the group";
        EXPECT_EQ(follower->getClientState(), Waiting) << "the click seated the group";
        EXPECT_EQ(held->getFollower(), follower);
        for (GLocationNode* shown : {pair->a, pair->b})
            EXPECT_TRUE(shown->getClients().empty())
                << "seated on " << shown->getName().getString().c_str();
        return;
    }
    // A click on the pad now seats nobody; a drag from her place seats her.
    play.click(to);
    play.game.update(20, 2);
    EXPECT_NE(held->getLocation(), pad);
    if (row.dragViaClick) {
        const vector2di aim = play.middle(OpenLevel::figure(held));
        play.click(aim);
        play.click(to);
    } else {
        play.drag(held, pad);
    }
    EXPECT_EQ(held->getLocation(), pad) << "she cannot be taken again";
}

INSTANTIATE_TEST_SUITE_P(LevelClicks, PausedCarry,
                         testing::Values(PauseCase{"Escape", PauseBy::Escape, false},
                                         PauseCase{"FocusLoss", PauseBy::FocusLoss, false},
                                         PauseCase{"DragByClick", PauseBy::Escape, true},
                                         PauseCase{"MenuRestart", PauseBy::Restart, false},
                                         PauseCase{"Group", PauseBy::Escape, false, true}),
                         caseName<PauseCase>);

// The debug keys' restart in place (Shift + R) builds the queue again and lets it in, as the menu's
// Restart does: the restarted day brings clients to the door.
TEST(LevelClicks, TheCheatRestartInPlaceBringsClients) {
    if (!kCheatsBuilt) GTEST_SKIP() << "a build without the debug keys";
    OpenLevel play;
    ASSERT_TRUE(play.open(2, false, false)) << play.screens.failure();
    ASSERT_NE(play.firstAtDoor(50), nullptr);
    struct CheatsOn {
        CheatsOn() { g_cheatsEnabled = true; }
        ~CheatsOn() { g_cheatsEnabled = false; }
    } cheats;
    const RefPtr<GClientNode> before = RefPtr<GClientNode>::share(play.waitingAtDoor());
    const int32_t elapsed = play.level()->getElapsedTime();
    KeyModifiers shift;
    shift.shift = true;
    play.game.backend()->pushMessage(
        makeKeyMessage(PlatformMessageType::KeyDown, 'R', u'R', shift));
    play.game.backend()->pushMessage(makeKeyMessage(PlatformMessageType::KeyUp, 'R', u'R', shift));
    while (play.game.backend()->getPendingMessageCount() > 0)
        play.game.device()->run();
    ASSERT_TRUE(play.waitUntil([&] { return before->getParent() == nullptr; }, 50))
        << "the key did not restart the level";
    EXPECT_LT(play.level()->getElapsedTime(), elapsed);
    EXPECT_TRUE(play.waitUntil(
        [&] {
            GClientNode* now = play.waitingAtDoor();
            return now != nullptr && now != before.get();
        },
        3000))
        << "no client came in after the restart";
}

// The clients wait in a line by one entrance, and the hand resting on the one waiting at the front
// or at the back as the line moves: the next group comes in at the front and she steps back one
// place, or the client in front of her is seated and she steps forward. She is drawn where she
// now stands, a short step from where she was, and a press there takes her and a drag seats her,
// in every club.
struct DoorCase {
    const char* name;
    int32_t levelIndex;
    // The client aimed at waits at the second place and the first place's client is seated; else
    // she waits alone at the first place until the next group comes in.
    bool firstPlaceFrees;
};

class DoorPress : public testing::TestWithParam<DoorCase> {};

// A step along the line: about a client's height and her bubble, no walk across the room.
constexpr int32_t kOneStep = 200;

TEST_P(DoorPress, AClientWhoSteppedAlongTheLineIsTakenWhereSheStands) {
    const DoorCase& row = GetParam();
    OpenLevel play;
    ASSERT_TRUE(play.open(row.levelIndex, false, false)) << play.screens.failure();
    const array<GLocationNode*>& line = play.level()->getClientAppearLocations();
    ASSERT_EQ(line.size(), 2u);
    for (uint32_t i = 1; i < line.size(); ++i) {
        const vector3d& a = line[i - 1]->getPosition();
        const vector3d& b = line[i]->getPosition();
        EXPECT_LE(std::hypot(b.x - a.x, b.y - a.y), static_cast<float>(kOneStep))
            << "place " << i + 1 << " of the line stands far from the one before";
    }
    const auto occupied = [&](uint32_t place) { return !line[place]->getClients().empty(); };
    const auto waitingAt = [&](uint32_t place) -> GClientNode* {
        if (!occupied(place)) return nullptr;
        GClientNode* client = line[place]->getClients()[0];
        return client->getClientState() == Waiting && client->getFollower() == nullptr ? client
                                                                                       : nullptr;
    };
    // One client alone at the first place, or one client alone at each place.
    ASSERT_TRUE(play.waitUntil(
        [&] {
            return waitingAt(0) != nullptr &&
                   (row.firstPlaceFrees ? waitingAt(1) != nullptr : !occupied(1));
        },
        6000));
    ASSERT_TRUE(play.look(20));
    const uint32_t from = row.firstPlaceFrees ? 1 : 0;
    const uint32_t to = row.firstPlaceFrees ? 0 : 1;
    GClientNode* aimed = waitingAt(from);
    ASSERT_NE(aimed, nullptr);
    const vector2di wasAt = play.middle(OpenLevel::figure(aimed));
    play.screens.mouse(Mouse::Move, wasAt);
    if (row.firstPlaceFrees) {
        GClientNode* first = waitingAt(0);
        ASSERT_NE(first, nullptr);
        GLocationNode* pad = play.freePlaceFor(first);
        ASSERT_NE(pad, nullptr);
        // The client behind her covers nothing of her middle: the press there takes her.
        play.drag(first, pad);
        ASSERT_EQ(first->getLocation(), pad) << pad->getName().getString().c_str();
        play.screens.mouse(Mouse::Move, wasAt);
        play.game.update(20, 5);
    } else {
        // Frames pass one by one until the next group comes in.
        for (int32_t frame = 0; frame < 3000 && aimed->getLocation() == line[0]; ++frame)
            play.game.update(20);
        play.game.update(20, 5);
        ASSERT_TRUE(occupied(0)) << "no one came in at the front";
        EXPECT_NE(line[0]->getClients()[0], aimed);
    }
    EXPECT_EQ(aimed->getLocation(), line[to]) << "she did not step along the line";
    ASSERT_EQ(aimed->getClientState(), Waiting);
    const vector2di aim = play.middle(OpenLevel::figure(aimed));
    EXPECT_NE(aim, wasAt) << "she is still drawn at her old place";
    EXPECT_LE(std::hypot(static_cast<float>(aim.x - wasAt.x), static_cast<float>(aim.y - wasAt.y)),
              static_cast<float>(kOneStep));

    play.screens.mouse(Mouse::Move, aim);
    play.screens.mouse(Mouse::Down, aim);
    EXPECT_EQ(play.level()->getPressedClient(), aimed);
    EXPECT_EQ(play.level()->getDraggedClient(), aimed);
    GLocationNode* pad = play.freePlaceFor(aimed);
    ASSERT_NE(pad, nullptr);
    const vector2di target = play.middle(OpenLevel::figure(pad));
    for (int32_t step = 1; step <= 4; ++step)
        play.screens.mouse(Mouse::Move, vector2di(aim.x + (target.x - aim.x) * step / 4,
                                                  aim.y + (target.y - aim.y) * step / 4));
    play.screens.mouse(Mouse::Up, target);
    EXPECT_EQ(aimed->getLocation(), pad) << pad->getName().getString().c_str();
    EXPECT_EQ(play.level()->getLostClients(), 0);
}

INSTANTIATE_TEST_SUITE_P(LevelClicks, DoorPress,
                         testing::Values(DoorCase{"FirstClubNextGroup", 3, false},
                                         DoorCase{"FirstClubFirstPlaceFrees", 3, true},
                                         DoorCase{"SecondClubNextGroup", 12, false},
                                         DoorCase{"SecondClubFirstPlaceFrees", 12, true},
                                         DoorCase{"ThirdClubNextGroup", 23, false},
                                         DoorCase{"ThirdClubFirstPlaceFrees", 23, true},
                                         DoorCase{"FourthClubNextGroup", 34, false},
                                         DoorCase{"FourthClubFirstPlaceFrees", 34, true}),
                         caseName<DoorCase>);

// A carried client lights every place that would take her, and the light reaches over the
// places next to it. Wherever a free pad is drawn in front, the pointer there shows her landing
// on that pad, in the club's two pad layouts (four pads in a square, three on its corners).
struct PadLayoutCase {
    const char* name;
    int32_t levelIndex;
    uint32_t pads;
};

class PadDrop : public testing::TestWithParam<PadLayoutCase> {};

TEST_P(PadDrop, ThePadDrawnUnderThePointerTakesTheCarriedClient) {
    const PadLayoutCase& row = GetParam();
    OpenLevel play;
    ASSERT_TRUE(play.open(row.levelIndex, false, false)) << play.screens.failure();
    const array<GLocationNode*> pads = play.shownPads();
    ASSERT_EQ(pads.size(), row.pads);
    // A client alone at a door who would dance on any of them.
    GClientNode* client = nullptr;
    ASSERT_TRUE(play.waitUntil(
        [&] {
            client = play.waitingAtDoor();
            if (client == nullptr || client->getFollower() != nullptr) return false;
            for (GLocationNode* pad : pads)
                if (!pad->isFree() || !client->canBeServedAt(pad)) return false;
            return true;
        },
        6000));
    ASSERT_TRUE(play.look(20));
    const vector2di from = play.middle(OpenLevel::figure(client));
    play.screens.mouse(Mouse::Move, from);
    play.screens.mouse(Mouse::Down, from);
    play.screens.mouse(Mouse::Move, vector2di(from.x + 30, from.y + 30));
    ASSERT_EQ(play.level()->getDraggedClient(), client);

    int32_t points = 0;
    for (GLocationNode* pad : pads) {
        SCOPED_TRACE(pad->getName().getString().c_str());
        auto* body = static_cast<SpriteNode*>(OpenLevel::figure(pad));
        ASSERT_NE(body, nullptr);
        const vector2di centre = play.middle(body);
        for (int32_t dy = -60; dy <= 60; dy += 6) {
            for (int32_t dx = -96; dx <= 96; dx += 6) {
                const vector2di point(centre.x + dx, centre.y + dy);
                const vector2di shown = play.window(point);
                const vector3d at(static_cast<float>(shown.x), static_cast<float>(shown.y), 0.0f);
                if (!body->isDrawnAt(at)) continue;
                bool covered = false;
                for (GLocationNode* other : play.level()->getLocations()) {
                    auto* picture = static_cast<SpriteNode*>(OpenLevel::figure(other));
                    covered =
                        covered ||
                        (other != pad && other->isVisible() && picture != nullptr &&
                         picture->getAbsoluteTransform()[14] > body->getAbsoluteTransform()[14] &&
                         picture->isDrawnAt(at));
                }
                if (covered) continue;
                ++points;
                play.screens.mouse(Mouse::Move, point);
                ASSERT_EQ(client->getDropTarget(), pad) << "at " << point.x << ", " << point.y;
            }
        }
    }
    EXPECT_GT(points, 100 * static_cast<int32_t>(row.pads));
    // Let go over the last pad: she dances there.
    play.screens.mouse(Mouse::Up, play.middle(OpenLevel::figure(pads[pads.size() - 1])));
    EXPECT_EQ(client->getLocation(), pads[pads.size() - 1]);
}

INSTANTIATE_TEST_SUITE_P(LevelClicks, PadDrop,
                         testing::Values(PadLayoutCase{"FirstClubFourPads", 11, 4},
                                         PadLayoutCase{"SecondClubThreePads", 12, 3},
                                         PadLayoutCase{"ThirdClubThreePads", 23, 3},
                                         PadLayoutCase{"FourthClubThreePads", 34, 3}),
                         caseName<PadLayoutCase>);

// The two ways of the Help, with the option on (as a new player has it) and off.
struct SeatingCase {
    const char* name;
    bool dragViaClick;
    bool byClicks;
};

class Seating : public testing::TestWithParam<SeatingCase> {};

TEST_P(Seating, AWaitingClientIsSeatedOnAFreePad) {
    const SeatingCase& row = GetParam();
    OpenLevel play;
    ASSERT_TRUE(play.open(1, false, row.dragViaClick)) << play.screens.failure();
    GClientNode* client = play.firstAtDoor(50);
    ASSERT_NE(client, nullptr);
    GLocationNode* pad = play.freePadFor(client);
    ASSERT_NE(pad, nullptr);
    if (!row.byClicks) {
        play.drag(client, pad);
    } else {
        // Click the client: she follows the pointer.
        play.click(play.middle(OpenLevel::figure(client)));
        ASSERT_EQ(play.level()->getDraggedClient(), client) << "the click did not pick her up";
        const vector2di onPad = play.middle(OpenLevel::figure(pad));
        play.screens.mouse(Mouse::Move, onPad);
        // Then a free place.
        play.click(onPad);
        play.game.update(20, 2);
    }
    EXPECT_EQ(client->getLocation(), pad);
    EXPECT_EQ(play.level()->getDraggedClient(), nullptr);
    EXPECT_NE(client->getClientState(), Waiting);
}

INSTANTIATE_TEST_SUITE_P(LevelClicks, Seating,
                         testing::Values(SeatingCase{"ClickThenPlaceOptionOn", true, true},
                                         SeatingCase{"DragOptionOn", true, false},
                                         SeatingCase{"DragOptionOff", false, false}),
                         caseName<SeatingCase>);

// Every place of a club taken, each client there waiting to pay: a click at her middle or at her
// head sends the heroine to her and to no one else, on the levels where players found clients
// covered (1.5, 1.9, 4.10) and in the two other clubs; with every kind of client on every place,
// and each kind below and above each kind (a client standing high on the pad below once laid her
// bubble over the client above and took the click; so did a bottom-row client's bubble on the old
// pad rows).
struct FullClubCase {
    const char* name;
    int32_t levelIndex;
    uint32_t places;  // places a client stands on: pads, treadmill, table, super pad, desk
};

class FullClub : public testing::TestWithParam<FullClubCase> {};

TEST_P(FullClub, AClickAtASeatedClientsMiddleOrHeadSendsTheHeroineToHer) {
    const FullClubCase& row = GetParam();
    OpenLevel play;
    ASSERT_TRUE(play.open(row.levelIndex, false, false)) << play.screens.failure();
    GGameLevelScene* level = play.level();
    ObjectConfigurations* configs = level->getObjectConfigurations();
    ASSERT_NE(configs, nullptr);
    std::vector<GLocationNode*> places;
    for (GLocationNode* place : level->getLocations()) {
        if (!place->isVisible() || !place->isFree()) continue;
        // A service (item type 0) or the desk's check-out (6): given to a client standing there.
        bool standsThere = false;
        for (const ProvidedResource& provided : place->getProvidedResources()) {
            const ResourceConfig* resource = configs->findResource(provided.name);
            standsThere = standsThere || (resource != nullptr &&
                                          (resource->ItemType == 0 || resource->ItemType == 6));
        }
        if (standsThere) places.push_back(place);
    }
    ASSERT_GE(places.size(), row.places);
    // The day begun, its introductions over: the restart after them clears the floor.
    GGamePlayScene* hud = play.screens.hud();
    ASSERT_TRUE(play.waitUntil(
        [&] {
            return level->getElapsedTime() > 0 && hud->getCurrentTutorial() == nullptr &&
                   !hud->isRestartPending() && hud->isBriefingDone() && hud->isNewClientDone();
        },
        3000))
        << "the day never began";
    const std::vector<test::ClientArrangement> arrangements =
        test::everyClientArrangement(*configs);
    ASSERT_GE(arrangements.size(), 16u) << "four kinds of client";
    std::vector<RefPtr<ClientWishListConfig>> wishes;
    std::vector<GClientNode*> seated;
    for (const test::ClientArrangement& arrangement : arrangements) {
        SCOPED_TRACE(arrangement.name());
        for (GClientNode* client : seated)
            test::removeClient(client);
        seated.clear();
        const std::vector<std::string> kinds = arrangement.kindsFor(places);
        for (size_t i = 0; i < places.size(); ++i) {
            wishes.push_back(test::wishTreeOf({{"CheckOut"}}));
            GClientNode* client = test::clientFromTemplate(level, level->getSceneManager(),
                                                           level->getTemplateCollection(), *configs,
                                                           kinds[i].c_str(), wishes.back().get());
            ASSERT_NE(client, nullptr) << kinds[i];
            client->setName(NameId(("Seated" + std::to_string(wishes.size())).c_str()));
            // Play takes the presses off the clients' own controls: the level finds who is
            // pressed.
            client->setCanBeHit(false);
            client->arriveAtLocation(places[i]);
            client->setState(CheckingOut);
            client->placeAtLocation();
            seated.push_back(client);
        }
        // The clients' bubbles grown to their size.
        ASSERT_TRUE(play.look(20));
        const auto who = [](const GClientNode* client) {
            return std::string(client->getConfigName().getString().c_str()) + " on " +
                   client->getLocation()->getName().getString().c_str();
        };
        for (GClientNode* client : seated) {
            for (const auto& [part, up] :
                 {std::pair<const char*, int32_t>{"middle", 40}, {"head", 63}}) {
                SCOPED_TRACE(testing::Message() << "the " << part << " of the " << who(client));
                const vector3d feet = client->getPosition();
                const vector2di aim(static_cast<int32_t>(feet.x),
                                    static_cast<int32_t>(feet.y) - up);
                // A client of the day's line passing in front there takes the press: the player
                // waits for her to go by.
                const vector2di shown = play.window(aim);
                const vector3d at(static_cast<float>(shown.x), static_cast<float>(shown.y), 0.0f);
                ASSERT_TRUE(play.waitUntil(
                    [&] {
                        for (BaseNode* child : level->getCharactersNode()->getChildren()) {
                            if (child->isKindOf(kNodeTypeIdClient) &&
                                std::find(seated.begin(), seated.end(), child) == seated.end() &&
                                GGameLevelScene::isNodeHit(child, at))
                                return false;
                        }
                        return true;
                    },
                    500));
                play.click(aim);
                EXPECT_TRUE(play.heroineSentTo(client));
                for (GClientNode* other : seated) {
                    if (other != client)
                        EXPECT_FALSE(play.heroineSentTo(other)) << "sent to the " << who(other);
                }
                // She stays where she stands: beside a client she was sent to, she would serve the
                // next one sent there at once, before her orders show it.
                level->getHero()->clearOrders();
                level->getHero()->clearPath();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LevelClicks, FullClub,
                         testing::Values(FullClubCase{"FirstClubLevel5", 5, 5},
                                         FullClubCase{"FirstClubLevel9", 9, 7},
                                         FullClubCase{"SecondClub", 22, 7},
                                         FullClubCase{"ThirdClub", 33, 7},
                                         FullClubCase{"FourthClubLevel10", 43, 7}),
                         caseName<FullClubCase>);

// The first day's tutorial: while it waits for the player to seat the first client and to take
// her money, its texts hold the day's clock; one click on her sends the heroine.
TEST(LevelClicks, TheFirstTutorialHoldsTheClockAndOneClickSendsTheHeroine) {
    OpenLevel play;
    ASSERT_TRUE(play.open(1, true, true)) << play.screens.failure();
    ASSERT_TRUE(play.screens.waitForHint(3000));
    ASSERT_TRUE(play.screens.followHint()) << "the welcome";
    GClientNode* first = nullptr;
    ASSERT_TRUE(play.waitUntil(
        [&] {
            first = play.level()->findClientByName(NameId("1"));
            return first != nullptr && first->getClientState() == Waiting &&
                   first->getLocation() != nullptr;
        },
        3000));
    play.game.update(20, 50);
    const int32_t beforeSeat = play.level()->getElapsedTime();
    play.game.update(20, 150);
    EXPECT_EQ(play.level()->getElapsedTime(), beforeSeat) << "the clock ran while she waited";

    GLocationNode* pad = play.level()->findLocation(NameId("DancePad1"));
    ASSERT_NE(pad, nullptr);
    play.drag(first, pad);
    ASSERT_EQ(first->getLocation(), pad);
    ASSERT_TRUE(play.waitUntil([&] { return first->getClientState() == CheckingOut; }, 6000));
    play.game.update(20, 50);
    const int32_t beforePay = play.level()->getElapsedTime();
    play.game.update(20, 150);
    EXPECT_EQ(play.level()->getElapsedTime(), beforePay) << "the clock ran while she waited to pay";

    play.click(play.middle(OpenLevel::figure(first)));
    EXPECT_TRUE(play.heroineSentTo(first)) << "one click must send the heroine";
    ASSERT_TRUE(play.waitUntil([&] { return first->getClientState() == Leaving; }, 3000))
        << "the heroine did not take her money";
}

// Level 1.3's drinks machine, as its hint says: a click on the machine itself (its picture, off
// the drink buttons) sends the heroine for the drink a seated client asks for, and a click on
// the client hands it over.
TEST(LevelClicks, AClickOnTheDrinksMachineThenOnTheClientBringsHerTheDrink) {
    OpenLevel play;
    ASSERT_TRUE(play.open(3, false, false)) << play.screens.failure();
    GLocationNode* found = play.level()->findLocation(NameId("DrinksMachine"));
    ASSERT_NE(found, nullptr);
    ASSERT_TRUE(found->isKindOf(kNodeTypeIdDrinksMachineNode));
    auto* machine = static_cast<GDrinksMachineNode*>(found);
    ASSERT_TRUE(machine->isVisible());
    const auto wantsDrink = [&](GClientNode* client) {
        return client->getClientState() == WantsItem &&
               play.level()->findMachineFor(client->currentResource()) == machine;
    };
    // Clients seated by drags until one of them asks for a drink.
    GClientNode* thirsty = nullptr;
    const auto findThirsty = [&] {
        for (GLocationNode* place : play.level()->getLocations())
            for (GClientNode* client : place->getClients())
                if (wantsDrink(client)) thirsty = client;
        return thirsty != nullptr;
    };
    play.seatUntil(findThirsty);
    ASSERT_NE(thirsty, nullptr) << "no client asked for a drink";
    play.game.update(20, 5);
    GHeroNode* hero = play.level()->getHero();
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(play.waitUntil([&] { return hero->getLocationsQueue().empty(); }, 3000));

    // A point of the machine's picture that no drink button covers.
    const vector2di aim = play.machineBody(machine);
    ASSERT_GE(aim.x, 0) << "the machine shows nothing but its buttons";
    play.click(aim);
    play.game.update(20, 2);
    bool sentToMachine = false;
    for (const QueueEntry& entry : hero->getLocationsQueue())
        sentToMachine = sentToMachine || entry.location == machine;
    ASSERT_TRUE(sentToMachine) << "the click on the machine sent no one";
    ASSERT_TRUE(play.waitUntil(
        [&] {
            for (const NameId& item : hero->getCarriedItems())
                if (item == thirsty->currentResource()->Name) return true;
            return false;
        },
        3000))
        << "the heroine brought no drink";
    ASSERT_TRUE(wantsDrink(thirsty));
    const NameId drink = thirsty->currentResource()->Name;

    play.click(play.middle(OpenLevel::figure(thirsty)));
    ASSERT_TRUE(play.waitUntil(
        [&] { return !wantsDrink(thirsty) && thirsty->getClientState() != WaitingForItem; }, 3000))
        << "she never got her drink";
    for (const NameId& item : hero->getCarriedItems())
        EXPECT_NE(item, drink) << "the heroine still holds the drink";
}

// A click on the drinks machine and then on a thirsty client brings her the drink she asks
// for, though another client asking for another drink stands before her in the club; and a
// player who clicks ahead (machine, her, machine, the other, before the heroine is back) gets
// both drinks fetched, one after the other at the machine, and each handed to its client.
struct ThirstCase {
    const char* name;
    bool thenTheOther;
};

class Thirst : public testing::TestWithParam<ThirstCase> {};

TEST_P(Thirst, EachClickedClientGetsTheDrinkSheAskedFor) {
    const ThirstCase& row = GetParam();
    OpenLevel play;
    ASSERT_TRUE(play.open(3, false, false)) << play.screens.failure();
    GLocationNode* found = play.level()->findLocation(NameId("DrinksMachine"));
    ASSERT_NE(found, nullptr);
    ASSERT_TRUE(found->isKindOf(kNodeTypeIdDrinksMachineNode));
    auto* machine = static_cast<GDrinksMachineNode*>(found);
    const auto drinkOf = [&](GClientNode* client) {
        const ResourceConfig* wish = client->currentResource();
        return client->getClientState() == WantsItem && wish != nullptr &&
                       play.level()->findMachineFor(wish) == machine
                   ? wish->Name
                   : NameId();
    };
    // The thirsty clients seated, in the club's order of places.
    const auto thirsty = [&] {
        array<GClientNode*> out;
        for (GLocationNode* place : play.level()->getLocations())
            for (GClientNode* client : place->getClients())
                if (!drinkOf(client).isEmpty()) out.push_back(client);
        return out;
    };
    // Two asking for different drinks; then the heroine idle.
    const auto twoDrinks = [&] {
        const array<GClientNode*> now = thirsty();
        return now.size() >= 2 && drinkOf(now[0]) != drinkOf(now[now.size() - 1]);
    };
    ASSERT_TRUE(play.seatUntil(twoDrinks)) << "no two clients asked for different drinks";
    GHeroNode* hero = play.level()->getHero();
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(play.waitUntil([&] { return hero->getLocationsQueue().empty(); }, 500));
    const array<GClientNode*> asking = thirsty();
    ASSERT_GE(asking.size(), 2u);
    GClientNode* first = asking[asking.size() - 1];
    GClientNode* other = asking[0];
    const NameId wanted = drinkOf(first);
    const NameId otherWanted = drinkOf(other);
    ASSERT_NE(wanted, otherWanted);

    const vector2di atMachine = play.machineBody(machine);
    ASSERT_GE(atMachine.x, 0);
    // A player's clicks come a few frames apart.
    play.click(atMachine);
    play.game.update(20, 10);
    play.click(play.middle(OpenLevel::figure(first)));
    play.game.update(20, 10);
    if (row.thenTheOther) {
        play.click(atMachine);
        play.game.update(20, 10);
        play.click(play.middle(OpenLevel::figure(other)));
    }
    const auto served = [&](GClientNode* client, NameId drink) {
        const int32_t state = client->getClientState();
        return drinkOf(client) != drink && state != WaitingForItem && state != Leaving;
    };
    EXPECT_TRUE(play.waitUntil([&] { return served(first, wanted); }, 4000))
        << "she never got her " << wanted.getString().c_str();
    if (row.thenTheOther) {
        EXPECT_TRUE(play.waitUntil([&] { return served(other, otherWanted); }, 4000))
            << "the other never got her " << otherWanted.getString().c_str();
    }
    play.waitUntil([&] { return hero->getLocationsQueue().empty(); }, 1000);
    for (const NameId& item : hero->getCarriedItems())
        EXPECT_TRUE(item.isEmpty()) << "the heroine was left holding " << item.getString().c_str();
}

INSTANTIATE_TEST_SUITE_P(LevelClicks, Thirst,
                         testing::Values(ThirstCase{"MachineThenClient", false},
                                         ThirstCase{"BothClientsClickedAhead", true}),
                         caseName<ThirstCase>);

// Watches one control for its press.
struct PressWatch : IEventHandler {
    ControlNode* button = nullptr;
    bool pressed = false;
    explicit PressWatch(ControlNode* watched) : button(watched) { button->addHandlerBefore(this); }
    ~PressWatch() override { button->removeHandlerBefore(this); }
    bool handle(CEvent* event) override {
        if (event->getTypeId() == CEventNodeControlSignal::kTypeId &&
            static_cast<CEventNodeControlSignal*>(event)->getSender() == button)
            pressed = true;
        return false;
    }
};

// The shown buttons of the machine, in child order.
array<ControlNode*> machineButtons(GLocationNode* machine) {
    array<ControlNode*> out;
    BaseNode* holder = nullptr;
    if (machine->isKindOf(kNodeTypeIdDrinksMachineNode))
        holder = static_cast<GDrinksMachineNode*>(machine)->getButtons();
    else if (machine->isKindOf(kNodeTypeIdSandwichMachineNode))
        holder = static_cast<GSandwichMachineNode*>(machine)->getButtons();
    if (holder == nullptr || !holder->isVisible()) return out;
    for (BaseNode* child : holder->getChildren())
        if (child->isVisible() && child->isKindOf(kNodeTypeIdControlNode))
            out.push_back(static_cast<ControlNode*>(child));
    return out;
}

// A club's first level with both machines that have buttons.
struct ClubCase {
    const char* name;
    int32_t levelIndex;
};

class MachineButtons : public testing::TestWithParam<ClubCase> {};

// The top-left dance pad, the one nearest the machines, taken by a client, the heroine standing at
// the machine where she uses it: a click at the middle of each of the machine's buttons presses
// that button, picks no one up and sends no one to a client. The sandwich machine's Make shows once
// a bread and a filling are chosen, and its press starts the sandwich.
TEST_P(MachineButtons, AClickOnAButtonPressesItWhoeverStandsNearby) {
    OpenLevel play;
    ASSERT_TRUE(play.open(GetParam().levelIndex, false, false)) << play.screens.failure();
    GGameLevelScene* level = play.level();
    const auto pads = [&] { return play.shownPads(); };
    ASSERT_GE(pads().size(), 2u);
    ASSERT_TRUE(play.waitUntil([&] { return level->getElapsedTime() > 0; }, 1000))
        << "the day never began";
    // The top-left pad, the one nearest the machines, taken by a client dragged there.
    GLocationNode* topLeft = nullptr;
    for (GLocationNode* pad : pads())
        if (topLeft == nullptr || pad->getPosition().y < topLeft->getPosition().y ||
            (pad->getPosition().y == topLeft->getPosition().y &&
             pad->getPosition().x < topLeft->getPosition().x))
            topLeft = pad;
    const auto seated = [&] {
        if (!topLeft->getClients().empty()) return true;
        // The client at the door is taken there when she can dance on it.
        GClientNode* client = play.waitingAtDoor();
        if (client != nullptr && topLeft->isFree() && client->canBeServedAt(topLeft)) {
            play.drag(client, topLeft);
            play.game.update(20, 5);
        }
        return !topLeft->getClients().empty();
    };
    play.seatUntil(seated);
    ASSERT_TRUE(seated()) << "no client was seated on the top-left pad";
    play.game.update(20, 25);

    int32_t machines = 0;
    for (GLocationNode* machine : level->getLocations()) {
        if (!machine->isVisible() || machineButtons(machine).empty()) continue;
        SCOPED_TRACE(machine->getName().getString().c_str());
        ++machines;
        GHeroNode* hero = level->getHero();
        ASSERT_NE(hero, nullptr);
        const RefPtr<GHeroNode> held = RefPtr<GHeroNode>::share(hero);
        // She walks to the spot where she uses the machine.
        hero->clearOrders();
        hero->enqueueOrder(machine, NameId(), 3);
        const vector2d mount = machine->getHeroMountPoint();
        const vector3d spot(machine->getPosition().x + mount.x, machine->getPosition().y + mount.y,
                            0.0f);
        ASSERT_TRUE(play.waitUntil(
            [&] {
                const vector3d& at = hero->getPosition();
                return !hero->isWalking() && std::abs(at.x - spot.x) < 2.0f &&
                       std::abs(at.y - spot.y) < 2.0f;
            },
            1500))
            << "the heroine never stood at the machine";
        hero->clearOrders();

        const bool sandwich = machine->isKindOf(kNodeTypeIdSandwichMachineNode);
        array<ControlNode*> buttons = machineButtons(machine);
        // Make shows only after both choices; it comes last.
        if (sandwich) {
            ControlNode* make = static_cast<GSandwichMachineNode*>(machine)->getMakeButton();
            ASSERT_NE(make, nullptr);
            ASSERT_FALSE(make->isVisible());
            buttons.push_back(make);
        }
        for (ControlNode* button : buttons) {
            SCOPED_TRACE(button->getName().getString().c_str());
            ASSERT_TRUE(button->isVisible());
            const vector2di aim = play.middle(OpenLevel::firstPicture(button));
            PressWatch watch(button);
            play.click(aim);
            play.game.update(20, 2);
            EXPECT_TRUE(watch.pressed) << "the click at its middle did not press it";
            EXPECT_EQ(level->getDraggedClient(), nullptr) << "the click picked a client up";
            for (const QueueEntry& entry : hero->getLocationsQueue()) {
                EXPECT_EQ(entry.location, machine) << "the click sent the heroine elsewhere";
            }
            hero->clearOrders();
            if (level->getDraggedClient() != nullptr) play.screens.mouse(Mouse::Up, aim);
        }
        if (sandwich) {
            EXPECT_NE(machine->getState(), 3) << "no sandwich is being made";
        }
    }
    EXPECT_EQ(machines, 2);
}

INSTANTIATE_TEST_SUITE_P(LevelClicks, MachineButtons,
                         testing::Values(ClubCase{"Club1Level5", 5}, ClubCase{"Club2Level1", 12},
                                         ClubCase{"Club3Level1", 23}, ClubCase{"Club4Level10", 43}),
                         caseName<ClubCase>);

// A machine that holds a count of items, its dots read as the player reads them.
struct ChargesCase {
    const char* name;
    const char* machine;
    int32_t charges;
    // Taken with the drink buttons in turn, each a drink of its own; else by a click on it.
    bool drinkButtons;
};

class MachineCharges : public testing::TestWithParam<ChargesCase> {};

// Level 1.7 has every machine that counts its items. The heroine is sent for one item at a time
// and drops it into the bin before the next: each take puts out one dot, whichever drink it was;
// the last take leaves the machine dark with no dot lit, waiting for her refill; after the
// refill every dot is lit again.
TEST_P(MachineCharges, EachTakePutsOutOneDotAndTheRefillLightsThemAll) {
    const ChargesCase& row = GetParam();
    OpenLevel play;
    ASSERT_TRUE(play.open(7, false, false)) << play.screens.failure();
    GGameLevelScene* level = play.level();
    GLocationNode* machine = level->findLocation(NameId(row.machine));
    GLocationNode* bin = level->findLocation(NameId("RecycleBin"));
    ASSERT_NE(machine, nullptr);
    ASSERT_NE(bin, nullptr);
    ASSERT_TRUE(machine->isVisible() && bin->isVisible());
    // The heroine looked up each time: the start of the day puts on a new one.
    const auto held = [&] {
        int32_t items = 0;
        for (const NameId& item : level->getHero()->getCarriedItems())
            if (!item.isEmpty()) ++items;
        return items;
    };
    const auto idle = [&] {
        return level->getHero()->getLocationsQueue().empty() && !level->getHero()->isWalking();
    };
    const auto doneWithTake = [&] {
        const int32_t state = machine->getState();
        return state == kLocationReady || state == kLocationWantsRecharge;
    };
    // The new machine's introduction over, the level started again behind it, and the day on.
    ASSERT_TRUE(play.waitUntil(
        [&] {
            GGamePlayScene* hud = play.screens.hud();
            const SceneManager* screens = hud->getSceneManager();
            return !hud->isRestartPending() && hud->getCurrentTutorial() == nullptr &&
                   hud->isBriefingDone() && level->getElapsedTime() > 0 &&
                   (screens == nullptr || !screens->isInTransition(hud));
        },
        3000))
        << "the day never began";
    EXPECT_EQ(test::HeadlessPlayer::litChargeDots(machine), row.charges) << "not full at the start";

    for (int32_t take = 1; take <= row.charges; ++take) {
        SCOPED_TRACE("take " + std::to_string(take));
        if (row.drinkButtons) {
            const array<ControlNode*> buttons = machineButtons(machine);
            ASSERT_EQ(buttons.size(), 3u);
            play.click(play.middle(OpenLevel::firstPicture(buttons[(take - 1) % 3])));
        } else {
            play.click(play.middle(OpenLevel::figure(machine)));
        }
        ASSERT_TRUE(play.waitUntil([&] { return held() == 1 && idle() && doneWithTake(); }, 1500))
            << "the heroine took nothing";
        EXPECT_EQ(test::HeadlessPlayer::litChargeDots(machine), row.charges - take);
        play.click(play.middle(OpenLevel::figure(bin)));
        ASSERT_TRUE(play.waitUntil([&] { return held() == 0 && idle(); }, 1500))
            << "the bin took nothing";
    }
    EXPECT_EQ(machine->getState(), kLocationWantsRecharge) << "the empty machine still gives";
    EXPECT_EQ(test::HeadlessPlayer::litChargeDots(machine), 0) << "dots lit on the empty machine";

    const vector2di refill = row.drinkButtons
                                 ? play.machineBody(static_cast<GDrinksMachineNode*>(machine))
                                 : play.middle(OpenLevel::figure(machine));
    ASSERT_GE(refill.x, 0);
    play.click(refill);
    ASSERT_TRUE(play.waitUntil([&] { return machine->getState() == kLocationReady; }, 1000))
        << "the heroine never refilled it";
    EXPECT_EQ(test::HeadlessPlayer::litChargeDots(machine), row.charges)
        << "not full after the refill";
}

INSTANTIATE_TEST_SUITE_P(LevelClicks, MachineCharges,
                         testing::Values(ChargesCase{"Drinks", "DrinksMachine", 4, true},
                                         ChargesCase{"EnergyDrinks", "EnergyDrinkMachine", 2,
                                                     false},
                                         ChargesCase{"Towels", "TowelShelf", 5, false}),
                         caseName<ChargesCase>);

// A waiting client stood over a drink button, once drawn behind the button and once in front of
// it: a press at the button's middle goes to what the player sees there.
TEST(LevelClicks, APressGoesToTheButtonOrTheClientDrawnInFrontOfIt) {
    OpenLevel play;
    ASSERT_TRUE(play.open(5, false, false)) << play.screens.failure();
    GGameLevelScene* level = play.level();
    GClientNode* client = nullptr;
    ASSERT_TRUE(play.waitUntil([&] { return (client = play.waitingAtDoor()) != nullptr; }, 3000));
    ASSERT_TRUE(play.look(20));
    GLocationNode* machine = nullptr;
    for (GLocationNode* place : level->getLocations())
        if (place->isVisible() && place->isKindOf(kNodeTypeIdDrinksMachineNode) &&
            !machineButtons(place).empty())
            machine = place;
    ASSERT_NE(machine, nullptr);
    ControlNode* button = machineButtons(machine)[0];
    BaseNode* buttonPicture = OpenLevel::firstPicture(button);
    ASSERT_NE(buttonPicture, nullptr);
    const vector2di aim = play.middle(buttonPicture);
    // The depth of the button's front picture at its middle.
    const vector2di aimShown = play.window(aim);
    const vector3d aimAt(static_cast<float>(aimShown.x), static_cast<float>(aimShown.y), 0.0f);
    float buttonDepth = -1.0e30f;
    const std::function<void(BaseNode*)> front = [&](BaseNode* node) {
        if (node == nullptr || !node->isVisible()) return;
        if (node->isKindOf(kNodeTypeIdSpriteNode) &&
            static_cast<SpriteNode*>(node)->isDrawnAt(aimAt))
            buttonDepth = std::max(buttonDepth, node->getAbsoluteTransform()[14]);
        if (node->isKindOf(kNodeTypeIdControlNode))
            front(static_cast<ControlNode*>(node)->getTemplateRoot());
        for (BaseNode* child : node->getChildren())
            front(child);
    };
    front(button);
    ASSERT_GT(buttonDepth, -1.0e29f);

    for (const bool clientInFront : {false, true}) {
        SCOPED_TRACE(clientInFront ? "client in front" : "button in front");
        // Her figure's middle on the button's, her figure just behind or just before it.
        client->updateTransform();
        BaseNode* body = OpenLevel::figure(client);
        const vector2di middle = play.middle(body);
        vector3d stand = client->getPosition();
        stand.x += static_cast<float>(aim.x - middle.x);
        stand.y += static_cast<float>(aim.y - middle.y);
        stand.z += buttonDepth + (clientInFront ? 5.0f : -5.0f) - body->getAbsoluteTransform()[14];
        client->setPosition(stand);
        client->updateTransform();
        ASSERT_TRUE(GGameLevelScene::isNodeHit(client, aimAt)) << "she is not drawn over it";

        PressWatch watch(button);
        play.screens.mouse(Mouse::Move, aim);
        play.screens.mouse(Mouse::Down, aim);
        EXPECT_EQ(level->getDraggedClient(), clientInFront ? client : nullptr);
        play.screens.mouse(Mouse::Up, aim);
        play.game.update(20, 2);
        EXPECT_EQ(watch.pressed, !clientInFront);
        EXPECT_EQ(level->getDraggedClient(), nullptr);
        EXPECT_EQ(client->getClientState(), Waiting);
    }
}

}  // namespace
}  // namespace velmora
