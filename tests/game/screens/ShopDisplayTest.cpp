// The upgrade shop over act-1 levels drawn by the OpenGL driver (Mesa's software renderer under
// a private Xvfb server), as a player sees it: the dimmed club behind the menu, the cards with
// their icons, an upgrade previewed on the level with its hint. Screenshots "shop_level3.png",
// "shop_level3_plants.png", "shop_level5.png", "shop_level5_pad.png", "shop_level5_hero.png"
// "shop_level5_bought.png", "shop_tutorial_welcome.png" and "shop_tutorial_cards.png" are
// written to the build folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Dictionary.h"
#include "engine/core/InputEvents.h"
#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceCreationParameters.h"
#include "engine/device/TimerManager.h"
#include "engine/io/DiskFile.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/WriteFile.h"
#include "engine/io/XMLReader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/ui/UiNodeClasses.h"
#include "engine/video/Image.h"
#include "engine/video/ImageWriterPNG.h"
#include "engine/video/VideoDriver.h"
#include "engine/video/opengl/RegisterOpenGL.h"
#include "game/screens/ScreenNodeClasses.h"
#include "game/screens/ShopScene.h"
#include "game/screens/Tutorial.h"
#include "game/widgets/HintNode.h"
#include "game/widgets/ShopListNode.h"
#include "tests/game/level/Level1Setup.h"
#include "tests/support/LogFileCapture.h"
#include "tests/support/XvfbDisplay.h"

namespace velmora {
namespace {

using namespace vyk;

bool writePng(const CImage* image, const std::string& path) {
    auto file = RefPtr<IWriteFile>::adopt(
        createWriteFile(fromUtf8(path.c_str(), static_cast<uint32_t>(path.size())), false));
    if (!file) return false;
    auto writer = RefPtr<CImageWriterPNG>::adopt(new CImageWriterPNG());
    return writer->write(file.get(), image, 0);
}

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

class ShopDisplayTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ASSERT_TRUE(vyk::test::ensureDisplay()) << "could not start a private Xvfb server";
        registerOpenGLDriver();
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
        registerUiNodeClasses(getNodeFactory());
        registerScreenNodeClasses(getNodeFactory());
    }

    void TearDown() override {
        shop.release();
        if (menuLayer) {
            menuLayer->showScene(nullptr);
            menuLayer->OnUpdate(0);
            menuLayer->setTemplateCollection(nullptr);
        }
        menuLayer.release();
        setup.close();
        getDictionary()->clear();
        device.release();
    }

    // The level opened as the loading scene leaves it, the shop shown over it on the main layer.
    void openShop(int32_t levelIndex, int32_t money) {
        ASSERT_TRUE(setup.open(device.get(), levelIndex)) << setup.failure;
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
    test::Level1Setup setup;
    RefPtr<SceneManager> menuLayer;
    RefPtr<GGameShopScene> shop;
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
    // The right plant's leaves (palette "green") beside the energy machine.
    const color green(0xFF4CBB5Au);
    const int32_t before = pixelsNear(idle.get(), 672, 190, 728, 300, green);
    const int32_t after = pixelsNear(previewed.get(), 672, 190, 728, 300, green);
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

// The first visit's tutorial over level 3: its window and the arrow at the first card.
TEST_F(ShopDisplayTest, TheShopTutorialPointsAtTheCards) {
    openShop(3, 200);
    auto tutorial = RefPtr<GTutorial>::adopt(new GTutorial(
        shop->getSceneHolder(), menuLayer->getTemplateCollection(), setup.content.get()));
    auto reader = RefPtr<CXMLReader>::adopt(
        device->getFileSystem()->createXMLReader(stringw(u"levels/tutorials/ShopLevel3.xml")));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(tutorial->setScript(reader.get(), setup.level.get()));
    tutorial->restart();
    run(300);
    draw("shop_tutorial_welcome.png");
    auto click = RefPtr<CEvent>::adopt(new CEventMouseLeftDown(500, 400));
    tutorial->onEvent(click.get());
    EXPECT_TRUE(tutorial->update(20));
    EXPECT_EQ(tutorial->getHintIndex(), 1u);
    run(300);
    draw("shop_tutorial_cards.png");
    tutorial->end();
}

}  // namespace
}  // namespace velmora
