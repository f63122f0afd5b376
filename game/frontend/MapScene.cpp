/*
 * Runs the city map between levels: onLoaded caches the level buttons, act tabs, hint, effects
 * layer and the four decoration parents from the loaded "Scene" node, and every later method works
 * only through those caches and the current player's profile. Changing act is two-step: selectAct
 * puts LevelButtons into "ChangeActBefore", and the act-change listener calls refreshLevelButtons
 * once that state finishes. Hovering a level button arms a countdown that OnUpdate turns into the
 * goal hint. Entering the map starts its sounds, settles the profile's level place, refreshes or
 * switches act after a completed level, and starts the tutorial and the pedestrians.
 */
#include "game/frontend/MapScene.h"

#include "engine/audio/SoundManager.h"
#include "engine/content/ContentManager.h"
#include "engine/content/Dictionary.h"
#include "engine/content/Profile.h"
#include "engine/content/ProfileManager.h"
#include "engine/core/EngineServices.h"
#include "engine/core/NumberText.h"
#include "engine/core/TextHelpers.h"
#include "engine/device/Device.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/XMLReader.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/ButtonNode.h"
#include "game/base/AppGlobals.h"
#include "game/base/ProfileKeys.h"
#include "game/base/SceneFaults.h"
#include "game/base/SoundCues.h"
#include "game/frontend/FrontendHelpers.h"
#include "game/frontend/MapLocationButton.h"
#include "game/level/LevelProgression.h"
#include "game/level/LevelsConfiguration.h"
#include "game/screens/LevelCompletedScene.h"
#include "game/screens/Tutorial.h"

namespace velmora {

using namespace vyk;

namespace {

// The map's ambience and music play in this group, paused while a scene covers the map.
constexpr int32_t kMapSoundGroup = 3;
// Fade time handed to the ambient cue's stop when the map is left, so the street noise dies out
// rather than cutting off.
constexpr int32_t kAmbientFadeOutMs = 300;

// Wraps appendInt so a number can be passed inline as a caption start or a formatText argument.
stringw decimal(int32_t value) {
    stringw text;
    text.appendInt(value);
    return text;
}

// Null when no screen services exist, so every caller checks the result before asking for a level.
LevelsConfiguration* levels() {
    IScreenServices* services = GBaseSceneNode::services();
    return services != nullptr ? services->getLevelsConfiguration() : nullptr;
}

}  // namespace

// ---- act-change listener ------------------------------------------------------------------------

bool GMapActChangeListener::onEvent(CEvent* event) {
    // Dispatches through the table built below, which adds onStateFinished to the base listener's
    // handlers.
    return handleOwnEvent(getEventHandlerMap(), event);
}

// Built once on the first call and shared by every listener afterwards.
const EventHandlerMap& GMapActChangeListener::getEventHandlerMap() {
    static const EventHandlerMap handlers =
        extendEventHandlerMap(CEventListener::getEventHandlerMap(),
                              {eventHandlerRow<&GMapActChangeListener::onStateFinished>()});
    return handlers;
}

// Acts only when the finished state belongs to the LevelButtons node itself and is named
// "ChangeActBefore"; state endings of its children or other nodes pass by untouched.
bool GMapActChangeListener::onStateFinished(CEventStateFinished* event) {
    // A listener whose map is null, or a map not yet loaded, has no row to compare against and
    // ignores the event.
    BaseNode* levelButtons = m_map != nullptr ? m_map->getLevelButtonsNode() : nullptr;
    if (levelButtons == nullptr || event->getState() == nullptr) return false;
    if (event->getState()->getOwner() == levelButtons &&
        event->getStateName() == NameId("ChangeActBefore")) {
        m_map->refreshLevelButtons();
    }
    return false;
}

// ---- map scene ----------------------------------------------------------------------------------

VYK_DEFINE_NODE_CLASS(GMapScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode, kNodeTypeIdControlNode)

GMapScene::GMapScene(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager),
      m_actChangeListener(RefPtr<GMapActChangeListener>::adopt(new GMapActChangeListener(this))) {
    // The path sets exist from construction, so readPathFiles in onLoaded and the decoration code
    // always find them; the destructor releases them.
    createPathSets();
}

GMapScene::~GMapScene() {
    // Runs first so the tutorial is removed as a handler and ended while the scene is still whole.
    finishTutorial();
    releasePathSets();
    // Detaches the listener before the scene drops its reference, so LevelButtons keeps no handler
    // whose map pointer names this scene.
    if (m_levelButtonsNode != nullptr)
        m_levelButtonsNode->removeHandlerBefore(m_actChangeListener.get());
    m_actChangeListener.release();
}

bool GMapScene::onLoaded() {
    const bool loaded = GBaseSceneNode::onLoaded();
    // A reload removes the handler from the previous LevelButtons node before the caches are
    // rebuilt, so the listener is never registered twice or left on a stale node.
    if (m_levelButtonsNode != nullptr)
        m_levelButtonsNode->removeHandlerBefore(m_actChangeListener.get());
    m_levelButtons.clear();
    m_actButtons.clear();
    m_scene = findChild(NameId("Scene"), 1);
    if (m_scene != nullptr) {
        BaseNode* play = childNamed(m_scene, "PlayButton");
        m_playButton = play != nullptr && play->isKindOf(kNodeTypeIdControlNode)
                           ? static_cast<ControlNode*>(play)
                           : nullptr;
        m_levelButtonsNode = childNamed(m_scene, "LevelButtons");
        if (m_levelButtonsNode != nullptr) {
            // Only location buttons become slots, and a slot is its position among them, so other
            // children of the row never shift the slot numbers.
            for (BaseNode* child : m_levelButtonsNode->getChildren()) {
                if (child->isKindOf(kNodeTypeIdMapLocationButton))
                    m_levelButtons.push_back(static_cast<GMapLocationButton*>(child));
            }
            m_levelButtonsNode->addHandlerBefore(m_actChangeListener.get());
        }
        m_actButtonsNode = childNamed(m_scene, "ActButtons");
        if (m_actButtonsNode != nullptr) {
            for (BaseNode* child : m_actButtonsNode->getChildren()) {
                // An act's index is the tab's position among the button children, matching the act
                // numbers used everywhere else.
                if (child->isKindOf(kNodeTypeIdButtonNode))
                    m_actButtons.push_back(static_cast<ButtonNode*>(child));
            }
        }
        m_hint = childNamed(m_scene, "Hint");
        m_effects = childNamed(m_scene, "Effects");
        BaseNode* background = childNamed(m_scene, "Bg");
        // The order follows DecorationKind: kScooter 0 takes "Sea", kPlane 1 "Birds", kPedestrian
        // 2 "Human", kCar 3 "Cars".
        static const char* const kParents[] = {"Sea", "Birds", "Human", "Cars"};
        for (int32_t kind = 0; kind < 4; ++kind)
            m_decorationParents[kind] = childNamed(background, kParents[kind]);
    }
    // Runs even when no "Scene" child was found, so the path files are read on every load.
    readPathFiles();
    return loaded;
}

BaseNode* GMapScene::getDecorationParent(int32_t kind) const {
    // Kinds outside 0 to 3 give null instead of reading past the four entries.
    return kind >= 0 && kind < 4 ? m_decorationParents[kind] : nullptr;
}

int32_t GMapScene::rankOfStats(const string& stats, const LevelConfig& level) {
    const int32_t money = levelStatsMoney(stats);
    // Money below 1 means no stored result (or a zero one), so the level's ranking is never asked
    // and the button shows no stars.
    return money < 1 ? 0 : level.moneyRank(static_cast<float>(money));
}

int32_t GMapScene::levelButtonSlot(const BaseNode* node) const {
    // Linear search over the cached buttons; -1 tells callers the node is not a level button of
    // this map.
    for (uint32_t i = 0; i < m_levelButtons.size(); ++i) {
        if (m_levelButtons[i] == node) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t GMapScene::actButtonIndex(const BaseNode* node) const {
    for (uint32_t i = 0; i < m_actButtons.size(); ++i) {
        if (m_actButtons[i] == node) return static_cast<int32_t>(i);
    }
    return -1;
}

void GMapScene::refreshLevelButtons() {
    CProfile* player = currentPlayer();
    if (player == nullptr) return;
    // The profile keeps the level index 1-based; taking kLevelsPerAct as 10 for example, a stored
    // 13 gives current level 12, act 1, slot 2.
    const int32_t current = player->getInt(kLevelIndexKey) - 1;
    const int32_t maxUnlocked = player->getInt(kMaxUnlockedLevelIndexKey);
    const int32_t actCount = static_cast<int32_t>(m_actButtons.size());
    // With no valid act yet (the first refresh starts at -1) the map opens on the current level's
    // act and selects its tab.
    if (m_currentAct < 0 || m_currentAct >= actCount) {
        m_currentAct = current / kLevelsPerAct;
        if (m_currentAct >= 0 && m_currentAct < actCount)
            m_actButtons[static_cast<uint32_t>(m_currentAct)]->setTreeState(NameId("Select"));
    }
    // Each act remembers the slot last chosen in it under its own key.
    const string slotKey = actSlotKey(m_currentAct);
    const int32_t remembered = player->getInt(slotKey);
    int32_t currentLevel = current;
    // In the current level's own act that slot is recorded; in another act a remembered in-range
    // slot becomes the current level. With 10 per act, act 2 with slot 4 gives level 24 and stores
    // 25. An out-of-range slot leaves no button of that act current.
    if (current / kLevelsPerAct == m_currentAct) {
        player->setInt(slotKey, current % kLevelsPerAct);
    } else if (remembered >= 0 && remembered < static_cast<int32_t>(m_levelButtons.size())) {
        currentLevel = m_currentAct * kLevelsPerAct + remembered;
        player->setInt(kLevelIndexKey, currentLevel + 1);
    }
    // An act none of whose levels is unlocked keeps its tab shut: its Play would start the
    // current level of another act.
    for (int32_t act = 0; act < actCount; ++act) {
        // A tab opens once its first level is unlocked: with 10 per act, act 2 needs a max
        // unlocked index of at least 20.
        m_actButtons[static_cast<uint32_t>(act)]->setEnabled(act * kLevelsPerAct <= maxUnlocked);
    }
    LevelsConfiguration* configuration = levels();
    for (uint32_t slot = 0; slot < m_levelButtons.size(); ++slot) {
        GMapLocationButton* button = m_levelButtons[slot];
        // Captions are "act.slot", both 1-based: act 1, slot 2 reads "2.3".
        stringw caption = decimal(m_currentAct + 1);
        caption.appendChar(u'.');
        caption.appendInt(static_cast<int32_t>(slot) + 1);
        button->setText(caption);
        const int32_t level = m_currentAct * kLevelsPerAct + static_cast<int32_t>(slot);
        // Levels beyond the highest unlocked index are locked; both indices are 0-based here.
        if (maxUnlocked < level) {
            // A locked level never keeps the current look of another act's level.
            if (button == m_selectedButton) m_selectedButton = nullptr;
            button->setCurrent(false);
            button->setEnabled(false);
            continue;
        }
        button->setCurrent(level == currentLevel);
        // Keeps m_selectedButton on the current button, so a later press can clear its look.
        if (level == currentLevel) m_selectedButton = button;
        button->setEnabled(true);
        const LevelConfig* config = configuration != nullptr
                                        ? configuration->getLevel(static_cast<uint32_t>(level))
                                        : nullptr;
        // Without a configured level the button keeps whatever stars it showed before.
        if (config == nullptr) continue;
        // The stats key uses the 1-based level number: level 12 reads "Level13Stats".
        string statsKey("Level");
        statsKey.appendInt(level + 1);
        statsKey.append(string("Stats"));
        button->setStars(rankOfStats(player->getString(statsKey), *config));
    }
}

void GMapScene::showLevelHint(int32_t levelIndex, int32_t slot) {
    CDictionary* dictionary = getDictionary();
    // Needs the hint node, a slot within the cached buttons and a dictionary; otherwise nothing
    // changes.
    if (m_hint == nullptr || slot < 0 || slot >= static_cast<int32_t>(m_levelButtons.size()) ||
        dictionary == nullptr) {
        return;
    }
    const NodeState* state = m_hint->getCurrentState();
    // "OnAppear" is restarted only when the hint is not already in it, so moving between buttons
    // does not replay the appearance.
    if (state == nullptr || state->getName() != NameId("OnAppear"))
        m_hint->setState(NameId("OnAppear"));
    const vector3d buttons =
        m_levelButtonsNode != nullptr ? m_levelButtonsNode->getPosition() : vector3d();
    const vector3d button = m_levelButtons[static_cast<uint32_t>(slot)]->getPosition();
    // The row's position plus the button's own gives the button's place in the scene; the hint
    // keeps its own depth.
    m_hint->setPosition(
        vector3d(buttons.x + button.x, buttons.y + button.y, m_hint->getPosition().z));
    const stringw none;
    if (TextNode* act = asTextNode(childNamed(m_hint, "ActText"))) {
        // The act number comes from the level index, the level number from the slot, both shown
        // 1-based.
        act->setText(dictionary->formatText("Map_Act", decimal(levelIndex / kLevelsPerAct + 1),
                                            none, none, none));
    }
    if (TextNode* level = asTextNode(childNamed(m_hint, "LevelText")))
        level->setText(dictionary->formatText("Map_Level", decimal(slot + 1), none, none, none));
    if (TextNode* label = asTextNode(childNamed(m_hint, "MoneyLabelText")))
        label->setText(stringw(u"%Map_Goal%\n%Map_GoalEx%\n%Map_GoalMaster%"));
    if (TextNode* money = asTextNode(childNamed(m_hint, "MoneyText"))) {
        LevelsConfiguration* configuration = levels();
        const LevelConfig* config = configuration != nullptr && levelIndex >= 0
                                        ? configuration->getLevel(static_cast<uint32_t>(levelIndex))
                                        : nullptr;
        // A level without goals shows none rather than three zeros.
        stringw text;
        if (config != nullptr) {
            // Digits are grouped with the services' separator, or a comma when there are none.
            const char16_t separator =
                services() != nullptr ? services()->getThousandsSeparator() : u',';
            // One line per rank, 1 to 3, matching the three label lines set above.
            for (int32_t rank = 1; rank <= 3; ++rank) {
                if (rank > 1) text.appendChar(u'\n');
                const auto goal = static_cast<int32_t>(config->moneyGoal(rank));
                text.append(dictionary->formatText("MoneyDollar", formatIntGrouped(goal, separator),
                                                   none, none, none));
            }
        }
        money->setText(text);
    }
}

void GMapScene::hideLevelHint() {
    // A hidden hint is left alone, so "OnDisappear" never plays on nothing.
    if (m_hint != nullptr && m_hint->isVisible()) m_hint->setState(NameId("OnDisappear"));
}

void GMapScene::finishTutorial() {
    if (!m_tutorial) return;
    // The local reference keeps the tutorial alive through removal and end(), and clearing the
    // member first makes any nested call return early.
    const RefPtr<GTutorial> tutorial = m_tutorial;
    m_tutorial.release();
    removeHandlerBefore(tutorial.get());
    tutorial->end();
}

void GMapScene::selectAct(int32_t act) {
    const int32_t count = static_cast<int32_t>(m_actButtons.size());
    // The old tab is deselected before m_currentAct changes; an act outside the tabs still becomes
    // current, and refreshLevelButtons then falls back to the current level's act.
    if (m_currentAct >= 0 && m_currentAct < count)
        m_actButtons[static_cast<uint32_t>(m_currentAct)]->setTreeState(NameId("Deselect"));
    m_selectedButton = nullptr;
    m_currentAct = act;
    if (act >= 0 && act < count)
        m_actButtons[static_cast<uint32_t>(act)]->setTreeState(NameId("Select"));
    // Buttons are not refreshed here: the listener does it when "ChangeActBefore" finishes, while
    // they are covered.
    if (m_levelButtonsNode != nullptr) m_levelButtonsNode->setState(NameId("ChangeActBefore"));
}

void GMapScene::changeActAfterLastLevel() {
    CProfile* player = currentPlayer();
    // Unlike a tab press, the refresh runs at once as well as when the state finishes.
    selectAct(player != nullptr ? player->getInt(kLevelIndexKey) / kLevelsPerAct : 0);
    refreshLevelButtons();
}

// Runs only when the profile shows tutorials. A running tutorial ends first, even if no new one
// starts. Each last completed level has its own shown flag and script: level 3 uses
// "ShownTutorialMapLevel3" and "levels/tutorials/MapLevel3.xml".
void GMapScene::startTutorial() {
    CProfile* player = currentPlayer();
    if (player == nullptr || !player->getBool(kShowTutorialOnKey)) return;
    finishTutorial();
    const int32_t lastCompleted = player->getInt(kLastCompletedLevelIndexKey);
    string key("ShownTutorialMapLevel");
    key.appendInt(lastCompleted);
    // With cheats on, a tutorial already shown plays again.
    if (!g_cheatsEnabled && player->getBool(key)) return;
    CVYKDevice* device = appDevice();
    IFileSystem* files = device != nullptr ? device->getFileSystem() : nullptr;
    SceneManager* manager = getSceneManager();
    if (files == nullptr || m_scene == nullptr || manager == nullptr) return;
    stringw file(u"levels/tutorials/MapLevel");
    file.appendInt(lastCompleted);
    file.append(stringw(u".xml"));
    const RefPtr<CXMLReader> reader = RefPtr<CXMLReader>::adopt(files->createXMLReader(file));
    // A missing script starts nothing and leaves the flag unset.
    if (!reader) return;
    m_tutorial = RefPtr<GTutorial>::adopt(
        new GTutorial(m_scene, manager->getTemplateCollection(), appContent()));
    m_tutorial->setScript(reader.get(), nullptr, file);
    // Registered ahead of the scene's own handling, so the tutorial sees events first; the flag is
    // set only once it runs.
    addHandlerBefore(m_tutorial.get());
    player->setBool(key, true);
}

bool GMapScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    if (GBaseSceneNode::OnTransitionIn(event)) return true;
    CSoundManager* sounds = appSounds();
    // Leaving the map pauses its sound group and fades the ambience, then lets other handlers see
    // the event.
    if (event->getFromScene() == this && event->getToScene() != this) {
        if (sounds != nullptr) {
            sounds->pauseGroup(true, kMapSoundGroup);
            // The street noise is the map's own: it must not follow the player into the menu
            // or a level. Entering the map starts it again.
            sounds->stop(kCueMapAmbient, kAmbientFadeOutMs);
        }
        return false;
    }
    if (event->getToScene() != this) return false;
    if (sounds != nullptr) {
        // Both cues are started looped before the group is unpaused, so they resume together with
        // the rest of the map's sounds.
        sounds->play(kCueMapMusic, true, 0);
        sounds->play(kCueMapAmbient, true, 0);
        sounds->pauseGroup(false, kMapSoundGroup);
    }
    if (m_scene != nullptr) m_scene->setTreeState(NameId("FirstTimeAnim"));
    SceneNode* from = event->getFromScene();
    CProfile* player = currentPlayer();
    // A damaged profile's place would show no current level and open none.
    if (LevelsConfiguration* configuration = levels())
        settleLevelPlace(player, static_cast<int32_t>(configuration->getLevelCount()));
    // The class-name check makes the static_cast below land on exactly GLevelCompletedScene, not
    // on another kind sharing its type id.
    if (from != nullptr && player != nullptr && from->isKindOf(kNodeTypeIdLevelCompletedScene) &&
        from->getClassName() == GLevelCompletedScene::getStaticClassName()) {
        const int32_t lastCompleted = player->getInt(kLastCompletedLevelIndexKey);
        const int32_t maxUnlocked = player->getInt(kMaxUnlockedLevelIndexKey);
        // Only finishing an act's last level that has just unlocked the next switches act; with 10
        // per act, completing 19 with max unlocked 20 opens act 2, while replaying 19 with 25
        // unlocked just refreshes.
        if (lastCompleted % kLevelsPerAct == kLevelsPerAct - 1 &&
            maxUnlocked == lastCompleted + 1) {
            changeActAfterLastLevel();
        } else {
            refreshLevelButtons();
            // The star flies only for levels that are not the last of an act.
            if (lastCompleted % kLevelsPerAct != kLevelsPerAct - 1)
                playCompletedStarEffect(static_cast<GLevelCompletedScene*>(from)->findStarNode());
        }
    } else {
        refreshLevelButtons();
    }
    startTutorial();
    placeStartingPedestrians();
    return true;
}

bool GMapScene::OnTransitionOut(CEventSceneTransitionOut* event) {
    if (GBaseSceneNode::OnTransitionOut(event)) return true;
    // Returning to the map restarts a running tutorial; the event is reported handled either way.
    if (event->getToScene() == this && m_tutorial) m_tutorial->restart();
    return true;
}

bool GMapScene::OnUpdate(int32_t elapsed) {
    GBaseSceneNode::OnUpdate(elapsed);
    SceneManager* manager = getSceneManager();
    // The tutorial advances only while the map is the current scene, so it waits under covering
    // scenes; an update that returns false ends it.
    if (m_tutorial && manager != nullptr && manager->getCurrentScene() == this) {
        if (!m_tutorial->update(elapsed)) finishTutorial();
    }
    updateDecorations(elapsed);
    // With a 500 ms delay and 16 ms frames the hint shows on the 32nd frame, when the delay
    // reaches -12; the slot is then cleared so it shows once.
    if (m_hintDelay > 0) {
        m_hintDelay -= elapsed;
        if (m_hintDelay < 1 && m_hoveredSlot >= 0) {
            showLevelHint(m_currentAct * kLevelsPerAct + m_hoveredSlot, m_hoveredSlot);
            m_hoveredSlot = -1;
        }
    }
    return true;
}

bool GMapScene::OnButtonPressed(CEventNodeControlSignal* event) {
    if (GBaseSceneNode::OnButtonPressed(event)) return true;
    BaseNode* sender = event->getSender();
    if (sender == nullptr) return false;
    // A level press makes that level current, stores it 1-based with the act's slot, and saves at
    // once: act 1, slot 3 stores 14 with 10 per act. A press that is not a cached slot, or comes
    // without a player, is still consumed.
    if (m_levelButtonsNode != nullptr && sender->getParent() == m_levelButtonsNode) {
        const int32_t slot = levelButtonSlot(sender);
        CProfile* player = currentPlayer();
        if (slot < 0 || player == nullptr) return true;
        if (m_selectedButton != nullptr) m_selectedButton->setCurrent(false);
        m_selectedButton = m_levelButtons[static_cast<uint32_t>(slot)];
        m_selectedButton->setCurrent(true);
        player->setInt(kLevelIndexKey, m_currentAct * kLevelsPerAct + slot + 1);
        player->setInt(actSlotKey(m_currentAct), slot);
        if (CProfileManager* profiles = appProfiles()) profiles->saveUserFile();
        return true;
    }
    if (m_actButtonsNode != nullptr && sender->getParent() == m_actButtonsNode) {
        const int32_t act = actButtonIndex(sender);
        // A press on the current tab does nothing; act presses are not reported handled, so they
        // still reach other handlers.
        if (act >= 0 && act != m_currentAct) selectAct(act);
        return false;
    }
    if (isNamed(sender, "BackButton")) {
        closeScenes(0);
        return true;
    }
    if (isNamed(sender, "PlayButton")) {
        // A failed load is reported only on the first failure in the scene's lifetime.
        if (openScene(stringw(kLoadingLevelScene), false) == nullptr && !m_toldNoLoading) {
            m_toldNoLoading = true;
            tellSceneNotOpened(stringw(kLoadingLevelScene), "no level can be opened from the map",
                               true);
        }
        return true;
    }
    return false;
}

bool GMapScene::OnNodeHovered(CEventNodeHoverEnterNotify* event) {
    if (GBaseSceneNode::OnNodeHovered(event)) return true;
    BaseNode* hovered = event->getTo();
    if (hovered == nullptr) return false;
    // Act tabs light up at once; level buttons only arm the countdown, and OnUpdate shows the hint
    // when it runs out.
    if (m_actButtonsNode != nullptr && hovered->getParent() == m_actButtonsNode &&
        actButtonIndex(hovered) >= 0) {
        hovered->setTreeState(NameId("HLOn"));
    } else if (m_levelButtonsNode != nullptr && hovered->getParent() == m_levelButtonsNode &&
               hovered->isKindOf(kNodeTypeIdMapLocationButton)) {
        m_hintDelay = kHintDelayMs;
        m_hoveredSlot = levelButtonSlot(hovered);
    }
    return false;
}

bool GMapScene::OnNodeUnhovered(CEventNodeHoverLeaveNotify* event) {
    if (GBaseSceneNode::OnNodeUnhovered(event)) return true;
    BaseNode* left = event->getFrom();
    if (left == nullptr) return false;
    // A row left for another control loses its hover, but its hovered button would keep it
    // (and never be entered again): let the button go too, which hides the bubble.
    if (left == m_levelButtonsNode) {
        for (GMapLocationButton* button : m_levelButtons)
            button->setHovered(false);
        return false;
    }
    if (left == m_actButtonsNode) {
        for (ButtonNode* button : m_actButtons)
            button->setHovered(false);
        return false;
    }
    if (m_actButtonsNode != nullptr && left->getParent() == m_actButtonsNode &&
        actButtonIndex(left) >= 0) {
        left->setTreeState(NameId("HLOff"));
    } else if (m_levelButtonsNode != nullptr && left->getParent() == m_levelButtonsNode &&
               left->isKindOf(kNodeTypeIdMapLocationButton)) {
        // Leaving a level button hides the hint and cancels a pending one, since OnUpdate counts
        // only a positive delay.
        hideLevelHint();
        m_hintDelay = 0;
    }
    return false;
}

bool GMapScene::OnBackKey(CEventKeyUp* event) {
    const int32_t key = event->getVirtualKey();
    // Escape leaves the map as its Back button does, like every other front-end screen.
    if (key == kVkEscape) {
        closeScenes(0);
        return true;
    }
    if (!g_cheatsEnabled) return GBaseSceneNode::OnBackKey(event);
    // Cheat keys 1 to 5 free unused content, then open the matching comics scene: '3' opens
    // "scenes/ComicsScene3.vscn".
    if (key >= '1' && key <= '5') {
        if (CContentManager* content = appContent()) content->removeUnusedContent();
        stringw file(u"scenes/ComicsScene");
        file.appendChar(static_cast<char16_t>(key));
        file.append(stringw(u".vscn"));
        if (openScene(file, false) == nullptr) tellSceneNotOpened(file, "it is not shown");
        return true;
    }
    if (key == 'U') {
        if (CProfile* player = currentPlayer()) {
            // Unlocks every level, refreshes the current act and saves the profile.
            player->setInt(kMaxUnlockedLevelIndexKey, 1000);
            refreshLevelButtons();
            player->save();
        }
        return true;
    }
    return GBaseSceneNode::OnBackKey(event);
}

bool GMapScene::OnMessageBoxResult(CEventSceneManagerSignal* event) {
    if (GBaseSceneNode::OnMessageBoxResult(event)) return true;
    // Any message box left by the base with result 0 closes the device; every event is reported
    // handled.
    if (event->getResult() == 0) {
        if (CVYKDevice* device = appDevice()) device->closeDevice();
    }
    return true;
}

}  // namespace velmora
