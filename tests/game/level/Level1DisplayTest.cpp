// The setting-1 level drawn by the OpenGL driver in a real window (Mesa's software renderer
// under a private Xvfb server) while the heroine walks from her appear place to the drinks
// machine: her club top shows where she stands, before and after the walk. The screenshots are
// written to the build folder as "level1_hero_start.png" and "level1_hero_arrived.png".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/ContentManager.h"
#include "engine/core/EngineServices.h"
#include "engine/core/InputEvents.h"
#include "engine/core/Logger.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/Random.h"
#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/io/DiskFile.h"
#include "engine/io/WriteFile.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/Image.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/NullDriver.h"
#include "engine/video/VideoDriver.h"
#include "game/level/HeroNode.h"
#include "game/level/RecycleNode.h"
#include "game/level/SandwichMachineNode.h"
#include "game/level/StaffNode.h"
#include "game/level/SuperPadNode.h"
#include "game/widgets/EllipseSectorNode.h"
#include "tests/game/level/ClientTestSupport.h"
#include "tests/support/ImageChecks.h"
#include "tests/support/LogFileCapture.h"
#include "tests/support/OpenGLTestDevice.h"
#include "tools/headless/LevelOpener.h"

namespace velmora {
namespace {

using namespace vyk;

// The heroine's top (palette "magenta") and hair ("hair_4"); the drinks machine is magenta too,
// so her hair tells her apart there.
const color kTop(0xFFD6336Cu);
const color kHair(0xFFC0392Bu);

using vyk::test::colourDistance;
using vyk::test::writePng;

// Pixels within tolerance of the colour in the box from (x + left, y + top) to
// (x + right, y + bottom).
int32_t pixelsInBox(const CImage* shot, float x, float y, int32_t left, int32_t top, int32_t right,
                    int32_t bottom, color wanted, int32_t tolerance) {
    int32_t count = 0;
    for (int32_t dy = top; dy <= bottom; ++dy) {
        for (int32_t dx = left; dx <= right; ++dx) {
            const int32_t px = static_cast<int32_t>(x) + dx;
            const int32_t py = static_cast<int32_t>(y) + dy;
            if (px < 0 || py < 0 || px >= 1024 || py >= 768) continue;
            if (colourDistance(shot->getPixel(static_cast<uint32_t>(px), static_cast<uint32_t>(py)),
                               wanted) <= tolerance)
                ++count;
        }
    }
    return count;
}

// Pixels of a colour in the box over the torso (or, with head set, the head) of a character
// standing at (x, y).
int32_t pixelsAt(const CImage* shot, float x, float y, color wanted, bool head) {
    return pixelsInBox(shot, x, y, -8, head ? -76 : -46, 8, head ? -58 : -30, wanted, 24);
}

class Level1DisplayTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getNodeFactory(), nullptr);
        device = vyk::test::createOpenGLTestDevice();
        ASSERT_TRUE(device);
        driver = device->getVideoDriver();
        ASSERT_TRUE(setup.open({.device = device.get()})) << setup.failure;
    }
    void TearDown() override {
        setup.close();
        device.release();
    }

    // Frames as the game plays them: a step of the level, then a drawing of it (what starts
    // when first drawn, as a speed streak, moves on from there).
    void play(int32_t ms) {
        for (int32_t t = 0; t < ms; t += 20) {
            setup.run(20);
            EXPECT_TRUE(driver->beginScene(true, true, color(0xFF000000u)));
            setup.layer->render(driver);
            EXPECT_TRUE(driver->endScene());
        }
    }

    RefPtr<CImage> draw(const char* file) {
        EXPECT_TRUE(driver->beginScene(true, true, color(0xFF000000u)));
        setup.layer->render(driver);
        EXPECT_TRUE(driver->endScene());
        auto shot = RefPtr<CImage>::adopt(driver->createScreenShot());
        if (shot) {
            const std::string path = std::string(VYK_BUILD_DIR) + "/" + file;
            EXPECT_TRUE(writePng(shot.get(), path)) << path;
            std::printf("screenshot: %s\n", path.c_str());
        }
        return shot;
    }

    // Captures from before the level loads: the figures' frames are looked up then.
    vyk::test::LogFileCapture log;
    RefPtr<CVYKDevice> device;
    IVideoDriver* driver = nullptr;
    test::LevelOpener setup;
};

TEST_F(Level1DisplayTest, TheHeroineWalksToTheDrinksMachine) {
    GGameLevelScene* level = setup.level.get();
    setup.catalogue->setCurrentByType(NameId("DrinksMachine"), NameId("DrinksMachine1"));
    level->applyUpgrades(setup.catalogue.get(), false);
    level->updateDancePadsLayout();
    GHeroNode* hero = level->getHero();
    ASSERT_NE(hero, nullptr);
    GLocationNode* machine = level->findLocation(NameId("DrinksMachine"));
    ASSERT_NE(machine, nullptr);
    setup.layer->OnUpdate(0);

    const vector3d start = hero->getPosition();
    const auto first = draw("level1_hero_start.png");
    ASSERT_TRUE(first);

    hero->enqueueOrder(machine, NameId(), kOrderItems);
    ASSERT_TRUE(hero->isWalking());
    for (int32_t frame = 0; frame < 500 && hero->isWalking(); ++frame) {
        hero->OnUpdate(20);
        setup.layer->OnUpdate(20);
    }
    ASSERT_FALSE(hero->isWalking());
    const vector3d end = hero->getPosition();
    const auto second = draw("level1_hero_arrived.png");
    ASSERT_TRUE(second);

    // She stands on her spot in front of the machine.
    const vector2d spot = machine->getHeroMountPoint();
    EXPECT_FLOAT_EQ(end.x, machine->getPosition().x + spot.x);
    EXPECT_FLOAT_EQ(end.y, machine->getPosition().y + spot.y);

    const int32_t topBefore = pixelsAt(first.get(), start.x, start.y, kTop, false);
    const int32_t topAfter = pixelsAt(second.get(), start.x, start.y, kTop, false);
    const int32_t hairBefore = pixelsAt(first.get(), end.x, end.y, kHair, true);
    const int32_t hairAfter = pixelsAt(second.get(), end.x, end.y, kHair, true);
    std::printf("top pixels at the start %d -> %d, hair pixels at the machine %d -> %d\n",
                topBefore, topAfter, hairBefore, hairAfter);
    EXPECT_GE(topBefore, 40);
    EXPECT_LE(topAfter, topBefore / 4);
    EXPECT_GE(hairAfter, 20);
    EXPECT_LE(hairBefore, hairAfter / 4);
}

// A client of act 1 waiting at the dance pad with its hearts and wish bubble above its head: its
// pink top shows where it stands. Screenshot "level1_client_waiting.png".
TEST_F(Level1DisplayTest, AClientWaitsAtTheDancePadWithItsHeartsAndWish) {
    GGameLevelScene* level = setup.level.get();
    GLocationNode* pad = level->findLocation(NameId("DancePad1"));
    ASSERT_NE(pad, nullptr);
    const auto tree = test::wishTreeOf({{"Dance"}, {"CheckOut"}});
    GClientNode* client = test::clientFromTemplate(level, setup.layer.get(), setup.templates.get(),
                                                   *setup.configs, "Waver", tree.get());
    ASSERT_NE(client, nullptr);
    client->setColor(1);
    client->setHearts(3.5f);
    client->arriveAtLocation(pad);
    client->placeAtLocation();
    client->updateHeartIcons();
    setup.layer->OnUpdate(0);
    const auto shot = draw("level1_client_waiting.png");
    ASSERT_TRUE(shot);
    const vector3d at = client->getPosition();
    const int32_t top = pixelsAt(shot.get(), at.x, at.y, color(0xFFF7A1C4u), false);
    std::printf("client top pixels %d at %.0f;%.0f\n", top, at.x, at.y);
    EXPECT_GE(top, 40);
}

// The image textures of the sprites drawn in node's subtree (hidden branches left out).
void collectDrawnTextures(BaseNode* node, std::vector<const CImageTexture*>& out) {
    if (node == nullptr || !node->isVisible()) return;
    if (node->isKindOf(kNodeTypeIdSpriteNode)) {
        if (CAtlasTexture* image = static_cast<SpriteNode*>(node)->getImage())
            out.push_back(image->m_imageTexture.get());
    }
    for (BaseNode* child : node->getChildren())
        collectDrawnTextures(child, out);
}

// A client's figure, ring, hearts, wish bubble and wish icon come from one texture, so that the
// quads drawn between two clients share a material and the frame's draw calls do not grow with
// the clients; every wish icon a resource names is found there by the name the clients and staff
// ask for it. A client added to the frame costs less than one draw call on average (it may land
// between two of the club's own quads); with textures of their own its overlays cost two each.
TEST_F(Level1DisplayTest, ClientsAndTheirOverlaysAreDrawnFromOneTexture) {
    GGameLevelScene* level = setup.level.get();
    const char* places[] = {"DancePad1", "DancePad2", "FitnessPlace1", "MassageTable1"};
    const char* wishes[] = {"Dance", "Dance", "Fitness", "Massage"};
    std::vector<GClientNode*> clients;
    std::vector<uint32_t> draws;
    for (size_t i = 0; i < std::size(places); ++i) {
        GLocationNode* place = level->findLocation(NameId(places[i]));
        if (place == nullptr) continue;
        const auto tree = test::wishTreeOf({{wishes[i]}, {"CheckOut"}});
        GClientNode* client = test::clientFromTemplate(
            level, setup.layer.get(), setup.templates.get(), *setup.configs, "Waver", tree.get());
        ASSERT_NE(client, nullptr);
        client->setColor(static_cast<int32_t>(i % 4));
        client->setHearts(3.5f);
        client->arriveAtLocation(place);
        client->placeAtLocation();
        client->updateHeartIcons();
        clients.push_back(client);
        setup.layer->OnUpdate(0);
        draw("level1_clients_one_texture.png");
        draws.push_back(static_cast<CNullDriver*>(driver)->getDrawCallCount());
        std::printf("%s: %u draw calls\n", places[i], draws.back());
    }
    ASSERT_GE(clients.size(), 2u) << "too few of the places in level 1";

    std::vector<const CImageTexture*> textures;
    for (GClientNode* client : clients)
        collectDrawnTextures(client, textures);
    ASSERT_GE(textures.size(), 4 * clients.size()) << "figure, ring, hearts and wish per client";
    for (const CImageTexture* texture : textures)
        EXPECT_EQ(texture, textures[0]);
    EXPECT_LT(draws.back() - draws.front(), clients.size() - 1)
        << "draw calls per frame grow with the clients";

    CContentManager* content = setup.content.get();
    for (const auto& node : setup.configs->getResources()) {
        const std::string icon(node.value->IconName.c_str());
        const std::string name = "levels/common/Icons/" + icon + ".png";
        // Carried-only things (the rubbish) have no wish icon.
        if (icon.empty() || !std::filesystem::exists(std::string(VYK_ASSETS_DIR) + "/" + name))
            continue;
        ContentObject* found = content->getAtlasTexture(
            fromUtf8(name.c_str(), static_cast<uint32_t>(name.size())), true);
        auto* frame = dynamic_cast<CAtlasTexture*>(found);
        ASSERT_NE(frame, nullptr) << name;
        EXPECT_EQ(frame->m_imageTexture.get(), textures[0]) << name;
        found->drop();
    }
}

// Level 9 brings the super pad: a hip-hop dancer on it, the dance running with its first step
// answered right and the second step's button lit. Screenshot "level9_super_pad.png".
TEST_F(Level1DisplayTest, AClientDancesOnTheSuperPad) {
    GGameLevelScene* level = setup.level.get();
    ASSERT_TRUE(setup.switchLevel(9)) << setup.failure;
    auto* pad = dynamic_cast<GSuperPadNode*>(level->findLocation(NameId("SuperPad")));
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->isVisible());
    ASSERT_EQ(pad->getButtons().size(), 4u);
    const auto tree = test::wishTreeOf({{"SuperDance"}, {"CheckOut"}});
    GClientNode* client = test::clientFromTemplate(level, setup.layer.get(), setup.templates.get(),
                                                   *setup.configs, "HipHop", tree.get());
    ASSERT_NE(client, nullptr);
    client->arriveAtLocation(pad);
    client->updateHeartIcons();
    ASSERT_TRUE(pad->isDanceRunning());
    pad->onStepAnswered(true);
    pad->onStepFinished();
    ASSERT_TRUE(pad->isDanceRunning());
    for (int32_t frame = 0; frame < 20; ++frame) {
        level->getTimerManager()->update(20);
        setup.layer->OnUpdate(20);
    }
    const auto shot = draw("level9_super_pad.png");
    ASSERT_TRUE(shot);
    // The step's time runs in the sector beside the buttons.
    ASSERT_NE(pad->getProgressSector(), nullptr);
    pad->OnUpdate(1500);
    // The lit button shows its full colour; the others are dimmed.
    const int32_t steps = pad->getSteps()[0];
    const color colours[] = {color(0xFFD6336Cu), color(0xFF1FA3A3u), color(0xFFF0A818u),
                             color(0xFF4CBB5Au)};
    for (int32_t i = 0; i < 4; ++i) {
        const vector3d at =
            pad->getButtons()[static_cast<uint32_t>(i)]->getAbsoluteTransform().getTranslation();
        int32_t count = 0;
        for (int32_t dy = -12; dy <= 12; ++dy)
            for (int32_t dx = -12; dx <= 12; ++dx)
                if (colourDistance(shot->getPixel(static_cast<uint32_t>(at.x + dx),
                                                  static_cast<uint32_t>(at.y + dy)),
                                   colours[i]) <= 24)
                    ++count;
        std::printf("button %d at %.0f;%.0f: %d pixels of its colour\n", i, at.x, at.y, count);
        if (i == steps)
            EXPECT_GE(count, 60) << i;
        else
            EXPECT_LE(count, 10) << i;
    }

    // A click on the drawn lit button answers the step right.
    const vector3d lit =
        pad->getButtons()[static_cast<uint32_t>(steps)]->getAbsoluteTransform().getTranslation();
    const auto x = static_cast<int32_t>(lit.x);
    const auto y = static_cast<int32_t>(lit.y);
    for (const RefPtr<CEvent>& event : {RefPtr<CEvent>::adopt(new CEventMouseMove(x, y)),
                                        RefPtr<CEvent>::adopt(new CEventMouseLeftDown(x, y)),
                                        RefPtr<CEvent>::adopt(new CEventMouseLeftUp(x, y))})
        setup.layer->passToChildren(kDispatchChildrenThenOwn, event.get());
    setup.layer->OnUpdate(0);
    EXPECT_EQ(pad->getAnswersGiven(), 2);
    EXPECT_EQ(pad->getCorrectAnswers(), 2);
}

// Level 5 has the sandwich machine and the recycle bin: bread 2 and filling 3 chosen with the
// pointer over the machine, the cursor's rings on both buttons ("level5_sandwich_choice.png"),
// then the made sandwich's icon over the machine ("level5_sandwich_ready.png").
TEST_F(Level1DisplayTest, TheSandwichMachineShowsTheChoiceAndTheMadeSandwich) {
    GGameLevelScene* level = setup.level.get();
    ASSERT_TRUE(setup.switchLevel(5)) << setup.failure;
    auto* machine =
        static_cast<GSandwichMachineNode*>(level->findLocation(NameId("SandwichMachine")));
    ASSERT_NE(machine, nullptr);
    ASSERT_TRUE(machine->isKindOf(kNodeTypeIdSandwichMachineNode));
    ASSERT_TRUE(machine->isVisible());
    GLocationNode* bin = level->findLocation(NameId("RecycleBin"));
    ASSERT_NE(bin, nullptr);
    ASSERT_TRUE(bin->isVisible());
    const auto press = [&](const char* name) {
        BaseNode* button = machine->getButtons()->findChild(NameId(name), 1);
        ASSERT_NE(button, nullptr) << name;
        RefPtr<CEventNodeControlSignal> signal =
            RefPtr<CEventNodeControlSignal>::adopt(new CEventNodeControlSignal(button));
        machine->onChoiceButtonPressed(signal.get());
    };
    // One frame drawn first: the pointer is tested against where the machine was drawn.
    EXPECT_TRUE(driver->beginScene(true, true, color(0xFF000000u)));
    setup.layer->render(driver);
    EXPECT_TRUE(driver->endScene());
    const vector3d at = machine->getPosition();
    RefPtr<CEventMouseMove> over = RefPtr<CEventMouseMove>::adopt(
        new CEventMouseMove(static_cast<int32_t>(at.x) + 50, static_cast<int32_t>(at.y) - 60));
    machine->updateCursor(over.get());
    press("Sandwich2L");
    press("Sandwich3R");
    const auto run = [&](int32_t ms) {
        for (int32_t t = 0; t < ms; t += 20) {
            if (CTimerManager* timers = level->getTimerManager()) timers->update(20);
            setup.layer->OnUpdate(20);
        }
    };
    run(20);
    run(380);
    // The window's own pointer may stand elsewhere and hide the cursor: ours is over the machine.
    machine->updateCursor(over.get());
    run(200);
    EXPECT_TRUE(machine->getCursor()->isVisible());
    EXPECT_TRUE(machine->getMakeButton()->isVisible());
    const auto choosing = draw("level5_sandwich_choice.png");
    ASSERT_TRUE(choosing);
    // The bread ring (magenta) stands round the second bread button: its top edge.
    const int32_t ring = pixelsAt(choosing.get(), at.x + 49, at.y - 129 + 38, kTop, false);
    std::printf("bread ring pixels %d\n", ring);
    EXPECT_GE(ring, 8);

    press("SandwichMake");
    run(12000);
    EXPECT_EQ(machine->getState(), kLocationReady);
    ASSERT_TRUE(machine->getIcon()->isVisible());
    EXPECT_NE(machine->getIcon()->getImage(), nullptr);
    const auto ready = draw("level5_sandwich_ready.png");
    ASSERT_TRUE(ready);
}

// Level 6 hires the masseur: a client on the massage table is sent on, the masseur walks over
// and kneads, his mint tunic drawn where he stands ("level6_masseur_works.png"). Level 9 adds
// the fitness trainer in his dark teal tracksuit at his place ("level9_fitness_trainer.png").
TEST_F(Level1DisplayTest, TheHiredStaffAreDrawnAtWork) {
    GGameLevelScene* level = setup.level.get();
    // The queue's clients and the staff's idle looks draw from the shared generator.
    CEngineServices* services = getEngineServices();
    if (services != nullptr && services->getRandom() != nullptr) services->getRandom()->seed(27);
    const auto openLevel = [&](int32_t index) {
        ASSERT_TRUE(setup.switchLevel(index)) << setup.failure;
    };
    const auto run = [&](int32_t ms) {
        for (int32_t t = 0; t < ms; t += 20) {
            if (CTimerManager* timers = level->getTimerManager()) timers->update(20);
            setup.layer->OnUpdate(20);
        }
    };
    const auto shownFrame = [](GStaffNode* staff) {
        BaseNode* body = staff->findChild(NameId("Body"), 1);
        CAtlasTexture* image = body != nullptr && body->isKindOf(kNodeTypeIdSpriteNode)
                                   ? static_cast<SpriteNode*>(body)->getImage()
                                   : nullptr;
        return image != nullptr ? std::string(toUtf8(image->m_baseName).c_str()) : std::string();
    };
    // The staff member shows the frames and its clothes' colour where it stands.
    const auto expectDrawn = [&](GStaffNode* staff, const char* frames, const char* file,
                                 color clothes) {
        EXPECT_EQ(shownFrame(staff), frames);
        const auto shot = draw(file);
        ASSERT_TRUE(shot);
        const vector3d at = staff->getPosition();
        const int32_t count = pixelsAt(shot.get(), at.x, at.y, clothes, false);
        std::printf("%s: %d pixels of its clothes at %.0f;%.0f\n", frames, count, at.x, at.y);
        EXPECT_GE(count, 40);
    };

    openLevel(6);
    GStaffNode* masseur = level->findStaff(NameId("Masseur"));
    ASSERT_NE(masseur, nullptr);
    EXPECT_EQ(shownFrame(masseur), "masseur_Stand_");
    GLocationNode* table = level->findLocation(NameId("MassageTable1"));
    ASSERT_NE(table, nullptr);
    const auto tree = test::wishTreeOf({{"Massage"}, {"CheckOut"}});
    GClientNode* client = test::clientFromTemplate(level, setup.layer.get(), setup.templates.get(),
                                                   *setup.configs, "Waver", tree.get());
    ASSERT_NE(client, nullptr);
    client->arriveAtLocation(table);
    client->placeAtLocation();
    client->updateHeartIcons();
    for (int32_t t = 0; t < 5000 && client->getClientState() != ReadyForService; t += 20)
        run(20);
    ASSERT_EQ(client->getClientState(), ReadyForService);
    ASSERT_TRUE(level->sendClientOn(client, false));
    for (int32_t t = 0; t < 10000 && masseur->getStaffState() != kStaffWorking; t += 20) {
        masseur->OnUpdate(20);
        run(20);
    }
    ASSERT_EQ(masseur->getStaffState(), kStaffWorking);
    run(300);
    // Mint tunic.
    expectDrawn(masseur, "masseur_Massage_", "level6_masseur_works.png", color(0xFF8FE3CFu));

    openLevel(9);
    GStaffNode* trainer = level->findStaff(NameId("Fitness"));
    ASSERT_NE(trainer, nullptr);
    setup.layer->OnUpdate(0);
    // Dark teal tracksuit.
    expectDrawn(trainer, "trainer_Stand_", "level9_fitness_trainer.png", color(0xFF136B6Bu));
}

// The four client kinds of act 1 standing in a row on the floor ("level1_client_kinds.png"):
// each is told apart at a glance, not only by the colour of its top but by its outline (build,
// hair, hat, skirt), so no two kinds cover the same pixels over the floor.
TEST_F(Level1DisplayTest, EachClientKindHasItsOwnFigure) {
    GGameLevelScene* level = setup.level.get();
    setup.layer->OnUpdate(0);
    const auto empty = draw("level1_floor.png");
    ASSERT_TRUE(empty);
    struct Kind {
        const char* name;
        color top;
    };
    const Kind kinds[] = {{"Waver", color(0xFFF7A1C4u)},
                          {"Cwalk", color(0xFF1FA3A3u)},
                          {"StreetDancer", color(0xFFFF8A3Du)},
                          {"HipHop", color(0xFF4CBB5Au)}};
    const auto tree = test::wishTreeOf({{"Dance"}, {"CheckOut"}});
    std::vector<vector3d> spots;
    for (size_t i = 0; i < std::size(kinds); ++i) {
        GClientNode* client =
            test::clientFromTemplate(level, setup.layer.get(), setup.templates.get(),
                                     *setup.configs, kinds[i].name, tree.get());
        ASSERT_NE(client, nullptr) << kinds[i].name;
        const vector3d at(520.0f + 120.0f * static_cast<float>(i), 700.0f, 700.0f);
        client->setPosition(at);
        client->setTreeState(NameId("Stand"));
        spots.push_back(at);
    }
    setup.layer->OnUpdate(0);
    const auto shot = draw("level1_client_kinds.png");
    ASSERT_TRUE(shot);

    // Which pixels of the 64 x 96 frame over each feet point the figure changed.
    const auto outline = [&](const vector3d& at) {
        std::vector<bool> mask;
        for (int32_t dy = -95; dy <= 0; ++dy)
            for (int32_t dx = -32; dx < 32; ++dx) {
                const auto x = static_cast<uint32_t>(static_cast<int32_t>(at.x) + dx);
                const auto y = static_cast<uint32_t>(static_cast<int32_t>(at.y) + dy);
                mask.push_back(colourDistance(shot->getPixel(x, y), empty->getPixel(x, y)) > 40);
            }
        return mask;
    };
    std::vector<std::vector<bool>> outlines;
    for (size_t i = 0; i < std::size(kinds); ++i) {
        const int32_t top = pixelsAt(shot.get(), spots[i].x, spots[i].y, kinds[i].top, false);
        std::printf("%s: %d pixels of its top\n", kinds[i].name, top);
        EXPECT_GE(top, 40) << kinds[i].name;
        outlines.push_back(outline(spots[i]));
    }
    for (size_t a = 0; a < outlines.size(); ++a) {
        for (size_t b = a + 1; b < outlines.size(); ++b) {
            int32_t differing = 0;
            for (size_t k = 0; k < outlines[a].size(); ++k)
                if (outlines[a][k] != outlines[b][k]) ++differing;
            std::printf("%s / %s: outlines differ in %d pixels\n", kinds[a].name, kinds[b].name,
                        differing);
            EXPECT_GE(differing, 150) << kinds[a].name << " / " << kinds[b].name;
        }
    }
}

// Level 5's sandwiches in the wish bubbles of three clients standing in a row, each asking for
// cheese on another bread ("level5_bread_wishes.png"): the breads are told apart by their shape,
// not only by their shade, so the pixels each icon changes in its bubble differ from one bubble
// to the next.
TEST_F(Level1DisplayTest, TheBreadsOfTheSandwichWishesDifferInShape) {
    ASSERT_TRUE(setup.switchLevel(5)) << setup.failure;
    GGameLevelScene* level = setup.level.get();
    std::vector<RefPtr<ClientWishListConfig>> wishes;
    std::vector<GClientNode*> clients;
    for (const char* sandwich : {"Sandwich11", "Sandwich21", "Sandwich31"}) {
        wishes.push_back(test::wishTreeOf({{sandwich}}));
        GClientNode* client =
            test::clientFromTemplate(level, setup.layer.get(), setup.templates.get(),
                                     *setup.configs, "Waver", wishes.back().get());
        ASSERT_NE(client, nullptr);
        const float x = 560.0f + 120.0f * static_cast<float>(clients.size());
        client->setPosition(vector3d(x, 700.0f, 700.0f));
        client->setTreeState(NameId("Stand"));
        clients.push_back(client);
    }
    setup.layer->OnUpdate(0);
    // The bubbles at their full size.
    const std::function<void(BaseNode*)> finish = [&](BaseNode* node) {
        node->stopAllStates(true);
        for (BaseNode* child : node->getChildren())
            finish(child);
    };
    for (GClientNode* client : clients)
        finish(client);
    std::vector<SpriteNode*> icons;
    for (GClientNode* client : clients) {
        SpriteNode* icon = nullptr;
        if (BaseNode* holder = client->findChild(NameId("Icons"), 1)) {
            for (BaseNode* slot : holder->getChildren()) {
                BaseNode* sprite = slot->findChild(NameId("Icon"), 1);
                if (icon == nullptr && slot->isVisible() && sprite != nullptr &&
                    sprite->isKindOf(kNodeTypeIdSpriteNode))
                    icon = static_cast<SpriteNode*>(sprite);
            }
        }
        ASSERT_NE(icon, nullptr) << "no wish shown";
        icons.push_back(icon);
    }
    for (SpriteNode* icon : icons)
        icon->setVisible(false);
    setup.layer->OnUpdate(0);
    const auto bare = draw("level5_bread_bubbles.png");
    ASSERT_TRUE(bare);
    for (SpriteNode* icon : icons)
        icon->setVisible(true);
    setup.layer->OnUpdate(0);
    const auto shot = draw("level5_bread_wishes.png");
    ASSERT_TRUE(shot);

    // Which pixels of its box each icon changed in the bubble.
    std::vector<std::vector<bool>> shapes;
    for (const SpriteNode* icon : icons) {
        vector3d corner(0.0f, 0.0f, 0.0f);
        icon->getAbsoluteTransform().transformVector(corner);
        const vector3d size = icon->getBounds();
        std::vector<bool> mask;
        int32_t drawn = 0;
        for (int32_t dy = 0; dy < static_cast<int32_t>(size.y); ++dy) {
            for (int32_t dx = 0; dx < static_cast<int32_t>(size.x); ++dx) {
                const auto x = static_cast<uint32_t>(static_cast<int32_t>(corner.x) + dx);
                const auto y = static_cast<uint32_t>(static_cast<int32_t>(corner.y) + dy);
                mask.push_back(colourDistance(shot->getPixel(x, y), bare->getPixel(x, y)) > 40);
                drawn += mask.back() ? 1 : 0;
            }
        }
        EXPECT_GE(drawn, 300) << "a sandwich drawn in the bubble";
        shapes.push_back(mask);
    }
    for (size_t a = 0; a < shapes.size(); ++a) {
        for (size_t b = a + 1; b < shapes.size(); ++b) {
            int32_t differing = 0;
            for (size_t k = 0; k < shapes[a].size() && k < shapes[b].size(); ++k)
                if (shapes[a][k] != shapes[b][k]) ++differing;
            std::printf("bread %zu / bread %zu: shapes differ in %d pixels\n", a + 1, b + 1,
                        differing);
            EXPECT_GE(differing, 80) << "bread " << a + 1 << " / bread " << b + 1;
        }
    }
}

// Level 3's drinks: the heroine carries a mint drink in her right hand and a towel in her
// left, drawn as what they are over her hands, in front while she faces down and dimmed behind
// her while she walks away ("level3_hero_carries.png").
TEST_F(Level1DisplayTest, TheHeroineCarriesTheItemsAsTheyLook) {
    GGameLevelScene* level = setup.level.get();
    setup.catalogue->loadPurchases(3, string("Level1"), nullptr);
    ASSERT_TRUE(level->setLevelFromIndex(*setup.levels, 3));
    level->resetLevel(true);
    level->applyUpgrades(setup.catalogue.get(), false);
    level->updateDancePadsLayout();
    // A busy moment: the day's first clients are let in and walk to their places.
    CEngineServices* services = getEngineServices();
    if (services != nullptr && services->getRandom() != nullptr) services->getRandom()->seed(7);
    level->createQueueClients(level->getLevelConfig()->Queue, setup.templates.get());
    level->resetLevel(true);
    level->applyUpgrades(setup.catalogue.get(), false);
    level->updateDancePadsLayout();
    level->releaseAllWaitingClients();
    for (int32_t t = 0; t < 6000; t += 20) {
        if (CTimerManager* timers = level->getTimerManager()) timers->update(20);
        setup.layer->OnUpdate(20);
    }
    GHeroNode* hero = level->getHero();
    ASSERT_NE(hero, nullptr);
    ASSERT_GE(hero->carriedItems().size(), 2u);
    hero->carriedItems()[0] = NameId("Drink3");
    hero->carriedItems()[1] = NameId("Towel");
    hero->setTreeState(NameId("StandLR1"));
    hero->refreshCarriedIcons();
    setup.layer->OnUpdate(20);
    const auto shot = draw("level3_hero_carries.png");
    ASSERT_TRUE(shot);
    // The drink's mint over her right hand (screen left), the towel's pink over her left.
    const vector3d at = hero->getPosition();
    const auto count = [&](const CImage* image, float x, color wanted) {
        int32_t n = 0;
        for (int32_t dy = -58; dy <= -34; ++dy)
            for (int32_t dx = -10; dx <= 10; ++dx)
                if (colourDistance(image->getPixel(static_cast<uint32_t>(at.x + x + dx),
                                                   static_cast<uint32_t>(at.y + dy)),
                                   wanted) <= 24)
                    ++n;
        return n;
    };
    const color mint(0xFF8FE3CFu);
    const color pink(0xFFF7A1C4u);
    const int32_t drink = count(shot.get(), -12.0f, mint);
    const int32_t towel = count(shot.get(), 12.0f, pink);
    std::printf("drink pixels %d, towel pixels %d\n", drink, towel);
    EXPECT_GE(drink, 25);
    EXPECT_GE(towel, 40);

    // Walking away she holds them in front of her: they show dimmed, behind her.
    hero->setDirection(vector2d(0.0f, -1.0f));
    setup.layer->OnUpdate(20);
    const auto away = draw("level3_hero_carries_away.png");
    ASSERT_TRUE(away);
    EXPECT_LT(count(away.get(), -12.0f, mint), drink / 2);
}

// The log's lines that report content the game asked for and did not find.
std::string missingContent(const std::string& log) {
    std::string lines;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        if (line.find("Could not load") != std::string::npos) lines += line + "\n";
        start = end + 1;
    }
    return lines;
}

// Every level of act 1 opened as the game opens it and its first 30 s played: the clients
// come in and animate, the heroine walks, the staff work. Every flip-book frame the figures'
// animations name must be there, so the log reports no content missing.
TEST_F(Level1DisplayTest, EveryAct1LevelPlaysWithoutAMissingFrame) {
    // The fixture's log capture began before the level and its templates loaded.
    GGameLevelScene* level = setup.level.get();
    CEngineServices* services = getEngineServices();
    if (services != nullptr && services->getRandom() != nullptr) services->getRandom()->seed(7);
    for (int32_t index = 1; index <= 11; ++index) {
        SCOPED_TRACE("level " + std::to_string(index));
        setup.catalogue->loadPurchases(index, string("Level1"), nullptr);
        ASSERT_TRUE(level->setLevelFromIndex(*setup.levels, index));
        level->createQueueClients(level->getLevelConfig()->Queue, setup.templates.get());
        level->resetLevel(true);
        level->applyUpgrades(setup.catalogue.get(), false);
        level->updateDancePadsLayout();
        level->releaseAllWaitingClients();
        for (int32_t t = 0; t < 30000; t += 20) {
            if (CTimerManager* timers = level->getTimerManager()) timers->update(20);
            setup.layer->OnUpdate(20);
        }
        if (index == 3 || index == 10) draw(index == 3 ? "level3_busy.png" : "level10_busy.png");
    }
    const std::string missing = missingContent(log.text());
    EXPECT_TRUE(missing.empty()) << missing.substr(0, 3000);
    // The capture saw the game's own log.
    vyk::getLogger()->logNarrow(string("act 1 played"), kLogWarning);
    EXPECT_TRUE(log.contains("act 1 played"));
}

// A client of the kind from the level's templates, placed at the place in the colour given, as
// a drop places it; no item asked for during its service.
GClientNode* placeClient(test::LevelOpener& setup, const char* kind,
                         const RefPtr<ClientWishListConfig>& tree, const char* place,
                         int32_t colour) {
    GGameLevelScene* level = setup.level.get();
    GLocationNode* location = level->findLocation(NameId(place));
    GClientNode* client = test::clientFromTemplate(level, setup.layer.get(), setup.templates.get(),
                                                   *setup.configs, kind, tree.get());
    if (location == nullptr || client == nullptr) return nullptr;
    client->setColor(colour);
    location->setColor(colour);
    client->arriveAtLocation(location);
    client->placeAtLocation();
    client->itemRequests().clear();
    client->setCurrentItemIndex(-1);
    return client;
}

// Pixels of the colour within radius of (x, y).
int32_t pixelsNear(const CImage* shot, float x, float y, int32_t radius, color wanted) {
    return pixelsInBox(shot, x, y, -radius, -radius, radius, radius, wanted, 30);
}

// A cwalk waiting on the second pad chats with the waver dancing on the first: its talk cloud
// (three coloured dots of chatter) sets off at the cwalk and comes to hang by the waver's head.
// Screenshots "level1_talk_cloud_flying.png" on the way and "level1_talk_cloud.png" there.
TEST_F(Level1DisplayTest, ATalkCloudFliesFromAChattingClientToItsNeighbour) {
    // Level 2 brings the second pad.
    ASSERT_TRUE(setup.switchLevel(2)) << setup.failure;
    const auto dance = test::wishTreeOf({{"Dance"}, {"CheckOut"}});
    GClientNode* waver = placeClient(setup, "Waver", dance, "DancePad1", 1);
    ASSERT_NE(waver, nullptr);
    // No fitness on a pad: the cwalk waits there, and chats after 4 s.
    const auto fitness = test::wishTreeOf({{"Fitness"}, {"CheckOut"}});
    GClientNode* cwalk = placeClient(setup, "Cwalk", fitness, "DancePad2", 3);
    ASSERT_NE(cwalk, nullptr);
    for (int32_t ms = 0; ms < 4500 && !cwalk->isTalking(); ms += 20)
        setup.run(20);
    ASSERT_TRUE(cwalk->isTalking());
    // The cloud's picture hangs 40 left of and 84 above the listener's feet.
    const vector3d there = waver->getPosition() + vector3d(-40.0f, -84.0f, 0.0f);
    const color teal(0xFF1FA3A3u);
    const color magenta(0xFFD6336Cu);
    const color gold(0xFFF0A818u);

    setup.run(200);
    const auto flying = draw("level1_talk_cloud_flying.png");
    ASSERT_TRUE(flying);
    EXPECT_LT(pixelsNear(flying.get(), there.x, there.y, 14, teal), 3) << "not there yet";
    // On its way it is between the two, on the line from the cwalk to where it will hang.
    const vector3d back = cwalk->getPosition() - waver->getPosition();
    int32_t seen = 0;
    for (float x = there.x + 10.0f; x < there.x + back.x; x += 5.0f)
        seen += pixelsNear(flying.get(), x, there.y + (x - there.x) / back.x * back.y, 3, teal);
    EXPECT_GT(seen, 6);

    setup.run(600);
    const auto arrived = draw("level1_talk_cloud.png");
    ASSERT_TRUE(arrived);
    for (const color dot : {magenta, teal, gold}) {
        const int32_t count = pixelsNear(arrived.get(), there.x, there.y, 14, dot);
        std::printf("cloud dot %08x: %d px at %.0f;%.0f\n", dot.getArgb(), count, there.x, there.y);
        EXPECT_GE(count, 8);
    }
}

// The heart flying in the level's effects holder (a magnet carrying it), or null.
BaseNode* flyingHeart(GGameLevelScene* level) {
    BaseNode* effects = level->getEffectsHolder();
    if (effects == nullptr) return nullptr;
    for (BaseNode* node : effects->getChildren()) {
        if (node->isKindOf(kNodeTypeIdMagnetMovableNode) && !node->getChildren().empty())
            return node;
    }
    return nullptr;
}

// Pixels of the colour in the box from (x + left, y + top) to (x + right, y + bottom).
int32_t pixelsOver(const CImage* shot, const vector3d& at, int32_t left, int32_t top, int32_t right,
                   int32_t bottom, color wanted) {
    return pixelsInBox(shot, at.x, at.y, left, top, right, bottom, wanted, 30);
}

const color kHeartRed(0xFFE0314Bu);
const color kStreakGold(0xFFFFD27Au);

// A street dancer placed on the pad beside a dancing waver: his ability comes on, hearts circling
// him and speed streaks shooting off him; then a heart he gives leaves them and flies to the
// waver's hearts. Screenshots "ability_street_dancer_off.png", "ability_street_dancer.png" and
// "ability_heart_flying.png".
TEST_F(Level1DisplayTest, AStreetDancersAbilityShowsAndHisHeartFliesToHisNeighbour) {
    ASSERT_TRUE(setup.switchLevel(2)) << setup.failure;
    // Each client owns its wishes: a finished wish leaves its client's tree.
    const auto dance = test::wishTreeOf({{"Dance"}, {"CheckOut"}});
    const auto dance2 = test::wishTreeOf({{"Dance"}, {"CheckOut"}});
    GClientNode* waver = placeClient(setup, "Waver", dance, "DancePad1", 1);
    GClientNode* dancer = placeClient(setup, "StreetDancer", dance2, "DancePad2", 3);
    ASSERT_TRUE(waver != nullptr && dancer != nullptr);
    waver->setHearts(2.0f);
    waver->updateHeartIcons();
    setup.run(100);
    const vector3d at = dancer->getPosition();
    const auto off = draw("ability_street_dancer_off.png");
    ASSERT_TRUE(off);

    dancer->onDancePadArrival();
    EXPECT_GT(waver->getStreetDancerMul(), 1.0f);
    play(700);
    const auto on = draw("ability_street_dancer.png");
    ASSERT_TRUE(on);

    // The hearts circle his chest, the streaks fly off around him.
    const int32_t heartsBefore = pixelsOver(off.get(), at, -40, -70, 40, -20, kHeartRed);
    const int32_t heartsAfter = pixelsOver(on.get(), at, -40, -70, 40, -20, kHeartRed);
    // The streaks' gold heads beside him, left and right of his body.
    const auto streaks = [&](const CImage* shot) {
        return pixelsOver(shot, at, -100, -50, -18, 0, kStreakGold) +
               pixelsOver(shot, at, 18, -50, 100, 0, kStreakGold);
    };
    const int32_t streaksBefore = streaks(off.get());
    const int32_t streaksAfter = streaks(on.get());
    std::printf("ability hearts %d -> %d, streaks %d -> %d\n", heartsBefore, heartsAfter,
                streaksBefore, streaksAfter);
    EXPECT_LE(heartsBefore, 10);
    EXPECT_GE(heartsAfter, 80);
    EXPECT_LE(streaksBefore, 5);
    EXPECT_GE(streaksAfter, 20);

    dancer->sendHeartTo(waver, 1.0f);
    waver->addHearts(1.0f);
    BaseNode* heart = flyingHeart(setup.level.get());
    ASSERT_NE(heart, nullptr) << "the dancer's ability holds no hearts to give";
    setup.run(200);
    const auto flying = draw("ability_heart_flying.png");
    ASSERT_TRUE(flying);
    const vector3d there = heart->getAbsoluteTransform().getTranslation();
    const int32_t seen = pixelsOver(flying.get(), there, -12, -12, 12, 12, kHeartRed);
    std::printf("flying heart %d px at %.0f;%.0f\n", seen, there.x, there.y);
    EXPECT_GE(seen, 40);
}

// A hip-hop client placed beside a street dancer drowns his ability out: both show the sign of a
// cancelled ability by their heads, and it fades after a while. Screenshot "ability_hip_hop.png".
TEST_F(Level1DisplayTest, AHipHopClientCancelsHerNeighboursAbilityWithASign) {
    ASSERT_TRUE(setup.switchLevel(2)) << setup.failure;
    const auto dance = test::wishTreeOf({{"Dance"}, {"CheckOut"}});
    const auto dance2 = test::wishTreeOf({{"Dance"}, {"CheckOut"}});
    GClientNode* dancer = placeClient(setup, "StreetDancer", dance, "DancePad1", 1);
    ASSERT_NE(dancer, nullptr);
    dancer->onDancePadArrival();
    setup.run(100);
    const auto before = draw("ability_hip_hop_before.png");
    ASSERT_TRUE(before);
    GClientNode* hipHop = placeClient(setup, "HipHop", dance2, "DancePad2", 3);
    ASSERT_NE(hipHop, nullptr);
    hipHop->onDancePadArrival();
    setup.run(400);
    const auto shot = draw("ability_hip_hop.png");
    ASSERT_TRUE(shot);
    for (GClientNode* client : {dancer, hipHop}) {
        const vector3d at = client->getPosition();
        const int32_t was = pixelsOver(before.get(), at, -42, -90, -14, -62, kHeartRed);
        const int32_t is = pixelsOver(shot.get(), at, -42, -90, -14, -62, kHeartRed);
        std::printf("cancelled-ability sign %d -> %d px at %.0f;%.0f\n", was, is, at.x, at.y);
        EXPECT_LE(was, 5);
        EXPECT_GE(is, 40);
    }
    setup.run(3000);
    const auto later = draw("ability_hip_hop_later.png");
    ASSERT_TRUE(later);
    EXPECT_LE(pixelsOver(later.get(), hipHop->getPosition(), -42, -90, -14, -62, kHeartRed), 5)
        << "the sign fades";
}

// A cool walker on the pad beside another, who chats after waiting: he shows he does not hear
// it. Screenshot "ability_cool_walker.png".
TEST_F(Level1DisplayTest, ACoolWalkerShowsHeDoesNotHearTheChatter) {
    ASSERT_TRUE(setup.switchLevel(2)) << setup.failure;
    // No fitness on a pad: both wait there, and chat after 4 s.
    const auto fitness = test::wishTreeOf({{"Fitness"}, {"CheckOut"}});
    const auto fitness2 = test::wishTreeOf({{"Fitness"}, {"CheckOut"}});
    GClientNode* first = placeClient(setup, "Cwalk", fitness, "DancePad1", 1);
    GClientNode* second = placeClient(setup, "Cwalk", fitness2, "DancePad2", 3);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    const auto before = draw("ability_cool_walker_before.png");
    ASSERT_TRUE(before);
    for (int32_t ms = 0; ms < 4500 && !first->isTalking() && !second->isTalking(); ms += 20)
        setup.run(20);
    ASSERT_TRUE(first->isTalking() || second->isTalking());
    setup.run(300);
    const auto shot = draw("ability_cool_walker.png");
    ASSERT_TRUE(shot);
    const color mint(0xFF8FE3CFu);
    GClientNode* listener = first->isTalking() ? second : first;
    const vector3d at = listener->getPosition();
    const int32_t was = pixelsOver(before.get(), at, 16, -70, 44, -42, mint);
    const int32_t is = pixelsOver(shot.get(), at, 16, -70, 44, -42, mint);
    std::printf("deaf-to-chatter sign %d -> %d px\n", was, is);
    EXPECT_LE(was, 5);
    EXPECT_GE(is, 60);
}

// The heroine's boombox gives the neediest client a heart: it leaves her and flies to the
// client's hearts. Screenshot "boombox_heart_flying.png".
TEST_F(Level1DisplayTest, TheHeroinesBoomboxHeartFliesToTheNeediestClient) {
    ASSERT_TRUE(setup.switchLevel(2)) << setup.failure;
    const auto dance = test::wishTreeOf({{"Dance"}, {"CheckOut"}});
    GClientNode* client = placeClient(setup, "Waver", dance, "DancePad2", 1);
    ASSERT_NE(client, nullptr);
    client->setHearts(1.0f);
    client->updateHeartIcons();
    GHeroNode* hero = setup.level->getHero();
    ASSERT_NE(hero, nullptr);
    // Drawn as every frame: the hearts she holds are made in one and placed by the next.
    ASSERT_TRUE(draw("boombox_before.png"));
    setup.run(20);
    ASSERT_TRUE(draw("boombox_before.png"));
    ASSERT_TRUE(setup.level->heartsToNeediestClient(nullptr, 1.0f, hero));
    BaseNode* heart = flyingHeart(setup.level.get());
    ASSERT_NE(heart, nullptr) << "the heroine holds no hearts to give";
    setup.run(120);
    const auto flying = draw("boombox_heart_flying.png");
    ASSERT_TRUE(flying);
    const vector3d there = heart->getAbsoluteTransform().getTranslation();
    const int32_t seen = pixelsOver(flying.get(), there, -12, -12, 12, 12, kHeartRed);
    std::printf("boombox heart %d px at %.0f;%.0f\n", seen, there.x, there.y);
    EXPECT_GE(seen, 40);
}

// A neighbour's ability lights its badge in the indicator row on the pad of the client it acts
// on, beside her and drawn over the dancers: a street dancer arriving next to a waver speeds her
// up, a cwalk waiting next to a dancing waver chats with her, and a heart sent by a neighbour marks
// the client who got it. Screenshots "level1_badge_<kind>.png".
struct BadgeCase {
    const char* name;
    const char* first;   // on DancePad1, dancing
    const char* second;  // on DancePad2
    bool onFirst;        // the badge is over the first pad, else the second
    uint32_t badge;      // the badge's colour
};

class BadgeDisplayTest : public Level1DisplayTest, public testing::WithParamInterface<BadgeCase> {};

TEST_P(BadgeDisplayTest, ANeighboursAbilityShowsItsBadgeOverThePadItActsOn) {
    const BadgeCase& c = GetParam();
    // Level 2 brings the second pad.
    ASSERT_TRUE(setup.switchLevel(2)) << setup.failure;
    const std::string kind(c.name);
    const auto dance = test::wishTreeOf({{"Dance"}, {"CheckOut"}});
    GClientNode* first = placeClient(setup, c.first, dance, "DancePad1", 1);
    ASSERT_NE(first, nullptr);
    first->onDancePadArrival();
    const auto wish = test::wishTreeOf({{kind == "waver" ? "Fitness" : "Dance"}, {"CheckOut"}});
    GClientNode* second = placeClient(setup, c.second, wish, "DancePad2", 3);
    ASSERT_NE(second, nullptr);
    GLocationNode* pad = (c.onFirst ? first : second)->getLocation();
    ASSERT_NE(pad, nullptr);
    // The row stands beside the dancer, at her waist; its first badge is centred there, or one
    // badge to the left of a shown colour match.
    const vector3d row = pad->getPosition() + vector3d(-50.0f, -64.0f, 0.0f);
    setup.run(20);
    const auto before = draw("level1_badge_none.png");
    ASSERT_TRUE(before);
    if (kind == "hip_hop") {
        second->addHipHopSource(first);
    } else if (kind == "waver") {
        for (int32_t ms = 0; ms < 4500 && !second->isTalking(); ms += 20)
            setup.run(20);
        ASSERT_TRUE(second->isTalking());
    } else {
        second->onDancePadArrival();
    }
    setup.run(400);
    const auto shown = draw(("level1_badge_" + kind + ".png").c_str());
    ASSERT_TRUE(shown);
    const int32_t was =
        pixelsInBox(before.get(), row.x, row.y, -66, -22, 22, 22, color(c.badge), 30);
    const int32_t now =
        pixelsInBox(shown.get(), row.x, row.y, -66, -22, 22, 22, color(c.badge), 30);
    std::printf("%s badge over %s: %d px before, %d after\n", c.name,
                pad->getName().getString().c_str(), was, now);
    EXPECT_LE(was, 20);
    EXPECT_GE(now, 250);
}

INSTANTIATE_TEST_SUITE_P(
    Abilities, BadgeDisplayTest,
    testing::Values(
        // The street dancer comes second: her arrival speeds up the waver on the first pad.
        BadgeCase{"street_dancer", "Waver", "StreetDancer", true, 0xFFFF8A3Du},
        // The cwalk waits on the second pad (no fitness there) and chats after 4 s.
        BadgeCase{"waver", "Waver", "Cwalk", true, 0xFF1FA3A3u},
        // The first pad's dancer sends the second a heart.
        BadgeCase{"hip_hop", "HipHop", "Waver", false, 0xFFE8699Au}),
    [](const testing::TestParamInfo<BadgeCase>& param) { return std::string(param.param.name); });

// A blue client takes the pad a red one danced on: the pad's coloured ring flickers between
// the two and ends blue, while the ring pulses with the dance. Screenshots
// "level1_pad_blink_old.png" (80 ms: red again), "level1_pad_blink_new.png" (240 ms: blue) and
// "level1_pad_blink_end.png" (940 ms: blue to stay).
TEST_F(Level1DisplayTest, APadBlinksFromItsLastColourToTheNewClients) {
    const auto first = test::wishTreeOf({{"Dance"}, {"CheckOut"}});
    GClientNode* red = placeClient(setup, "Waver", first, "DancePad1", 2);
    ASSERT_NE(red, nullptr);
    setup.run(1000);
    red->arriveAtLocation(nullptr);
    red->setVisible(false);
    const auto second = test::wishTreeOf({{"Dance"}, {"CheckOut"}});
    GClientNode* blue = placeClient(setup, "Cwalk", second, "DancePad1", 1);
    ASSERT_NE(blue, nullptr);
    ASSERT_EQ(blue->getClientState(), SelfServing);

    // The ring's left side (75 left of the pad's middle), clear of the dancer.
    const vector3d pad = setup.level->findLocation(NameId("DancePad1"))->getPosition();
    const auto ringColours = [&pad](const CImage* shot, int32_t& reds, int32_t& blues) {
        reds = blues = 0;
        const auto left = static_cast<uint32_t>(pad.x - 85.0f);
        const auto top = static_cast<uint32_t>(pad.y - 30.0f);
        for (uint32_t y = top; y <= top + 60; ++y) {
            for (uint32_t x = left; x <= left + 18; ++x) {
                const color c = shot->getPixel(x, y);
                if (c.getRed() > 150 && c.getGreen() < 80 && c.getBlue() < 80) ++reds;
                if (c.getBlue() > 170 && c.getRed() < 60 && c.getGreen() < 130) ++blues;
            }
        }
    };
    const struct {
        int32_t at;
        const char* file;
        bool red;
    } looks[] = {{80, "level1_pad_blink_old.png", true},
                 {240, "level1_pad_blink_new.png", false},
                 {940, "level1_pad_blink_end.png", false}};
    int32_t now = 0;
    for (const auto& look : looks) {
        setup.run(look.at - now);
        now = look.at;
        const auto shot = draw(look.file);
        ASSERT_TRUE(shot);
        int32_t reds = 0;
        int32_t blues = 0;
        ringColours(shot.get(), reds, blues);
        std::printf("%d ms: ring %d red, %d blue px\n", look.at, reds, blues);
        EXPECT_GE(look.red ? reds : blues, 40) << look.at << " ms";
        EXPECT_LT(look.red ? blues : reds, 5) << look.at << " ms";
    }
}

// Every resource that is carried (a drink of each flavour, each sandwich, the towel, the energy
// drink, the rubbish) shows its own picture in either hand, in front and from behind.
TEST_F(Level1DisplayTest, EveryCarriedItemHasItsPictureInEitherHand) {
    GHeroNode* hero = setup.level->getHero();
    ASSERT_NE(hero, nullptr);
    BaseNode* icons = hero->findChild(NameId("CarriedIcons"), 1);
    ASSERT_NE(icons, nullptr);
    ASSERT_EQ(hero->carriedItems().size(), 2u);
    const auto shown = [&](uint32_t slot) -> std::string {
        BaseNode* node = icons->findChild(NameId(slot == 0 ? "Item1" : "Item2"), 1);
        if (node == nullptr || !node->isKindOf(kNodeTypeIdSpriteNode) || !node->isVisible())
            return std::string();
        CAtlasTexture* image = static_cast<SpriteNode*>(node)->getImage();
        if (image == nullptr) return std::string();
        return std::string(toUtf8(image->getNameKey().getName()).c_str());
    };
    int32_t items = 0;
    for (const auto& node : setup.configs->getResources()) {
        const ResourceConfig* resource = node.value.get();
        if (resource->ItemType != 1) continue;
        ++items;
        const std::string icon(resource->IconName.c_str());
        for (uint32_t slot = 0; slot < 2; ++slot) {
            for (const float dy : {1.0f, -1.0f}) {
                hero->carriedItems()[0] = NameId();
                hero->carriedItems()[1] = NameId();
                hero->carriedItems()[slot] = resource->Name;
                // Facing down, then walking away; a turn refreshes the hands.
                hero->setDirection(vector2d(0.0f, dy));
                hero->refreshCarriedIcons();
                const std::string name = shown(slot);
                EXPECT_NE(name.find("item_" + icon + "."), std::string::npos)
                    << icon << " in hand " << slot << " facing " << dy << ": " << name;
                EXPECT_EQ(shown(1 - slot), "") << icon << " shows in the other hand too";
            }
        }
    }
    // The plain drink and its three flavours, the plain sandwich and its nine, the energy
    // drink, the towel and the rubbish.
    EXPECT_EQ(items, 17);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Pixels that differ between two shots of the same frame, and their bounding box.
struct Changed {
    int32_t count = 0;
    int32_t left = 1024, top = 768, right = -1, bottom = -1;
};

Changed changedPixels(const CImage* a, const CImage* b) {
    Changed changed;
    for (int32_t y = 0; y < 768; ++y) {
        for (int32_t x = 0; x < 1024; ++x) {
            const auto px = static_cast<uint32_t>(x);
            const auto py = static_cast<uint32_t>(y);
            if (colourDistance(a->getPixel(px, py), b->getPixel(px, py)) <= 8) continue;
            ++changed.count;
            changed.left = std::min(changed.left, x);
            changed.top = std::min(changed.top, y);
            changed.right = std::max(changed.right, x);
            changed.bottom = std::max(changed.bottom, y);
        }
    }
    return changed;
}

// A busy act-1 level: a client with hearts and a wish at every place that serves, and a colour
// streak at every location ("level9_busy.png"). Hearts and wishes are drawn whole inside the
// screen.
TEST_F(Level1DisplayTest, ABusyLevelShowsEveryClientsIconsWhole) {
    GGameLevelScene* level = setup.level.get();
    CEngineServices* services = getEngineServices();
    if (services != nullptr && services->getRandom() != nullptr) services->getRandom()->seed(5);
    ASSERT_TRUE(setup.switchLevel(9)) << setup.failure;
    std::vector<GClientNode*> clients;
    for (GLocationNode* location : level->getLocations()) {
        if (!location->isVisible()) continue;
        location->setColor(2);
        location->setColor(2);
        LocationConfig* config = location->getLocationConfig();
        if (config == nullptr || config->ActionCue.isEmpty()) continue;
        const auto tree = test::wishTreeOf({{"Drink"}, {"CheckOut"}});
        GClientNode* client = test::clientFromTemplate(
            level, setup.layer.get(), setup.templates.get(), *setup.configs, "Waver", tree.get());
        ASSERT_NE(client, nullptr);
        client->setColor(2);
        client->setHearts(4.5f);
        client->arriveAtLocation(location);
        client->placeAtLocation();
        client->updateHeartIcons();
        clients.push_back(client);
    }
    ASSERT_GE(clients.size(), 3u);
    for (int32_t t = 0; t < 1500; t += 20) {
        if (CTimerManager* timers = level->getTimerManager()) timers->update(20);
        setup.layer->OnUpdate(20);
    }
    const auto busy = draw("level9_busy.png");
    ASSERT_TRUE(busy);

    // Each client's hearts and wishes: shown whole, never touching the screen's edge.
    for (GClientNode* client : clients) {
        for (BaseNode* holder : {client->getHeartsHolder(), client->getIconsHolder()}) {
            ASSERT_NE(holder, nullptr);
            if (!holder->isVisible()) continue;
            holder->setVisible(false);
            const auto without = draw("level9_busy_without.png");
            holder->setVisible(true);
            const Changed icons = changedPixels(busy.get(), without.get());
            std::printf("client at %.0f;%.0f: icons %d px in %d;%d-%d;%d\n",
                        client->getPosition().x, client->getPosition().y, icons.count, icons.left,
                        icons.top, icons.right, icons.bottom);
            EXPECT_GT(icons.count, 50);
            EXPECT_GT(icons.left, 0);
            EXPECT_GT(icons.top, 0);
            EXPECT_LT(icons.right, 1023);
            EXPECT_LT(icons.bottom, 767);
        }
    }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Relative luminance of a colour (sRGB), for contrast ratios.
double luminance(color c) {
    const auto channel = [](uint32_t value) {
        const double v = static_cast<double>(value) / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const uint32_t argb = c.getArgb();
    return 0.2126 * channel((argb >> 16) & 0xFFu) + 0.7152 * channel((argb >> 8) & 0xFFu) +
           0.0722 * channel(argb & 0xFFu);
}

class Level1LooksTest : public Level1DisplayTest {
protected:
    // Level 9 with every place in use: a colour streak of 2 on each location and a client with
    // hearts and a wish at each place that serves.
    void openBusyLevel9(std::vector<GClientNode*>& clients) {
        GGameLevelScene* level = setup.level.get();
        CEngineServices* services = getEngineServices();
        if (services != nullptr && services->getRandom() != nullptr) services->getRandom()->seed(5);
        setup.catalogue->loadPurchases(9, string("Level1"), nullptr);
        ASSERT_TRUE(level->setLevelFromIndex(*setup.levels, 9));
        level->resetLevel(true);
        level->applyUpgrades(setup.catalogue.get(), false);
        level->updateDancePadsLayout();
        for (GLocationNode* location : level->getLocations()) {
            if (!location->isVisible()) continue;
            location->setColor(2);
            location->setColor(2);
            LocationConfig* config = location->getLocationConfig();
            if (config == nullptr || config->ActionCue.isEmpty()) continue;
            GClientNode* client = addClient();
            ASSERT_NE(client, nullptr);
            client->arriveAtLocation(location);
            client->placeAtLocation();
            client->updateHeartIcons();
            clients.push_back(client);
        }
        run(1500);
    }

    GClientNode* addClient() {
        const auto tree = test::wishTreeOf({{"Drink"}, {"CheckOut"}});
        GClientNode* client =
            test::clientFromTemplate(setup.level.get(), setup.layer.get(), setup.templates.get(),
                                     *setup.configs, "Waver", tree.get());
        if (client == nullptr) return nullptr;
        client->setColor(2);
        client->setHearts(4.5f);
        return client;
    }

    void run(int32_t ms) {
        for (int32_t t = 0; t < ms; t += 20) {
            if (CTimerManager* timers = setup.level->getTimerManager()) timers->update(20);
            setup.layer->OnUpdate(20);
        }
    }

    // The screen box of the visible sprites under node (a control's look included).
    static void spriteBox(const BaseNode* node, Changed& box) {
        if (!node->isVisible()) return;
        const vector3d size = node->getBounds();
        if (node->isKindOf(kNodeTypeIdSpriteNode) && size.x > 0.0f && size.y > 0.0f) {
            for (const vector3d& corner : {vector3d(0.0f, 0.0f, 0.0f), size}) {
                vector3d point = corner;
                node->getAbsoluteTransform().transformVector(point);
                box.left = std::min(box.left, static_cast<int32_t>(point.x));
                box.top = std::min(box.top, static_cast<int32_t>(point.y));
                box.right = std::max(box.right, static_cast<int32_t>(point.x));
                box.bottom = std::max(box.bottom, static_cast<int32_t>(point.y));
            }
        }
        if (node->isKindOf(kNodeTypeIdControlNode))
            if (const BaseNode* root = static_cast<const ControlNode*>(node)->getTemplateRoot())
                spriteBox(root, box);
        for (const BaseNode* child : node->getChildren())
            spriteBox(child, box);
    }

    // What node adds to the drawn frame: the frame drawn with and without it.
    Changed drawnPart(BaseNode* node, const CImage* with) {
        node->setVisible(false);
        const auto without = draw("level_looks_without.png");
        node->setVisible(true);
        return without ? changedPixels(with, without.get()) : Changed();
    }
};

// The colour-match badge of every location in use is drawn whole above the client standing
// there and the machines around it ("level9_badges.png").
TEST_F(Level1LooksTest, ColourBadgesAreDrawnAboveTheClientsAndMachines) {
    std::vector<GClientNode*> clients;
    openBusyLevel9(clients);
    ASSERT_GE(clients.size(), 3u);
    const auto busy = draw("level9_badges.png");
    ASSERT_TRUE(busy);
    int32_t badges = 0;
    for (GLocationNode* location : setup.level->getLocations()) {
        if (!location->isVisible()) continue;
        BaseNode* root = location->getTemplateRoot();
        BaseNode* badge = root != nullptr ? root->findChild(NameId("ColorMatch"), -1) : nullptr;
        if (badge == nullptr || !badge->isVisible()) continue;
        ++badges;
        const Changed part = drawnPart(badge, busy.get());
        std::printf("%s badge: %d px in %d;%d-%d;%d\n", location->getName().getString().c_str(),
                    part.count, part.left, part.top, part.right, part.bottom);
        // The 44-pixel disc with its count: nearly all of it shows.
        EXPECT_GE(part.count, 1100) << location->getName().getString().c_str();
    }
    EXPECT_GE(badges, 6);
}

// Clients waiting by the doors and at the screen's edges, and one on the dance pad under the
// sandwich machine: their hearts and wishes lie whole inside the screen, off the machine's
// buttons and over their own client ("level9_edges.png").
TEST_F(Level1LooksTest, IconsStayOnScreenAndOffTheMachineButtons) {
    std::vector<GClientNode*> clients;
    openBusyLevel9(clients);
    GGameLevelScene* level = setup.level.get();
    auto* machine =
        static_cast<GSandwichMachineNode*>(level->findLocation(NameId("SandwichMachine")));
    ASSERT_NE(machine, nullptr);
    ASSERT_TRUE(machine->isVisible());
    GLocationNode* pad = level->findLocation(NameId("DancePad1"));
    ASSERT_NE(pad, nullptr);
    struct Case {
        const char* where;
        float x, y;
    };
    const Case cases[] = {{"left door", 50.0f, 330.0f},
                          {"right door", 970.0f, 330.0f},
                          {"left edge", 8.0f, 600.0f},
                          {"right edge", 1016.0f, 700.0f},
                          {"top edge", 600.0f, 150.0f}};
    std::vector<GClientNode*> placed;
    for (const Case& c : cases) {
        GClientNode* client = addClient();
        ASSERT_NE(client, nullptr);
        client->placeAt(vector2d(c.x, c.y));
        client->refreshWantIcons(false);
        client->updateHeartIcons();
        placed.push_back(client);
    }
    GClientNode* dancer = nullptr;
    for (GClientNode* client : clients)
        if (client->getLocation() == pad) dancer = client;
    ASSERT_NE(dancer, nullptr);
    run(600);
    const auto shot = draw("level9_edges.png");
    ASSERT_TRUE(shot);
    for (size_t i = 0; i < placed.size(); ++i) {
        for (BaseNode* holder : {placed[i]->getHeartsHolder(), placed[i]->getIconsHolder()}) {
            ASSERT_NE(holder, nullptr);
            if (!holder->isVisible()) continue;
            const Changed icons = drawnPart(holder, shot.get());
            std::printf("%s: icons %d px in %d;%d-%d;%d\n", cases[i].where, icons.count, icons.left,
                        icons.top, icons.right, icons.bottom);
            EXPECT_GT(icons.count, 50) << cases[i].where;
            EXPECT_GT(icons.left, 0) << cases[i].where;
            EXPECT_GT(icons.top, 0) << cases[i].where;
            EXPECT_LT(icons.right, 1023) << cases[i].where;
            EXPECT_LT(icons.bottom, 767) << cases[i].where;
            // Still over their client: moved no further than the edge asks. By the left door
            // the hearts once went behind the drinks machine beside it.
            Changed drawn;
            spriteBox(holder, drawn);
            EXPECT_LT(std::abs((drawn.left + drawn.right) / 2 - static_cast<int32_t>(cases[i].x)),
                      70)
                << cases[i].where << ": drawn in " << drawn.left << "-" << drawn.right;
        }
    }
    // The drawn boxes of the dancer's icons and of the machine's buttons do not meet.
    Changed buttons;
    spriteBox(machine->getButtons(), buttons);
    ASSERT_GT(buttons.right, buttons.left);
    for (BaseNode* holder : {dancer->getHeartsHolder(), dancer->getIconsHolder()}) {
        if (!holder->isVisible()) continue;
        Changed icons;
        spriteBox(holder, icons);
        std::printf("dancer icons in %d;%d-%d;%d, buttons in %d;%d-%d;%d\n", icons.left, icons.top,
                    icons.right, icons.bottom, buttons.left, buttons.top, buttons.right,
                    buttons.bottom);
        const bool apart = icons.right < buttons.left || buttons.right < icons.left ||
                           icons.bottom < buttons.top || buttons.bottom < icons.top;
        EXPECT_TRUE(apart);
        // Still nearer the dancer than the next pad's client.
        EXPECT_LT(std::abs((icons.left + icons.right) / 2 -
                           static_cast<int32_t>(dancer->getPosition().x)),
                  160);
    }
}

// The icons follow what moved since the last frame: a machine moved so that its buttons come
// over a waiting client's icons, the machine put back, the client moved under the buttons, and
// the buttons hidden; each time the icons are off the buttons, and back at their own place above
// the client once nothing is in the way ("level9_moved.png").
TEST_F(Level1LooksTest, IconsKeepOffButtonsAfterTheMachineOrTheClientMoved) {
    std::vector<GClientNode*> clients;
    openBusyLevel9(clients);
    GGameLevelScene* level = setup.level.get();
    auto* machine =
        static_cast<GSandwichMachineNode*>(level->findLocation(NameId("SandwichMachine")));
    ASSERT_NE(machine, nullptr);
    BaseNode* buttons = machine->getButtons();
    ASSERT_NE(buttons, nullptr);
    // A client on the open floor, its wish and hearts where the template puts them.
    GClientNode* client = addClient();
    ASSERT_NE(client, nullptr);
    client->placeAt(vector2d(420.0f, 640.0f));
    client->refreshWantIcons(false);
    client->updateHeartIcons();
    run(600);
    BaseNode* icons = client->getIconsHolder();
    ASSERT_NE(icons, nullptr);
    ASSERT_TRUE(icons->isVisible());
    const auto boxOf = [](const BaseNode* node) {
        Changed box;
        spriteBox(node, box);
        return box;
    };
    const auto apart = [](const Changed& a, const Changed& b) {
        return a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top;
    };
    // The icons' box less the client's position.
    const auto ownPlace = [&]() {
        Changed box = boxOf(icons);
        const auto x = static_cast<int32_t>(client->getPosition().x);
        const auto y = static_cast<int32_t>(client->getPosition().y);
        box.left -= x;
        box.right -= x;
        box.top -= y;
        box.bottom -= y;
        return box;
    };
    const auto nearly = [](const Changed& a, const Changed& b) {
        return std::abs(a.left - b.left) <= 1 && std::abs(a.top - b.top) <= 1 &&
               std::abs(a.right - b.right) <= 1 && std::abs(a.bottom - b.bottom) <= 1;
    };
    ASSERT_TRUE(draw("level9_moved.png"));
    const Changed own = ownPlace();
    ASSERT_GT(own.right, own.left);
    ASSERT_TRUE(apart(boxOf(icons), boxOf(buttons)));
    const vector3d machineHome = machine->getPosition();
    // The offset that brings the buttons' left edge under the middle of the icons.
    const auto buttonsOverIcons = [&]() {
        const Changed b = boxOf(buttons);
        const Changed i = boxOf(icons);
        return vector3d(static_cast<float>((i.left + i.right) / 2 - b.left),
                        static_cast<float>((i.top + i.bottom) / 2 - (b.top + b.bottom) / 2), 0.0f);
    };

    struct Step {
        const char* what;
        std::function<void()> change;
        bool atOwnPlace;
    };
    const Step steps[] = {
        {"machine moved over the icons",
         [&] { machine->setPosition(machine->getPosition() + buttonsOverIcons()); }, false},
        {"machine put back", [&] { machine->setPosition(machineHome); }, true},
        {"client moved under the buttons",
         [&] {
             const vector3d by = buttonsOverIcons();
             const vector3d& at = client->getPosition();
             client->placeAt(vector2d(at.x - by.x, at.y - by.y));
         },
         false},
        {"buttons hidden", [&] { buttons->setVisible(false); }, true},
        {"buttons shown again", [&] { buttons->setVisible(true); }, false},
    };
    for (const Step& step : steps) {
        step.change();
        ASSERT_TRUE(draw("level9_moved.png")) << step.what;
        const Changed placed = boxOf(icons);
        const Changed covering = boxOf(buttons);
        std::printf("%s: icons in %d;%d-%d;%d, buttons in %d;%d-%d;%d\n", step.what, placed.left,
                    placed.top, placed.right, placed.bottom, covering.left, covering.top,
                    covering.right, covering.bottom);
        if (buttons->isVisible()) {
            EXPECT_TRUE(apart(placed, covering)) << step.what;
        }
        EXPECT_EQ(nearly(ownPlace(), own), step.atOwnPlace) << step.what;
    }
}

// Every money and bonus label reads clearly (contrast at least 4.5:1 between its letters and
// what lies right behind them) over the wood floor, a dark floor board, the wall and a machine.
TEST_F(Level1LooksTest, EffectLabelsReadOnEveryFloor) {
    GGameLevelScene* level = setup.level.get();
    BaseNode* holder = level->getEffectsHolder();
    ASSERT_NE(holder, nullptr);
    const auto empty = draw("level_labels_empty.png");
    ASSERT_TRUE(empty);
    struct Place {
        const char* what;
        float x, y;
    };
    const Place places[] = {{"floor", 620.0f, 520.0f},
                            {"wall", 512.0f, 110.0f},
                            {"drinks machine", 150.0f, 300.0f},
                            {"floor board", 0.0f, 0.0f}};
    // A dark board: the darkest floor pixel row under the pads.
    Place board = places[3];
    double darkest = 1.0;
    for (int32_t y = 480; y < 760; y += 2) {
        const double l = luminance(empty->getPixel(600, static_cast<uint32_t>(y)));
        if (l < darkest) {
            darkest = l;
            board = {"floor board", 570.0f, static_cast<float>(y)};
        }
    }
    for (const char* name : {"MoneyEffect", "CMEffect", "ChainEffect", "SwapText", "HeartEffect"}) {
        BaseNode* prototype = setup.templates->findTemplate(NameId(name));
        ASSERT_NE(prototype, nullptr) << name;
        for (const Place& place : {places[0], places[1], places[2], board}) {
            const RefPtr<BaseNode> effect =
                RefPtr<BaseNode>::share(prototype->clone(holder, setup.layer.get()));
            ASSERT_TRUE(effect);
            effect->setVisible(true);
            effect->setPosition(vector3d(place.x, place.y, 0.0f));
            // The amount, in the Holder of the money effects.
            auto* text = static_cast<TextNode*>(effect->findChild(
                NameId(std::string(name) == "HeartEffect" ? "Text" : "Money"), 0));
            ASSERT_NE(text, nullptr);
            ASSERT_TRUE(text->isKindOf(kNodeTypeIdTextNode));
            text->setText(stringw(u"+20"));
            const auto with = draw("level_label.png");
            ASSERT_TRUE(with);
            text->setVisible(false);
            const auto without = draw("level_label_without.png");
            ASSERT_TRUE(without);
            holder->removeChild(effect.get());
            // The letters' cores (the pixels they change most) against what lies behind them.
            std::vector<std::pair<double, std::pair<double, double>>> glyphs;
            for (int32_t y = 0; y < 768; ++y) {
                for (int32_t x = 0; x < 1024; ++x) {
                    const auto px = static_cast<uint32_t>(x);
                    const auto py = static_cast<uint32_t>(y);
                    const double front = luminance(with->getPixel(px, py));
                    const double back = luminance(without->getPixel(px, py));
                    if (std::fabs(front - back) > 0.01)
                        glyphs.push_back({std::fabs(front - back), {front, back}});
                }
            }
            ASSERT_GT(glyphs.size(), 20u) << name << " on " << place.what;
            std::sort(glyphs.begin(), glyphs.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
            const auto& core = glyphs[glyphs.size() / 10].second;
            const double ratio = (std::max(core.first, core.second) + 0.05) /
                                 (std::min(core.first, core.second) + 0.05);
            std::printf("%s on the %s: contrast %.2f\n", name, place.what, ratio);
            EXPECT_GE(ratio, 4.5) << name << " on the " << place.what;
        }
    }
}

}  // namespace
}  // namespace velmora
