#pragma once

// A level of act 1 opened in any club as the game opens it (LevelOpening): a folder mounted in
// front of the built assets holds the level configurations with every level moved to that club
// and the club's catalogue replaced by the first club's, so that a level written for the first
// club runs unchanged there. It is also the headless player's host: its layer takes the mouse,
// its timer manager the time, and it credits earned money as the HUD does. A test helper only.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/Profile.h"
#include "engine/core/EngineServices.h"
#include "engine/core/InputEvents.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/Random.h"
#include "engine/device/CursorControl.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "game/level/GameLevelScene.h"
#include "game/level/GameMessages.h"
#include "game/level/LevelNodeClasses.h"
#include "game/level/LevelOpening.h"
#include "game/widgets/WidgetNodeClasses.h"
#include "tests/support/TempDir.h"
#include "tools/headless/HeadlessPlayer.h"

namespace velmora::test {

inline std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ClubLevel : public PlayerHost {
public:
    // Setting 1 opens the assets as they are. The player, when given, holds the purchases.
    ClubLevel(vyk::CVYKDevice* onDevice, int setting, int32_t levelIndex,
              const vyk::CProfile* player = nullptr)
        : device(onDevice) {
        using namespace vyk;
        namespace fs = std::filesystem;
        const fs::path assets(VYK_ASSETS_DIR);
        registerLevelNodeClasses(getNodeFactory());
        registerWidgetNodeClasses();
        registerSceneContentProcessors(device->getContentProcessorsManager());
        if (setting != 1) {
            std::string configs = readWholeFile(assets / "levels/common/LevelConfigs.xml");
            const std::regex index("<SettingIndex\\s+Value=\"[0-9]+\"");
            configs = std::regex_replace(configs, index,
                                         "<SettingIndex Value=\"" + std::to_string(setting) + "\"");
            write(overlay / "levels/common/LevelConfigs.xml", configs);
            write(overlay / ("levels/setting" + std::to_string(setting) + "/Upgrades.xml"),
                  readWholeFile(assets / "levels/setting1/Upgrades.xml"));
            device->getFileSystem()->addArchive(stringw(overlay.path().c_str()), nullptr);
        }
        device->getFileSystem()->addArchive(stringw(assets.c_str()), nullptr);
        content = RefPtr<CContentManager>::adopt(device->createContentManager());
        layer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        layer->setDevice(device);
        layer->setDepthSort(true);
        layer->setEventMask(layer->getEventMask() | kEventCategoryGameMessage);
        layer->addHandlerBefore(&hud);
        opening = std::make_unique<LevelOpening>(device, content.get(), layer.get());
        opening->setLevelIndex(levelIndex);
        opening->setPlayer(player);
    }
    ~ClubLevel() override {
        layer->removeHandlerBefore(&hud);
        layer->showScene(nullptr);
        layer->OnUpdate(0);
        layer->setTemplateCollection(nullptr);
        opening.reset();
    }
    ClubLevel(const ClubLevel&) = delete;
    ClubLevel& operator=(const ClubLevel&) = delete;

    // Opened, the generator seeded, and started as the HUD starts a level.
    bool open(int32_t seed) {
        using namespace vyk;
        if (!opening->runAll()) return false;
        if (CRandom* random = getEngineServices()->getRandom()) {
            *random = CRandom();
            random->seed(seed);
        }
        if (!opening->restartLevel(true)) return false;
        opening->getLevelScene()->releaseAllWaitingClients();
        return true;
    }
    GGameLevelScene* level() const { return opening->getLevelScene(); }

    void advance(int32_t ms) override {
        GGameLevelScene* scene = level();
        if (vyk::CTimerManager* timers = scene->getTimerManager())
            timers->update(static_cast<uint32_t>(ms));
        else
            scene->OnUpdate(ms);
        layer->OnUpdate(ms);
    }
    void mouse(Mouse what, const vyk::vector2di& point) override {
        using namespace vyk;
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
        layer->passToChildren(vyk::kDispatchChildrenThenOwn, event.get());
    }
    void settle() override { layer->OnUpdate(0); }

    // The HUD's part: the money a client earns is credited when its effect lands.
    class MoneyHud : public vyk::IEventHandler {
    public:
        explicit MoneyHud(ClubLevel& owner) : m_owner(owner) {}
        bool handle(vyk::CEvent* event) override {
            GGameLevelScene* scene = m_owner.level();
            if (event->getTypeId() != kMsgMoneyEarned || scene == nullptr) return false;
            auto* earned = static_cast<GMoneyEarnedMessage*>(event);
            scene->getMoneyLedger().creditShown(earned->getMoneyCategory(), earned->getAmount(),
                                                kMoneyEffectMs);
            return true;
        }

    private:
        ClubLevel& m_owner;
    };

    vyk::CVYKDevice* device;
    vyk::test::TempDir overlay;
    vyk::RefPtr<vyk::CContentManager> content;
    vyk::RefPtr<vyk::SceneManager> layer;
    MoneyHud hud{*this};
    std::unique_ptr<LevelOpening> opening;

private:
    static void write(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
};

}  // namespace velmora::test
