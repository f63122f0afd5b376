/*
 * Loads a level in stages behind a progress bar. Each transition into the scene picks one of two
 * step tables and resets the counters. Unless it is restarting with a level already built, it also
 * creates a fresh LevelOpening from the screen services. OnUpdate runs one step per tick through a
 * member-function pointer, adds the step's weight to the loaded total and redraws the bar. The
 * shop or gameplay step leaves the next scene in m_nextScene, which showLevel hands to showScene;
 * a failing step logs where it stopped and closes back toward the map or menu.
 */
#include "game/frontend/LoadingLevelScene.h"

#include <cmath>

#include "engine/content/ContentType.h"
#include "engine/content/Profile.h"
#include "engine/core/Logger.h"
#include "engine/scene/SceneManager.h"
#include "game/base/ContentLoading.h"
#include "game/base/ProfileKeys.h"
#include "game/base/SceneNavigation.h"
#include "game/frontend/FrontendHelpers.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelOpening.h"
#include "game/level/LevelProgression.h"
#include "game/level/LevelsConfiguration.h"

#include "game/screens/GamePlayScene.h"
#include "game/screens/ShopScene.h"

namespace velmora {

using namespace vyk;

namespace {

// Weights are progress points out of kScale. The steps run in this order, and openGamePlayScene
// relies on openShopScene having run just before it.
constexpr GLoadingLevelScene::LoadingStep kOpeningSteps[] = {
    {&GLoadingLevelScene::loadConfigurations, 5.0f, "the configurations"},
    {&GLoadingLevelScene::loadSettingAtlas, 10.0f, "the setting's atlas"},
    {&GLoadingLevelScene::loadTemplates, 10.0f, "the setting's templates"},
    {&GLoadingLevelScene::loadLevelScene, 10.0f, "the level scene"},
    {&GLoadingLevelScene::openShopScene, 10.0f, "the shop"},
    {&GLoadingLevelScene::openGamePlayScene, 10.0f, "the gameplay scene"},
    {&GLoadingLevelScene::showLevel, 10.0f, "showing the level"},
};

// The level scene, its templates, atlas and walk grid stay from the opening.
constexpr GLoadingLevelScene::LoadingStep kReloadSteps[] = {
    {&GLoadingLevelScene::loadConfigurations, 30.0f, "the configurations"},
    {&GLoadingLevelScene::openGamePlayScene, 30.0f, "the gameplay scene"},
    {&GLoadingLevelScene::showLevel, 30.0f, "showing the level"},
};

// Loads a scene file as a node and returns it only if it is of the given kind, so the static cast
// is guarded by the kind check. Any failure gives an empty pointer.
template <class T>
RefPtr<T> loadSceneOfKind(const char16_t* file, int32_t kind) {
    RefPtr<BaseNode> node =
        loadContentAs<BaseNode>(appContent(), kContentTypeSceneNode, stringw(file));
    if (!node || !node->isKindOf(kind)) return RefPtr<T>();
    return RefPtr<T>::share(static_cast<T*>(node.get()));
}

// Given to the level opening as a plain function so it can ask for a setting's upgrade catalogue.
// It answers null when there are no services.
UpgradeCatalogue* catalogueOfSetting(int32_t setting) {
    IScreenServices* services = GBaseSceneNode::services();
    return services != nullptr ? services->getUpgradeCatalogue(setting) : nullptr;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GLoadingLevelScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GLoadingLevelScene::GLoadingLevelScene(const NameKey& key, BaseNode* parent,
                                       SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager), m_steps(kOpeningSteps) {}

GLoadingLevelScene::~GLoadingLevelScene() = default;

std::span<const GLoadingLevelScene::LoadingStep> GLoadingLevelScene::getOpeningSteps() {
    return kOpeningSteps;
}

std::span<const GLoadingLevelScene::LoadingStep> GLoadingLevelScene::getReloadSteps() {
    return kReloadSteps;
}

bool GLoadingLevelScene::levelHasShop(int32_t levelIndex) {
    // Levels below 3 never have a shop. From 3 on, a level whose index minus one divides evenly by
    // kLevelsPerAct has none either.
    return levelIndex >= 3 && (levelIndex - 1) % kLevelsPerAct != 0;
}

float GLoadingLevelScene::fillWidth(float shown, float scale, float barWidth) {
    if (scale == 0.0f) return 0.0f;
    // Rounds to the nearest multiple of kBarPixelStep. For example, shown 35 of 100 on a 300-pixel
    // bar gives 105 pixels, which is 13.125 steps, rounded to 13, so 104 pixels.
    return kBarPixelStep * std::floor(shown / scale * barWidth / kBarPixelStep + 0.5f);
}

GGameLevelScene* GLoadingLevelScene::getLevelScene() const {
    return m_opening ? m_opening->getLevelScene() : nullptr;
}

bool GLoadingLevelScene::onLoaded() {
    const bool loaded = GBaseSceneNode::onLoaded();
    m_progress = sceneChild(this, "Progress");
    m_fill = m_progress != nullptr ? m_progress->findChild(NameId("Fill"), 1) : nullptr;
    updateProgressBar();
    return loaded;
}

bool GLoadingLevelScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    if (GBaseSceneNode::OnTransitionIn(event)) return true;
    if (event->getToScene() != this) return false;
    // The event's flag selects the opening table; without it the restart table runs. isReloading
    // detects this by comparing the span's data pointer.
    m_steps = event->getFlag() ? std::span<const LoadingStep>(kOpeningSteps)
                               : std::span<const LoadingStep>(kReloadSteps);
    m_loaded = 0.0f;
    m_shown = 0.0f;
    m_stepIndex = 0;
    m_elapsed = 0;
    m_nextScene.release();
    if (!isReloading() || !m_opening) {
        // A new opening forgets the level built before; a restart keeps it.
        m_opening.reset();
        if (services() != nullptr) {
            m_opening = std::make_unique<LevelOpening>(services()->getDevice(),
                                                       services()->getContentManager(),
                                                       services()->getLevelSceneManager());
            m_opening->setConfigurations(services()->getObjectConfigurations(),
                                         services()->getLevelsConfiguration());
            m_opening->setCatalogueSource(&catalogueOfSetting);
        }
    }
    // The opening is told whether this is a restart on every entry, including right after it was
    // made.
    if (m_opening) m_opening->setRestart(isReloading());
    updateProgressBar();
    return true;
}

bool GLoadingLevelScene::OnUpdate(int32_t elapsed) {
    GBaseSceneNode::OnUpdate(elapsed);
    m_elapsed += elapsed;
    // A step runs only once the accumulated time exceeds 100 ms, and any excess is dropped with
    // the reset.
    if (m_elapsed > kStepIntervalMs) {
        m_elapsed = 0;
        if (m_stepIndex < m_steps.size()) {
            const LoadingStep& step = m_steps[m_stepIndex];
            // On failure the pending next scene is cleared and the step's name goes to the log.
            // Returning false ends this update.
            if (!(this->*step.run)()) {
                m_nextScene.release();
                leaveRefusedLevel(step.name);
                return false;
            }
            ++m_stepIndex;
            m_loaded += step.weight;
        }
    }
    updateProgressBar();
    return true;
}

void GLoadingLevelScene::leaveRefusedLevel(const char* stepName) {
    // Back to the map, as from the map's Play: the opening comic below would open the same
    // level again with its Next. Without the map below (a level opened from the main menu) the
    // menu, and without either the scene that opened this one.
    const bool toMap = hasSceneOfTypeBelow(this, kNodeTypeIdMapScene);
    const bool toMenu = !toMap && hasSceneOfTypeBelow(this, kNodeTypeIdMainMenuScene);
    const char* back = toMap ? "the map" : toMenu ? "the main menu" : "the scene that opened it";
    // The log says why, once (the level opening has logged its own failures).
    if (!m_opening || m_opening->getError().empty()) {
        string line("Level loading stopped at ");
        line.appendChars(stepName);
        line.appendChars(" and returns to ");
        line.appendChars(back);
        getLogger()->logNarrow(line, kLogError);
    }
    if (!(toMap || toMenu) || !closeToMapOrMenu(this)) closeScenes(0);
}

void GLoadingLevelScene::updateProgressBar() {
    // m_shown moves toward m_loaded by at most kScale per call. Since kScale is the whole bar, it
    // catches up in one call.
    m_shown = std::min(m_shown + kScale, m_loaded);
    if (m_progress == nullptr || m_fill == nullptr) return;
    const vector3d bar = m_progress->getBounds();
    m_fill->setBounds(vector3d(fillWidth(m_shown, kScale, bar.x), bar.y, bar.z));
    m_fill->updateTransform();
}

bool GLoadingLevelScene::loadConfigurations() {
    if (!m_opening) return false;
    CProfile* player = currentPlayer();
    m_opening->setPlayer(player);
    m_opening->setLevelIndex(player != nullptr ? player->getInt(kLevelIndexKey) : 0);
    m_opening->setPlacePlayer(player);
    return m_opening->loadConfigurations();
}

bool GLoadingLevelScene::loadSettingAtlas() {
    return m_opening && m_opening->loadSettingAtlas();
}

bool GLoadingLevelScene::loadTemplates() {
    return m_opening && m_opening->loadTemplates();
}

bool GLoadingLevelScene::loadLevelScene() {
    return m_opening && m_opening->loadLevelScene();
}

bool GLoadingLevelScene::handOverLevel() {
    return m_opening && m_opening->prepareLevel();
}

bool GLoadingLevelScene::openShopScene() {
    if (!m_opening) return false;
    // A level without a shop passes this step without setting m_nextScene, so openGamePlayScene
    // builds the gameplay scene instead.
    if (!levelHasShop(m_opening->getLevelIndex())) return true;
    RefPtr<GGameShopScene> shop =
        loadSceneOfKind<GGameShopScene>(kShopScene, kNodeTypeIdGameShopScene);
    if (!shop || !handOverLevel()) return false;
    if (!shop->open(m_opening->getLevelScene(), m_opening->getCatalogue())) return false;
    m_nextScene = RefPtr<SceneNode>::share(shop.get());
    return true;
}

bool GLoadingLevelScene::openGamePlayScene() {
    // A shop opened in the step before is already the next scene, so no gameplay scene is loaded.
    if (m_nextScene) return true;
    if (!m_opening) return false;
    RefPtr<GGamePlayScene> play =
        loadSceneOfKind<GGamePlayScene>(kGamePlayScene, kNodeTypeIdGamePlayScene);
    if (!play || !handOverLevel()) return false;
    m_nextScene = RefPtr<SceneNode>::share(play.get());
    return true;
}

bool GLoadingLevelScene::showLevel() {
    if (!m_nextScene || !m_opening) return false;
    if (!m_opening->showLevel()) return false;
    if (m_nextScene->isKindOf(kNodeTypeIdGamePlayScene)) {
        static_cast<GGamePlayScene*>(m_nextScene.get())
            ->startLevel(m_opening->getLevelScene(), m_opening->getCatalogue());
    }
    // The local copy keeps a reference to the scene while the member is cleared and the scene is
    // shown.
    const RefPtr<SceneNode> next = m_nextScene;
    m_nextScene.release();
    return showScene(next.get(), false, NameId("NavFrom"), NameId("NavTo"));
}

}  // namespace velmora
