#include "tests/game/minigames/MiniGameOpener.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/InputEvents.h"
#include "engine/io/FileSystem.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/platform/PlatformMessage.h"
#include "engine/scene/NodeFactory.h"
#include "engine/ui/UiNodeClasses.h"
#include "engine/video/VideoDriver.h"
#include "game/level/ClientNode.h"
#include "game/minigames/MiniGameConfiguration.h"
#include "game/minigames/MiniGameNodeClasses.h"

namespace velmora::test {

using namespace vyk;

// Counts the level's returns from a mini-game, as the level itself sees them.
class MiniGameOpener::ReturnCounter final : public IEventHandler {
public:
    explicit ReturnCounter(GGameLevelScene* level) : m_level(level) {}
    bool handle(CEvent* event) override {
        if (event->getTypeId() != CEventSceneTransitionOut::kTypeId) return false;
        auto* transition = static_cast<CEventSceneTransitionOut*>(event);
        SceneNode* from = transition->getFromScene();
        if (transition->getToScene() == m_level && from != nullptr &&
            from->isKindOf(kNodeTypeIdMiniGameScene))
            ++count;
        return false;
    }
    int32_t count = 0;

private:
    GGameLevelScene* m_level;
};

// Counts the left-button and move messages the device hands its listeners, before the level's
// layer sees them; it takes none.
class MiniGameOpener::ButtonCounter final : public CEventListener {
public:
    ButtonCounter() : CEventListener(kEventCategoryMouse) {}
    bool onEvent(CEvent* event) override {
        if (event->getTypeId() == CEventMouseLeftDown::kTypeId) ++downs;
        if (event->getTypeId() == CEventMouseLeftUp::kTypeId) ++ups;
        if (event->getTypeId() == CEventMouseMove::kTypeId) ++moves;
        return false;
    }
    int32_t downs = 0;
    int32_t ups = 0;
    int32_t moves = 0;
};

MiniGameOpener::MiniGameOpener() = default;

MiniGameOpener::~MiniGameOpener() {
    if (m_returns && m_level.level) m_level.level->removeHandlerBefore(m_returns.get());
    m_returns.reset();
    m_game.release();
    if (m_level.device && m_buttons) m_level.device->removeListener(m_buttons.get());
    m_buttons.release();
    m_level.close();
    setMiniGameFileSystem(nullptr);
}

bool MiniGameOpener::openLevel(int32_t levelIndex, int32_t seed, const std::string& extraFolder,
                               bool withConfigurations, CVYKDevice* device) {
    // The games' balls and buttons are the engine's controls, which the application registers.
    registerUiNodeClasses(getNodeFactory());
    registerMiniGameNodeClasses();
    // As the intro registers the games: the level scenes read the files through the game's
    // file system.
    const auto games = [withConfigurations](CVYKDevice* opened) {
        if (withConfigurations)
            setMiniGameFileSystem(opened->getFileSystem());
        else
            setMiniGameFileSystem(RefPtr<IFileSystem>::adopt(new CLinuxFileSystem()).get());
    };
    const LevelOpener::Options options{.level = levelIndex,
                                       .device = device,
                                       .frontFolder = extraFolder,
                                       .prepare = games,
                                       .started = true,
                                       .layerTimer = true,
                                       .windowInput = true};
    // Seeded before the opening, so that the level's own draws are the seed's too.
    seedRandom(seed);
    if (!m_level.open(options)) {
        failure = m_level.failure;
        return false;
    }
    m_buttons = RefPtr<ButtonCounter>::adopt(new ButtonCounter());
    m_level.device->addListener(m_buttons.get(), 1);
    m_returns = std::make_unique<ReturnCounter>(m_level.level.get());
    m_level.level->addHandlerBefore(m_returns.get());
    // The level's transition in settles before a game opens over it.
    frames(20);
    return true;
}

GMiniGameScene* MiniGameOpener::openGame(const stringw& sceneFile, uint32_t levelPosition,
                                         GClientNode* client) {
    ContentObject* loaded = m_level.content->load(kContentTypeSceneNode, sceneFile, false);
    auto* node = dynamic_cast<BaseNode*>(loaded);
    if (node == nullptr || !node->isKindOf(kNodeTypeIdMiniGameScene)) {
        if (loaded != nullptr) loaded->drop();
        failure = "no mini-game in the scene file";
        return nullptr;
    }
    m_game = RefPtr<GMiniGameScene>::adopt(static_cast<GMiniGameScene*>(node));
    // Over the level, which stays drawn beneath; closing returns to it.
    if (!m_level.level->showScene(m_game.get(), true)) {
        failure = "the level's scene manager did not show the game";
        return nullptr;
    }
    MiniGameLaunchRecord launch;
    launch.levelIndex = levelPosition;
    launch.client = client;
    m_game->setUp(launch);
    return m_game.get();
}

namespace {

GClientNode* findClient(BaseNode* node) {
    for (BaseNode* child : node->getChildren()) {
        if (child->isKindOf(kNodeTypeIdClient)) return static_cast<GClientNode*>(child);
        if (GClientNode* found = findClient(child)) return found;
    }
    return nullptr;
}

}  // namespace

GClientNode* MiniGameOpener::someClient() {
    for (int32_t i = 0; i < 1500; ++i) {
        if (GClientNode* client = findClient(m_level.level.get())) return client;
        frame();
    }
    failure = "no client came in";
    return nullptr;
}

void MiniGameOpener::frame(int32_t ms) {
    const RefPtr<GMiniGameScene> keep = m_game;
    m_level.layerTimer->update(static_cast<uint32_t>(ms));
    if (CTimerManager* timers = m_level.level->getTimerManager())
        timers->update(static_cast<uint32_t>(ms));
    if (m_game) {
        if (CTimerManager* timers = m_game->getTimerManager())
            timers->update(static_cast<uint32_t>(ms));
    }
    // Drawing brings the transforms up to date, which the hit tests use.
    IVideoDriver* driver = m_level.device->getVideoDriver();
    if (m_level.backend == nullptr && driver != nullptr) {
        driver->beginScene(true, true, color(0xFF000000u));
        m_level.layer->render(driver);
        driver->endScene();
    } else {
        m_level.layer->render(driver);
    }
}

void MiniGameOpener::frames(int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        frame();
}

bool MiniGameOpener::isLevelCurrent() const {
    return m_level.layer->getCurrentScene() == m_level.level.get() &&
           !m_level.layer->isInTransition(m_level.level.get());
}

bool MiniGameOpener::waitUntilClosed(int32_t maxFrames) {
    for (int32_t i = 0; i < maxFrames; ++i) {
        if (isLevelCurrent() && (!m_game || m_game->getParent() == nullptr)) return true;
        frame();
    }
    return isLevelCurrent();
}

int32_t MiniGameOpener::levelReturns() const {
    return m_returns ? m_returns->count : 0;
}

void MiniGameOpener::send(const PlatformMessage& message) {
    if (m_level.backend == nullptr) return;
    m_level.backend->pushMessage(message);
    while (m_level.backend->getPendingMessageCount() > 0)
        m_level.device->run();
    m_level.layer->OnUpdate(0);
}

// The X server's pointer is moved onto the point and the press goes into SDL's event queue for
// the device's window, as SDL's X11 layer would put it there; it is always let go again, since a
// button still held would swallow the next press.
bool MiniGameOpener::pressInWindow(int32_t x, int32_t y) {
    uint32_t windowId = 0;
    for (uint32_t id = 1; id < 64 && windowId == 0; ++id)
        if (SDL_GetWindowFromID(id) != nullptr) windowId = id;
    if (windowId == 0) {
        failure = "no SDL window";
        return false;
    }
    // Controls hit-test where the X server's pointer is, so it is put there first.
    SDL_WarpMouseInWindow(SDL_GetWindowFromID(windowId), x, y);
    SDL_Event motion = {};
    motion.motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = windowId;
    motion.motion.x = x;
    motion.motion.y = y;
    SDL_Event press = {};
    press.button.type = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = windowId;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.state = SDL_PRESSED;
    press.button.clicks = 1;
    press.button.x = x;
    press.button.y = y;
    SDL_Event release = press;
    release.button.type = SDL_MOUSEBUTTONUP;
    release.button.state = SDL_RELEASED;
    const int32_t downs = m_buttons->downs + 1;
    const int32_t ups = m_buttons->ups + 1;
    if (SDL_PushEvent(&motion) != 1 || SDL_PushEvent(&press) != 1 || SDL_PushEvent(&release) != 1) {
        failure = SDL_GetError();
        return false;
    }
    return waitForButtons(downs, ups);
}

// The X server sends its events on the device's own connection, a little later than xdotool
// returns: the device's loop runs, with short real pauses, until they are through.
bool MiniGameOpener::waitForButtons(int32_t downs, int32_t ups) {
    for (int32_t i = 0; i < 1000 && (m_buttons->downs < downs || m_buttons->ups < ups); ++i) {
        m_level.device->run();
        if (m_buttons->downs < downs || m_buttons->ups < ups)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (m_buttons->downs < downs || m_buttons->ups < ups) {
        failure = "the press did not reach the device";
        return false;
    }
    m_level.layer->OnUpdate(0);
    return true;
}

// SDL drops a click it reads within 10 ms of the window gaining the focus, which comes with the
// pointer entering it on a server without a window manager: both would be read in one go if
// the pointer moved and clicked at once. So the pointer moves first and the device takes the
// move (and the focus) before the click, as when a person points and then clicks.
bool MiniGameOpener::clickOnScreen(int32_t x, int32_t y) {
    SDL_Window* window = nullptr;
    for (uint32_t id = 1; id < 64 && window == nullptr; ++id)
        window = SDL_GetWindowFromID(id);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (m_level.backend != nullptr || window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11) {
        failure = "no X11 window";
        return false;
    }
    const std::string move = "xdotool mousemove --sync --window " +
                             std::to_string(static_cast<unsigned long>(info.info.x11.window)) +
                             " " + std::to_string(x) + " " + std::to_string(y);
    const int32_t moves = m_buttons->moves;
    if (std::system(move.c_str()) != 0) {
        failure = "xdotool failed: " + move;
        return false;
    }
    // A pointer already on the point makes no move.
    for (int32_t i = 0; i < 100 && m_buttons->moves == moves; ++i) {
        m_level.device->run();
        if (m_buttons->moves == moves) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_level.device->run();
    const int32_t downs = m_buttons->downs + 1;
    const int32_t ups = m_buttons->ups + 1;
    if (std::system("xdotool click 1") != 0) {
        failure = "xdotool could not click";
        return false;
    }
    return waitForButtons(downs, ups);
}

bool MiniGameOpener::mouseDown(int32_t x, int32_t y) {
    if (m_level.backend == nullptr) return pressInWindow(x, y);
    m_level.backend->movePointer(x, y);
    send(makeMouseMessage(PlatformMessageType::MouseMove, x, y));
    send(makeMouseMessage(PlatformMessageType::MouseButtonDown, x, y));
    return true;
}

bool MiniGameOpener::click(int32_t x, int32_t y) {
    if (m_level.backend == nullptr) return pressInWindow(x, y);
    mouseDown(x, y);
    send(makeMouseMessage(PlatformMessageType::MouseButtonUp, x, y));
    return true;
}

}  // namespace velmora::test
