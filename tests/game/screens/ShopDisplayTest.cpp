// The upgrade shop over act-1 levels drawn by the OpenGL driver (Mesa's software renderer under
// a private Xvfb server), as a player sees it: the dimmed club behind the menu, the cards with
// their icons, an upgrade previewed on the level with its hint. Screenshots "shop_level3.png",
// "shop_level3_plants.png", "shop_level5.png", "shop_level5_pad.png", "shop_level5_hero.png"
// "shop_level5_bought.png", "shop_tutorial_welcome.png" and, for the club's own upgrades
// pointed at with the X server's pointer, "shop_up<n>_level<N>_on.png" and
// "shop_up<n>_level<N>_left.png", and the objects' level stars, "shop_level<N>_stars.png", are
// written to the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Dictionary.h"
#include "engine/content/Profile.h"
#include "engine/core/InputEvents.h"
#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/io/DiskFile.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/WriteFile.h"
#include "engine/io/XMLReader.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/UiNodeClasses.h"
#include "engine/video/Image.h"
#include "engine/video/VideoDriver.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LocationNode.h"
#include "game/level/UpgradeCatalogue.h"
#include "game/screens/ScreenNodeClasses.h"
#include "game/screens/ShopScene.h"
#include "game/screens/Tutorial.h"
#include "game/widgets/HintNode.h"
#include "game/widgets/ShopListNode.h"
#include "tests/support/ImageChecks.h"
#include "tests/support/LogFileCapture.h"
#include "tests/support/OpenGLTestDevice.h"
#include "tools/headless/LevelOpener.h"

// Last: X11's macros would rename what the headers above declare.
#include <SDL.h>
#include <SDL_syswm.h>

namespace velmora {
namespace {

using namespace vyk;

using vyk::test::writePng;

int32_t channel(color c, int shift) {
    return static_cast<int32_t>((c.getArgb() >> shift) & 0xFFu);
}

// Pixels of the box that are near the colour.
int32_t pixelsNear(const CImage* shot, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   color wanted) {
    int32_t count = 0;
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            const color c = shot->getPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            int32_t largest = 0;
            for (int shift = 0; shift < 24; shift += 8)
                largest = std::max(largest, std::abs(channel(c, shift) - channel(wanted, shift)));
            if (largest <= 30) ++count;
        }
    }
    return count;
}

// Where the pointer's last move that reached the device went; lets every event go on.
class MoveWatcher final : public CEventListener {
public:
    MoveWatcher() : CEventListener(kEventCategoryMouse) {}
    bool onEvent(CEvent* event) override {
        if (event->getTypeId() == CEventMouseMove::kTypeId) {
            const auto* move = static_cast<CEventMouse*>(event);
            x = move->getX();
            y = move->getY();
        }
        return false;
    }
    int32_t x = -1;
    int32_t y = -1;
};

// Warm gold (the glow and its sparkles) in the box: red well above blue, green not low (the
// magenta of a pot is not gold).
int32_t goldPixels(const CImage* shot, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t count = 0;
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            const color c = shot->getPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            if (channel(c, 16) - channel(c, 0) > 70 && channel(c, 8) > 100) ++count;
        }
    }
    return count;
}

class ShopDisplayTest : public testing::Test {
protected:
    void SetUp() override {
        device = vyk::test::createOpenGLTestDevice();
        ASSERT_TRUE(device);
        driver = device->getVideoDriver();
        ASSERT_NE(driver, nullptr);
        registerUiNodeClasses(getNodeFactory());
        registerScreenNodeClasses(getNodeFactory());
    }

    void TearDown() override {
        if (moves) device->removeListener(moves.get());
        moves.release();
        closeShop();
        device.release();
    }

    void closeShop() {
        if (menuLayer) device->removeListener(menuLayer.get());
        shop.release();
        if (menuLayer) {
            menuLayer->showScene(nullptr);
            menuLayer->OnUpdate(0);
            menuLayer->setTemplateCollection(nullptr);
        }
        menuLayer.release();
        setup.close();
        getDictionary()->clear();
    }

    // The level opened as the loading scene leaves it, the shop shown over it on the main layer;
    // with a player, the act's earlier purchases are hers.
    void openShop(int32_t levelIndex, int32_t money, const CProfile* player = nullptr) {
        ASSERT_TRUE(setup.open({.level = levelIndex, .player = player, .device = device.get()}))
            << setup.failure;
        auto reader = RefPtr<CXMLReader>::adopt(
            device->getFileSystem()->createXMLReader(stringw(u"strings/Dictionary.xml")));
        ASSERT_TRUE(reader);
        getDictionary()->readXml(reader.get());
        menuLayer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        menuLayer->setDevice(device.get());
        menuLayer->setDepthSort(true);
        ContentObject* templates = setup.content->load(
            kContentTypeSceneNode, stringw(u"scenes/TemplateCollection.vscn"), false);
        ASSERT_NE(templates, nullptr);
        menuLayer->setTemplateCollection(static_cast<TemplateCollectionNode*>(templates));
        templates->drop();
        ContentObject* loaded = setup.content->load(kContentTypeSceneNode,
                                                    stringw(u"scenes/GameShopScene.vscn"), false);
        ASSERT_NE(loaded, nullptr);
        ASSERT_TRUE(static_cast<BaseNode*>(loaded)->isKindOf(kNodeTypeIdGameShopScene));
        shop = RefPtr<GGameShopScene>::adopt(static_cast<GGameShopScene*>(loaded));
        ASSERT_TRUE(shop->open(setup.level.get(), setup.catalogue.get()));
        ASSERT_TRUE(menuLayer->showScene(shop.get()));
        run(400);
        // No player here: the purse is filled by hand.
        shop->setMoney(money);
        shop->refreshMoneyText();
        shop->refreshItemsList();
        run(400);
    }

    void run(int32_t ms) {
        for (int32_t t = 0; t < ms; t += 20) {
            if (CTimerManager* timer = menuLayer->getSceneTimer(shop.get())) timer->update(20);
            if (CTimerManager* timer = setup.layer->getSceneTimer(setup.level.get()))
                timer->update(20);
            menuLayer->OnUpdate(20);
            setup.layer->OnUpdate(20);
        }
    }

    RefPtr<CImage> draw(const char* file) {
        EXPECT_TRUE(driver->beginScene(true, true, color(0xFF000000u)));
        menuLayer->render(driver);
        EXPECT_TRUE(driver->endScene());
        auto shot = RefPtr<CImage>::adopt(driver->createScreenShot());
        if (shot) {
            const std::string path = std::string(VYK_BUILD_DIR) + "/" + file;
            EXPECT_TRUE(writePng(shot.get(), path)) << path;
            std::printf("screenshot: %s\n", path.c_str());
        }
        return shot;
    }

    // The X server's pointer moved onto the window pixel with xdotool, the device's loop run
    // until the move has come through to the shop's layer.
    bool pointAt(int32_t x, int32_t y) {
        if (!moves) {
            moves = RefPtr<MoveWatcher>::adopt(new MoveWatcher());
            device->addListener(moves.get(), 1);
        }
        // The window's events reach the shop's layer as the application's main layer.
        device->addListener(menuLayer.get(), 2);
        SDL_Window* window = nullptr;
        for (uint32_t id = 1; id < 64 && window == nullptr; ++id)
            window = SDL_GetWindowFromID(id);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
            info.subsystem != SDL_SYSWM_X11)
            return false;
        const std::string command =
            "xdotool mousemove --sync --window " +
            std::to_string(static_cast<unsigned long>(info.info.x11.window)) + " " +
            std::to_string(x) + " " + std::to_string(y);
        if (std::system(command.c_str()) != 0) return false;
        const auto arrived = [&]() { return moves->x == x && moves->y == y; };
        for (int32_t i = 0; i < 1000 && !arrived(); ++i) {
            device->run();
            if (!arrived()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return arrived();
    }

    int32_t indexOf(const char* name) const {
        const auto& items = shop->getItems();
        for (uint32_t i = 0; i < items.size(); ++i) {
            if (items[i]->getNext()->Name == NameId(name)) return static_cast<int32_t>(i);
        }
        return -1;
    }

    vyk::test::LogFileCapture log;
    RefPtr<CVYKDevice> device;
    IVideoDriver* driver = nullptr;
    test::LevelOpener setup;
    RefPtr<SceneManager> menuLayer;
    RefPtr<GGameShopScene> shop;
    RefPtr<MoveWatcher> moves;
};

// Level 3 sells the plants: pointing at their card shows them along the wall.
TEST_F(ShopDisplayTest, TheClubsPlantsShowOnTheWallWhilePreviewed) {
    openShop(3, 200);
    const int32_t plants = indexOf("Up1");
    ASSERT_GE(plants, 0);
    // The card shows its icon.
    GShopListNode* list = shop->getItemsList();
    ASSERT_NE(list, nullptr);
    const ListItem* item = list->getItem(plants);
    ASSERT_TRUE(item != nullptr && !item->images.empty() && item->images[0]);
    const auto idle = draw("shop_level3.png");
    ASSERT_TRUE(idle);
    shop->previewItem(plants);
    run(500);
    const auto previewed = draw("shop_level3_plants.png");
    ASSERT_TRUE(previewed);
    // The right plant's leaves (palette "green") in front of the far door.
    const color green(0xFF4CBB5Au);
    const int32_t before = pixelsNear(idle.get(), 942, 190, 998, 300, green);
    const int32_t after = pixelsNear(previewed.get(), 942, 190, 998, 300, green);
    std::printf("plant leaf pixels %d -> %d\n", before, after);
    EXPECT_LE(before, 20);
    EXPECT_GE(after, 300);
}

// Level 5 sells pads, the first pads' glow and the heroine's running shoes.
TEST_F(ShopDisplayTest, ObjectUpgradesShowOnTheLevelWithTheirHint) {
    openShop(5, 1000);
    ASSERT_GE(shop->getItems().size(), 4u);
    draw("shop_level5.png");
    const int32_t pad = indexOf("DancePad3");
    ASSERT_GE(pad, 0);
    shop->previewItem(pad);
    run(500);
    const auto padShot = draw("shop_level5_pad.png");
    ASSERT_TRUE(padShot);
    ASSERT_NE(shop->getHintNode(), nullptr);
    EXPECT_TRUE(shop->getHintNode()->isVisible());
    shop->endPreview();
    const int32_t hero = indexOf("Hero");
    ASSERT_GE(hero, 0);
    shop->previewItem(hero);
    run(500);
    draw("shop_level5_hero.png");
    shop->endPreview();
    run(300);
    ASSERT_TRUE(shop->buyItem(indexOf("DancePad3")));
    run(200);
    draw("shop_level5_bought.png");
    EXPECT_EQ(shop->getMoney(), 800);
}

// Level 5 offers the first pads' next step. In the shop each upgradable pad shows its level in
// stars with the step's price over it; previewing the step shows the new pad, two stars, over a
// glow. Screenshots "shop_level5_upgrade_display.png" and "shop_level5_pad_upgrade.png".
TEST_F(ShopDisplayTest, AnObjectShowsItsLevelAndPriceAndGlowsWhileItsUpgradeIsPreviewed) {
    openShop(5, 1000);
    GLocationNode* pad = setup.level->findLocation(NameId("DancePad1"));
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(pad->getUpLevelIcons(), nullptr);
    EXPECT_TRUE(pad->getUpLevelIcons()->isVisible());
    ASSERT_NE(pad->getPriceText(), nullptr);
    EXPECT_TRUE(pad->getPriceText()->isVisible());
    const std::string price(toUtf8(pad->getPriceText()->getText()).c_str());
    EXPECT_NE(price.find("150"), std::string::npos) << price;
    const auto idle = draw("shop_level5_upgrade_display.png");
    ASSERT_TRUE(idle);
    // The star over the pad, dimmed with the level behind the menu.
    const vector3d at = pad->getPosition();
    const auto x = static_cast<int32_t>(at.x);
    const auto y = static_cast<int32_t>(at.y);
    const color dimmedGold(0xFF805A0Cu);
    const int32_t star = pixelsNear(idle.get(), x - 10, y - 70, x + 10, y - 50, dimmedGold);
    std::printf("level star pixels %d\n", star);
    EXPECT_GE(star, 25);
    EXPECT_EQ(pad->getUpLevelIcons()->findChild(NameId("Level2"), 1), nullptr);

    const int32_t offer = indexOf("DancePad1");
    ASSERT_GE(offer, 0);
    shop->previewItem(offer);
    run(500);
    const auto previewed = draw("shop_level5_pad_upgrade.png");
    ASSERT_TRUE(previewed);
    ASSERT_NE(pad->getUpLevelIcons(), nullptr);
    EXPECT_NE(pad->getUpLevelIcons()->findChild(NameId("Level2"), 1), nullptr)
        << "the next step's two stars";
    ASSERT_NE(pad->getGlow(), nullptr);
    EXPECT_TRUE(pad->getGlow()->isVisible());
    const int32_t before = goldPixels(idle.get(), x - 110, y - 20, x + 110, y + 70);
    const int32_t after = goldPixels(previewed.get(), x - 110, y - 20, x + 110, y + 70);
    std::printf("glow pixels under the pad %d -> %d\n", before, after);
    EXPECT_GE(after, before + 300);
    shop->endPreview();
    run(400);
    draw("shop_level5_pad_upgrade_left.png");
    EXPECT_FALSE(pad->getGlow() != nullptr && pad->getGlow()->isVisible());
}

// Every object that shows its level in the shop has its stars where the player sees them, not
// under the shop's menu along the top: hiding the stars changes the read-back where each one is.
// Over the first shop with the sandwich machine and the last level's shop.
TEST_F(ShopDisplayTest, EveryObjectsLevelStarsShowOnTheLevel) {
    for (const int32_t levelIndex : {5, 43}) {
        SCOPED_TRACE(testing::Message() << "level " << levelIndex);
        // A device of its own for each: the content processors are set up once per device.
        if (levelIndex != 5) {
            TearDown();
            SetUp();
        }
        openShop(levelIndex, 0);
        const std::string stem = "shop_level" + std::to_string(levelIndex) + "_stars";
        const auto shown = draw((stem + ".png").c_str());
        ASSERT_TRUE(shown);
        std::vector<GLocationNode*> starred;
        for (GLocationNode* location : setup.level->getLocations()) {
            BaseNode* icons = location->getUpLevelIcons();
            if (location->isVisible() && icons != nullptr && icons->isVisible()) {
                starred.push_back(location);
                icons->setVisible(false);
            }
        }
        const auto hidden = draw((stem + "_hidden.png").c_str());
        ASSERT_TRUE(hidden);
        EXPECT_GE(starred.size(), 8u);
        bool sandwich = false;
        for (GLocationNode* location : starred) {
            SCOPED_TRACE(location->getName().getString().c_str());
            sandwich = sandwich || location->getName() == NameId("SandwichMachine");
            BaseNode* star = location->getUpLevelIcons()->findChild(NameId("Level1"), 1);
            ASSERT_NE(star, nullptr);
            // The star's picture lies right and below its corner.
            const vector3d at = star->getAbsoluteTransform().getTranslation();
            const auto x = static_cast<int32_t>(at.x);
            const auto y = static_cast<int32_t>(at.y);
            ASSERT_TRUE(x >= 4 && y >= 4 && x + 22 <= 1024 && y + 22 <= 768) << x << "," << y;
            int32_t changed = 0;
            for (int32_t py = y - 4; py < y + 22; ++py) {
                for (int32_t px = x - 4; px < x + 22; ++px) {
                    const color a =
                        shown->getPixel(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
                    const color b =
                        hidden->getPixel(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
                    int32_t largest = 0;
                    for (int shift = 0; shift < 24; shift += 8)
                        largest =
                            std::max(largest, std::abs(channel(a, shift) - channel(b, shift)));
                    if (largest > 30) ++changed;
                }
            }
            EXPECT_GE(changed, 60) << "the star at " << x << "," << y << " is not seen";
        }
        EXPECT_TRUE(sandwich) << "the sandwich machine shows no level";
    }
}

// The club's own upgrades have places on the wall, shown in the shop: the X server's pointer on
// one makes it glow, and leaving it sparkles there (the background plays Up<n>Back) while the
// upgrade has a step to sell.
TEST_F(ShopDisplayTest, AClubUpgradesPlaceGlowsUnderThePointerAndSparklesWhenLeft) {
    struct Case {
        int32_t level;
        const char* chain;
        // Where the player points (window pixels) and the box around the place.
        int32_t x, y, x0, y0, x1, y1;
        // A step already bought that ends the chain: no sparkle then.
        const char* bought;
    };
    const Case cases[] = {
        // The left plant's place: the right one's stands on the far door, whose wood reads as
        // gold already.
        {3, "Up1", 459, 250, 409, 180, 509, 312, nullptr},
        {6, "Up2", 642, 262, 590, 200, 674, 304, nullptr},
        {8, "Up3", 704, 214, 656, 170, 752, 258, nullptr},
        {8, "Up2", 642, 262, 590, 200, 674, 304, "Mirrors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.chain << " at level " << c.level << (c.bought ? " (chain ended)" : ""));
        // A device of its own for each: the content processors are set up once per device.
        if (&c != &cases[0]) {
            TearDown();
            SetUp();
        }
        openShop(c.level, 1000);
        if (c.bought != nullptr) {
            setup.catalogue->setCurrentByType(NameId(c.chain), NameId(c.bought));
            const UpgradeEntry* current = nullptr;
            const UpgradeEntry* next = nullptr;
            ASSERT_TRUE(setup.catalogue->getValues(NameId(c.chain), current, next));
            ASSERT_EQ(next, nullptr);
        }
        const std::string stem = std::string("shop_") + c.chain + "_level" +
                                 std::to_string(c.level) + (c.bought ? "_ended" : "");
        // Away from every place first: a floor point in front of the door.
        ASSERT_TRUE(pointAt(150, 700));
        run(300);
        const auto idle = draw((stem + "_idle.png").c_str());
        ASSERT_TRUE(idle);
        ASSERT_TRUE(pointAt(c.x, c.y));
        run(300);
        const auto on = draw((stem + "_on.png").c_str());
        ASSERT_TRUE(on);
        BaseNode* place = setup.level->getEnvUpgradeButtons() != nullptr
                              ? setup.level->getEnvUpgradeButtons()->findChild(NameId(c.chain), 1)
                              : nullptr;
        ASSERT_NE(place, nullptr) << "no place for " << c.chain;
        EXPECT_TRUE(static_cast<ControlNode*>(place)->isHovered());
        const int32_t idleGold = goldPixels(idle.get(), c.x0, c.y0, c.x1, c.y1);
        const int32_t onGold = goldPixels(on.get(), c.x0, c.y0, c.x1, c.y1);
        std::printf("%s: gold pixels %d idle, %d pointed at\n", stem.c_str(), idleGold, onGold);
        EXPECT_GE(onGold, idleGold + 300) << "the place does not glow";

        ASSERT_TRUE(pointAt(150, 700));
        EXPECT_FALSE(static_cast<ControlNode*>(place)->isHovered());
        // The glow has faded (200 ms); a sparkle would still show.
        run(300);
        const auto left = draw((stem + "_left.png").c_str());
        ASSERT_TRUE(left);
        const int32_t leftGold = goldPixels(left.get(), c.x0, c.y0, c.x1, c.y1);
        std::printf("%s: gold pixels %d just left\n", stem.c_str(), leftGold);
        // The background's pieces answering Up<n>Back play it now.
        const NameId back(std::string(c.chain).append("Back").c_str());
        int32_t playing = 0;
        for (BaseNode* child : setup.level->getBg()->getChildren()) {
            const NodeState* state = child->getCurrentState();
            if (state != nullptr && state->getName() == back && child->isVisible()) ++playing;
        }
        if (c.bought == nullptr) {
            EXPECT_GE(playing, 1) << "nothing plays " << back.getString().c_str();
            EXPECT_GE(leftGold, idleGold + 150) << "no sparkle where the pointer left";
        } else {
            EXPECT_EQ(playing, 0);
            EXPECT_LE(leftGold, idleGold + 50);
        }
        // The sparkle goes out.
        run(1000);
        const auto later = draw((stem + "_later.png").c_str());
        ASSERT_TRUE(later);
        EXPECT_LE(goldPixels(later.get(), c.x0, c.y0, c.x1, c.y1), idleGold + 50);
    }
}

// White of the arrow's chevron in the upper and in the lower half of its circle: the wide end
// of the chevron is where it points from.
std::pair<int32_t, int32_t> chevronHalves(const CImage* shot, const BaseNode* arrow) {
    vector3d corner(0.0f, 0.0f, 0.0f);
    arrow->getAbsoluteTransform().transformVector(corner);
    const auto x = static_cast<int32_t>(corner.x);
    const auto y = static_cast<int32_t>(corner.y);
    const color white(0xFFFFFFFFu);
    return {vyk::test::countNear(shot, x + 8, y + 10, x + 32, y + 20, white, 30),
            vyk::test::countNear(shot, x + 8, y + 20, x + 32, y + 30, white, 30)};
}

// The hints as a player sees them while pointing at the cards with the X server's pointer: the
// fourth pad beside the three of an act's opening club, its hint's arrow down at it; the wall
// pieces' hints under the mirror and the disco ball, their arrows turned up at them; then the
// next object's hint with its arrow down again. Screenshots "shop_level<N>_<offer>_hint.png".
TEST_F(ShopDisplayTest, EachHintsArrowPointsAtWhatItsOfferShows) {
    struct Case {
        int32_t level;
        const char* places;  // the Locations and Env records held
        const char* looks;
        const char* offer;
        bool up;
    };
    const Case cases[] = {
        {9, "DancePad3;DancePad1", "", "DancePad4", false},
        {6, "", "Up1;Plants", "Up2", true},
        {8, "", "Up1;Plants;Up2;Mirrors", "Up3", true},
    };
    CProfile player(nullptr, stringw(u"Vera"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offer << " at level " << c.level);
        // A device of its own for each: the content processors are set up once per device.
        if (&c != &cases[0]) {
            TearDown();
            SetUp();
        }
        // The opener starts the level, which reads the level's own records as a restart does.
        const std::string held = "Level" + std::to_string(c.level);
        player.setString((held + "Locations").c_str(), c.places);
        player.setString((held + "Env").c_str(), c.looks);
        openShop(c.level, 5000, &player);
        GShopListNode* list = shop->getItemsList();
        ASSERT_NE(list, nullptr);
        const auto cardOf = [&](const char* name) {
            // Drawn first: a card's place is brought up to date as the list is drawn.
            EXPECT_TRUE(driver->beginScene(true, true, color(0xFF000000u)));
            menuLayer->render(driver);
            EXPECT_TRUE(driver->endScene());
            const BaseNode* card = list->getElement(list->getElementIndex(indexOf(name)));
            vector3d middle(card->getBounds().x * 0.5f, card->getBounds().y * 0.5f, 0.0f);
            card->getAbsoluteTransform().transformVector(middle);
            return vector2di(static_cast<int32_t>(middle.x), static_cast<int32_t>(middle.y));
        };
        ASSERT_GE(indexOf(c.offer), 0);
        if (c.up) {
            // A pad's card pointed at first: its arrow was down.
            ASSERT_GE(indexOf("DancePad3"), 0);
            const vector2di card = cardOf("DancePad3");
            ASSERT_TRUE(pointAt(card.x, card.y));
            run(300);
        }
        const vector2di card = cardOf(c.offer);
        ASSERT_TRUE(pointAt(card.x, card.y));
        run(400);
        const std::string file =
            "shop_level" + std::to_string(c.level) + "_" + c.offer + "_hint.png";
        const auto shot = draw(file.c_str());
        ASSERT_TRUE(shot);
        GHintNode* hint = shop->getHintNode();
        ASSERT_TRUE(hint != nullptr && hint->isVisible() && hint->getArrow() != nullptr);
        const auto [upper, lower] = chevronHalves(shot.get(), hint->getArrow());
        std::printf("%s: chevron white %d above, %d below\n", file.c_str(), upper, lower);
        EXPECT_GE(upper + lower, 60) << "no arrow drawn";
        if (c.up)
            EXPECT_GT(lower, upper + 20) << "the arrow does not point up";
        else
            EXPECT_GT(upper, lower + 20) << "the arrow does not point down";
        if (c.up) {
            // On to the pad's card: the arrow turns down again.
            const vector2di back = cardOf("DancePad3");
            ASSERT_TRUE(pointAt(back.x, back.y));
            run(400);
            const auto again =
                draw(("shop_level" + std::to_string(c.level) + "_" + c.offer + "_then_pad_hint.png")
                         .c_str());
            ASSERT_TRUE(again);
            const auto [above, below] = chevronHalves(again.get(), hint->getArrow());
            EXPECT_GT(above, below + 20) << "the arrow stayed up";
        }
    }
}

// The first visit's tutorial over level 3: its window and the heroine beside it stand in front
// of the dimmed club, inside the shop. How its hints move on is played with real clicks by the
// first-visit test and the release program's shop test.
TEST_F(ShopDisplayTest, TheShopTutorialsWelcomeStandsInFrontOfTheClub) {
    openShop(3, 200);
    auto tutorial = RefPtr<GTutorial>::adopt(new GTutorial(
        shop->getSceneHolder(), menuLayer->getTemplateCollection(), setup.content.get()));
    auto reader = RefPtr<CXMLReader>::adopt(
        device->getFileSystem()->createXMLReader(stringw(u"levels/tutorials/ShopLevel3.xml")));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(tutorial->setScript(reader.get(), setup.level.get()));
    tutorial->restart();
    run(300);
    const auto welcome = draw("shop_tutorial_welcome.png");
    ASSERT_TRUE(welcome);
    BaseNode* window = tutorial->getWindow();
    ASSERT_NE(window, nullptr);
    // The window's slate panel and the heroine's club top (magenta) where the hint puts them.
    const vector3d at = window->getPosition();
    const auto x = static_cast<int32_t>(at.x);
    const auto y = static_cast<int32_t>(at.y);
    const int32_t paper = vyk::test::countNear(welcome.get(), x + 20, y + 10, x + 400, y + 140,
                                               color(0xFF38475Fu), 24);
    const int32_t top =
        vyk::test::countNear(welcome.get(), x - 180, y - 30, x, y + 180, color(0xFFD6336Cu), 24);
    std::printf("paper pixels %d, heroine top pixels %d\n", paper, top);
    // Most of the panel's box (380 x 130) is its slate.
    EXPECT_GT(paper, 30000);
    EXPECT_GT(top, 1000);
    tutorial->end();
}

}  // namespace
}  // namespace velmora
