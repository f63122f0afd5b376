// Opening a level from the built act-1 assets step by step, and the one log line of an opening
// that fails on a missing or damaged file (the assets mirrored by links, one file changed).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/device/TimerManager.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "game/level/GameLevelScene.h"
#include "game/level/HeroNode.h"
#include "game/level/LevelNodeClasses.h"
#include "game/level/LevelOpening.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/ObjectConfigurations.h"
#include "game/widgets/WidgetNodeClasses.h"
#include "tests/support/LogFileCapture.h"
#include "tests/support/TempDir.h"
#include "tools/headless/NullLevelDevice.h"

namespace velmora {
namespace {

using namespace vyk;
namespace fs = std::filesystem;

// A level opening over an assets folder on the null device.
struct Opening {
    explicit Opening(const fs::path& assets) {
        device = test::makeNullDevice();
        registerLevelNodeClasses(getNodeFactory());
        registerWidgetNodeClasses();
        registerSceneContentProcessors(device->getContentProcessorsManager());
        device->getFileSystem()->addArchive(stringw(assets.c_str()), nullptr);
        content = RefPtr<CContentManager>::adopt(device->createContentManager());
        layer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        layer->setDevice(device.get());
        opening = std::make_unique<LevelOpening>(device.get(), content.get(), layer.get());
    }
    ~Opening() {
        layer->showScene(nullptr);
        layer->OnUpdate(0);
        layer->setTemplateCollection(nullptr);
        opening.reset();
    }

    RefPtr<CVYKDevice> device;
    RefPtr<CContentManager> content;
    RefPtr<SceneManager> layer;
    std::unique_ptr<LevelOpening> opening;
};

TEST(LevelOpeningTest, TheStepsOpenAndStartTheFirstLevel) {
    Opening open{fs::path(VYK_ASSETS_DIR)};
    LevelOpening& opening = *open.opening;
    float weights = 0.0f;
    for (uint32_t i = 0; i < LevelOpening::getStepCount(); ++i) {
        EXPECT_EQ(opening.getNextStep(), i);
        ASSERT_TRUE(opening.runNextStep()) << i << ": " << opening.getError().c_str();
        weights += LevelOpening::getStep(i).weight;
    }
    // The loading bar's scale is 100: an opening never fills it.
    EXPECT_FLOAT_EQ(weights, 65.0f);
    EXPECT_FALSE(opening.runNextStep());
    EXPECT_TRUE(opening.getError().empty());

    GGameLevelScene* level = opening.getLevelScene();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(opening.getSettingIndex(), 1);
    EXPECT_EQ(level->getLevelConfig(), opening.getLevelConfig());
    EXPECT_EQ(opening.getLevelConfig()->LevelIndex, 1);
    EXPECT_EQ(open.layer->getTemplateCollection(), opening.getTemplates());
    EXPECT_EQ(level->getParent(), open.layer.get());
    EXPECT_NE(level->getHero(), nullptr);
    EXPECT_FALSE(level->isPaused());
    // The queue's clients are made, none has come in yet.
    EXPECT_EQ(level->getTrackedClients().size(), opening.getLevelConfig()->Queue.size());
    EXPECT_GT(level->getTrackedClients().size(), 0u);
}

TEST(LevelOpeningTest, ALevelPastTheLastStopsAtItsFirstStep) {
    for (const int32_t index : {0, 99}) {
        SCOPED_TRACE(index);
        Opening open{fs::path(VYK_ASSETS_DIR)};
        open.opening->setLevelIndex(index);
        EXPECT_FALSE(open.opening->runAll());
        EXPECT_EQ(open.opening->getNextStep(), 0u);
        EXPECT_EQ(open.opening->getLevelScene(), nullptr);
        EXPECT_NE(std::string(open.opening->getError().c_str()).find("has no level"),
                  std::string::npos);
    }
}

// The game's restart: the configurations the game holds are emptied and read again while the
// level, its clients and places still stand; the level is prepared, shown and reset over them.
TEST(LevelOpeningTest, ARestartReadsTheGamesConfigurationsAgainUnderTheRunningLevel) {
    Opening open{fs::path(VYK_ASSETS_DIR)};
    LevelOpening& opening = *open.opening;
    const auto objects = RefPtr<ObjectConfigurations>::adopt(new ObjectConfigurations());
    const auto levels = RefPtr<LevelsConfiguration>::adopt(new LevelsConfiguration());
    opening.setConfigurations(objects.get(), levels.get());
    opening.setLevelIndex(3);
    ASSERT_TRUE(opening.runAll()) << opening.getError().c_str();
    EXPECT_EQ(opening.getObjectConfigurations(), objects.get());
    EXPECT_EQ(opening.getLevelsConfiguration(), levels.get());
    GGameLevelScene* level = opening.getLevelScene();
    ASSERT_NE(level, nullptr);
    EXPECT_FALSE(level->isRestarted());
    const uint32_t levelCount = levels->getLevelCount();
    ASSERT_GT(levelCount, 0u);
    auto play = [&](int32_t ms) {
        level->releaseAllWaitingClients();
        for (; ms > 0; ms -= 20) {
            level->getTimerManager()->update(20);
            open.layer->OnUpdate(20);
        }
    };
    play(30000);
    uint32_t came = 0;
    for (const TrackedClient& tracked : level->getTrackedClients())
        came += tracked.created.size();
    ASSERT_GT(came, 0u) << "clients stand in the club when the restart comes";

    opening.setRestart(true);
    ASSERT_TRUE(opening.loadConfigurations());
    // Read again in place of the first reading, not beside it.
    EXPECT_EQ(levels->getLevelCount(), levelCount);
    ASSERT_TRUE(opening.prepareLevel());
    ASSERT_TRUE(opening.showLevel());
    // The restart's reset skips the level-start pop-ups.
    EXPECT_TRUE(level->isRestarted());
    ASSERT_TRUE(opening.startLevel());
    EXPECT_EQ(level->getLevelConfig(), levels->getLevel(2));
    EXPECT_EQ(level->getTrackedClients().size(), levels->getLevel(2)->Queue.size());
    EXPECT_EQ(level->getMoney(kMoneyCategoryCount), 0.0f);
    play(30000);
}

struct BrokenFile {
    const char* file;      // inside the assets folder
    const char* damage;    // written over it; null: the file is removed (or changed, below)
    uint32_t failingStep;  // the step that stops the opening; kOpens: none does
    // Makes the damaged text from the built one, in place of damage.
    std::string (*change)(const std::string& built) = nullptr;
    int32_t level = 1;
    // Lines naming the file: a scene file cut short is told by its reader and by the opening.
    int32_t lines = 1;
};

// A level without its walk grid still opens, as the loading scene goes on past it; the grid
// says once why it is missing.
constexpr uint32_t kOpens = ~0u;

class LevelOpeningFailureTest : public testing::TestWithParam<BrokenFile> {
protected:
    // The built assets as links, so that one file can be removed or replaced.
    void SetUp() override {
        const fs::path source(VYK_ASSETS_DIR);
        ASSERT_TRUE(fs::exists(source / GetParam().file)) << "build the demo_content target";
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
            const fs::path target = m_assets / fs::relative(entry.path(), source);
            if (entry.is_directory())
                fs::create_directories(target);
            else
                fs::create_symlink(entry.path(), target);
        }
        const fs::path broken = m_assets / GetParam().file;
        fs::remove(broken);
        if (GetParam().damage != nullptr)
            std::ofstream(broken, std::ios::binary) << GetParam().damage;
        if (GetParam().change != nullptr) {
            std::ifstream in(source / GetParam().file, std::ios::binary);
            const std::string built((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            std::ofstream(broken, std::ios::binary) << GetParam().change(built);
        }
    }

    vyk::test::TempDir m_assets;
};

TEST_P(LevelOpeningFailureTest, OneLineNamesTheFile) {
    const vyk::test::LogFileCapture log;
    Opening open{m_assets.path()};
    open.opening->setLevelIndex(GetParam().level);
    if (GetParam().failingStep == kOpens) {
        EXPECT_TRUE(open.opening->runAll()) << open.opening->getError().c_str();
    } else {
        EXPECT_FALSE(open.opening->runAll());
        EXPECT_EQ(open.opening->getNextStep(), GetParam().failingStep);
        EXPECT_FALSE(open.opening->getError().empty());
        // Nothing was shown.
        EXPECT_TRUE(open.layer->getChildren().empty());
    }

    const std::string text = log.text();
    int32_t lines = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find(GetParam().file) != std::string::npos) {
            ++lines;
            // Said as a warning or an error, whoever says it.
            EXPECT_TRUE(line.rfind("WRN: ", 0) == 0 || line.rfind("ERR: ", 0) == 0) << line;
        }
        start = end + 1;
    }
    EXPECT_EQ(lines, GetParam().lines) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Act1, LevelOpeningFailureTest,
    testing::Values(BrokenFile{"levels/common/LevelConfigs.xml", nullptr, 0},
                    BrokenFile{"levels/common/LevelConfigs.xml",
                               "<LevelsConfiguration SwapBonus=\"10\">\n<Level ", 0},
                    BrokenFile{"levels/setting1/TemplateCollection.vscn", nullptr, 2},
                    BrokenFile{"levels/setting1/Level.vscn", nullptr, 3},
                    BrokenFile{"levels/setting1/Level.vscn", "\x01\x02 not a scene", 3},
                    BrokenFile{"levels/setting1/wgrid.bin", nullptr, kOpens},
                    BrokenFile{"levels/setting1/wgrid.bin", "\x14\x00\x00", kOpens}),
    [](const testing::TestParamInfo<BrokenFile>& param) {
        std::string name = fs::path(param.param.file).stem().string();
        return name + (param.param.damage != nullptr ? "Damaged" : "Missing");
    });

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Files of the other acts that open with the wrong club, or none, without a clear word: each is
// stopped before the level is shown, and the line names the file that holds the fault.
INSTANTIATE_TEST_SUITE_P(
    Acts, LevelOpeningFailureTest,
    testing::Values(
        BrokenFile{"levels/common/LevelConfigs.xml", nullptr, 0,
                   [](const std::string& built) {
                       return replaced(built, "<SettingIndex Value=\"1\"/>",
                                       "<SettingIndex Value=\"7\"/>");
                   }},
        BrokenFile{"levels/setting3/Level.vscn", nullptr, 3,
                   [](const std::string& built) { return built.substr(0, built.size() / 2); }, 23,
                   2},
        BrokenFile{"levels/setting4/TemplateCollection.vscn", nullptr, 2,
                   [](const std::string& built) { return built.substr(0, built.size() / 2); }, 34,
                   2},
        BrokenFile{"levels/setting2/Level.vscn", nullptr, 4,
                   [](const std::string& built) {
                       return replaced(built, "\"CharactersNode\"", "\"Crowd\"");
                   },
                   12},
        BrokenFile{"levels/setting2/TemplateCollection.vscn", nullptr, 4,
                   [](const std::string& built) {
                       return replaced(built, "<SceneNode File=\"../../characters/Hero.vscn\"/>",
                                       "");
                   },
                   12}),
    [](const testing::TestParamInfo<BrokenFile>& param) {
        const fs::path file(param.param.file);
        return file.parent_path().filename().string() + file.stem().string() + "Changed";
    });

// The text without the ClientsQueue element of the count-th level (from 1).
std::string withoutQueue(const std::string& built, int32_t count) {
    std::string text = built;
    size_t at = std::string::npos;
    for (int32_t i = 0; i < count; ++i)
        at = text.find("<ClientsQueue>", at == std::string::npos ? 0 : at + 1);
    const size_t end = text.find("</ClientsQueue>", at);
    EXPECT_NE(end, std::string::npos);
    if (end != std::string::npos) text.erase(at, end + std::string("</ClientsQueue>").size() - at);
    return text;
}

// A level nobody comes to used to open and end at once on the result screen: it is refused
// while the level is chosen, naming the file and the level.
INSTANTIATE_TEST_SUITE_P(
    WithoutClients, LevelOpeningFailureTest,
    testing::Values(BrokenFile{"levels/common/LevelConfigs.xml", nullptr, 0,
                               [](const std::string& built) { return withoutQueue(built, 1); }, 1},
                    BrokenFile{"levels/common/LevelConfigs.xml", nullptr, 0,
                               [](const std::string& built) { return withoutQueue(built, 12); },
                               12},
                    BrokenFile{"levels/common/LevelConfigs.xml", nullptr, 0,
                               [](const std::string& built) {
                                   return replaced(withoutQueue(built, 2),
                                                   "<TargetMoney Value=\"160\"/>",
                                                   "<TargetMoney Value=\"160\"/><ClientsQueue/>");
                               },
                               2}),
    [](const testing::TestParamInfo<BrokenFile>& param) {
        return "Level" + std::to_string(param.param.level);
    });

}  // namespace
}  // namespace velmora
