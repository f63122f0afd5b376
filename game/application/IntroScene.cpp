#include "game/application/IntroScene.h"

#include <cmath>
#include <set>

#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundPack.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Dictionary.h"
#include "engine/content/Profile.h"
#include "engine/core/Logger.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/io/FileArchive.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/PathUtil.h"
#include "engine/io/ReadFile.h"
#include "engine/io/XMLReader.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/ContentProcessorsVideo.h"
#include "game/base/ContentLoading.h"
#include "game/base/SceneFaults.h"
#include "game/frontend/FrontendHelpers.h"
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

constexpr const char16_t* kIntroSceneFile = u"scenes/IntroScene.vscn";
constexpr const char16_t* kCharacterAtlas = u"atlases/Characters.xml";
constexpr const char16_t* kSmallCharacterAtlas = u"atlases/CharactersS.xml";
constexpr const char16_t* kLocationsAtlas = u"atlases/Locations.xml";
constexpr const char16_t* kMapAtlas = u"atlases/Map.xml";
constexpr const char16_t* kMainMenuAtlas = u"atlases/MainMenu.xml";
constexpr const char16_t* kLevelParticles = u"levels/common/ParticleCollection.xml";
constexpr const char16_t* kSceneParticles = u"scenes/ParticleCollection.xml";
constexpr const char16_t* kLevelTemplates = u"levels/common/TemplateCollection.vscn";
constexpr const char16_t* kSceneTemplates = u"scenes/TemplateCollection.vscn";
// Scenes inside scenes are followed this deep for their pictures.
constexpr int32_t kMaxSceneNesting = 4;

bool endsWithIgnoreCase(const stringw& text, const char16_t* tail) {
    const stringw end(tail);
    if (text.size() < end.size()) return false;
    return text.subString(text.size() - end.size(), end.size()).equalsIgnoreCase(end);
}

// Names as the content cache keys them.
int32_t wideNameId(const stringw& name) {
    return NameKey(nullptr, name).getNameId();
}

// The picture files that scene and atlas files name, in the order they name them; a name that
// is a frame of one of the atlases is left out (the cache gives the frame, the file is never
// opened).
class PictureList {
public:
    explicit PictureList(IFileSystem* files) : m_files(files) {}

    // withPages false: the atlas's frames are known (not listed as files) but its pages are
    // left out, also where a scene uses the atlas later.
    void addAtlas(const stringw& atlas, bool withPages = true) {
        if (!firstVisit(atlas)) return;
        const int32_t source = m_source;
        auto reader = RefPtr<CXMLReader>::adopt(m_files->createXMLReader(atlas));
        while (reader && reader->read()) {
            if (reader->getNodeType() != XmlNodeType::Element) continue;
            if (reader->getNodeName().equalsChars(u"a")) {
                const stringw& file = reader->getAttributeValue(u"f");
                if (!file.empty() && withPages) add(resolveRelativePath(atlas, file), source);
            } else if (reader->getNodeName().equalsChars(u"t")) {
                const stringw& frame = reader->getAttributeValue(u"n");
                if (!frame.empty()) m_frames.insert(wideNameId(frame));
            }
        }
    }

    // Every value that names a picture, an atlas collection or a scene, followed.
    void addScene(const stringw& scene, int32_t depth = 0) {
        if (depth > kMaxSceneNesting || !firstVisit(scene)) return;
        if (depth == 0) m_source = m_sourceCount++;
        auto reader = RefPtr<CXMLReader>::adopt(m_files->createXMLReader(scene));
        while (reader && reader->read()) {
            if (reader->getNodeType() != XmlNodeType::Element) continue;
            for (uint32_t i = 0; i < reader->getAttributeCount(); ++i) {
                const stringw& value = reader->getAttributeValue(i);
                if (GIntroScene::isPictureName(value)) {
                    add(resolveRelativePath(scene, value), m_source);
                } else if (endsWithIgnoreCase(value, u".vscn")) {
                    addScene(resolveRelativePath(scene, value), depth + 1);
                } else if (endsWithIgnoreCase(value, u".xml") &&
                           reader->getNodeName().equalsChars(u"AtlasTextureCollection")) {
                    addAtlas(resolveRelativePath(scene, value));
                }
            }
        }
    }

    // Atlases added on their own, outside any scene, count as no scene's.
    void endScene() { m_source = kNoSource; }

    // The source of the scene added last at the top level.
    int32_t lastSource() const { return m_sourceCount - 1; }

    // The names in order, without atlas frames and repeats; with a source, only the names that
    // its scene (sub-scenes and atlases included) gave.
    array<stringw> files(int32_t source = kNoSource) const {
        array<stringw> files;
        std::set<int32_t> seen;
        for (uint32_t i = 0; i < m_names.size(); ++i) {
            if (source != kNoSource && m_sources[i] != source) continue;
            const int32_t id = wideNameId(m_names[i]);
            if (m_frames.count(id) != 0 || !seen.insert(id).second) continue;
            files.push_back(m_names[i]);
        }
        return files;
    }

private:
    static constexpr int32_t kNoSource = -1;

    void add(const stringw& name, int32_t source) {
        m_names.push_back(name);
        m_sources.push_back(source);
    }

    bool firstVisit(const stringw& file) {
        for (uint32_t i = 0; i < m_visited.size(); ++i) {
            if (m_visited[i] == file) return false;
        }
        m_visited.push_back(file);
        return true;
    }

    IFileSystem* m_files;
    array<stringw> m_visited;
    array<stringw> m_names;
    array<int32_t> m_sources;
    std::set<int32_t> m_frames;
    int32_t m_source = kNoSource;
    int32_t m_sourceCount = 0;
};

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

// A template collection that does not read leaves every button made from it without its look,
// and no screen could be left: a copy of the file in a later mount (the archive behind the
// assets folder) stands in, told in the log. Null when there is none that reads.
RefPtr<ContentObject> loadAnotherCopy(const char16_t* name) {
    CContentManager* content = contentManager();
    IFileSystem* files = content != nullptr ? content->getFileSystem() : nullptr;
    if (files == nullptr) return RefPtr<ContentObject>();
    const stringw file(name);
    bool passedTheFirst = false;
    for (uint32_t i = 0; i < files->getArchiveCount(); ++i) {
        IFileArchive* archive = files->getArchive(i);
        if (archive == nullptr || archive->findFile(file) < 0) continue;
        // The first holder is the copy that was read.
        if (!passedTheFirst) {
            passedTheFirst = true;
            continue;
        }
        IReadFile* copy = archive->openFile(file);
        if (copy == nullptr) continue;
        RefPtr<ContentObject> object =
            RefPtr<ContentObject>::adopt(content->loadFromFile(kContentTypeSceneNode, copy));
        copy->drop();
        if (!object) continue;
        string what("does not read; the copy in ");
        what.append(string(archive->getArchivePath().c_str()));
        what.appendChars(" is used");
        warnAboutFile(file, what.c_str());
        return object;
    }
    warnAboutFile(file,
                  "does not read and no other copy is mounted; the buttons made from it "
                  "have no look");
    return RefPtr<ContentObject>();
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GIntroScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GIntroScene::GIntroScene(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager) {}

bool GIntroScene::isPictureName(const stringw& name) {
    static const char16_t* const kExtensions[] = {u".png", u".jpg", u".jpeg", u".jpga", u".vimg"};
    for (const char16_t* extension : kExtensions) {
        if (endsWithIgnoreCase(name, extension)) return true;
    }
    return false;
}

array<stringw> GIntroScene::listPicturesAhead(IFileSystem* files) {
    return listScreenPicturesAhead(files).all;
}

GIntroScene::ScreenPictures GIntroScene::listScreenPicturesAhead(IFileSystem* files) {
    if (files == nullptr) return {};
    PictureList list(files);
    list.addScene(stringw(kIntroSceneFile));
    const int32_t intro = list.lastSource();
    list.endScene();
    list.addAtlas(stringw(kMainMenuAtlas));
    // The other steps' atlases get their pages' pixels when a screen draws them, not here.
    for (const char16_t* atlas :
         {kCharacterAtlas, kSmallCharacterAtlas, kLocationsAtlas, kMapAtlas})
        list.addAtlas(stringw(atlas), false);
    list.addScene(stringw(kLevelParticles));
    list.addScene(stringw(kLevelTemplates));
    list.addScene(stringw(kSceneParticles));
    list.addScene(stringw(kSceneTemplates));
    list.addScene(stringw(kMainMenuScene));
    const int32_t mainMenu = list.lastSource();
    return {list.files(), list.files(intro), list.files(mainMenu)};
}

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
                // The menu has loaded its pictures: what was decoded for nothing goes, and
                // the menu's scene holds the textures made for it.
                if (services() != nullptr) {
                    services()->stopDecodingAhead();
                    services()->releaseTexturesAhead();
                }
            } else if (!m_menuMissingLogged) {
                m_menuMissingLogged = true;
                getLogger()->logNarrow("Intro: the main menu scene could not be opened", kLogError);
            }
        }
    } else if (m_stepIndex >= kStepCount && m_shownProgress != m_doneWeight &&
               services() != nullptr) {
        // The steps are done and the bar catches up: idle calls, in which the menu's pictures
        // become textures one by one before the menu opens.
        services()->makeTextureAhead(IScreenServices::ScreenAhead::MainMenu);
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

bool GIntroScene::dropPicturesWhenLeft() {
    dropPictures(this);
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

// No screen before a level or the map draws these atlases: their pages get their pixels when
// first drawn (the level's loading makes them ahead) and lose them when no screen draws them.
void GIntroScene::loadCharacterAtlases() {
    const TexturesMadeOnUseScope madeOnUse(appContent());
    holdAtlas(kCharacterAtlas);
    holdAtlas(kSmallCharacterAtlas);
}

void GIntroScene::loadLocationsAtlas() {
    const TexturesMadeOnUseScope madeOnUse(appContent());
    holdAtlas(kLocationsAtlas);
}

void GIntroScene::loadMapAtlas() {
    const TexturesMadeOnUseScope madeOnUse(appContent());
    holdAtlas(kMapAtlas);
}

void GIntroScene::loadMainMenuAtlas() {
    holdAtlas(kMainMenuAtlas);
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
    if (!object) object = loadAnotherCopy(templates);
    auto* node = dynamic_cast<BaseNode*>(object.get());
    if (node != nullptr && layer != nullptr && node->isKindOf(kNodeTypeIdTemplateCollectionNode)) {
        layer->setTemplateCollection(static_cast<TemplateCollectionNode*>(node));
    }
}

void GIntroScene::loadLevelCollections() {
    loadCollections(kLevelParticles, kLevelTemplates,
                    services() != nullptr ? services()->getLevelSceneManager() : nullptr);
}

void GIntroScene::loadSceneCollections() {
    loadCollections(kSceneParticles, kSceneTemplates,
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
