// The level-start sequence of the HUD: introductions of new level objects, each followed by a
// restart behind the dark foreground, the briefing, the new client and the level's tutorial.
#include "engine/content/ContentManager.h"
#include "engine/content/Profile.h"
#include "engine/content/ProfileManager.h"
#include "engine/device/Device.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/XMLReader.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneManager.h"
#include "game/base/AppGlobals.h"
#include "game/base/ProfileKeys.h"
#include "game/base/SoundCues.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/UpgradeCatalogue.h"
#include "game/screens/GamePlayScene.h"
#include "game/screens/NewClientScene.h"
#include "game/screens/Tutorial.h"

namespace velmora {

using namespace vyk;

namespace {

NameId restartBeforeState() {
    static const NameId name("RestartBefore");
    return name;
}

}  // namespace

GGamePlayScene::~GGamePlayScene() {
    clearTutorials();
    if (m_level) m_level->setTutorialMode(false);
    SceneManager* layer = services() != nullptr ? services()->getLevelSceneManager() : nullptr;
    // Only while the layer still shows this HUD's level: a restarted level already belongs to
    // the HUD that follows.
    if (layer != nullptr && m_level && layer->getCurrentScene() == m_level.get())
        layer->showScene(nullptr);
    m_catalogue.release();
    m_level.release();
}

bool GGamePlayScene::startLevel(GGameLevelScene* level, UpgradeCatalogue* catalogue) {
    if (level == nullptr || findChild(NameId("Scene"), 1) == nullptr) return false;
    m_level = RefPtr<GGameLevelScene>::share(level);
    m_catalogue = RefPtr<UpgradeCatalogue>::share(catalogue);
    // The level reports chains and five-heart services to the same tracker as the HUD.
    if (level->getAchievementReporter() == nullptr && services() != nullptr)
        level->setAchievementReporter(services()->getAchievementReporter());
    if (m_skipTutorialButton != nullptr) m_skipTutorialButton->setVisible(false);
    CProfile* player = currentPlayer();
    LevelConfig* config = level->getLevelConfig();
    if (player != nullptr && player->getBool(kShowTutorialOnKey) && config != nullptr) {
        stringw file(kTutorialFolder);
        file.appendWide(u"Level");
        file.appendInt(config->LevelIndex);
        file.appendWide(u".xml");
        addTutorial(file, false);
    }
    m_tutorialStarted = false;
    m_hasLevelTutorial = hasTutorials();
    return true;
}

bool GGamePlayScene::OnTransitionOut(CEventSceneTransitionOut* event) {
    if (GBaseSceneNode::OnTransitionOut(event)) return true;
    if (event->getToScene() != this) return false;
    if (m_level) m_level->setPaused(false);
    SceneNode* closed = event->getFromScene();
    if (!event->getFlag() && closed != nullptr) {
        if (closed->isKindOf(kNodeTypeIdGameBriefingScene)) {
            m_briefingDone = true;
            showNextPopup();
        } else if (closed->isKindOf(kNodeTypeIdGameNewClientScene)) {
            m_newClientDone = true;
        }
    }
    if (event->getFlag() && !showPendingIntroductions()) showNextPopup();
    if (m_briefingDone && m_newClientDone && hasTutorials() && !m_tutorialStarted) {
        m_tutorialStarted = true;
        startTutorial();
    }
    return true;
}

bool GGamePlayScene::showNextPopup() {
    if (m_level && m_level->isRestarted()) {
        m_briefingDone = true;
        m_newClientDone = true;
    }
    if (!m_briefingDone) {
        // A briefing that cannot open counts as seen: nothing else would ever close it.
        if (openPopup(kBriefingScene, "the level starts without its briefing") == nullptr) {
            m_briefingDone = true;
        } else {
            return true;
        }
    }
    if (!m_newClientDone) {
        LevelConfig* config = m_level ? m_level->getLevelConfig() : nullptr;
        ObjectConfigurations* configs = m_level ? m_level->getObjectConfigurations() : nullptr;
        const ClientConfig* client =
            config != nullptr && configs != nullptr && !config->NewClientName.isEmpty()
                ? configs->findClient(config->NewClientName)
                : nullptr;
        SceneNode* popup = client != nullptr
                               ? openPopup(kNewClientScene, "the new client is not introduced")
                               : nullptr;
        if (popup != nullptr && popup->isKindOf(kNodeTypeIdGameNewClientScene)) {
            playCue(kCueNewClientWindow);
            presentNewClient(popup, client);
        } else {
            // No new client, or a pop-up that cannot show one: nothing would ever close it.
            m_newClientDone = true;
        }
    }
    if (!hasTutorials()) letClientsIn();
    return !(m_briefingDone && m_newClientDone);
}

void GGamePlayScene::letClientsIn() {
    CProfile* player = currentPlayer();
    const bool loadingSave = kCheatsBuilt && g_cheatsEnabled && player != nullptr &&
                             player->getBool(kCheatLoadAfterRestartKey);
    if (m_level && !loadingSave) m_level->releaseAllWaitingClients();
}

bool GGamePlayScene::showPendingIntroductions() {
    LevelConfig* config = m_level ? m_level->getLevelConfig() : nullptr;
    if (config == nullptr || config->SettingIndex != 1 || findChild(NameId("Scene"), 1) == nullptr)
        return false;
    CProfile* player = currentPlayer();
    bool created = false;
    bool stored = false;
    for (NameId name = m_level->popPendingHint(); !name.isEmpty();
         name = m_level->popPendingHint()) {
        const string text = name.getString();
        // The massage table's introduction presents the masseur.
        const string flag = text == string("MassageTable1") ? string("Masseur1") : text;
        const string key = string::plus(string("ShownTutorial"), flag);
        if (!(kCheatsBuilt && g_cheatsEnabled) && player != nullptr && player->getBool(key))
            continue;
        stringw file(kTutorialFolder);
        file.append(stringw::concatChars(text.c_str(), stringw()));
        file.appendWide(u".xml");
        if (addTutorial(file, true)) created = true;
        if (player != nullptr) {
            player->setBool(key, true);
            stored = true;
        }
    }
    // The shown flags hold even when the player quits before the level ends.
    if (stored) player->save();
    if (!created) return false;
    startTutorial();
    m_level->setPaused(false);
    return true;
}

void GGamePlayScene::startTutorial() {
    if (!hasTutorials()) {
        m_tutorialWaitsForClicks = false;
        if (m_skipTutorialButton != nullptr) m_skipTutorialButton->setVisible(false);
        return;
    }
    // No click reaches the HUD while a scene that leaves it still fades: shown now, the first
    // hint and the Skip tutorial button would drop what is pressed on them.
    m_tutorialWaitsForClicks = !takesClicks();
    if (m_tutorialWaitsForClicks) return;
    // An introduction starts on a neutral club: no location keeps a client's colour.
    if ((!m_hasLevelTutorial || tutorialCount() > 1) && m_level) {
        for (GLocationNode* location : m_level->getLocations())
            location->setColor(0);
    }
    runCurrentTutorial();
    if (m_skipTutorialButton != nullptr) m_skipTutorialButton->setVisible(true);
}

void GGamePlayScene::stopTutorial(bool ended) {
    if (ended && hasTutorials()) {
        endCurrentTutorial();
        if (!m_hasLevelTutorial || hasTutorials()) {
            // The pop-ups come next when this was the last introduction; the button shows again
            // only when another tutorial starts.
            if (m_skipTutorialButton != nullptr) m_skipTutorialButton->setVisible(false);
            m_restartPending = true;
            if (m_darkFg != nullptr)
                m_darkFg->setState(restartBeforeState());
            else
                beginLevel();
            return;
        }
        // The level's own tutorial lets the queue in by its last hint; skipped before it (or
        // ended without one), the queue would stay held all day. A day that ran out while it
        // was shown closes its clock now.
        letClientsIn();
        if (m_level && m_level->wasClosed()) showClockClosed();
    }
    startTutorial();
}

bool GGamePlayScene::restartFadeEnded() const {
    if (m_darkFg == nullptr) return false;
    const color tint = m_darkFg->getTintColor();
    if (tint.getAlpha() >= 0xFF) return true;
    // A fade that stops one step short of opaque black, or a foreground without the state,
    // must not hold the restart back for ever.
    const NodeState* state = m_darkFg->getCurrentState();
    return state == nullptr || state->getName() != restartBeforeState() ||
           state->getRunningCount() == 0;
}

void GGamePlayScene::beginLevel() {
    if (!m_restartPending) return;
    m_restartPending = false;
    LevelConfig* config = m_level ? m_level->getLevelConfig() : nullptr;
    if (m_level && config != nullptr) {
        m_level->createQueueClients(config->Queue, levelTemplates());
        m_level->resetLevel(true);
        m_level->setInputMode(0);
        applyPurchases();
        m_level->updateDancePadsLayout();
        m_level->setPaused(false);
    }
    const bool introductionsLeft = hasTutorials() && !(m_hasLevelTutorial && tutorialCount() == 1);
    if (introductionsLeft) {
        startTutorial();
    } else if (!showNextPopup()) {
        startTutorial();
    }
    if (m_darkFg != nullptr) m_darkFg->setState(NameId("RestartAfter"));
    if (m_timeClosedNode != nullptr) m_timeClosedNode->setState(NameId("Opened"));
}

}  // namespace velmora

// ---- tutorials ----------------------------------------------------------------------------------

namespace velmora {

uint32_t GGamePlayScene::tutorialCount() const {
    return m_tutorials.size();
}

bool GGamePlayScene::addTutorial(const vyk::stringw& file, bool front) {
    CVYKDevice* device = services() != nullptr ? services()->getDevice() : nullptr;
    IFileSystem* files = device != nullptr ? device->getFileSystem() : nullptr;
    BaseNode* scene = findChild(NameId("Scene"), 1);
    if (files == nullptr || scene == nullptr) return false;
    const RefPtr<CXMLReader> reader = RefPtr<CXMLReader>::adopt(files->createXMLReader(file));
    if (!reader) return false;
    CContentManager* content = getNameKey().getOwner();
    if (content == nullptr) content = services()->getContentManager();
    const RefPtr<GTutorial> tutorial =
        RefPtr<GTutorial>::adopt(new GTutorial(scene, ownTemplates(), content));
    // A script that does not read ends at its first update, like any finished tutorial.
    tutorial->setScript(reader.get(), m_level.get(), file);
    if (front)
        m_tutorials.insert(tutorial, 0);
    else
        m_tutorials.push_back(tutorial);
    return true;
}

void GGamePlayScene::runCurrentTutorial() {
    GTutorial* tutorial = m_tutorials[0].get();
    // Never twice in the lists, whichever way the sequence comes back to it.
    removeHandlerBefore(tutorial);
    addHandlerBefore(tutorial);
    if (m_level) {
        m_level->removeHandlerBefore(tutorial);
        m_level->addHandlerBefore(tutorial);
        m_level->setTutorialMode(true);
        m_level->setTutorial(tutorial->getScript());
    }
    tutorial->restart();
}

void GGamePlayScene::endCurrentTutorial() {
    const RefPtr<GTutorial> tutorial = m_tutorials[0];
    m_tutorials.erase(0);
    removeHandlerBefore(tutorial.get());
    if (m_level) {
        m_level->setTutorialMode(false);
        m_level->setTutorial(nullptr);
        m_level->removeHandlerBefore(tutorial.get());
    }
    // Lifts what its current hint holds back (a paused queue).
    tutorial->end();
}

void GGamePlayScene::clearTutorials() {
    for (const RefPtr<GTutorial>& tutorial : m_tutorials) {
        removeHandlerBefore(tutorial.get());
        if (m_level) m_level->removeHandlerBefore(tutorial.get());
    }
    m_tutorials.clear();
    if (m_level) m_level->setTutorial(nullptr);
}

bool GGamePlayScene::takesClicks() const {
    SceneManager* manager = getSceneManager();
    return manager == nullptr || !manager->isInTransition(this);
}

void GGamePlayScene::updateTutorial(int32_t elapsed) {
    if (!hasTutorials() || !isTopScene()) return;
    if (m_tutorialWaitsForClicks) {
        if (takesClicks()) startTutorial();
        return;
    }
    const RefPtr<GTutorial> tutorial = m_tutorials[0];
    if (!tutorial->update(elapsed)) stopTutorial(true);
}

void GGamePlayScene::presentNewClient(vyk::SceneNode* popup, const ClientConfig* client) {
    static_cast<GGameNewClientScene*>(popup)->setClient(client);
}

}  // namespace velmora
