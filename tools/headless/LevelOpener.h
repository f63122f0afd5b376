#pragma once

// A level opened for a test, the fuzzers, the benchmark or the long run over every act, as the
// game opens it (LevelOpening) from the built assets: the level scene shown on its own scene
// manager and started with the free upgrades of its level (or the purchases of a given player).
// The screens are not involved; a test that means to reach a level through the menu and the map
// plays the game's screens instead.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/Profile.h"
#include "engine/core/EventListener.h"
#include "engine/core/RefCounted.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/platform/fake/FakePlatformBackend.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/VideoTypes.h"
#include "game/level/GameLevelScene.h"
#include "game/level/HeroNode.h"
#include "game/level/LevelOpening.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/UpgradeCatalogue.h"

namespace velmora::test {

// Where the headless player's hand and clock act: a level the opener shows, or the game around
// a level it has opened and shows.
class PlayerHost {
public:
    enum class Mouse { Move, Down, Up };

    virtual ~PlayerHost() = default;
    // Time passes: ms milliseconds of the level's clock.
    virtual void advance(int32_t ms) = 0;
    // The pointer at a point of the level's coordinates: moved, or the left button pressed or
    // released there.
    virtual void mouse(Mouse what, const vyk::vector2di& levelPoint) = 0;
    // Events posted by the controls are delivered.
    virtual void settle() = 0;
    // Before each of the person's decisions: false when the host used the moment itself (a
    // pop-up closed, a hint followed), so the person does nothing in the level this time.
    virtual bool beforeDecision() { return true; }

protected:
    // The pointer's event handed to a level's layer as the window would, the cursor moved first.
    static void sendMouse(vyk::CVYKDevice* device, vyk::SceneManager* layer, Mouse what,
                          const vyk::vector2di& point);
};

// The engine's random generator made afresh and seeded: seeding keeps the second
// multiply-with-carry word, which every earlier draw of the process moved on, so a seed plays
// the same game in any process only from a fresh generator.
void seedRandom(int32_t seed);

// The effect of a labelled amount flies for about this long before the HUD credits it.
inline constexpr int32_t kMoneyEffectMs = 600;

class LevelOpener : public PlayerHost {
public:
    static constexpr int32_t kFrameMs = 20;

    struct Options {
        // The 1-based level of the levels document.
        int32_t level = 1;
        // A club shown in place of the level's own (0: its own). The level keeps its own
        // catalogue, so a level written for one club runs unchanged in another.
        int32_t club = 0;
        // The easy documents (for the opener's own player).
        bool easy = false;
        // The player whose difficulty and purchases count, kept by the caller; none: the
        // opener's own player, who bought nothing.
        const vyk::CProfile* player = nullptr;
        // The device to open on (an OpenGL window, ...), kept by the caller as well; none: a
        // device of the opener's own on the null driver and the fake platform.
        vyk::CVYKDevice* device = nullptr;
        // A folder searched for files before the built assets (test files).
        std::string frontFolder{};
        // The built assets; empty: this build's.
        std::string assets{};
        // Called with the device once its files are mounted, before the level is read (what the
        // game sets up before its levels, e.g. where the mini-games read their files).
        std::function<void(vyk::CVYKDevice*)> prepare{};
        // The engine's random generator seeded afresh (seedRandom) once the level is open.
        std::optional<int32_t> seed{};
        // Started again as the HUD starts a level, the queue's first entries let in.
        bool started = false;
        // The money a client earns is credited when its effect lands, as the HUD does.
        bool creditsMoney = false;
        // The layer runs on a timer manager of its own (layerTimer), as the application's level
        // scene manager does; the caller updates it.
        bool layerTimer = false;
        // The window's input reaches the level's layer through the device, as it reaches the
        // game's scene managers.
        bool windowInput = false;
    };

    LevelOpener() = default;
    ~LevelOpener() override { close(); }
    LevelOpener(const LevelOpener&) = delete;
    LevelOpener& operator=(const LevelOpener&) = delete;

    // False with the reason in failure when the level does not open.
    bool open(const Options& options);
    bool open() { return open(Options()); }
    // Another level of the same club on the opened scene, started as an opening starts it.
    bool switchLevel(int32_t levelIndex);
    // The HUD's fresh start of the level, the queue's first entries let in.
    bool restart();
    void close();

    // ms of the level's clock in frames of kFrameMs.
    void run(int32_t ms);
    void advance(int32_t ms) override;
    void mouse(Mouse what, const vyk::vector2di& levelPoint) override;
    void settle() override;

    std::string failure;

    vyk::RefPtr<vyk::CVYKDevice> device;
    // The fake platform of the opener's own device; null on a given device.
    vyk::FakePlatformBackend* backend = nullptr;
    vyk::CProfile player{nullptr, vyk::stringw(u"Player")};
    vyk::RefPtr<vyk::CContentManager> content;
    vyk::RefPtr<ObjectConfigurations> configs;
    vyk::RefPtr<LevelsConfiguration> levels;
    vyk::RefPtr<UpgradeCatalogue> catalogue;
    vyk::RefPtr<vyk::TemplateCollectionNode> templates;
    vyk::RefPtr<GGameLevelScene> level;
    vyk::RefPtr<vyk::SceneManager> layer;
    vyk::RefPtr<vyk::CTimerManager> layerTimer;
    std::unique_ptr<LevelOpening> opening;

private:
    // The HUD's part in the money: labelled amounts are credited after their effect.
    class MoneyHud : public vyk::IEventHandler {
    public:
        explicit MoneyHud(LevelOpener& owner) : m_owner(owner) {}
        bool handle(vyk::CEvent* event) override;

    private:
        LevelOpener& m_owner;
    };

    bool fail(const std::string& what);
    void take();

    MoneyHud m_hud{*this};
    bool m_hudInstalled = false;
    bool m_listening = false;
};

}  // namespace velmora::test
