// Each club drawn by the OpenGL driver (Mesa under a private Xvfb) with the last level of act 1
// moved into it and the club's own upgrades bought: its wall and floor show its own palette,
// and twenty seconds into the day its first clients stand at its doors. The screenshots are written
// to the build folder as "club_setting<N>_open.png" and "club_setting<N>_playing.png".
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "engine/content/Profile.h"
#include "engine/core/Utf.h"
#include "engine/io/DiskFile.h"
#include "engine/io/WriteFile.h"
#include "engine/video/Image.h"
#include "engine/video/VideoDriver.h"
#include "tests/support/FileText.h"
#include "tests/support/ImageChecks.h"
#include "tests/support/OpenGLTestDevice.h"
#include "tools/headless/LevelOpener.h"

namespace velmora {
namespace {

using namespace vyk;
namespace fs = std::filesystem;

using Rgb = std::array<int, 3>;

// "name #rrggbb" lines of a palette file.
std::map<std::string, Rgb> readPalette(const fs::path& path) {
    std::map<std::string, Rgb> colours;
    std::istringstream lines(vyk::test::readWholeFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        std::string hex;
        if (line.empty() || line[0] == '#' || !(words >> name >> hex) || hex.size() != 7) continue;
        const long value = std::strtol(hex.c_str() + 1, nullptr, 16);
        colours[name] = {static_cast<int>((value >> 16) & 0xFF),
                         static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF)};
    }
    return colours;
}

// The first club's colours are the game palette's; the others' replace some of them.
Rgb clubColour(int setting, const char* name) {
    const fs::path source(VELMORA_SOURCE_DIR);
    auto colours = readPalette(source / "content/style/palette.txt");
    if (setting != 1) {
        for (const auto& [key, value] : readPalette(
                 source / "content/levels" / ("setting" + std::to_string(setting)) / "palette.txt"))
            colours[key] = value;
    }
    return colours.at(name);
}

// The mean colour of a box of the screenshot.
Rgb meanColour(const CImage* shot, int x0, int y0, int x1, int y1) {
    long sums[3] = {0, 0, 0};
    long count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint32_t argb =
                shot->getPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)).getArgb();
            sums[0] += (argb >> 16) & 0xFF;
            sums[1] += (argb >> 8) & 0xFF;
            sums[2] += argb & 0xFF;
            ++count;
        }
    }
    return {static_cast<int>(sums[0] / count), static_cast<int>(sums[1] / count),
            static_cast<int>(sums[2] / count)};
}

int distance(const Rgb& a, const Rgb& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The club (1 to 4) whose colour is nearest.
int nearestClub(const Rgb& seen, const char* name) {
    int best = 0;
    for (int setting = 1; setting <= 4; ++setting) {
        if (best == 0 ||
            distance(seen, clubColour(setting, name)) < distance(seen, clubColour(best, name)))
            best = setting;
    }
    return best;
}

using vyk::test::writePng;

class ClubDisplayTest : public testing::TestWithParam<int> {};

TEST_P(ClubDisplayTest, TheClubIsDrawnInItsOwnColoursWithItsUpgradesAndClients) {
    const int setting = GetParam();
    const RefPtr<CVYKDevice> device = vyk::test::createOpenGLTestDevice();
    ASSERT_TRUE(device);
    IVideoDriver* driver = device->getVideoDriver();
    // The club's own upgrades bought before the level: lights (with the plants), mirrors and
    // the disco ball.
    CProfile player(nullptr, stringw(u"P"));
    for (const char* key : {"Level9Env", "Level10Env"})
        player.setString(key, string("Up1;Lights;Up2;Mirrors;Up3;DiscoBall"));
    test::LevelOpener club;
    ASSERT_TRUE(club.open({.level = 10,
                           .club = setting,
                           .player = &player,
                           .device = device.get(),
                           .seed = 7,
                           .started = true,
                           .creditsMoney = true}))
        << club.failure;
    GGameLevelScene* level = club.level.get();
    for (const char* piece : {"PlantLeft", "Mirror", "DiscoBall", "SpotLeft", "LightPool"}) {
        BaseNode* node =
            level->getBg() != nullptr ? level->getBg()->findChild(NameId(piece), 1) : nullptr;
        ASSERT_NE(node, nullptr) << piece;
        EXPECT_TRUE(node->isVisible()) << piece << " is bought and shown";
    }

    auto draw = [&](const std::string& name) {
        EXPECT_TRUE(driver->beginScene(true, true, color(0xFF000000u)));
        club.layer->render(driver);
        EXPECT_TRUE(driver->endScene());
        auto shot = RefPtr<CImage>::adopt(driver->createScreenShot());
        if (shot) {
            const std::string path = std::string(VYK_BUILD_DIR) + "/club_setting" +
                                     std::to_string(setting) + "_" + name + ".png";
            EXPECT_TRUE(writePng(shot.get(), path)) << path;
            std::printf("screenshot: %s\n", path.c_str());
        }
        return shot;
    };
    club.layer->OnUpdate(0);
    const auto open = draw("open");
    ASSERT_TRUE(open);
    // Bare wall above the left window and bare floor at the front edge, between the places.
    const Rgb wall = meanColour(open.get(), 240, 30, 280, 50);
    const Rgb floor = meanColour(open.get(), 560, 735, 620, 765);
    std::printf("wall %d,%d,%d floor %d,%d,%d\n", wall[0], wall[1], wall[2], floor[0], floor[1],
                floor[2]);
    EXPECT_EQ(nearestClub(wall, "wall"), setting);
    EXPECT_EQ(nearestClub(floor, "floor_wood_dark"), setting);

    // Twenty seconds of the day: the first clients come in at the doors and wait there.
    for (int frame = 0; frame < 1000; ++frame)
        club.advance(20);
    size_t came = 0;
    for (const TrackedClient& tracked : level->getTrackedClients())
        came += tracked.created.size();
    EXPECT_GT(came, 0u);
    ASSERT_TRUE(draw("playing"));
}

INSTANTIATE_TEST_SUITE_P(Clubs, ClubDisplayTest, testing::Values(1, 2, 3, 4),
                         [](const testing::TestParamInfo<int>& param) {
                             return "Setting" + std::to_string(param.param);
                         });

}  // namespace
}  // namespace velmora
