// Clicks in a level as a player makes them on the fake window system, with the game's pictures
// placed where they are drawn: a seated client takes a click on anything drawn for her, a press
// on a waiting client takes her and no one else, a client is seated by a drag or, with the
// option on, by a click on her and a click on a free place, and the first day's tutorial sends
// the heroine with one click while its texts hold the clock.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/Profile.h"
#include "engine/core/Matrix4.h"
#include "engine/platform/PlatformMessage.h"
#include "engine/scene/SpriteNode.h"
#include "game/level/ClientNode.h"
#include "game/level/DeviceNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/HeroNode.h"
#include "game/level/LocationNode.h"
#include "game/level/StaffNode.h"
#include "game/screens/GamePlayScene.h"
#include "tests/game/application/AppTestSupport.h"
#include "tests/game/application/ScreensPlayer.h"
#include "tools/headless/HeadlessPlayer.h"

namespace velmora {
namespace {

using namespace vyk;
using Mouse = test::PlayerHost::Mouse;

// A level opened from the main menu by a player at that level, pop-ups closed.
struct OpenLevel {
    test::GameHarness game;
    test::ScreensPlayer screens{game};
    CProfile* player = nullptr;

    bool open(int32_t levelIndex, bool tutorial, bool dragViaClick) {
        test::FakeOpenGL::textures = true;
        if (!game.init()) return false;
        player = game.addCurrentPlayer(u"Ines");
        if (player == nullptr) return false;
        player->setBool("ShowTutorialOn", tutorial);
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
    // The first client waiting at the door, once she stands there.
    GClientNode* waitingAtDoor() const {
        for (GLocationNode* door : level()->getClientAppearLocations())
            for (GClientNode* client : door->getClients())
                if (client->getClientState() == Waiting && !client->isWalking()) return client;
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
    GClientNode* client = nullptr;
    ASSERT_TRUE(play.waitUntil([&] { return (client = play.waitingAtDoor()) != nullptr; }, 3000));
    ASSERT_TRUE(play.look(50));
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
                         [](const testing::TestParamInfo<SeatingCase>& info) {
                             return std::string(info.param.name);
                         });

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
    for (int32_t round = 0; round < 60 && !findThirsty(); ++round) {
        play.waitUntil([&] { return findThirsty() || play.waitingAtDoor() != nullptr; }, 500);
        if (thirsty != nullptr) break;
        GClientNode* client = play.waitingAtDoor();
        if (client == nullptr) continue;
        GLocationNode* place = nullptr;
        for (GLocationNode* candidate : play.level()->getLocations())
            if (place == nullptr && candidate->isVisible() && candidate->isFree() &&
                client->canBeServedAt(candidate))
                place = candidate;
        if (place == nullptr) continue;
        play.drag(client, place);
        play.game.update(20, 5);
    }
    ASSERT_NE(thirsty, nullptr) << "no client asked for a drink";
    play.game.update(20, 5);
    GHeroNode* hero = play.level()->getHero();
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(play.waitUntil([&] { return hero->getLocationsQueue().empty(); }, 3000));

    // A point of the machine's picture that no drink button covers.
    auto* body = static_cast<SpriteNode*>(OpenLevel::figure(machine));
    ASSERT_NE(body, nullptr);
    const vector2di middle = play.middle(body);
    vector2di aim(-1, -1);
    for (int32_t dy = 0; dy <= 60 && aim.x < 0; dy += 3) {
        for (const int32_t sign : {1, -1}) {
            const vector2di shown = play.window(vector2di(middle.x, middle.y + sign * dy));
            const vector3d at(static_cast<float>(shown.x), static_cast<float>(shown.y), 0.0f);
            if (!body->isDrawnAt(at)) continue;
            if (machine->getButtons() != nullptr && machine->getButtons()->isVisible() &&
                machine->getButtons()->hitTestTree(at) != nullptr)
                continue;
            aim = vector2di(middle.x, middle.y + sign * dy);
            break;
        }
    }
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

}  // namespace
}  // namespace velmora
