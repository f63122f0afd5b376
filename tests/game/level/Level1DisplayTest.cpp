// The setting-1 level drawn by the OpenGL driver in a real window (Mesa's software renderer
// under a private Xvfb server) while the heroine walks from her appear place to the drinks
// machine: her club top shows where she stands, before and after the walk. The screenshots are
// written to the build folder as "level1_hero_start.png" and "level1_hero_arrived.png".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/EngineServices.h"
#include "engine/core/InputEvents.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/Random.h"
#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceCreationParameters.h"
#include "engine/device/TimerManager.h"
#include "engine/io/DiskFile.h"
#include "engine/io/WriteFile.h"
#include "engine/scene/SpriteNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/Image.h"
#include "engine/video/ImageWriterPNG.h"
#include "engine/video/VideoDriver.h"
#include "engine/video/opengl/RegisterOpenGL.h"
#include "game/level/RecycleNode.h"
#include "game/level/SandwichMachineNode.h"
#include "game/level/StaffNode.h"
#include "game/level/SuperPadNode.h"
#include "game/widgets/EllipseSectorNode.h"
#include "tests/game/level/ClientTestSupport.h"
#include "tests/game/level/Level1Setup.h"
#include "tests/support/XvfbDisplay.h"

namespace velmora {
namespace {

using namespace vyk;

// The heroine's top (palette "magenta") and hair ("hair_4"); the drinks machine is magenta too,
// so her hair tells her apart there.
const color kTop(0xFFD6336Cu);
const color kHair(0xFFC0392Bu);

int32_t distance(color a, color b) {
    int32_t largest = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const auto ca = static_cast<int32_t>((a.getArgb() >> shift) & 0xFFu);
        const auto cb = static_cast<int32_t>((b.getArgb() >> shift) & 0xFFu);
        largest = std::max(largest, std::abs(ca - cb));
    }
    return largest;
}

// Pixels of a colour in the box over the torso (or, with head set, the head) of a character
// standing at (x, y).
int32_t pixelsAt(const CImage* shot, float x, float y, color wanted, bool head) {
    int32_t count = 0;
    const int32_t top = head ? -76 : -46;
    const int32_t bottom = head ? -58 : -30;
    for (int32_t dy = top; dy <= bottom; ++dy) {
        for (int32_t dx = -8; dx <= 8; ++dx) {
            const int32_t px = static_cast<int32_t>(x) + dx;
            const int32_t py = static_cast<int32_t>(y) + dy;
            if (px < 0 || py < 0 || px >= 1024 || py >= 768) continue;
            if (distance(shot->getPixel(static_cast<uint32_t>(px), static_cast<uint32_t>(py)),
                         wanted) <= 24)
                ++count;
        }
    }
    return count;
}

bool writePng(const CImage* image, const std::string& path) {
    auto file = RefPtr<IWriteFile>::adopt(
        createWriteFile(fromUtf8(path.c_str(), static_cast<uint32_t>(path.size())), false));
    if (!file) return false;
    auto writer = RefPtr<CImageWriterPNG>::adopt(new CImageWriterPNG());
    return writer->write(file.get(), image, 0);
}

class Level1DisplayTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ASSERT_TRUE(vyk::test::ensureDisplay()) << "could not start a private Xvfb server";
        registerOpenGLDriver();
        ASSERT_NE(getNodeFactory(), nullptr);
        DeviceCreationParameters parameters;
        parameters.driverType = kDriverOpenGL;
        parameters.width = 1024;
        parameters.height = 768;
        parameters.bits = 32;
        parameters.zBufferBits = 24;
        parameters.fullscreen = false;
        device = RefPtr<CVYKDevice>::adopt(createDevice(parameters));
        ASSERT_TRUE(device) << "no OpenGL device";
        driver = device->getVideoDriver();
        ASSERT_NE(driver, nullptr);
        ASSERT_TRUE(setup.open(device.get())) << setup.failure;
    }
    void TearDown() override {
        setup.close();
        device.release();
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

    RefPtr<CVYKDevice> device;
    IVideoDriver* driver = nullptr;
    test::Level1Setup setup;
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

// Level 9 brings the super pad: a hip-hop dancer on it, the dance running with its first step
// answered right and the second step's button lit. Screenshot "level9_super_pad.png".
TEST_F(Level1DisplayTest, AClientDancesOnTheSuperPad) {
    GGameLevelScene* level = setup.level.get();
    setup.catalogue->loadPurchases(9, string("Level1"), nullptr);
    ASSERT_TRUE(level->setLevelFromIndex(*setup.levels, 9));
    level->resetLevel(true);
    level->applyUpgrades(setup.catalogue.get(), false);
    level->updateDancePadsLayout();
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
                if (distance(shot->getPixel(static_cast<uint32_t>(at.x + dx),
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
    setup.catalogue->loadPurchases(5, string("Level1"), nullptr);
    ASSERT_TRUE(level->setLevelFromIndex(*setup.levels, 5));
    level->resetLevel(true);
    level->applyUpgrades(setup.catalogue.get(), false);
    level->updateDancePadsLayout();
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
        setup.catalogue->loadPurchases(index, string("Level1"), nullptr);
        ASSERT_TRUE(level->setLevelFromIndex(*setup.levels, index));
        level->resetLevel(true);
        level->applyUpgrades(setup.catalogue.get(), false);
        level->updateDancePadsLayout();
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
            if (distance(a->getPixel(px, py), b->getPixel(px, py)) <= 8) continue;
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
    setup.catalogue->loadPurchases(9, string("Level1"), nullptr);
    ASSERT_TRUE(level->setLevelFromIndex(*setup.levels, 9));
    level->resetLevel(true);
    level->applyUpgrades(setup.catalogue.get(), false);
    level->updateDancePadsLayout();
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
