/*
 * Binds the level's named direct children (background, appear locations, characters, locations,
 * upgrade buttons, effects holder) when loaded, then runs the day from OnUpdate while the input
 * mode is 0. Each update delivers events queued by postDelayed, advances elapsed time against the
 * level config's LevelTime, closes the level when time or the closing boost runs out, and posts a
 * finished message once no work and no pending money remain. Money goes through m_ledger, which
 * decides what is shown, delayed or chained. applyUpgrades needs setLevelConfig and
 * setObjectConfigurations first: it picks each location's configuration and look and spawns the
 * heroine and staff from templates. In cheat builds a walk-grid overlay can be shown, painted and
 * saved.
 */
#include "game/level/GameLevelScene.h"

#include <chrono>
#include <cmath>

#include "engine/audio/SoundManager.h"
#include "engine/content/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/InputEvents.h"
#include "engine/core/Logger.h"
#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/io/FileSystem.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/VideoDriver.h"
#include "game/base/AppGlobals.h"
#include "game/base/SoundCues.h"
#include "game/level/AchievementReporter.h"
#include "game/level/CharacterNode.h"
#include "game/level/ClientNames.h"
#include "game/level/ClientNode.h"
#include "game/level/HeroNode.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/StaffNode.h"
#include "game/level/UpgradeCatalogue.h"

namespace velmora {

using namespace vyk;

namespace {

// Virtual key codes read by onKeyUp: the first cycles the grid view, the second saves the grid.
constexpr int32_t kKeyF1 = 112;
constexpr int32_t kKeyF2 = 113;

// The node and upgrade names the level looks up, built once by names(); pads and ups each hold six
// names, walked in order by updateDancePadsLayout and applyUpgrades.
struct LevelNames {
    NameId bg{"Bg"};
    NameId sandwich2{"Sandwich2"};
    NameId appearLocations{"AppearLocations"};
    NameId hero{"Hero"};
    NameId fitness{"Fitness"};
    NameId masseur{"Masseur"};
    NameId charactersNode{"CharactersNode"};
    NameId locationsNode{"LocationsNode"};
    NameId envUpgradeButtons{"EnvUpgradeButtons"};
    NameId effectsHolder{"EffectsHolder"};
    NameId closed{"Closed"};
    NameId opened{"Opened"};
    NameId garbage{"Garbage"};
    NameId hero1{"Hero1"};
    NameId clickArea{"ClickArea"};
    NameId energy{"EnergyDrinkMachine"};
    NameId energy21{"EnergyDrinkMachine2_1"};
    NameId energy22{"EnergyDrinkMachine2_2"};
    NameId energy3{"EnergyDrinkMachine3"};
    NameId sandwich{"SandwichMachine"};
    NameId sandwichMachine2{"SandwichMachine2"};
    NameId sandwich3{"SandwichMachine3"};
    NameId sandwich31{"SandwichMachine3_1"};
    NameId sandwich32{"SandwichMachine3_2"};
    NameId pads[6] = {NameId("DancePad1"), NameId("DancePad2"), NameId("DancePad3"),
                      NameId("DancePad4"), NameId("DancePad5"), NameId("DancePad6")};
    NameId layout4{"DancePadsLayout4"};
    NameId layout5{"DancePadsLayout5"};
    NameId layout6{"DancePadsLayout6"};
    NameId ups[6] = {NameId("Up1"), NameId("Up2"), NameId("Up3"),
                     NameId("Up4"), NameId("Up5"), NameId("Up6")};
};

// The function-local static is built on the first call and shared by every level scene after that.
const LevelNames& names() {
    static const LevelNames n;
    return n;
}

// Checked downcast: gives null for a null node or one not of the location kind, so callers can
// skip children of other classes.
GLocationNode* asLocation(BaseNode* node) {
    return node != nullptr && node->isKindOf(kNodeTypeIdLocationNode)
               ? static_cast<GLocationNode*>(node)
               : nullptr;
}

// Same checked downcast for controls; a holder of the right name but another class binds as null.
ControlNode* asControl(BaseNode* node) {
    return node != nullptr && node->isKindOf(kNodeTypeIdControlNode)
               ? static_cast<ControlNode*>(node)
               : nullptr;
}

// Removes the node's listed children. A control's template root is an unlisted child that the
// control keeps pointing at: removing it with the rest would leave that pointer dangling.
void removeListedChildren(BaseNode* node) {
    // The children are copied into a local array first, so removing them does not change the list
    // being walked.
    const array<BaseNode*> children = node->getChildren();
    for (BaseNode* child : children) {
        if (!child->isUnlisted()) node->removeChild(child);
    }
}

// A location's walk area is named after the location while it is bought (has a
// configuration); a location that is not there owns no area.
NameId walkAreaName(const GLocationNode* location) {
    return location->getLocationConfig() != nullptr ? location->getName() : NameId();
}

// The current value of an upgrade, -1 when the upgrade or its current step is absent.
NameId currentValue(const UpgradeCatalogue* catalogue, NameId upgrade) {
    const UpgradeEntry* current = nullptr;
    const UpgradeEntry* next = nullptr;
    // getValues fills both the current and the next step; a failed lookup or no current step gives
    // no name, so comparisons with a machine's name come out false.
    if (catalogue == nullptr || !catalogue->getValues(upgrade, current, next) || current == nullptr)
        return NameId();
    return current->Type;
}

}  // namespace

VYK_DEFINE_NODE_CLASS_OWN_CLONE(GGameLevelScene, kNodeTypeIdSceneNode, kNodeTypeIdControlNode)

namespace {

// One list of loaders for the whole program, filled by addConfigurationLoader and run by every
// level scene's constructor.
array<GGameLevelScene::ConfigurationLoader>& configurationLoaders() {
    static array<GGameLevelScene::ConfigurationLoader> loaders;
    return loaders;
}

}  // namespace

GGameLevelScene::GGameLevelScene(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : SceneNode(key, parent, sceneManager) {
    setUpdateInterval(kUpdateInterval);
    // The scene's own generator, used by heartsToNeediestClient only when the engine services give
    // no generator.
    m_random = RefPtr<CRandom>::adopt(new CRandom());
    // Each level start reads the mini-games' files afresh: nothing of an earlier level's files
    // survives, and a file removed since leaves its game with its built-in values.
    for (ConfigurationLoader loader : configurationLoaders())
        loader();
}

// A null loader is ignored, and one already listed is not added again, so each loader runs once
// per level start however often it is registered.
void GGameLevelScene::addConfigurationLoader(ConfigurationLoader loader) {
    if (loader == nullptr) return;
    for (ConfigurationLoader listed : configurationLoaders())
        if (listed == loader) return;
    configurationLoaders().push_back(loader);
}

// Releases the bound nodes' references, drops the grab postDelayed took on each queued event, then
// detaches from the updater.
GGameLevelScene::~GGameLevelScene() {
    clearBindings();
    for (DelayedEvent& delayed : m_delayedEvents)
        delayed.event->drop();
    m_delayedEvents.clear();
    setUpdater(nullptr);
}

// The script pointer is kept only while a reference is given: a null reference clears both, so
// m_tutorial is never set without a held reference.
void GGameLevelScene::holdTutorial(IRefCounted* reference, GTutorialScript* script) {
    m_tutorialReference = RefPtr<IRefCounted>::share(reference);
    m_tutorial = reference != nullptr ? script : nullptr;
}

BaseNode* GGameLevelScene::clone(BaseNode* parent, SceneManager* sceneManager) const {
    return finishClone(new GGameLevelScene(getNameKey(), parent, cloneSceneManager(sceneManager)),
                       parent, sceneManager);
}

// Built once: ControlNode's handlers extended with the level's own message handlers.
const EventHandlerMap& GGameLevelScene::getEventHandlerMap() {
    static const EventHandlerMap handlers =
        extendEventHandlerMap(ControlNode::getEventHandlerMap(),
                              {eventHandlerRow<&GGameLevelScene::OnTransitionIn>(),
                               eventHandlerRow<&GGameLevelScene::OnTransitionOut>(),
                               eventHandlerRow<&GGameLevelScene::OnClickAccepted>(),
                               eventHandlerRow<&GGameLevelScene::OnNodeActivated>(),
                               eventHandlerRow<&GGameLevelScene::OnNodeHovered>(),
                               eventHandlerRow<&GGameLevelScene::OnNodeUnhovered>(),
                               eventHandlerRow<&GGameLevelScene::OnFocusGained>(),
                               eventHandlerRow<&GGameLevelScene::OnFocusLost>(),
                               eventHandlerRow<&GGameLevelScene::OnClientClick>(),
                               eventHandlerRow<&GGameLevelScene::OnLocationClick>(),
                               eventHandlerRow<&GGameLevelScene::OnClientStateChanged>(),
                               eventHandlerRow<&GGameLevelScene::OnLocationStateChanged>(),
                               eventHandlerRow<&GGameLevelScene::OnClientServed>(),
                               eventHandlerRow<&GGameLevelScene::OnClientFreed>(),
                               eventHandlerRow<&GGameLevelScene::OnStaffAction>()});
    return handlers;
}

// Null-safe entry into the scene's own dispatch, used by OnTransitionOut to replay a client click.
bool GGameLevelScene::handleLevelEvent(CEvent* event) {
    return event != nullptr && onEvent(event);
}

// ---- binding --------------------------------------------------------------------------------

bool GGameLevelScene::onLoaded() {
    // The base loads first so the children exist before they are bound; the base's result is
    // returned whatever binding finds.
    const bool result = SceneNode::onLoaded();
    bindChildren();
    return result;
}

// Clears every bound pointer and releases the references in m_boundNodes; used before each new
// binding and in the destructor.
void GGameLevelScene::clearBindings() {
    m_clientAppearLocations.clear();
    m_masseurAppearLocations.clear();
    m_fitnessAppearLocation = nullptr;
    m_heroAppearLocation = nullptr;
    m_charactersNode = nullptr;
    m_locationsNode = nullptr;
    m_locations.clear();
    m_bg = nullptr;
    m_sandwich2 = nullptr;
    m_envUpgradeButtons = nullptr;
    m_effectsHolder = nullptr;
    m_boundNodes.clear();
}

void GGameLevelScene::bindChildren() {
    clearBindings();
    // Only direct children are bound: a node of the same name deeper down belongs to whatever
    // holds it, which may take it away (a walker leaving its street) while the level plays.
    const LevelNames& n = names();
    // A depth of 1 keeps the lookup to direct children; 0, used further down, searches the whole
    // tree.
    m_bg = findChild(n.bg, 1);
    // Sandwich2 is looked up only under the background, so it stays null when no background is
    // bound.
    if (m_bg != nullptr) m_sandwich2 = m_bg->findChild(n.sandwich2, 1);

    if (BaseNode* appear = findChild(n.appearLocations, 1)) {
        for (BaseNode* child : appear->getChildren()) {
            GLocationNode* location = asLocation(child);
            if (location == nullptr) continue;
            const NameId name = location->getName();
            // Only the first Hero and first Fitness locations are taken; a second one of either
            // name fails those tests and falls to the client list, while every Masseur location is
            // kept.
            if (m_heroAppearLocation == nullptr && name == n.hero)
                m_heroAppearLocation = location;
            else if (m_fitnessAppearLocation == nullptr && name == n.fitness)
                m_fitnessAppearLocation = location;
            else if (name == n.masseur)
                m_masseurAppearLocations.push_back(location);
            else
                m_clientAppearLocations.push_back(location);
            // Every location under the holder is told its scene, including the heroine's and
            // trainer's.
            location->setLevelScene(this);
        }
    }

    m_charactersNode = asControl(findChild(n.charactersNode, 1));
    m_locationsNode = asControl(findChild(n.locationsNode, 1));
    if (m_locationsNode != nullptr) {
        for (BaseNode* child : m_locationsNode->getChildren()) {
            // Only children of the location kind are kept, in child order; findLocation returns
            // the first match in that order.
            if (GLocationNode* location = asLocation(child)) m_locations.push_back(location);
        }
    }
    m_envUpgradeButtons = asControl(findChild(n.envUpgradeButtons, 1));
    m_effectsHolder = findChild(n.effectsHolder, 1);

    // A holder of that name elsewhere in the tree, or of another class, is left out: say so.
    const struct {
        NameId name;
        const BaseNode* bound;
    } holders[] = {
        {n.bg, m_bg},
        {n.appearLocations, findChild(n.appearLocations, 1)},
        {n.charactersNode, m_charactersNode},
        {n.locationsNode, m_locationsNode},
        {n.envUpgradeButtons, m_envUpgradeButtons},
        {n.effectsHolder, m_effectsHolder},
    };
    for (const auto& holder : holders) {
        // A warning is written only when the holder is unbound but a node of that name exists
        // somewhere in the tree; a holder absent everywhere is silent.
        if (holder.bound != nullptr || findChild(holder.name, 0) == nullptr) continue;
        stringw line(u"GGameLevelScene \"");
        line.append(getNameKey().getName());
        line.appendWide(u"\": \"");
        line.append(fromUtf8(holder.name.getString()));
        line.appendWide(
            u"\" is not of the class or in the place the level expects; the level "
            u"plays without it");
        getLogger()->write(line, kLogWarning);
    }

    // Even a direct child may leave the tree while the level plays; what the level points at
    // stays alive until the next binding.
    auto hold = [this](BaseNode* node) {
        // Each reference is shared into m_boundNodes and released by clearBindings.
        if (node != nullptr) m_boundNodes.push_back(RefPtr<BaseNode>::share(node));
    };
    for (BaseNode* node :
         {m_bg, m_sandwich2, static_cast<BaseNode*>(m_charactersNode),
          static_cast<BaseNode*>(m_locationsNode), static_cast<BaseNode*>(m_envUpgradeButtons),
          m_effectsHolder, static_cast<BaseNode*>(m_fitnessAppearLocation),
          static_cast<BaseNode*>(m_heroAppearLocation)})
        hold(node);
    for (const array<GLocationNode*>* list :
         {&m_locations, &m_clientAppearLocations, &m_masseurAppearLocations}) {
        for (GLocationNode* location : *list)
            hold(location);
    }
}

// ---- set-up -----------------------------------------------------------------------------------

void GGameLevelScene::setLevelConfig(LevelConfig* config) {
    // The ledger gets the same configuration; a null config is allowed and clears both.
    m_levelConfig = RefPtr<LevelConfig>::share(config);
    m_ledger.setLevelConfig(config);
}

void GGameLevelScene::setObjectConfigurations(ObjectConfigurations* configurations) {
    m_objectConfigurations = RefPtr<ObjectConfigurations>::share(configurations);
}

// The index is 1-based: with five levels, index 3 reads getLevel(2), while 0, a negative value or
// 6 logs an error, clears the config and returns false. The lower bound is checked before the
// unsigned cast, so a negative index never wraps to a large one.
bool GGameLevelScene::setLevelFromIndex(const LevelsConfiguration& levels, int32_t levelIndex) {
    LevelConfig* config = nullptr;
    if (levelIndex >= 1 && static_cast<uint32_t>(levelIndex) <= levels.getLevelCount())
        config = levels.getLevel(static_cast<uint32_t>(levelIndex - 1));
    if (config == nullptr) {
        string line("GGameLevelScene: no level ");
        line.append(string::fromInt(levelIndex));
        line.appendChars(" in the levels document; the level does not start");
        getLogger()->logNarrow(line, kLogError);
        setLevelConfig(nullptr);
        return false;
    }
    setLevelConfig(config);
    return true;
}

namespace {

// Compares by pointer against the clients the record made and holds.
bool holdsClient(const TrackedClient& record, const GClientNode* client) {
    for (const RefPtr<GClientNode>& held : record.created)
        if (held.get() == client) return true;
    return false;
}

// Chooses the timer that drives the level: the scene manager's timer for this scene, else the
// timer of an enclosing scene the level sits in, else the manager's general timer; null only
// without a scene manager.
CTimerManager* levelUpdater(const GGameLevelScene* level) {
    SceneManager* sceneManager = level->getSceneManager();
    if (sceneManager == nullptr) return nullptr;
    if (CTimerManager* timer = sceneManager->getSceneTimer(level)) return timer;
    SceneNode* scene = level->getScene();
    if (scene != nullptr && scene != level && scene->getTimerManager() != nullptr)
        return scene->getTimerManager();
    return sceneManager->getTimerManager();
}

}  // namespace

// Mode 0 is play: pairs rebuilt, upgrade buttons hidden and disabled, characters not hittable,
// Sandwich2 hidden. Mode 1 shows and enables the buttons and makes characters hittable. Any other
// mode only records the value, and OnUpdate runs the day only in mode 0.
void GGameLevelScene::setInputMode(int32_t mode) {
    m_inputMode = mode;
    if (mode == 0) {
        // Pairs are rebuilt from the current positions, which layouts or upgrades may have moved.
        rebuildLocationPairs();
        if (m_envUpgradeButtons != nullptr) {
            m_envUpgradeButtons->setVisible(false);
            m_envUpgradeButtons->setEnabled(false);
        }
        if (m_charactersNode != nullptr) {
            for (BaseNode* child : m_charactersNode->getChildren())
                child->setCanBeHit(false);
        }
        if (m_sandwich2 != nullptr) m_sandwich2->setVisible(false);
    } else if (mode == 1) {
        if (m_envUpgradeButtons != nullptr) {
            m_envUpgradeButtons->setVisible(true);
            m_envUpgradeButtons->setEnabled(true);
        }
        if (m_charactersNode != nullptr) {
            for (BaseNode* child : m_charactersNode->getChildren())
                child->setCanBeHit(true);
        }
    }
    // The updater is looked up and attached on every mode change.
    CTimerManager* updater = levelUpdater(this);
    if (updater != nullptr) setUpdater(updater);
}

// A non-fresh reset marks the level restarted; the flag is never cleared here.
void GGameLevelScene::resetLevel(bool fresh) {
    if (!fresh) m_restarted = true;
    // The staff go below: no place keeps a link to one of them.
    auto unlinkStaff = [](GLocationNode* location) {
        location->setHero(nullptr);
        location->setStaff(nullptr);
        location->setRecharger(nullptr);
    };
    for (GLocationNode* location : m_locations) {
        // Each place forgets its clients, drops its links to staff and, for bought locations,
        // loses its colour.
        location->onClientsEmptied();
        unlinkStaff(location);
        location->setColor(0);
    }
    for (GLocationNode* location : m_clientAppearLocations) {
        location->onClientsEmptied();
        unlinkStaff(location);
    }
    for (GLocationNode* location : m_masseurAppearLocations) {
        location->onClientsEmptied();
        unlinkStaff(location);
    }
    if (m_charactersNode != nullptr) {
        // Only listed characters are removed; m_hero and m_staff are cleared only when the holder
        // exists, since their nodes went with it.
        removeListedChildren(m_charactersNode);
        m_hero = nullptr;
        m_staff.clear();
    }
    m_wasClosed = false;
    m_levelFinishedPosted = false;
    m_ledger.reset();
    m_elapsedTime = 0;
    m_drag.reset();
    m_pendingClicks.clear();
    // Puts the background back in its opened state, undoing the closed state OnUpdate sets at
    // closing.
    if (m_bg != nullptr) m_bg->setTreeState(names().opened);
    if (m_effectsHolder != nullptr) removeListedChildren(m_effectsHolder);
    // Drops the grab postDelayed took; a delivery in progress keeps its own reference in
    // runDelayedEvents.
    for (DelayedEvent& delayed : m_delayedEvents)
        delayed.event->drop();
    m_delayedEvents.clear();
}

// An event already queued is refused, so each is grabbed once. The delay counts down by each
// update's elapsed time and the event goes out once it falls below 1: 250 ms with 100 ms frames
// reaches 150, 50, then -50, delivered on the third update.
bool GGameLevelScene::postDelayed(CEvent* event, int32_t delayMs) {
    if (event == nullptr) return false;
    for (const DelayedEvent& delayed : m_delayedEvents) {
        if (delayed.event == event) return false;
    }
    event->grab();
    m_delayedEvents.push_back(DelayedEvent{event, delayMs});
    return true;
}

// ---- per-frame update -------------------------------------------------------------------------

namespace {
// One hook for the whole program, null until set; called with false when the queue-box sound
// starts and with true once it has stopped.
GGameLevelScene::MusicFader g_musicFader = nullptr;
}  // namespace

void GGameLevelScene::setMusicFader(MusicFader fader) {
    g_musicFader = fader;
}

// Silent when the scene manager, device or sound manager is missing.
void GGameLevelScene::playCue(NameId cue) const {
    SceneManager* sceneManager = getSceneManager();
    CVYKDevice* device = sceneManager != nullptr ? sceneManager->getDevice() : nullptr;
    CSoundManager* sounds = device != nullptr ? device->getSoundManager() : nullptr;
    if (sounds != nullptr) sounds->play(cue, false, 0);
}

void GGameLevelScene::runDelayedEvents(int32_t elapsed) {
    array<RefPtr<CEvent>> due;
    for (DelayedEvent& delayed : m_delayedEvents) {
        // An entry already taken for delivery is not counted down again if a receiver makes the
        // scene update re-enter.
        if (delayed.delivering) continue;
        delayed.delayMs -= elapsed;
        // A delay still at 1 or more keeps waiting; 0 or below is due.
        if (delayed.delayMs >= 1) continue;
        delayed.delivering = true;
        due.push_back(RefPtr<CEvent>::share(delayed.event));
    }
    if (due.empty()) return;
    // A receiver may reset the level, which empties the list, or drop its last reference.
    const RefPtr<GGameLevelScene> self = RefPtr<GGameLevelScene>::share(this);
    for (const RefPtr<CEvent>& event : due) {
        sendToParent(this, event.get());
        // The entry is found again by pointer because a receiver may have reset or changed the
        // list; its grab is dropped and it is swapped with the last entry, so queue order is not
        // kept. An entry posted again during delivery has delivering unset and stays queued.
        for (uint32_t i = 0; i < m_delayedEvents.size(); ++i) {
            if (m_delayedEvents[i].event != event.get() || !m_delayedEvents[i].delivering) continue;
            m_delayedEvents[i].event->drop();
            m_delayedEvents[i] = m_delayedEvents[m_delayedEvents.size() - 1];
            m_delayedEvents.erase(m_delayedEvents.size() - 1);
            break;
        }
    }
}

// Work is garbage carried by the heroine, any client at a bought location, a dirty location, or
// any client still at a client appear location; masseur places are not counted.
bool GGameLevelScene::levelHasWorkLeft() const {
    if (m_hero != nullptr) {
        for (const NameId& item : m_hero->getCarriedItems()) {
            if (item == names().garbage) return true;
        }
    }
    for (const GLocationNode* location : m_locations) {
        if (!location->getClients().empty() || location->isDirty()) return true;
    }
    for (const GLocationNode* location : m_clientAppearLocations) {
        if (!location->getClients().empty()) return true;
    }
    return false;
}

bool GGameLevelScene::OnUpdate(int32_t elapsed) {
    // Outside play nothing advances: no delayed events, no time, no money; returning false reports
    // the update unused.
    if (m_inputMode != 0) return false;
    runDelayedEvents(elapsed);
    // A queue-box sound that has stopped (state 0) is released and the music hook is told to come
    // back.
    if (m_queueBoxSound && m_queueBoxSound->getState() == 0) {
        m_queueBoxSound.release();
        if (g_musicFader != nullptr) g_musicFader(true);
    }

    bool over = false;
    // While paused the clock and closing are frozen, but money below still credits and catches up.
    if (!m_paused) {
        const bool wasClosed = m_wasClosed;
        // The day-start cue plays on the first unpaused update after construction or reset, when
        // elapsed time is still 0.
        if (m_elapsedTime == 0) playCue(kCueDayStarted);
        m_elapsedTime += elapsed;
        const int32_t levelTime = m_levelConfig ? m_levelConfig->LevelTime : 0;
        // Seconds to milliseconds in 64 bits: a LevelTime of 180 gives 180000 ms.
        const int64_t levelTimeMs = static_cast<int64_t>(levelTime) * 1000;
        if (m_levelConfig && levelTime > 0 && m_elapsedTime >= levelTimeMs) m_wasClosed = true;

        // Waiting clients step forward into the places left free (nothing moves without a gap).
        shiftQueue(false);
        // A tutorial always counts as pending, so the closing boost never runs in one.
        bool pending = m_tutorialMode;
        // Once closed the queue is no longer checked or counted down, so outside a tutorial every
        // later update falls to the boost branch and rechecks levelHasWorkLeft.
        if (!m_wasClosed) {
            const auto started = std::chrono::steady_clock::now();
            if (hasQueuedClients()) pending = true;
            updateQueueCountdown(elapsed);
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - started)
                                   .count();
            // Only a slow queue step over 50 ms is logged.
            if (spent > 50) {
                string line("GGameLevelScene::OnUpdate() time: ");
                line.append(string::fromInt(static_cast<int32_t>(spent)));
                getLogger()->logNarrow(line, kLogInformation);
            }
        }
        if (m_levelConfig) {
            if (pending) {
                // Any pending client cancels the boost built so far.
                if (m_closingBoost > 0) m_closingBoost = 0;
            } else {
                // With nothing pending the clock runs 101 times as fast: a 20 ms frame adds 2000
                // ms of boost to 20 ms of time.
                m_closingBoost += 100 * elapsed;
                // A level time of 0 or less closes at once once nothing is pending; over is true
                // only when no work remains this update.
                if (static_cast<int64_t>(m_elapsedTime) + m_closingBoost >= levelTimeMs ||
                    levelTime <= 0) {
                    m_wasClosed = true;
                    over = !levelHasWorkLeft();
                }
            }
        }
        // Fires only on the update that closes the level: cue, closed background and a closed
        // message sent straight to the parent.
        if (m_wasClosed && !wasClosed) {
            playCue(kCueDayOver);
            if (m_bg != nullptr) m_bg->setTreeState(names().closed);
            RefPtr<CEvent> closed = RefPtr<CEvent>::adopt(new GLevelClosedMessage());
            sendToParent(this, closed.get());
        }
    }

    const bool moneyQueued = creditDelayedMoney(elapsed);
    // Delayed money still to come holds back the finish.
    over = over && !moneyQueued;
    const bool catchingUp = updateShownMoney(elapsed);
    // Posted once per level (resetLevel clears the flag), and only after the shown money has
    // caught up. Success means total money reached TargetMoney; without a config the target is 0,
    // so any total succeeds.
    if (!catchingUp && over && !m_levelFinishedPosted) {
        m_levelFinishedPosted = true;
        const float target = m_levelConfig ? m_levelConfig->TargetMoney : 0.0f;
        RefPtr<CEvent> finished =
            RefPtr<CEvent>::adopt(new GLevelFinishedMessage(getMoney(kMoneyTotal) >= target));
        postToParent(this, finished.get());
    }
    return true;
}

// ---- money --------------------------------------------------------------------------------------

void GGameLevelScene::addMoney(float amount, int32_t category, const vector3d& position,
                               const stringw& label) {
    // The ledger records every amount; only those it marks to show post an earned message with its
    // label and position.
    if (m_ledger.earn(amount, category, label) != MoneyLedger::Earned::ToShow) return;
    RefPtr<CEvent> message =
        RefPtr<CEvent>::adopt(new GMoneyEarnedMessage(label, amount, category, position));
    postToParent(this, message.get());
}

bool GGameLevelScene::creditDelayedMoney(int32_t elapsed) {
    // creditDue gives how many delayed payments fell due this update; each gets one cue and one
    // message. The result tells whether more are still waiting.
    for (int32_t credited = m_ledger.creditDue(elapsed); credited > 0; --credited) {
        playCue(kCueMoney2);
        RefPtr<CEvent> message = RefPtr<CEvent>::adopt(new GDelayedMoneyAddedMessage());
        postToParent(this, message.get());
    }
    return m_ledger.hasDelayed();
}

bool GGameLevelScene::updateShownMoney(int32_t elapsed) {
    // Posts a money-changed message when the shown value moved, plus the new rank when that
    // changed too; returns whether it moved.
    const MoneyLedger::CatchUp step = m_ledger.catchUp(elapsed);
    if (!step.moved) return false;
    RefPtr<CEvent> changed = RefPtr<CEvent>::adopt(new GMoneyChangedMessage());
    postToParent(this, changed.get());
    if (step.rankChanged) {
        RefPtr<CEvent> rank = RefPtr<CEvent>::adopt(new GMoneyRankChangedMessage(m_ledger.rank()));
        postToParent(this, rank.get());
    }
    return true;
}

void GGameLevelScene::addChainStep(NameId resource, const vector3d& position) {
    NameId key = resource;
    if (m_objectConfigurations) {
        const ResourceConfig* config = m_objectConfigurations->findResource(resource);
        // Resources that share a ChainType count as one chain; without a configuration the
        // resource's own name is the key.
        if (config != nullptr && !config->ChainType.isEmpty()) key = config->ChainType;
    }
    const ChainBonus* bonus = m_ledger.addChainStep(key);
    // No bonus from the ledger means this step pays nothing and reports no awards.
    if (bonus == nullptr) return;
    const int32_t size = m_ledger.chainSize();
    CEngineServices* services = getEngineServices();
    CDictionary* dictionary = services != nullptr ? services->getDictionary() : nullptr;
    // The bonus text is looked up in the dictionary when there is one, else used as it stands; the
    // chain size follows as " xN".
    stringw label =
        dictionary != nullptr ? dictionary->getText(bonus->Text) : fromUtf8(bonus->Text);
    label.append(stringw(u" x"));
    label.append(stringw::fromInt(size));
    // Pays the bonus times the chain size: a 10 bonus at size 3 pays 30 labelled with " x3".
    addMoney(bonus->Money * static_cast<float>(size), kMoneyChain, position, label);
    // Awards 3 to 5 are each reported with the chain size; every one the reporter unlocks is sent
    // to the parent at once.
    for (int32_t award = 3; award <= 5; ++award) {
        if (m_achievements == nullptr || !m_achievements->report(award, size)) continue;
        RefPtr<CEvent> unlocked = RefPtr<CEvent>::adopt(new GAwardUnlockedMessage(award));
        sendToParent(this, unlocked.get());
    }
}

// Every client at the client appear locations and every follower behind her gains the hearts,
// except those leaving; the location argument is not used.
void GGameLevelScene::boostAllClients(GLocationNode*, float hearts) {
    for (GLocationNode* location : m_clientAppearLocations) {
        for (GClientNode* client : location->getClients()) {
            // Bounded: a follower loop read from a saved level must not hang the frame.
            int32_t steps = 0;
            for (GClientNode* c = client; c != nullptr && steps < 64; c = c->getFollower()) {
                ++steps;
                if (c->getClientState() == Leaving) continue;
                c->addHearts(hearts);
                c->playHappyMusic();
            }
        }
    }
    // Any earlier queue-box sound is released before a new one starts; the music is turned down
    // only if the new sound really started.
    m_queueBoxSound.release();
    SceneManager* sceneManager = getSceneManager();
    CVYKDevice* device = sceneManager != nullptr ? sceneManager->getDevice() : nullptr;
    CSoundManager* sounds = device != nullptr ? device->getSoundManager() : nullptr;
    Sound* sound = sounds != nullptr ? sounds->play(kCueQueueBoxAction, true, 0) : nullptr;
    if (sound != nullptr) {
        m_queueBoxSound = RefPtr<Sound>::share(sound);
        if (g_musicFader != nullptr) g_musicFader(false);
    }
}

// Only clients at the level's locations are considered, leaving ones skipped; the location
// argument is not used.
bool GGameLevelScene::heartsToNeediestClient(GLocationNode*, float hearts, BaseNode* carrier) {
    array<GClientNode*> candidates;
    // A bound above any heart count, so the first client with room sets the minimum.
    float minimum = 100000.0f;
    for (GLocationNode* location : m_locations) {
        for (GClientNode* client : location->getClients()) {
            if (client->getClientState() == Leaving) continue;
            const float h = client->getHearts();
            // A lower count with at least half a heart of room starts a new candidate list; a
            // count within 0.01 of the minimum joins it. Hearts 2 of 5 make the minimum 2, and a
            // later 2.005 joins as a tie.
            if (h < minimum && client->getMaxHearts() - h >= 0.499f) {
                minimum = h;
                candidates.clear();
                candidates.push_back(client);
            } else if (std::fabs(h - minimum) < 0.01f) {
                candidates.push_back(client);
            }
        }
    }
    if (candidates.empty()) return false;
    CEngineServices* services = getEngineServices();
    CRandom* random = services != nullptr ? services->getRandom() : m_random.get();
    // One of the tied candidates at random; the engine's generator is preferred over the scene's
    // own.
    GClientNode* chosen = candidates[random->next() % candidates.size()];
    playCue(kCueBoomboxAction);
    // With a carrier, a heart flies from the carrier's hearts node toward the icon the client will
    // show after the gain, drifting 40 units toward her side of the level and rising.
    if (carrier != nullptr) {
        BaseNode* icon = chosen->heartIconAt(chosen->getHearts() + hearts);
        if (icon != nullptr) {
            const float iconX = icon->getAbsoluteTransform().getTranslation().x;
            const float dx = chosen->getPosition().x > getPosition().x ? 40.0f : -40.0f;
            chosen->receiveFlyingHeart(carrier->findChild(clientNames().hearts, 1), hearts, iconX,
                                       vector2d(dx, -400.0f), 800.0f);
        }
    }
    // The hearts are added after the flight starts; true tells that a client got them.
    chosen->addHearts(hearts);
    return true;
}

// Pays the level's SwapBonus with a label drawn slightly left of and above the target; nothing
// without a target or level config.
void GGameLevelScene::paySwapBonus(GLocationNode* target) {
    if (target == nullptr || !m_levelConfig) return;
    const vector3d& at = target->getPosition();
    addMoney(m_levelConfig->SwapBonus, kMoneySwap, vector3d(at.x - 5.0f, at.y - 140.0f, at.z),
             stringw(u"%Swap%"));
}

void GGameLevelScene::boostAllAndNeediest(GLocationNode* from, float hearts, BaseNode* carrier) {
    boostAllClients(from, hearts);
    heartsToNeediestClient(from, hearts, carrier);
}

// ---- messages -----------------------------------------------------------------------------------

bool GGameLevelScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    // A scene opened over the level takes the button's release: a carried client goes back.
    if (event->getFromScene() == this && event->getToScene() != nullptr) cancelDrag();
    if (event->getToScene() != this) return false;
    // The flag set on arrival asks for the pairs to be rebuilt from current positions.
    if (event->getFlag()) rebuildLocationPairs();
    return true;
}

bool GGameLevelScene::OnTransitionOut(CEventSceneTransitionOut* event) {
    // When the level is not the destination it only claims a transition away from itself.
    if (event->getToScene() != this) return event->getFromScene() == this;
    // Back from a mini-game: the click the level made for the player while it covered the
    // level is made now.
    SceneNode* from = event->getFromScene();
    // One click is replayed per return, oldest first, only after a mini-game and without the flag;
    // it is dropped if its client left the tree or is no longer ready for service or wanting an
    // item.
    if (!event->getFlag() && from != nullptr && from->isKindOf(kNodeTypeIdMiniGameScene) &&
        !m_pendingClicks.empty()) {
        RefPtr<GClientNode> client = m_pendingClicks[0];
        m_pendingClicks.erase(0);
        const int32_t state = client->getClientState();
        if (client->getParent() != nullptr && (state == ReadyForService || state == WantsItem)) {
            RefPtr<CEvent> click =
                RefPtr<CEvent>::adopt(new GClientClickMessage(client.get(), client.get(), 1));
            handleLevelEvent(click.get());
        }
    }
    return true;
}

// These pointer and focus notifications are reported unhandled.
bool GGameLevelScene::OnClickAccepted(CEventNodeClickNotify*) {
    return false;
}
bool GGameLevelScene::OnNodeHovered(CEventNodeHoverEnterNotify*) {
    return false;
}
bool GGameLevelScene::OnNodeUnhovered(CEventNodeHoverLeaveNotify*) {
    return false;
}
bool GGameLevelScene::OnFocusGained(CEventNodeFocusGainedNotify*) {
    return false;
}
bool GGameLevelScene::OnFocusLost(CEventNodeFocusLostNotify*) {
    return false;
}
bool GGameLevelScene::OnClientStateChanged(GClientStateChangedMessage* message) {
    GClientNode* client = message->getClient();
    if (client == nullptr) return true;
    const int32_t now = message->getNewState();
    const int32_t before = message->getOldState();
    // A client now wanting an item frees waiting clients outside a tutorial and highlights her
    // wish against what the heroine carries, or against empty hands when there is no heroine.
    if (now == WantsItem) {
        if (!m_tutorialMode) releaseWaitingClients(client, false, false, true);
        static const array<NameId> emptyHands;
        client->updateItemHighlight(m_hero != nullptr ? m_hero->getCarriedItems() : emptyHands);
    } else {
        // Which release is asked for depends on the state she leaves; a tutorial releases no one.
        if (!m_tutorialMode && before == WaitingForItem)
            releaseWaitingClients(client, false, true, true);
        else if (!m_tutorialMode && before == Waiting)
            releaseWaitingClients(client, false, false, false);
        // Only the step from choosing an action to ready for service sends her on.
        if (before == ChoosingAction && now == ReadyForService) sendClientOn(client, true);
    }
    // A leaving client refreshes the effects she has on her neighbours.
    if (now == Leaving) client->refreshNeighbourEffects(true);
    return true;
}

bool GGameLevelScene::OnClientServed(GClientServedMessage* message) {
    GClientNode* client = message->getClient();
    // A tutorial neither releases waiting clients nor reports awards on service.
    if (client == nullptr || m_tutorialMode) return true;
    releaseWaitingClients(client, false, true, false);
    // Award 13 is reported only for a client served with exactly 5 hearts.
    if (client->getHearts() == 5.0f && m_achievements != nullptr && m_achievements->report(13, 1)) {
        RefPtr<CEvent> award = RefPtr<CEvent>::adopt(new GAwardUnlockedMessage(13));
        sendToParent(this, award.get());
    }
    return true;
}

bool GGameLevelScene::OnClientFreed(GClientFreedMessage* message) {
    GClientNode* client = message->getClient();
    if (client != nullptr) {
        // The ledger is told the hearts she left with before her slot is cleared.
        m_ledger.clientLeft(client->getHearts());
        bool found = false;
        for (TrackedClient& record : m_trackedClients) {
            for (GClientNode*& slot : record.inGame) {
                if (slot != client) continue;
                // A tutorial keeps the slot, whose record holds the client it made; one read
                // from a save is held by the characters alone and is freed once she is out.
                if (!m_tutorialMode || !holdsClient(record, client)) slot = nullptr;
                found = true;
                break;
            }
            if (found) break;
        }
        if (!m_tutorialMode) releaseWaitingClients(client, false, true, false);
    }
    // A money-changed message goes out even when the message carried no client; returning false
    // reports the message unhandled.
    RefPtr<CEvent> changed = RefPtr<CEvent>::adopt(new GMoneyChangedMessage());
    postToParent(this, changed.get());
    return false;
}

// Every client standing at a bought location redraws her wish, since a staff action may change
// what she wants shown.
bool GGameLevelScene::OnStaffAction(GStaffActionMessage*) {
    if (m_charactersNode == nullptr) return true;
    for (BaseNode* child : m_charactersNode->getChildren()) {
        if (!child->isKindOf(kNodeTypeIdClient)) continue;
        auto* client = static_cast<GClientNode*>(child);
        if (client->getLocation() != nullptr &&
            client->getLocation()->getLocationConfig() != nullptr)
            client->refreshWishDisplay();
    }
    return true;
}

// ---- lookups ------------------------------------------------------------------------------------

array<GLocationNode*> GGameLevelScene::getAppearLocations(NameId name) const {
    array<GLocationNode*> out;
    // Unlike binding, the holder is searched for anywhere in the tree; an empty name returns every
    // location in it.
    BaseNode* appear = findChild(names().appearLocations, 0);
    if (appear == nullptr) return out;
    for (BaseNode* child : appear->getChildren()) {
        GLocationNode* location = asLocation(child);
        if (location != nullptr && (name.isEmpty() || location->getName() == name))
            out.push_back(location);
    }
    return out;
}

// Null and duplicates are ignored, so each staff member appears once.
void GGameLevelScene::addStaff(GStaffNode* staff) {
    if (staff == nullptr) return;
    for (GStaffNode* member : m_staff) {
        if (member == staff) return;
    }
    m_staff.push_back(staff);
}

// Removes only the first match; the node itself stays in the tree.
void GGameLevelScene::removeStaff(GStaffNode* staff) {
    for (uint32_t i = 0; i < m_staff.size(); ++i) {
        if (m_staff[i] == staff) {
            m_staff.erase(i);
            return;
        }
    }
}

// Only direct children of the characters holder are searched; the first with both the name and the
// kind wins.
BaseNode* GGameLevelScene::findCharacterOfKind(NameId name, int32_t kind) const {
    if (m_charactersNode == nullptr) return nullptr;
    for (BaseNode* child : m_charactersNode->getChildren()) {
        if (child->getName() == name && child->isKindOf(kind)) return child;
    }
    return nullptr;
}

GCharacterNode* GGameLevelScene::findCharacter(NameId name) const {
    return static_cast<GCharacterNode*>(findCharacterOfKind(name, kNodeTypeIdCharacter));
}

GClientNode* GGameLevelScene::findClient(NameId name) const {
    return static_cast<GClientNode*>(findCharacterOfKind(name, kNodeTypeIdClient));
}

// The heroine is checked before the other staff.
GStaffNode* GGameLevelScene::findStaff(NameId name) const {
    if (m_hero != nullptr && m_hero->getName() == name) return m_hero;
    for (GStaffNode* staff : m_staff) {
        if (staff->getName() == name) return staff;
    }
    return nullptr;
}

// Only bound locations are searched.
GLocationNode* GGameLevelScene::findLocation(NameId name) const {
    for (GLocationNode* location : m_locations) {
        if (location->getName() == name) return location;
    }
    return nullptr;
}

TemplateCollectionNode* GGameLevelScene::getTemplateCollection() const {
    SceneManager* sceneManager = getSceneManager();
    return sceneManager != nullptr ? sceneManager->getTemplateCollection() : nullptr;
}

// ---- walk grid ----------------------------------------------------------------------------------

bool GGameLevelScene::loadWalkGrid(const stringw& folder, IFileSystem* fileSystem) {
    // Without a file system given, the device's is used; the grid's load decides what a null one
    // does.
    if (fileSystem == nullptr) {
        SceneManager* sceneManager = getSceneManager();
        CVYKDevice* device = sceneManager != nullptr ? sceneManager->getDevice() : nullptr;
        if (device != nullptr) fileSystem = device->getFileSystem();
    }
    return m_walkGrid.load(fileSystem, folder);
}

// Builds the save path: folder "out" with setting 2 gives "out/assets/levels/setting2/wgrid.bin".
// A slash is added only when missing, an empty folder gives a relative path, and no level config
// uses setting 0.
bool GGameLevelScene::saveWalkGrid() {
    stringw path(m_walkGridSaveFolder);
    if (!path.empty() && path[path.size() - 1] != u'/') path.appendChar(u'/');
    path.append(stringw(u"assets/levels/setting"));
    path.append(stringw::fromInt(m_levelConfig ? m_levelConfig->SettingIndex : 0));
    path.append(stringw(u"/wgrid.bin"));
    return m_walkGrid.save(path);
}

bool GGameLevelScene::findPath(int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                               array<GridCell>& path, bool smooth) {
    return m_walkGrid.findPath(startX, startY, goalX, goalY, path, smooth);
}

void GGameLevelScene::pathToPoints(const vector2d& start, const vector2d& goal,
                                   array<vector2d>& points, bool smooth) {
    m_walkGrid.pathToPoints(start, goal, points, smooth);
}

// One placement per bound location at its position; unbought locations carry no area name.
void GGameLevelScene::stampWalkAreas() {
    array<AreaPlacement> placements;
    for (const GLocationNode* location : m_locations) {
        const vector3d& position = location->getPosition();
        placements.push_back(
            AreaPlacement{vector2d(position.x, position.y), walkAreaName(location)});
    }
    m_walkGrid.stampAreas(placements);
}

bool GGameLevelScene::isGridEditorEnabled() {
    // True only in a build with cheats whose cheats are switched on.
    return kCheatsBuilt && g_cheatsEnabled;
}

bool GGameLevelScene::onKeyUp(CEventKeyUp* event) {
    if (!isGridEditorEnabled() || event == nullptr) return false;
    const int32_t key = event->getVirtualKey();
    if (key == kKeyF1) {
        // The first key cycles view modes 0, 1, 2 and back to 0; entering 2 clears the brush,
        // returning to 0 clears the selection and brush.
        m_gridViewMode = (m_gridViewMode + 1) % 3;
        if (m_gridViewMode == 2) m_areaBrush = 0;
        if (m_gridViewMode == 0) {
            m_selectedLocation = nullptr;
            m_areaBrush = 0;
        }
    } else if (key == kKeyF2 && m_gridViewMode != 0) {
        saveWalkGrid();
    }
    // Key releases are always reported unhandled.
    return false;
}

void GGameLevelScene::selectGridLocation(const vector2d& position) {
    m_selectedLocation = nullptr;
    // Selection happens only in area-painting mode 2.
    if (m_gridViewMode != 2 || m_locationsNode == nullptr) return;
    // The location a click there would reach in play, else one whose own box holds the point.
    const vector3d point(position.x, position.y, 0.0f);
    m_selectedLocation = locationAt(point);
    // locationAt's answer wins; otherwise the first location whose box holds the point is chosen.
    for (BaseNode* child : m_locationsNode->getChildren()) {
        if (m_selectedLocation != nullptr) return;
        GLocationNode* location = asLocation(child);
        if (location != nullptr && location->isPointInside(point)) m_selectedLocation = location;
    }
}

void GGameLevelScene::paintGridCell(const vector2d& position, bool erase) {
    // Painting needs mode 2 and a selected location; cells go into the area named after it, placed
    // relative to its position.
    if (m_gridViewMode != 2 || m_selectedLocation == nullptr) return;
    const vector3d& owner = m_selectedLocation->getPosition();
    m_walkGrid.paintArea(walkAreaName(m_selectedLocation), vector2d(owner.x, owner.y), position,
                         erase);
}

void GGameLevelScene::collectRenderables(RenderList& list) {
    // The clients' icons placed in this gathering share one look at the machines' buttons.
    m_buttonBoxes.beginFrame();
    SceneNode::collectRenderables(list);
    m_buttonBoxes.endFrame();
    // The level adds itself to the render list only while the grid is shown and visible, so render
    // can draw the overlay.
    if (m_gridViewMode != 0 && isVisible() && !isChildrenClipped())
        list.push_back(RenderItem{this, 0, -100.0f});
}

void GGameLevelScene::render(IVideoDriver* driver, const recti* clipRect) {
    SceneNode::render(driver, clipRect);
    if (m_gridViewMode == 0 || driver == nullptr) return;
    // Identity world transform before the 2D grid lines and boxes are drawn.
    driver->setTransform(kTransformWorld, Matrix4());
    // The 2D lines and boxes are drawn in window pixels: the grid's level points go through
    // the level's place on screen (the design area scaled into the window).
    const Matrix4& world = getAbsoluteTransform();
    const auto onScreen = [&world](float x, float y) {
        vector3d point(x, y, 0.0f);
        world.transformVector(point);
        return vector2d(point.x, point.y);
    };
    const color green(0xFF00FF00u);
    const auto size = static_cast<float>(m_walkGrid.getCellSize());
    const vector3d bounds = getBounds();
    // Height plus one horizontal lines across the level's width: cells of 20 and a height of 30
    // give 31 lines from y 0 to 600.
    for (int32_t k = 0; k <= m_walkGrid.getHeight(); ++k) {
        const float y = static_cast<float>(k) * size;
        driver->draw2DLine(onScreen(0.0f, y), onScreen(bounds.x, y), green);
    }
    for (int32_t k = 0; k <= m_walkGrid.getWidth(); ++k) {
        const float x = static_cast<float>(k) * size;
        driver->draw2DLine(onScreen(x, 0.0f), onScreen(x, bounds.y), green);
    }
    // The selected location's area is drawn only in mode 2.
    if (m_gridViewMode != 2 || m_selectedLocation == nullptr) return;
    const array<int32_t>* area = m_walkGrid.findArea(walkAreaName(m_selectedLocation));
    // An area of at most one entry draws nothing.
    if (area == nullptr || area->size() <= 1) return;
    const GridCell owner = m_walkGrid.cellOf(
        vector2d(m_selectedLocation->getPosition().x, m_selectedLocation->getPosition().y));
    const auto side = m_walkGrid.getCellSize();
    for (int32_t entry : *area) {
        // Each entry is a cell offset from the owner's cell, converted to level points by the cell
        // size.
        const auto x = static_cast<float>((owner.x + areaEntryDx(entry)) * side);
        const auto y = static_cast<float>((owner.y + areaEntryDy(entry)) * side);
        const vector2d from = onScreen(x, y);
        const vector2d to = onScreen(x + static_cast<float>(side), y + static_cast<float>(side));
        // The entry's cost goes into the alpha byte of red: a cost of 128 gives a half-transparent
        // red.
        const color red((static_cast<uint32_t>(areaEntryCost(entry)) << 24) | 0x00FF0000u);
        driver->draw2DRectangle(red, recti(static_cast<int32_t>(std::lround(from.x)),
                                           static_cast<int32_t>(std::lround(from.y)),
                                           static_cast<int32_t>(std::lround(to.x)),
                                           static_cast<int32_t>(std::lround(to.y))));
    }
}

// ---- upgrades and layouts -------------------------------------------------------------------

void GGameLevelScene::applyUpgrades(const UpgradeCatalogue* catalogue, bool inShop) {
    const LevelNames& n = names();
    bool energy3 = false;
    bool sandwich3 = false;
    // The third-level machine upgrades are honoured only in play mode.
    if (m_inputMode == 0) {
        energy3 = currentValue(catalogue, n.energy) == n.energy3;
        sandwich3 = currentValue(catalogue, n.sandwich) == n.sandwich3;
    }
    for (GLocationNode* location : m_locations) {
        const NameId name = location->getName();
        int32_t colour = 0;
        if (m_levelConfig) {
            for (const LocationType& type : m_levelConfig->LocationTypes) {
                // The colour comes from the first level location type whose Place matches this
                // location; 0 when none.
                if (type.Place == name) {
                    colour = type.Color;
                    break;
                }
            }
        }
        const NameId value = currentValue(catalogue, name);
        NameId key = value;
        NameId look = value;
        // With the third energy upgrade the base machine gets no configuration and is hidden,
        // while both second-level machines use the third level's configuration under their own
        // looks.
        if (energy3) {
            if (name == n.energy) {
                key = NameId();
                look = NameId();
            } else if (name == n.energy21 || name == n.energy22) {
                key = n.energy3;
                look = name;
            }
        }
        // With the third sandwich upgrade both sandwich machines use the third level's
        // configuration, each with its own third-level look.
        if (sandwich3) {
            if (name == n.sandwich) {
                key = n.sandwich3;
                look = n.sandwich31;
            } else if (name == n.sandwichMachine2) {
                key = n.sandwich3;
                look = n.sandwich32;
            }
        }
        location->setTemplateName(look);
        location->setColor(colour);
        LocationConfig* config = m_objectConfigurations && !key.isEmpty()
                                     ? m_objectConfigurations->findLocation(key)
                                     : nullptr;
        // A location is shown and enabled only when a configuration exists for its key.
        location->setVisible(config != nullptr);
        location->setEnabled(config != nullptr);
        location->setPressMode(1);
        location->setLocationConfig(config);
        location->setLevelScene(this);
        // In play mode each location's upgrade interface is hidden.
        if (m_inputMode == 0) location->showUpgradeUi(false, nullptr);
    }

    // Staff.
    if (catalogue != nullptr) {
        const UpgradeEntry* current = nullptr;
        const UpgradeEntry* next = nullptr;
        if (catalogue->getValues(n.hero, current, next) && current != nullptr)
            spawnHero(current->Type);
        // When inShop is set, a hire with no current type falls back to the next step's type;
        // otherwise only a current step hires.
        auto hire = [&](NameId upgrade, void (GGameLevelScene::*add)(NameId)) {
            const UpgradeEntry* c = nullptr;
            const UpgradeEntry* nx = nullptr;
            if (!catalogue->getValues(upgrade, c, nx)) return;
            if (inShop) {
                if (c != nullptr && !c->Type.isEmpty())
                    (this->*add)(c->Type);
                else if (nx != nullptr)
                    (this->*add)(nx->Type);
            } else if (c != nullptr) {
                (this->*add)(c->Type);
            }
        };
        hire(n.masseur, &GGameLevelScene::addMasseur);
        hire(n.fitness, &GGameLevelScene::addFitnessTrainer);
    } else if (m_levelConfig) {
        spawnHero(m_levelConfig->HeroType);
        addMasseur(m_levelConfig->MasseurType);
        addFitnessTrainer(m_levelConfig->FitnessType);
    }
    // The staff just spawned are told the scene changed.
    deliverSceneChanged();

    // Background.
    if (catalogue != nullptr && m_bg != nullptr) {
        // Each Up1 to Up6 with a current step sets the background's tree state to that value, so
        // the last one set wins where states overlap.
        for (const NameId& up : n.ups) {
            const NameId value = currentValue(catalogue, up);
            const UpgradeEntry* current = nullptr;
            const UpgradeEntry* next = nullptr;
            if (catalogue->getValues(up, current, next) && current != nullptr)
                m_bg->setTreeState(value);
        }
    }
}

void GGameLevelScene::deliverSceneChanged() {
    CEventNodeSceneChanged* event = new CEventNodeSceneChanged(getSceneManager());
    // A staff member that does not handle the event gets it passed to its children.
    auto deliver = [event](GStaffNode* staff) {
        if (staff != nullptr && !staff->onEvent(event))
            staff->passToChildren(kDispatchOwnThenChildren, event);
    };
    deliver(m_hero);
    for (GStaffNode* staff : m_staff)
        deliver(staff);
    // Drops the reference taken when the event was made.
    event->drop();
}

GStaffNode* GGameLevelScene::spawnStaff(NameId type, NameId nodeName, bool hero) {
    if (!m_objectConfigurations) return nullptr;
    StaffConfig* config = m_objectConfigurations->findStaff(type);
    TemplateCollectionNode* templates = getTemplateCollection();
    // A missing config, template collection or template gives null; so does a template not of the
    // hero kind when hero is asked for, or not of the staff kind otherwise.
    BaseNode* prototype = config != nullptr && templates != nullptr
                              ? templates->findTemplate(config->Template)
                              : nullptr;
    if (prototype == nullptr) return nullptr;
    if (!prototype->isKindOf(hero ? kNodeTypeIdHero : kNodeTypeIdStaffNode)) return nullptr;
    // The copy goes under the characters holder; callers check that the holder exists before
    // spawning.
    BaseNode* copy = prototype->clone(m_charactersNode, getSceneManager());
    if (copy == nullptr) return nullptr;
    auto* staff = static_cast<GStaffNode*>(copy);
    staff->setName(nodeName);
    staff->setVisible(true);
    staff->setStaffConfig(config);
    staff->setLevelScene(this);
    return staff;
}

void GGameLevelScene::spawnHero(NameId type) {
    if (m_charactersNode == nullptr) return;
    if (m_hero != nullptr) {
        // The old heroine is removed before the new one is made, so at most one is under the
        // characters node.
        if (m_hero->getParent() != nullptr) m_hero->getParent()->removeChild(m_hero);
        m_hero = nullptr;
    }
    // An empty type falls back to Hero1; the node is always named Hero.
    if (type.isEmpty()) type = names().hero1;
    GStaffNode* staff = spawnStaff(type, names().hero, true);
    if (staff == nullptr) return;
    // The level's lookups of the heroine find the one just made.
    m_hero = static_cast<GHeroNode*>(staff);
    // Without a heroine appear location she keeps the template's position.
    if (m_heroAppearLocation != nullptr) {
        const vector3d& at = m_heroAppearLocation->getPosition();
        m_hero->placeAt(vector2d(at.x, at.y));
    }
}

void GGameLevelScene::dismissStaff(NameId name) {
    for (GStaffNode* staff : m_staff) {
        if (staff->getName() == name) {
            removeStaff(staff);
            if (staff->getParent() != nullptr) staff->getParent()->removeChild(staff);
            return;
        }
    }
}

void GGameLevelScene::addMasseur(NameId type) {
    if (m_charactersNode == nullptr) return;
    // The existing masseur is dismissed first, so if no place is free the level ends with none.
    dismissStaff(names().masseur);
    GLocationNode* place = nullptr;
    // The first masseur appear location with no clients is used.
    for (GLocationNode* location : m_masseurAppearLocations) {
        if (location->getClients().empty()) {
            place = location;
            break;
        }
    }
    if (place == nullptr) return;
    GStaffNode* staff = spawnStaff(type, names().masseur, false);
    if (staff == nullptr) return;
    staff->setCurrentLocation(place);
    staff->setPosition(place->getPosition());
    // Added directly, not through addStaff.
    m_staff.push_back(staff);
}

void GGameLevelScene::addFitnessTrainer(NameId type) {
    if (m_charactersNode == nullptr) return;
    dismissStaff(names().fitness);
    GLocationNode* place = m_fitnessAppearLocation;
    // The existing trainer is dismissed first; an occupied or unbound place leaves the level
    // without one.
    if (place == nullptr || !place->getClients().empty()) return;
    GStaffNode* staff = spawnStaff(type, names().fitness, false);
    if (staff == nullptr) return;
    staff->setCurrentLocation(place);
    const vector3d& at = place->getPosition();
    // The third coordinate is x times 0.1 plus y: a place at (100, 300) gives 310.
    staff->setPosition(vector3d(at.x, at.y, at.x * 0.1f + at.y));
    m_staff.push_back(staff);
}

void GGameLevelScene::updateDancePadsLayout() {
    const LevelNames& n = names();
    array<GLocationNode*> pads;
    // Pads are gathered in name order, and only bought ones (those with an area name) count.
    for (const NameId& padName : n.pads) {
        for (GLocationNode* location : m_locations) {
            if (location->getName() == padName) {
                if (!walkAreaName(location).isEmpty()) pads.push_back(location);
                break;
            }
        }
    }
    const uint32_t count = pads.size();
    // An odd count uses Layout5, 6 uses Layout6, and 0, 2 or 4 use Layout4.
    const NameId layoutName = (count % 2) == 1 ? n.layout5 : (count >= 5 ? n.layout6 : n.layout4);
    BaseNode* layout = findChild(layoutName, 0);
    // A missing layout, or one with fewer slots than pads, leaves the pads where they are.
    if (layout == nullptr || layout->getChildren().size() < count) return;
    // Pads take the middle slots: 3 pads in a 5-slot layout start at slot 1 and fill slots 1 to 3.
    const uint32_t first = (layout->getChildren().size() - count) / 2;
    for (uint32_t i = 0; i < count; ++i)
        pads[i]->setPosition(layout->getChildren()[first + i]->getPosition());
    // Areas and pairs follow the pads' new positions.
    stampWalkAreas();
    rebuildLocationPairs();
}

namespace {

// Grows the box just enough to take in the point.
void extendRect(LocationPair& pair, float px, float py) {
    if (px > pair.x1) pair.x1 = px;
    if (py > pair.y1) pair.y1 = py;
    if (px < pair.x0) pair.x0 = px;
    if (py < pair.y0) pair.y0 = py;
}

// With a ClickArea under the template root, its four corners relative to the location are added;
// otherwise the location's bounds are taken as half-sizes around its position.
void extendByClickRect(LocationPair& pair, const GLocationNode* location) {
    const vector3d& l = location->getPosition();
    const ControlNode* root = location->getTemplateRoot();
    BaseNode* clickArea = root != nullptr ? root->findChild(names().clickArea, 0) : nullptr;
    if (clickArea != nullptr) {
        const vector3d& a = clickArea->getPosition();
        const vector3d size = clickArea->getBounds();
        extendRect(pair, l.x + a.x, l.y + a.y);
        extendRect(pair, l.x + a.x + size.x, l.y + a.y);
        extendRect(pair, l.x + a.x + size.x, l.y + a.y + size.y);
        extendRect(pair, l.x + a.x, l.y + a.y + size.y);
    } else {
        const vector3d size = location->getBounds();
        extendRect(pair, l.x - size.x, l.y - size.y);
        extendRect(pair, l.x + size.x, l.y - size.y);
        extendRect(pair, l.x + size.x, l.y + size.y);
        extendRect(pair, l.x - size.x, l.y + size.y);
    }
}

}  // namespace

void GGameLevelScene::addPair(const char* a, const char* b) {
    if (m_locationsNode == nullptr) return;
    // Both names are searched anywhere under the locations holder; a pair is skipped if either is
    // missing or is not a location.
    GLocationNode* first = asLocation(m_locationsNode->findChild(NameId(a), 0));
    GLocationNode* second = asLocation(m_locationsNode->findChild(NameId(b), 0));
    if (first == nullptr || second == nullptr) return;
    LocationPair pair;
    pair.a = first;
    pair.b = second;
    // The box starts spanning the two positions, then grows to hold both click areas.
    pair.x0 = first->getPosition().x;
    pair.y0 = first->getPosition().y;
    pair.x1 = second->getPosition().x;
    pair.y1 = second->getPosition().y;
    extendByClickRect(pair, first);
    extendByClickRect(pair, second);
    m_locationPairs.push_back(pair);
}

// Fixed pairs of neighbouring places: each dance pad with the next, the two fitness places and the
// two massage tables.
void GGameLevelScene::rebuildLocationPairs() {
    m_locationPairs.clear();
    addPair("DancePad1", "DancePad2");
    addPair("DancePad2", "DancePad3");
    addPair("DancePad3", "DancePad4");
    addPair("DancePad4", "DancePad5");
    addPair("DancePad5", "DancePad6");
    addPair("FitnessPlace1", "FitnessPlace2");
    addPair("MassageTable1", "MassageTable2");
}

// Appends, without clearing out, the clients of every location paired with the client's own; a
// client without a location adds nothing.
void GGameLevelScene::getNeighbourClients(GClientNode* client, array<GClientNode*>& out) const {
    GLocationNode* own = client != nullptr ? client->getLocation() : nullptr;
    if (own == nullptr) return;
    for (const LocationPair& pair : m_locationPairs) {
        GLocationNode* other = pair.a == own ? pair.b : (pair.b == own ? pair.a : nullptr);
        if (other == nullptr) continue;
        for (GClientNode* neighbour : other->getClients())
            out.push_back(neighbour);
    }
}

}  // namespace velmora
