/*
 * Opens a level in ordered steps, each a member function that returns false on failure.
 * runNextStep walks the static step table one entry at a time, and once m_error is set every later
 * call returns false at once. The steps share state through members: loadConfigurations picks
 * m_levelConfig, whose SettingIndex names the atlas, template and scene files that later steps
 * load. prepareLevel, showLevel and startLevel then work on the scene and templates that earlier
 * steps kept. Content loads run inside a ReleasedImages scope, so the release-image texture flag
 * is set only while they run. switchLevel and restartLevel reuse the loaded documents and scene
 * once the steps have run.
 */
#include "game/level/LevelOpening.h"

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Profile.h"
#include "engine/core/Logger.h"
#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/ReadFile.h"
#include "engine/io/XMLReader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/AtlasTextureCollection.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/VideoDriver.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/ProfileKeys.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelProgression.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/UpgradeCatalogue.h"

namespace velmora {

using namespace vyk;

namespace {

// The weights of the level loading scene's opening table, whose bar ends at 65 of 100.
const LevelOpening::Step kSteps[] = {
    {&LevelOpening::loadConfigurations, 5.0f}, {&LevelOpening::loadSettingAtlas, 10.0f},
    {&LevelOpening::loadTemplates, 10.0f},     {&LevelOpening::loadLevelScene, 10.0f},
    {&LevelOpening::prepareLevel, 10.0f},      {&LevelOpening::showLevel, 10.0f},
    {&LevelOpening::startLevel, 10.0f},
};

// With no device this gives a null file system, which callers either check or hand on.
IFileSystem* fileSystemOf(CVYKDevice* device) {
    return device != nullptr ? device->getFileSystem() : nullptr;
}

// Texture-creation flag 16 is set around the setting's content loads only.
class ReleasedImages {
public:
    // Takes the driver once, so the destructor clears the flag on the same driver that set it;
    // with no device or driver both ends do nothing. Leaving the scope clears the flag on every
    // return path, including failures after the load.
    explicit ReleasedImages(CVYKDevice* device)
        : m_driver(device != nullptr ? device->getVideoDriver() : nullptr) {
        if (m_driver != nullptr) m_driver->setTextureCreationFlag(kTextureReleaseImage, true);
    }
    ~ReleasedImages() {
        if (m_driver != nullptr) m_driver->setTextureCreationFlag(kTextureReleaseImage, false);
    }
    // Copies are refused because a copy's destructor would clear the flag while the original's
    // scope was still open.
    ReleasedImages(const ReleasedImages&) = delete;
    ReleasedImages& operator=(const ReleasedImages&) = delete;

private:
    IVideoDriver* m_driver;
};

}  // namespace

LevelOpening::LevelOpening(CVYKDevice* device, CContentManager* content,
                           SceneManager* levelSceneManager)
    : m_device(device), m_content(content), m_levelSceneManager(levelSceneManager) {}

LevelOpening::~LevelOpening() = default;

// Derived from the table size, so a row added to kSteps changes the count with no other edit: the
// seven rows give 7.
uint32_t LevelOpening::getStepCount() {
    return static_cast<uint32_t>(sizeof(kSteps) / sizeof(kSteps[0]));
}

// An index past the end is clamped to the last row instead of reading past the table, so
// getStep(99) gives startLevel's entry.
const LevelOpening::Step& LevelOpening::getStep(uint32_t index) {
    return kSteps[index < getStepCount() ? index : getStepCount() - 1];
}

// A failed step leaves m_nextStep where it was, so getNextStep still names the step that failed.
bool LevelOpening::runNextStep() {
    if (m_nextStep >= getStepCount() || !m_error.empty()) return false;
    const Step& step = kSteps[m_nextStep];
    if (!(this->*step.run)()) return false;
    ++m_nextStep;
    return true;
}

// Starts from m_nextStep rather than the first step, so after some runNextStep calls it runs only
// the remainder.
bool LevelOpening::runAll() {
    while (m_nextStep < getStepCount()) {
        if (!runNextStep()) return false;
    }
    return true;
}

// Before a level is chosen, or after chooseLevel rejected one, this is 0, which chooseLevel never
// accepts as a setting; steps run then would build "setting0" paths.
int32_t LevelOpening::getSettingIndex() const {
    return m_levelConfig != nullptr ? m_levelConfig->SettingIndex : 0;
}

// For example, setting 3 gives "levels/setting3/"; the trailing slash lets callers append a file
// name directly.
stringw LevelOpening::settingFolder(int32_t setting) {
    stringw folder(u"levels/setting");
    folder.append(stringw::fromInt(setting));
    folder.appendChar(u'/');
    return folder;
}

// Level 4 with file "x.xml" and "is missing" gives "Level 4 does not open: x.xml is missing"; an
// empty file name drops the name and its space. It always returns false, so steps can end with
// return fail(...), and the m_error it sets is what stops runNextStep.
bool LevelOpening::fail(const stringw& file, const char* why) {
    string line("Level ");
    line.append(string::fromInt(m_levelIndex));
    line.appendChars(" does not open: ");
    if (!file.empty()) {
        line.append(toUtf8(file));
        line.appendChars(" ");
    }
    line.appendChars(why);
    m_error = line;
    getLogger()->logNarrow(line, kLogError);
    return false;
}

// Shares the objects rather than adopting them, so the caller keeps its own reference and sees the
// contents that loadConfigurations empties and refills.
void LevelOpening::setConfigurations(ObjectConfigurations* objects, LevelsConfiguration* levels) {
    m_configs = RefPtr<ObjectConfigurations>::share(objects);
    m_levels = RefPtr<LevelsConfiguration>::share(levels);
}

// The order matters: the object configurations first, because the levels document is read against
// them; the place player next, since settling needs the level count; the level choice before the
// catalogue, which is picked by that level's setting.
bool LevelOpening::loadConfigurations() {
    IFileSystem* fileSystem = fileSystemOf(m_device);
    if (m_configs)
        m_configs->clear();
    else
        m_configs = RefPtr<ObjectConfigurations>::adopt(new ObjectConfigurations());
    if (!m_configs->load(fileSystem))
        return fail(stringw(u"levels/common/ResourceConfigs.xml"),
                    "is missing, and so is every other object configuration");

    if (m_levels)
        m_levels->releaseRecords();
    else
        m_levels = RefPtr<LevelsConfiguration>::adopt(new LevelsConfiguration());
    // The document's name depends on m_player, and the same name is given in every failure message
    // about it.
    const stringw document(LevelsConfiguration::documentFor(m_player));
    IReadFile* file = fileSystem != nullptr ? fileSystem->createAndOpenFile(document) : nullptr;
    if (file == nullptr) return fail(document, "is missing");
    auto reader = RefPtr<CXMLReader>::adopt(fileSystem->createXMLReaderFromFile(file));
    file->drop();
    if (!m_levels->read(reader.get(), *m_configs))
        return fail(document, "is damaged: it ends before its closing tag");
    // A place player overrides any index given to setLevelIndex, and only after settleLevelPlace
    // has brought it within the document's levels.
    if (m_placePlayer != nullptr) {
        settleLevelPlace(m_placePlayer, static_cast<int32_t>(m_levels->getLevelCount()));
        m_levelIndex = m_placePlayer->getInt(kLevelIndexKey);
    }
    if (!chooseLevel()) return false;

    // A source may return null for a setting; the step then ends successfully with no catalogue
    // and no purchases loaded.
    if (m_catalogueSource)
        m_catalogue = RefPtr<UpgradeCatalogue>::share(m_catalogueSource(getSettingIndex()));
    else
        m_catalogue = RefPtr<UpgradeCatalogue>::adopt(new UpgradeCatalogue());
    if (!m_catalogue) return true;
    // A setting without a catalogue file sells nothing; its chains stay empty.
    m_catalogue->loadFile(fileSystem, getSettingIndex(), m_player);
    // An opening fits what was bought before this level's shop; the first level of an act has
    // no shop, and a restart has been through it.
    const bool firstOfAct = (m_levelIndex - 1) / kLevelsPerAct * kLevelsPerAct + 1 == m_levelIndex;
    // With 11 levels per act, level 12 gives (11 / 11) * 11 + 1 = 12, so it is first of its act
    // and loads "Level12"; level 5 gives 0 * 11 + 1 = 1, so it loads "Level4", unless this is a
    // restart.
    loadPurchases(m_restart || firstOfAct ? m_levelIndex : m_levelIndex - 1);
    return true;
}

// Each failed check clears m_levelConfig, so getLevelConfig stays null and prepareLevel and
// restartLevel refuse to go on.
bool LevelOpening::chooseLevel() {
    m_levelConfig = m_levels ? m_levels->chooseLevel(m_levelIndex) : nullptr;
    const stringw document(LevelsConfiguration::documentFor(m_player));
    if (m_levelConfig == nullptr) {
        string why("has no level ");
        why.append(string::fromInt(m_levelIndex));
        return fail(document, why.c_str());
    }
    // Said here, where the entry is: the folder it would lead to is only a consequence.
    const int32_t setting = m_levelConfig->SettingIndex;
    if (setting < 1 || setting > LevelsConfiguration::kSettingCount) {
        string why("is damaged: its level ");
        why.append(string::fromInt(m_levelIndex));
        why.appendChars(" has SettingIndex ");
        why.append(string::fromInt(setting));
        why.appendChars(", but the clubs are 1 to ");
        why.append(string::fromInt(LevelsConfiguration::kSettingCount));
        m_levelConfig = nullptr;
        return fail(document, why.c_str());
    }
    // A level nobody comes to would open and end at once on the result screen.
    uint32_t clients = 0;
    // Clients are summed over every entry, so a queue made only of empty entries fails just as an
    // empty queue does.
    for (const ClientsQueueEntry& entry : m_levelConfig->Queue)
        clients += entry.clients.size();
    if (clients == 0) {
        string why("is damaged: its level ");
        why.append(string::fromInt(m_levelIndex));
        why.appendChars(" has no clients in its ClientsQueue");
        m_levelConfig = nullptr;
        return fail(document, why.c_str());
    }
    return true;
}

// The key is "Level" plus the number, so 7 gives "Level7"; the catalogue is also told the current
// level index, which may differ from purchasesLevel.
void LevelOpening::loadPurchases(int32_t purchasesLevel) {
    if (!m_catalogue) return;
    string key("Level");
    key.append(string::fromInt(purchasesLevel));
    m_catalogue->loadPurchases(m_levelIndex, key, m_player);
}

// The path is built first, but a missing content manager is not a failure here, unlike in the
// template and scene steps; setting 2 gives "atlases/Setting2.xml".
bool LevelOpening::loadSettingAtlas() {
    stringw path(u"atlases/Setting");
    path.append(stringw::fromInt(getSettingIndex()));
    path.append(stringw(u".xml"));
    if (m_content == nullptr) return true;
    const ReleasedImages released(m_device);
    // An object of another content type loaded from this path is dropped; when nothing is kept,
    // m_atlas is left as it was.
    ContentObject* object = m_content->load(kContentTypeAtlasTextureCollection, path, false);
    // A setting drawn from single images has no atlas.
    if (object != nullptr && object->getContentType() == kContentTypeAtlasTextureCollection)
        m_atlas =
            RefPtr<CAtlasTextureCollection>::adopt(static_cast<CAtlasTextureCollection*>(object));
    else if (object != nullptr)
        object->drop();
    // The people and the places' pictures that the intro's atlases hold without pixels: made
    // here, so that the level's first frame does not stop to upload them.
    for (const char16_t* page : {u"atlases/Characters.png", u"atlases/Locations.png"})
        prepareTextureForDrawing(m_content, stringw(page));
    // This step has no failing path.
    return true;
}

bool LevelOpening::loadTemplates() {
    stringw path = settingFolder(getSettingIndex());
    path.append(stringw(u"TemplateCollection.vscn"));
    if (m_content == nullptr) return fail(path, "has no content manager to load it");
    ContentObject* object = nullptr;
    {
        // The block ends the flag's scope before the result is checked, so the flag is already
        // cleared on the failure paths below.
        const ReleasedImages released(m_device);
        object = m_content->load(kContentTypeSceneNode, path, false);
    }
    auto* node = static_cast<BaseNode*>(object);
    // A node of the wrong kind is dropped so its reference is not lost. Existence is checked only
    // after the load failed, which tells a missing file apart from a damaged one.
    if (node == nullptr || !node->isKindOf(kNodeTypeIdTemplateCollectionNode)) {
        if (node != nullptr) node->drop();
        IFileSystem* fileSystem = fileSystemOf(m_device);
        if (fileSystem == nullptr || !fileSystem->existFile(path, true))
            return fail(path, "is missing");
        return fail(path, "is damaged: it holds no template collection");
    }
    // Adopts the reference that the load returned.
    m_templates = RefPtr<TemplateCollectionNode>::adopt(static_cast<TemplateCollectionNode*>(node));
    // The templates reach the manager here, one step ahead of the level scene load.
    if (m_levelSceneManager != nullptr)
        m_levelSceneManager->setTemplateCollection(m_templates.get());
    return true;
}

bool LevelOpening::loadLevelScene() {
    const stringw folder = settingFolder(getSettingIndex());
    stringw path(folder);
    path.append(stringw(u"Level.vscn"));
    if (m_levelSceneManager == nullptr) return fail(path, "has no level scene manager to show it");
    if (m_content == nullptr) return fail(path, "has no content manager to load it");
    ContentObject* object = nullptr;
    {
        const ReleasedImages released(m_device);
        object = m_content->load(kContentTypeSceneNode, path, false);
    }
    auto* node = static_cast<BaseNode*>(object);
    if (node == nullptr || !node->isKindOf(kNodeTypeIdGameLevelScene)) {
        if (node != nullptr) node->drop();
        IFileSystem* fileSystem = fileSystemOf(m_device);
        if (fileSystem == nullptr || !fileSystem->existFile(path, true))
            return fail(path, "is missing");
        return fail(path, "is damaged: it holds no level scene");
    }
    // Adopts the load's reference, just as the templates step does.
    m_levelScene = RefPtr<GGameLevelScene>::adopt(static_cast<GGameLevelScene*>(node));
    // The walk grid says once why it cannot be read; the level opens without it, as the
    // loading scene has always gone on past it.
    m_levelScene->loadWalkGrid(folder, fileSystemOf(m_device));
    // The scene stays paused until startLevel has applied the upgrades and laid out the pads.
    m_levelScene->setPaused(true);
    return true;
}

bool LevelOpening::prepareLevel() {
    // When an earlier step did not leave a scene or a configuration, this returns false without
    // fail(), so getError() stays empty.
    if (!m_levelScene || m_levelConfig == nullptr) return false;
    // Without these the level would open with no heroine, nobody to serve and nothing to earn.
    const stringw folder = settingFolder(getSettingIndex());
    if (m_levelScene->getCharactersNode() == nullptr)
        return fail(stringw::plus(folder, stringw(u"Level.vscn")),
                    "is damaged: it has no Characters node for the heroine and the clients");
    bool heroine = false;
    if (m_templates) {
        // Any direct child of the hero kind counts as the heroine.
        for (const BaseNode* child : m_templates->getChildren())
            heroine = heroine || child->isKindOf(kNodeTypeIdHero);
    }
    if (!heroine)
        return fail(stringw::plus(folder, stringw(u"TemplateCollection.vscn")),
                    "is damaged: it has no template of the heroine");
    // The level and object configurations are handed over before the clients are created from the
    // queue.
    m_levelScene->setLevelConfig(m_levelConfig);
    m_levelScene->setObjectConfigurations(m_configs.get());
    m_levelScene->createQueueClients(m_levelConfig->Queue, m_templates.get());
    return true;
}

bool LevelOpening::showLevel() {
    if (!m_levelScene || m_levelSceneManager == nullptr) return false;
    // A refusal here sets m_error directly and, unlike fail(), logs nothing.
    if (!m_levelSceneManager->showScene(m_levelScene.get())) {
        m_error = "the level scene manager did not show the level";
        return false;
    }
    // A restart resets with false here, where restartLevel passes the caller's choice.
    if (m_restart) m_levelScene->resetLevel(false);
    return true;
}

bool LevelOpening::startLevel() {
    if (!m_levelScene) return false;
    // The upgrades fit the level's objects only in normal input.
    m_levelScene->setInputMode(0);
    // Loads the purchases keyed on this level itself, where loadConfigurations may have loaded the
    // previous level's.
    loadPurchases(m_levelIndex);
    m_levelScene->applyUpgrades(m_catalogue.get(), false);
    m_levelScene->updateDancePadsLayout();
    // Unpausing comes last, after the upgrades and the pad layout.
    m_levelScene->setPaused(false);
    return true;
}

bool LevelOpening::switchLevel(int32_t levelIndex) {
    // The error is cleared first, so chooseLevel and prepareLevel can record a new one; m_nextStep
    // is left alone.
    m_levelIndex = levelIndex;
    m_error = string();
    // It needs a loaded scene and a catalogue, so a setting whose source returned null cannot
    // switch. The atlas and templates are not reloaded, which is why the setting must stay the
    // same.
    if (!m_levelScene || !m_catalogue) return false;
    if (!chooseLevel() || !prepareLevel()) return false;
    m_levelScene->resetLevel(true);
    return startLevel();
}

bool LevelOpening::restartLevel(bool fresh) {
    // Reuses the chosen configuration and the loaded templates; nothing is read again.
    if (!m_levelScene || m_levelConfig == nullptr) return false;
    m_levelScene->createQueueClients(m_levelConfig->Queue, m_templates.get());
    m_levelScene->resetLevel(fresh);
    return startLevel();
}

}  // namespace velmora
