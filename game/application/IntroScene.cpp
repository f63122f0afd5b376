#include "game/application/IntroScene.h"

#include <cmath>

#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundPack.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Dictionary.h"
#include "engine/content/Profile.h"
#include "engine/core/Logger.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/XMLReader.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/base/ContentLoading.h"
#include "game/frontend/FrontendNodeClasses.h"
#include "game/level/LevelNodeClasses.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/ObjectConfigurations.h"
#include "game/minigames/MiniGameConfiguration.h"
#include "game/minigames/MiniGameNodeClasses.h"
#include "game/overlays/OverlayNodeClasses.h"
#include "game/screens/ScreenNodeClasses.h"
#include "game/widgets/CounterTextNode.h"
#include "game/widgets/WidgetNodeClasses.h"

namespace velmora {

using namespace vyk;

namespace {

constexpr LoadingStep kLoadingSteps[] = {
    {&GIntroScene::registerNodeClasses, 5.0f},     {&GIntroScene::loadCharacterAtlases, 50.0f},
    {&GIntroScene::loadLocationsAtlas, 50.0f},     {&GIntroScene::loadMapAtlas, 30.0f},
    {&GIntroScene::loadMainMenuAtlas, 20.0f},      {&GIntroScene::loadSoundPack, 20.0f},
    {&GIntroScene::loadDictionary, 5.0f},          {&GIntroScene::loadLevelCollections, 60.0f},
    {&GIntroScene::loadSceneCollections, 30.0f},   {&GIntroScene::loadObjectConfigurations, 5.0f},
    {&GIntroScene::loadLevelsConfiguration, 5.0f},
};
constexpr int32_t kStepCount = static_cast<int32_t>(std::size(kLoadingSteps));

CContentManager* contentManager() {
    return appContent();
}

IFileSystem* fileSystem() {
    CVYKDevice* device = appDevice();
    return device != nullptr ? device->getFileSystem() : nullptr;
}

// Content of the type, with the caller's reference, or null (then logged at information level:
// the content may leave out a shared file, and the screens then load what they need themselves).
RefPtr<ContentObject> loadContent(uint32_t type, const char16_t* name) {
    RefPtr<ContentObject> object =
        loadContentAs<ContentObject>(contentManager(), type, stringw(name), true);
    if (!object) {
        getLogger()->write(stringw::concat(u"Intro: not loaded, skipped: ", stringw(name)),
                           kLogInformation);
    }
    return object;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GIntroScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GIntroScene::GIntroScene(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager) {}

std::span<const LoadingStep> GIntroScene::getLoadingSteps() {
    return kLoadingSteps;
}

bool GIntroScene::onLoaded() {
    const bool loaded = GBaseSceneNode::onLoaded();
    BaseNode* scene = findChild(NameId("Scene"), 1);
    m_progressNode = scene != nullptr ? scene->findChild(NameId("Progress"), 1) : nullptr;
    m_fillNode = m_progressNode != nullptr ? m_progressNode->findChild(NameId("Fill"), 1) : nullptr;
    m_totalWeight = 0.0f;
    for (const LoadingStep& step : kLoadingSteps)
        m_totalWeight += step.weight;
    updateProgressBar();
    return loaded;
}

bool GIntroScene::OnUpdate(int32_t elapsed) {
    GBaseSceneNode::OnUpdate(elapsed);
    m_stepTimerMs += elapsed;
    if (m_stepTimerMs > kStepIntervalMs) {
        m_stepTimerMs = 0;
        if (m_stepIndex < kStepCount) {
            const LoadingStep& step = kLoadingSteps[m_stepIndex];
            (this->*step.run)();
            m_doneWeight += step.weight;
            ++m_stepIndex;
        } else if (m_shownProgress == m_doneWeight) {
            if (openScene(stringw(kMainMenuScene), false) != nullptr) {
                setUpdater(nullptr);
            } else if (!m_menuMissingLogged) {
                m_menuMissingLogged = true;
                getLogger()->logNarrow("Intro: the main menu scene could not be opened", kLogError);
            }
        }
    }
    updateProgressBar();
    return true;
}

void GIntroScene::updateProgressBar() {
    if (m_totalWeight == 0.0f) return;
    m_shownProgress += m_totalWeight / kProgressStepsPerBar;
    if (m_shownProgress > m_doneWeight) m_shownProgress = m_doneWeight;
    if (m_progressNode == nullptr || m_fillNode == nullptr) return;
    const vector3d bar = m_progressNode->getBounds();
    m_fillNode->setBounds(vector3d(fillWidth(m_shownProgress, m_totalWeight, bar.x), bar.y, bar.z));
    m_fillNode->updateTransform();
}

float GIntroScene::fillWidth(float shown, float total, float barWidth) {
    if (total == 0.0f) return 0.0f;
    return kBarPixelStep * std::floor(shown / total * barWidth / kBarPixelStep + 0.5f);
}

bool GIntroScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    GBaseSceneNode::OnTransitionIn(event);
    return event->getToScene() == this;
}

bool GIntroScene::OnTransitionOut(CEventSceneTransitionOut* event) {
    GBaseSceneNode::OnTransitionOut(event);
    if (event->getToScene() != this) return false;
    m_stepTimerMs = 0;
    return true;
}

bool GIntroScene::OnButtonPressed(CEventNodeControlSignal* event) {
    return GBaseSceneNode::OnButtonPressed(event);
}

// ---- steps ----------------------------------------------------------------------------------

void GIntroScene::registerGameNodeClasses(NodeFactory* factory) {
    if (factory == nullptr) return;
    registerFrontendNodeClasses(factory);
    registerOverlayNodeClasses(factory);
    registerWidgetNodeClasses(factory);
    registerLevelNodeClasses(factory);
    registerScreenNodeClasses(factory);
    registerMiniGameNodeClasses(factory);
}

void GIntroScene::registerNodeClasses() {
    registerGameNodeClasses(getNodeFactory());
    // The level scenes read the mini-games' files through the game's file system.
    setMiniGameFileSystem(fileSystem());
}

void GIntroScene::holdAtlas(const char16_t* name) {
    RefPtr<ContentObject> atlas = loadContent(kContentTypeAtlasTextureCollection, name);
    if (atlas) m_heldAtlases.push_back(RefPtr<IRefCounted>::share(atlas.get()));
}

void GIntroScene::loadCharacterAtlases() {
    holdAtlas(u"atlases/Characters.xml");
    holdAtlas(u"atlases/CharactersS.xml");
}

void GIntroScene::loadLocationsAtlas() {
    holdAtlas(u"atlases/Locations.xml");
}

void GIntroScene::loadMapAtlas() {
    holdAtlas(u"atlases/Map.xml");
}

void GIntroScene::loadMainMenuAtlas() {
    holdAtlas(u"atlases/MainMenu.xml");
}

void GIntroScene::loadSoundPack() {
    RefPtr<ContentObject> object = loadContent(kContentTypeSoundPack, u"sounds/SoundPack.xml");
    auto* pack = dynamic_cast<SoundPack*>(object.get());
    CVYKDevice* device = services() != nullptr ? services()->getDevice() : nullptr;
    if (pack != nullptr && device != nullptr && device->getSoundManager() != nullptr) {
        pack->registerSounds(device->getSoundManager());
    }
}

void GIntroScene::loadDictionary() {
    IFileSystem* files = fileSystem();
    if (files == nullptr) return;
    auto reader =
        RefPtr<CXMLReader>::adopt(files->createXMLReader(stringw(u"strings/Dictionary.xml")));
    if (reader) getDictionary()->readXml(reader.get());
    updateDigitGroupSeparator(getDictionary());
}

void GIntroScene::loadCollections(const char16_t* particles, const char16_t* templates,
                                  SceneManager* layer) {
    RefPtr<ContentObject> collection = loadContent(kContentTypeParticleCollection, particles);
    if (collection && services() != nullptr) services()->addKeepAlive(collection.get());
    RefPtr<ContentObject> object = loadContent(kContentTypeSceneNode, templates);
    auto* node = dynamic_cast<BaseNode*>(object.get());
    if (node != nullptr && layer != nullptr && node->isKindOf(kNodeTypeIdTemplateCollectionNode)) {
        layer->setTemplateCollection(static_cast<TemplateCollectionNode*>(node));
    }
}

void GIntroScene::loadLevelCollections() {
    loadCollections(u"levels/common/ParticleCollection.xml",
                    u"levels/common/TemplateCollection.vscn",
                    services() != nullptr ? services()->getLevelSceneManager() : nullptr);
}

void GIntroScene::loadSceneCollections() {
    loadCollections(u"scenes/ParticleCollection.xml", u"scenes/TemplateCollection.vscn",
                    services() != nullptr ? services()->getMainSceneManager() : nullptr);
}

void GIntroScene::loadObjectConfigurations() {
    IFileSystem* files = fileSystem();
    if (files == nullptr || services() == nullptr) return;
    services()->getObjectConfigurations()->load(files);
}

void GIntroScene::loadLevelsConfiguration() {
    IFileSystem* files = fileSystem();
    if (files == nullptr || services() == nullptr) return;
    const CProfile* player = currentPlayer();
    if (player == nullptr) return;
    services()->getLevelsConfiguration()->load(files, player,
                                               *services()->getObjectConfigurations());
}

}  // namespace velmora
