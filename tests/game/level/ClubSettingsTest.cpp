// The clubs of settings 2 to 4 as built into the assets: each keeps every node, state and
// template name of the first club and draws only from its own atlas, and a level written for
// the first club opens and plays in each of them exactly as in the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/content/ContentManager.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "engine/device/CursorControl.h"
#include "engine/device/TimerManager.h"
#include "engine/core/InputEvents.h"
#include "engine/core/NodeEvents.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/GameMessages.h"
#include "game/level/LevelNodeClasses.h"
#include "game/level/LevelOpening.h"
#include "game/level/LevelsConfiguration.h"
#include "game/widgets/WidgetNodeClasses.h"
#include "tests/game/level/HeadlessPlayer.h"
#include "tests/game/level/NullLevelDevice.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

using namespace vyk;
namespace fs = std::filesystem;

const fs::path kAssets(VYK_ASSETS_DIR);

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeWhole(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
    const std::regex re(pattern);
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re);
         it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1].str());
    return found;
}

// ---- the built files --------------------------------------------------------------------------

TEST(ClubSettings, EveryClubKeepsTheFirstClubsNamesAndDrawsFromItsOwnAtlas) {
    const std::vector<std::string> scenes = {"Level.vscn", "TemplateCollection.vscn",
                                             "effects/MoneyEffect.vscn",
                                             "effects/HeartEffect.vscn"};
    const fs::path first = kAssets / "levels" / "setting1";
    for (const int setting : {2, 3, 4}) {
        const std::string prefix = "s" + std::to_string(setting) + "_";
        const fs::path folder = kAssets / "levels" / ("setting" + std::to_string(setting));
        ASSERT_TRUE(fs::exists(folder / "wgrid.bin")) << folder;
        EXPECT_EQ(readWhole(folder / "wgrid.bin"), readWhole(first / "wgrid.bin"))
            << "every club has the first club's floor plan";

        const std::string atlasName = "Setting" + std::to_string(setting);
        // The atlas description is UTF-16: its ASCII names are found once the zero bytes go.
        std::string atlas = readWhole(kAssets / "atlases" / (atlasName + ".xml"));
        atlas.erase(std::remove(atlas.begin(), atlas.end(), '\0'), atlas.end());
        ASSERT_FALSE(atlas.empty()) << atlasName;
        ASSERT_TRUE(fs::exists(kAssets / "atlases" / (atlasName + ".png")));
        for (const std::string& scene : scenes) {
            SCOPED_TRACE("setting " + std::to_string(setting) + " " + scene);
            const std::string mine = readWhole(folder / scene);
            const std::string theirs = readWhole(first / scene);
            ASSERT_FALSE(mine.empty());
            // The same nodes, states, templates and properties in the same order.
            for (const char* pattern :
                 {"Name=\"Name\" Value=\"([^\"]*)\"", "<State Name=\"([^\"]*)\"",
                  "Name=\"TemplateName\" Value=\"([^\"]*)\"", "<SceneNode ([^>]*)>",
                  "<(?:vector3d|vector2d) Name=\"(\\w+\" Value=\"[^\"]*)\""}) {
                std::vector<std::string> expected = matches(theirs, pattern);
                for (std::string& name : expected) {
                    if (name == "Level1Templates")
                        name = "Level" + std::to_string(setting) + "Templates";
                }
                EXPECT_EQ(matches(mine, pattern), expected) << pattern;
            }
            // Every picture is the club's own, and its atlas holds it.
            EXPECT_EQ(mine.find("s1_"), std::string::npos);
            EXPECT_EQ(mine.find("Level1.xml"), std::string::npos);
            const auto pictures = matches(mine, "Name=\"AtlasTexture\" Value=\"[./]*([^\"]*)\"");
            EXPECT_EQ(pictures.size(),
                      matches(theirs, "Name=\"AtlasTexture\" Value=\"([^\"]*)\"").size());
            for (const std::string& picture : pictures) {
                if (picture.rfind(prefix, 0) != 0) continue;
                EXPECT_NE(atlas.find("\"" + picture + "\""), std::string::npos) << picture;
            }
            EXPECT_NE(mine.find("atlases/" + atlasName + ".xml"), std::string::npos);
        }
        // What the shop shows for this club: its first dance pad and its own upgrades.
        for (const std::string icon : {"DancePad1_s", "S"}) {
            const std::vector<std::string> names =
                icon == "S" ? std::vector<std::string>{"Plants", "Mirrors", "DiscoBall", "Lights"}
                            : std::vector<std::string>{""};
            for (const std::string& name : names) {
                const std::string file =
                    icon == "S" ? "S" + std::to_string(setting) + name + ".png"
                                : icon + std::to_string(setting) + ".png";
                EXPECT_TRUE(
                    fs::exists(kAssets / "scenes/images/GameMenu/ShopIcons" / file))
                    << file;
            }
        }
    }
}

// ---- a first-club level in every club ---------------------------------------------------------

// The level opened as the game opens it (LevelOpening) over the assets, with a folder mounted
// in front of them that holds the level configurations with every level moved to one club and
// that club's catalogue replaced by the first club's: a level written for the first club, run
// unchanged elsewhere.
class ClubLevel : public test::PlayerHost {
public:
    ClubLevel(int setting, int32_t levelIndex) {
        device = test::makeNullDevice();
        registerLevelNodeClasses(getNodeFactory());
        registerWidgetNodeClasses();
        registerSceneContentProcessors(device->getContentProcessorsManager());
        if (setting != 1) {
            std::string configs = readWhole(kAssets / "levels/common/LevelConfigs.xml");
            const std::regex index("<SettingIndex\\s+Value=\"[0-9]+\"");
            configs = std::regex_replace(
                configs, index, "<SettingIndex Value=\"" + std::to_string(setting) + "\"");
            writeWhole(overlay / "levels/common/LevelConfigs.xml", configs);
            const std::string catalogue = readWhole(kAssets / "levels/setting1/Upgrades.xml");
            writeWhole(overlay / ("levels/setting" + std::to_string(setting) + "/Upgrades.xml"),
                       catalogue);
            device->getFileSystem()->addArchive(stringw(overlay.path().c_str()), nullptr);
        }
        device->getFileSystem()->addArchive(stringw(kAssets.c_str()), nullptr);
        content = RefPtr<CContentManager>::adopt(device->createContentManager());
        layer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        layer->setDevice(device.get());
        layer->setDepthSort(true);
        layer->setEventMask(layer->getEventMask() | kEventCategoryGameMessage);
        layer->addHandlerBefore(&hud);
        opening = std::make_unique<LevelOpening>(device.get(), content.get(), layer.get());
        opening->setLevelIndex(levelIndex);
    }
    ~ClubLevel() override {
        layer->removeHandlerBefore(&hud);
        layer->showScene(nullptr);
        layer->OnUpdate(0);
        layer->setTemplateCollection(nullptr);
        opening.reset();
    }

    // Opened, the generator seeded, and started as the HUD starts a level.
    bool open(int32_t seed) {
        if (!opening->runAll()) return false;
        if (CRandom* random = getEngineServices()->getRandom()) {
            *random = CRandom();
            random->seed(seed);
        }
        if (!opening->restartLevel(true)) return false;
        opening->getLevelScene()->releaseAllWaitingClients();
        return true;
    }

    void advance(int32_t ms) override {
        GGameLevelScene* scene = opening->getLevelScene();
        if (CTimerManager* timers = scene->getTimerManager())
            timers->update(static_cast<uint32_t>(ms));
        else
            scene->OnUpdate(ms);
        layer->OnUpdate(ms);
    }
    void mouse(Mouse what, const vector2di& point) override {
        RefPtr<CEvent> event;
        if (what == Mouse::Move) {
            if (CCursorControl* cursor = device->getCursorControl())
                cursor->setPosition(point.x, point.y);
            event = RefPtr<CEvent>::adopt(new CEventMouseMove(point.x, point.y));
        } else if (what == Mouse::Down) {
            event = RefPtr<CEvent>::adopt(new CEventMouseLeftDown(point.x, point.y));
        } else {
            event = RefPtr<CEvent>::adopt(new CEventMouseLeftUp(point.x, point.y));
        }
        layer->passToChildren(kDispatchChildrenThenOwn, event.get());
    }
    void settle() override { layer->OnUpdate(0); }

    // The HUD's part: the money a client earns is credited when its effect lands.
    class MoneyHud : public IEventHandler {
    public:
        explicit MoneyHud(ClubLevel& owner) : m_owner(owner) {}
        bool handle(CEvent* event) override {
            GGameLevelScene* scene = m_owner.opening->getLevelScene();
            if (event->getTypeId() != kMsgMoneyEarned || scene == nullptr) return false;
            auto* earned = static_cast<GMoneyEarnedMessage*>(event);
            scene->addMoneyDelayed(earned->getMoneyCategory(),
                                   static_cast<int32_t>(earned->getAmount()), 600);
            return true;
        }

    private:
        ClubLevel& m_owner;
    };

    vyk::test::TempDir overlay;
    RefPtr<CVYKDevice> device;
    RefPtr<CContentManager> content;
    RefPtr<SceneManager> layer;
    MoneyHud hud{*this};
    std::unique_ptr<LevelOpening> opening;
};

struct ClubCase {
    int setting;
    int32_t level;
};

class ClubSettingsPlay : public testing::TestWithParam<ClubCase> {};

// Drinks (level 3), the masseur (6) and the super pad (9): the same seed plays the same day in
// the other club as in the first, and the player wins it.
TEST_P(ClubSettingsPlay, AFirstClubLevelPlaysTheSameDayInTheClub) {
    const ClubCase c = GetParam();
    test::PlayResult results[2];
    for (const int setting : {1, c.setting}) {
        SCOPED_TRACE("setting " + std::to_string(setting));
        ClubLevel club(setting, c.level);
        ASSERT_TRUE(club.open(7)) << club.opening->getError().c_str();
        GGameLevelScene* level = club.opening->getLevelScene();
        EXPECT_EQ(club.opening->getSettingIndex(), setting);
        ASSERT_NE(level->getHero(), nullptr);
        ASSERT_NE(club.opening->getTemplates(), nullptr);
        EXPECT_EQ(std::string(club.opening->getTemplates()->getName().getString().c_str()),
                  "Level" + std::to_string(setting) + "Templates");
        test::HeadlessPlayer player;
        ASSERT_TRUE(player.attach(level, club.opening->getObjectConfigurations(), &club));
        results[setting == 1 ? 0 : 1] = player.play(20000);
        player.close();
    }
    const test::PlayResult& first = results[0];
    const test::PlayResult& other = results[1];
    EXPECT_TRUE(other.finished);
    EXPECT_TRUE(other.success) << "money " << other.money;
    EXPECT_GT(other.served, 0);
    EXPECT_EQ(other.framesWithClientsAtHiddenPlaces, 0);
    EXPECT_EQ(other.frames, first.frames);
    EXPECT_EQ(other.money, first.money);
    EXPECT_EQ(other.served, first.served);
    EXPECT_EQ(other.lost, first.lost);
    EXPECT_EQ(other.superDances, first.superDances);
}

INSTANTIATE_TEST_SUITE_P(Clubs, ClubSettingsPlay,
                         testing::Values(ClubCase{2, 3}, ClubCase{3, 6}, ClubCase{4, 9}),
                         [](const testing::TestParamInfo<ClubCase>& param) {
                             return "Setting" + std::to_string(param.param.setting) + "Level" +
                                    std::to_string(param.param.level);
                         });

}  // namespace
}  // namespace velmora
