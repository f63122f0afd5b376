#include "game/frontend/MainMenuScene.h"

#include "engine/audio/SoundManager.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Dictionary.h"
#include "engine/content/Profile.h"
#include "engine/content/PropertyDataReference.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/Random.h"
#include "engine/device/Device.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/NineGridSpriteNode.h"
#include "game/base/AppGlobals.h"
#include "game/base/LinkFile.h"
#include "game/base/ProfileKeys.h"
#include "game/base/SceneFaults.h"
#include "game/base/SoundCues.h"
#include "game/frontend/FrontendHelpers.h"
#include "game/level/LevelProgression.h"
#include "game/level/LevelsConfiguration.h"
#include "game/screens/LevelCompletedScene.h"

namespace velmora {

using namespace vyk;

namespace {

constexpr float kWelcomeMinScale = 0.75f;

bool spriteHasImage(const BaseNode* parent, const char* name) {
    BaseNode* node = parent->findChild(NameId(name), 1);
    if (node == nullptr) return true;
    return !node->isKindOf(kNodeTypeIdSpriteNode) ||
           static_cast<SpriteNode*>(node)->getImage() != nullptr;
}

stringw websiteLinkPath() {
    const int32_t slash = g_exePath.findLastChar(u'/');
    const stringw folder = slash >= 0 ? g_exePath.subString(0, slash + 1) : stringw();
    return stringw::plus(folder, stringw(GMainMenuScene::kWebsiteLink));
}

bool hasWebsiteLink() {
    CVYKDevice* device = appDevice();
    IFileSystem* files = device != nullptr ? device->getFileSystem() : nullptr;
    return files != nullptr && files->existFile(websiteLinkPath(), false);
}

// The picture a sprite or nine-grid draws; null for other nodes.
CAtlasTexture* pictureOf(BaseNode* node) {
    if (auto* sprite = kindCast<SpriteNode>(node)) return sprite->getImage();
    if (auto* grid = dynamic_cast<NineGridSpriteNode*>(node)) return grid->getAtlasTexture();
    return nullptr;
}

void setPictureOf(BaseNode* node, CAtlasTexture* picture) {
    if (auto* sprite = kindCast<SpriteNode>(node)) sprite->setImage(picture);
    if (auto* grid = dynamic_cast<NineGridSpriteNode*>(node)) grid->setAtlasTexture(picture);
}

int32_t drawIdle(int32_t low, int32_t high) {
    CRandom* random = getEngineServices()->getRandom();
    return random != nullptr ? static_cast<int32_t>(random->randMwcRange(
                                   static_cast<uint32_t>(low), static_cast<uint32_t>(high)))
                             : low;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GMainMenuScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GMainMenuScene::GMainMenuScene(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager) {}

GMainMenuScene::~GMainMenuScene() {
    stopListeningToCredits();
}

void GMainMenuScene::stopListeningToCredits() {
    if (m_listeningToCredits && m_clipNode != nullptr) m_clipNode->removeHandlerBefore(this);
    m_listeningToCredits = false;
}

bool GMainMenuScene::onLoaded() {
    const bool loaded = GBaseSceneNode::onLoaded();
    stopListeningToCredits();
    m_menu = sceneChild(this, "Menu");
    m_welcomeText =
        m_menu != nullptr ? asTextNode(m_menu->findChild(NameId("WelcomeText"), 1)) : nullptr;
    m_difficultyIcon = m_menu != nullptr ? m_menu->findChild(NameId("DifficultyIcon"), 1) : nullptr;
    m_background = sceneChild(this, "Bg");
    m_heroine = m_background != nullptr ? m_background->findChild(NameId("Veyla"), 1) : nullptr;
    m_clipNode = m_background != nullptr ? m_background->findChild(NameId("ClipNode"), 1) : nullptr;
    m_creditsTipText = asTextNode(sceneChild(this, "CreditsTipText"));
    m_portalButton = sceneChild(this, "PellumoButton");
    if (m_heroine != nullptr) m_idleCountdown = drawIdle(m_idleMin, m_idleMax);
    if (m_portalButton != nullptr) {
        // Only a portal's copy of the game carries the link file: without it the button would
        // lead nowhere, so it is hidden (quietly: that is the normal case).
        m_portalButton->setVisible(spriteHasImage(m_portalButton, "SpriteA") &&
                                   spriteHasImage(m_portalButton, "SpriteNA") && hasWebsiteLink());
    }
    return loaded;
}

bool GMainMenuScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    GBaseSceneNode::OnTransitionIn(event);
    if (event->getToScene() != this) return false;
    m_enteredByOpening = event->getFlag();
    if (CSoundManager* sounds = appSounds()) sounds->play(kCueMenuMusic, true, 0);
    CProfile* player = currentPlayer();
    if (m_welcomeText != nullptr && player == nullptr) {
        // No player yet (the name entry opens over the menu): no greeting without a name.
        m_welcomeText->setText(stringw());
    } else if (m_welcomeText != nullptr) {
        // The name is shown as typed: '%' in it is no dictionary reference.
        const stringw name = escapeDictionaryText(player->getName());
        m_welcomeText->setText(getDictionary()->formatText("MainMenu_WelcomeTxt", name, stringw(),
                                                           stringw(), stringw()));
    }
    // A long name shrinks the greeting a little, then is cut: it stays inside the menu panel.
    fitTextToWidth(m_welcomeText, kWelcomeMinScale);
    if (m_difficultyIcon != nullptr) {
        m_difficultyIcon->setVisible(player != nullptr);
        if (player != nullptr) {
            m_difficultyIcon->setState(
                NameId(player->getInt(kPlayerDifficultyKey) != 0 ? "Easy" : "Hard"));
        }
    }
    // A way back from the result screen that found no city map below also ends here; the
    // credits roll only when the screen left for them.
    SceneNode* from = event->getFromScene();
    const bool fromResults = from != nullptr && from->isKindOf(kNodeTypeIdLevelCompletedScene) &&
                             from->getClassName() == GLevelCompletedScene::getStaticClassName();
    if (fromResults && static_cast<GLevelCompletedScene*>(from)->isLeavingForFinalCredits()) {
        m_finalCredits = true;
        if (m_menu != nullptr) m_menu->setVisible(false);
        bringBackCreditsPictures();
        if (m_clipNode != nullptr) {
            if (!m_listeningToCredits) m_clipNode->addHandlerBefore(this);
            m_listeningToCredits = true;
            m_clipNode->setVisible(true);
            m_clipNode->setTreeState(NameId("Scrolling"));
        }
        if (m_creditsTipText != nullptr) m_creditsTipText->setVisible(true);
    } else {
        if (m_clipNode != nullptr) m_clipNode->setVisible(false);
        if (m_creditsTipText != nullptr) m_creditsTipText->setVisible(false);
    }
    return true;
}

bool GMainMenuScene::OnTransitionOut(CEventSceneTransitionOut* event) {
    GBaseSceneNode::OnTransitionOut(event);
    if (event->getToScene() != this) return false;
    // Back from the game, the last level's templates go, so that the content they held can go
    // too. (Opened, the menu comes from the intro: no level has been built yet, and a level
    // built straight over it, as tests build one, keeps its templates.)
    if (!m_enteredByOpening && services() != nullptr) {
        if (SceneManager* levelLayer = services()->getLevelSceneManager())
            levelLayer->setTemplateCollection(nullptr);
    }
    if (!m_finalCredits) putAwayCreditsPictures();
    // A hidden website button stays hidden while this menu lives: its pictures need not be held.
    if (m_portalButton != nullptr && !m_portalButton->isVisible()) dropPictures(m_portalButton);
    if (CContentManager* content = appContent()) content->removeUnusedContent();
    if (currentPlayer() == nullptr) openOver(kSelectPlayerScene, true);
    // Opened (not returned to by closing the scenes above): the heroine says hello.
    if (m_enteredByOpening && m_heroine != nullptr) {
        m_heroine->setState(NameId("FirstHello1"));
    }
    return true;
}

bool GMainMenuScene::OnUpdate(int32_t elapsed) {
    GBaseSceneNode::OnUpdate(elapsed);
    if (m_heroine == nullptr) return true;
    m_idleCountdown -= elapsed;
    if (m_idleCountdown < 0) {
        m_idleCountdown = drawIdle(kIdleMinMs, kIdleMaxMs);
        static const char* const kIdleStates[] = {"Blink", "Blink1", "Boring1", "Boring2", "Smile"};
        CRandom* random = getEngineServices()->getRandom();
        const uint32_t pick = random != nullptr ? random->next() % 5u : 0u;
        m_heroine->setTreeState(NameId(kIdleStates[pick]));
    }
    return true;
}

bool GMainMenuScene::handle(CEvent* event) {
    if (event == nullptr) return false;
    // A press on the credits ends them and goes no further: the menu would otherwise hear it
    // again when it reaches the scene.
    if (m_finalCredits && event->getTypeId() == CEventNodeControlSignal::kTypeId) {
        onEvent(event);
        return true;
    }
    return false;
}

void GMainMenuScene::endFinalCredits() {
    m_finalCredits = false;
    stopListeningToCredits();
    if (m_creditsTipText != nullptr) m_creditsTipText->setVisible(false);
    if (m_clipNode != nullptr) m_clipNode->setVisible(false);
    if (m_menu != nullptr) m_menu->setVisible(true);
    putAwayCreditsPictures();
    if (CContentManager* content = appContent()) content->removeUnusedContent();
}

void GMainMenuScene::putAwayCreditsPictures() {
    if (m_clipNode == nullptr) return;
    std::vector<BaseNode*> pending{m_clipNode};
    while (!pending.empty()) {
        BaseNode* node = pending.back();
        pending.pop_back();
        if (CAtlasTexture* picture = pictureOf(node)) {
            bool known = false;
            for (const CreditsPicture& held : m_creditsPictures)
                known = known || held.node == node;
            if (!known) m_creditsPictures.push_back({node, picture->getNameKey().getName()});
            setPictureOf(node, nullptr);
        }
        for (BaseNode* child : node->getChildren())
            pending.push_back(child);
    }
}

void GMainMenuScene::bringBackCreditsPictures() {
    CContentManager* content = appContent();
    if (content == nullptr) return;
    for (const CreditsPicture& held : m_creditsPictures) {
        if (pictureOf(held.node) != nullptr) continue;
        const RefPtr<ContentObject> loaded =
            loadContentByName(content, kContentTypeAtlasTexture, held.name, false);
        setPictureOf(held.node, dynamic_cast<CAtlasTexture*>(loaded.get()));
    }
}

void GMainMenuScene::openOver(const char16_t* file, bool keepVisible) {
    if (openScene(stringw(file), keepVisible) == nullptr) {
        getLogger()->write(stringw::concat(u"Main menu: cannot open ", stringw(file)), kLogWarning);
    }
}

bool GMainMenuScene::OnButtonPressed(CEventNodeControlSignal* event) {
    GBaseSceneNode::OnButtonPressed(event);
    if (m_finalCredits) endFinalCredits();
    BaseNode* sender = event->getSender();
    if (isNamed(sender, "QuitButton")) {
        if (CVYKDevice* device = appDevice()) device->closeDevice();
        return true;
    }
    if (isNamed(sender, "ChangePlayerButton")) {
        openOver(kSelectPlayerScene, true);
        return true;
    }
    if (isNamed(sender, "NewGameButton")) {
        CProfile* player = currentPlayer();
        if (player == nullptr) return true;
        // A damaged place is settled before it is judged: a number below the range must not
        // pass for a new player and send a player with levels won back to the first.
        LevelsConfiguration* levels =
            services() != nullptr ? services()->getLevelsConfiguration() : nullptr;
        if (levels != nullptr)
            settleLevelPlace(player, static_cast<int32_t>(levels->getLevelCount()));
        const bool newPlayer = player->getInt(kMaxUnlockedLevelIndexKey) < 1;
        SceneNode* map = openScene(stringw(kMapScene), false);
        if (map == nullptr) {
            getLogger()->write(stringw::concat(u"Main menu: cannot open ", stringw(kMapScene)),
                               kLogWarning);
            return true;
        }
        if (newPlayer) {
            player->setInt(kLevelIndexKey, 1);
            if (map->openScene(stringw(kFirstComicScene), false) == nullptr)
                tellSceneNotOpened(stringw(kFirstComicScene), "the map opens without it", true);
        }
        return true;
    }
    if (isNamed(sender, "OptionsButton")) {
        openOver(kOptionsScene, true);
        return true;
    }
    if (isNamed(sender, "CreditsButton")) {
        openOver(kCreditsScene, true);
        return true;
    }
    if (isNamed(sender, "AwardsButton")) {
        openOver(kAwardsScene, true);
        return true;
    }
    if (isNamed(sender, "PellumoButton")) {
        openLinkFile(websiteLinkPath());
        return false;
    }
    return false;
}

}  // namespace velmora
