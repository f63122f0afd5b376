// The walk-grid editor on the setting-1 level as the window reaches it: F1 and F2 go in as key
// messages through the fake platform and the device, and the editor answers them only while
// the application's cheat flag is on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/Utf.h"
#include "engine/platform/PlatformMessage.h"
#include "engine/platform/VirtualKeys.h"
#include "game/base/AppGlobals.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LocationNode.h"
#include "game/level/WalkGrid.h"
#include "tests/support/TempDir.h"
#include "tools/headless/LevelOpener.h"

namespace velmora {
namespace {

using namespace vyk;

// A walk-grid file read and written again by this process; empty when it does not read.
std::string rewritten(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WalkGrid grid;
    if (!grid.read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) return {};
    const array<uint8_t> written = grid.write();
    return std::string(reinterpret_cast<const char*>(written.data()), written.size());
}

class GridEditorWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(setup.open({.windowInput = true})) << setup.failure;
        const std::string folder = saveFolder.path().string();
        setup.level->setWalkGridSaveFolder(
            fromUtf8(folder.c_str(), static_cast<uint32_t>(folder.size())));
        std::filesystem::create_directories(saved.parent_path());
    }
    void TearDown() override {
        g_cheatsEnabled = false;
        setup.close();
    }

    // A key pressed and released in the window.
    void key(int32_t virtualKey) {
        for (const PlatformMessageType type :
             {PlatformMessageType::KeyDown, PlatformMessageType::KeyUp}) {
            setup.backend->pushMessage(makeKeyMessage(type, virtualKey, 0, KeyModifiers{}));
            while (setup.backend->getPendingMessageCount() > 0)
                setup.device->run();
        }
    }

    // A mouse button pressed and released at a window point.
    void press(MouseButton button, const vector2di& at) {
        setup.backend->movePointer(at.x, at.y);
        for (const PlatformMessageType type :
             {PlatformMessageType::MouseMove, PlatformMessageType::MouseButtonDown,
              PlatformMessageType::MouseButtonUp}) {
            setup.backend->pushMessage(makeMouseMessage(type, at.x, at.y, button));
            while (setup.backend->getPendingMessageCount() > 0)
                setup.device->run();
        }
    }
    // A point where a click reaches the node, or (-1, -1).
    static vector2di pointOn(BaseNode* node) {
        const vector3d at = node->getPosition();
        for (int32_t dy = -120; dy <= 40; dy += 4) {
            for (int32_t dx = -40; dx <= 40; dx += 4) {
                const vector3d point(at.x + static_cast<float>(dx), at.y + static_cast<float>(dy),
                                     0);
                if (GGameLevelScene::isNodeHit(node, point))
                    return vector2di(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y));
            }
        }
        return vector2di(-1, -1);
    }

    test::LevelOpener setup;
    vyk::test::TempDir saveFolder;
    const std::filesystem::path saved =
        saveFolder.path() / "assets" / "levels" / "setting1" / "wgrid.bin";
};

TEST_F(GridEditorWindowTest, F1CyclesTheViewsAndF2SavesTheGridOnlyWithTheCheatFlag) {
    if (!kCheatsBuilt) GTEST_SKIP() << "a build without cheats has no grid editor";
    struct Step {
        int32_t key;
        int32_t mode;
        bool saved;
    };
    // With the flag off nothing answers; with it on, F2 saves in the views that show the grid.
    const struct {
        bool cheats;
        std::initializer_list<Step> steps;
    } rows[] = {
        {false, {{kVkF1, 0, false}, {kVkF2, 0, false}, {kVkF1, 0, false}}},
        {true,
         {{kVkF2, 0, false},
          {kVkF1, 1, false},
          {kVkF2, 1, true},
          {kVkF1, 2, true},
          {kVkF1, 0, true}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cheats ? "cheats on" : "cheats off");
        g_cheatsEnabled = row.cheats;
        std::filesystem::remove(saved);
        int32_t index = 0;
        for (const Step& step : row.steps) {
            SCOPED_TRACE(testing::Message() << "key " << index++);
            key(step.key);
            EXPECT_EQ(setup.level->getGridViewMode(), step.mode);
            EXPECT_EQ(std::filesystem::exists(saved), step.saved);
        }
    }
    // In the second view a middle click picks the place under the pointer, whose walk area a
    // left click paints at the pointer's cell.
    GLocationNode* pad = setup.level->findLocation(NameId("DancePad1"));
    ASSERT_NE(pad, nullptr);
    const vector2di onPad = pointOn(pad);
    ASSERT_NE(onPad, vector2di(-1, -1));
    key(kVkF1);
    key(kVkF1);
    ASSERT_EQ(setup.level->getGridViewMode(), 2);
    press(MouseButton::Middle, onPad);
    EXPECT_EQ(setup.level->getSelectedGridLocation(), pad);
    const array<int32_t>* area = setup.level->getWalkGrid().findArea(pad->getName());
    ASSERT_NE(area, nullptr);
    const uint32_t cells = area->size();
    const int32_t side = setup.level->getWalkGrid().getCellSize();
    press(MouseButton::Left, vector2di(static_cast<int32_t>(pad->getPosition().x) + 6 * side,
                                       static_cast<int32_t>(pad->getPosition().y)));
    area = setup.level->getWalkGrid().findArea(pad->getName());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->size(), cells + 1) << "a cell outside the area was painted in";
    key(kVkF1);
    EXPECT_EQ(setup.level->getSelectedGridLocation(), nullptr);

    // Nothing was painted before the save: the saved grid reads back as the one the level
    // loaded. (The file's
    // order of areas follows the writing process's names, so both are read and written here.)
    const std::filesystem::path shipped =
        std::filesystem::path(VYK_ASSETS_DIR) / "levels" / "setting1" / "wgrid.bin";
    EXPECT_EQ(rewritten(saved), rewritten(shipped));
    EXPECT_FALSE(rewritten(saved).empty());
}

}  // namespace
}  // namespace velmora
