#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/audio/Sound.h"
#include "engine/core/Array.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/Random.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "engine/device/Updatable.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/VideoTypes.h"
#include "game/base/GameNodeTypes.h"
#include "game/level/ButtonBoxes.h"
#include "game/level/ClientDragDrop.h"
#include "game/level/ClientQueue.h"
#include "game/level/GameMessages.h"
#include "game/level/MoneyLedger.h"
#include "game/level/WalkGrid.h"

namespace vyk {
class CEventKeyUp;
class CXMLWriter;
class IFileSystem;
class TemplateCollectionNode;
}  // namespace vyk

namespace velmora {

class GCharacterNode;
class GClientNode;
class GHeroNode;
class GLocationNode;
class GStaffNode;
class GTutorialScript;
class IAchievementReporter;
class LevelConfig;
class LevelsConfiguration;
class ObjectConfigurations;
class ResourceConfig;
class UpgradeCatalogue;

// Two neighbouring places and the rectangle covering both.
struct LocationPair {
    GLocationNode* a = nullptr;
    GLocationNode* b = nullptr;
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

// The scene of one level being played: the background, the locations, the characters and the
// effects are its children; it owns the level's clock, money, walk grid and set-up. Level
// objects reach it through their level link and the game messages that climb to it.
class GGameLevelScene : public vyk::SceneNode, public vyk::GUpdatable {
public:
    static constexpr int32_t kUpdateInterval = 20;

    VYK_NODE_CLASS_OWN_CLONE(kNodeTypeIdGameLevelScene);

    GGameLevelScene(const vyk::NameKey& key, vyk::BaseNode* parent,
                    vyk::SceneManager* sceneManager);
    ~GGameLevelScene() override;

    // Run in order by every new level scene: the mini-games' configuration loaders, which the
    // game registers with its node classes (this library cannot name the games). A loader
    // added twice runs once.
    using ConfigurationLoader = void (*)();
    static void addConfigurationLoader(ConfigurationLoader loader);

    // A new level scene with the prototype's name, its properties copied and its children bound.
    vyk::BaseNode* clone(vyk::BaseNode* parent, vyk::SceneManager* sceneManager) const override;
    void collectRenderables(vyk::RenderList& list) override;
    void render(vyk::IVideoDriver* driver, const vyk::recti* clipRect) override;
    // Binds the named children once the scene file is loaded.
    bool onLoaded() override;
    // The level does not hand the focus on to a default child.
    void focusDefaultObject() override {}
    bool onKeyUp(vyk::CEventKeyUp* event) override;

    bool OnUpdate(int32_t elapsed) override;

    // ---- hooks of the level's event map, in table order --------------------------------------

    virtual bool OnTransitionIn(vyk::CEventSceneTransitionIn* event);
    virtual bool OnTransitionOut(vyk::CEventSceneTransitionOut* event);
    virtual bool OnClickAccepted(vyk::CEventNodeClickNotify* event);
    virtual bool OnNodeActivated(vyk::CEventNodeControlSignal* event);
    virtual bool OnNodeHovered(vyk::CEventNodeHoverEnterNotify* event);
    virtual bool OnNodeUnhovered(vyk::CEventNodeHoverLeaveNotify* event);
    virtual bool OnFocusGained(vyk::CEventNodeFocusGainedNotify* event);
    virtual bool OnFocusLost(vyk::CEventNodeFocusLostNotify* event);
    virtual bool OnClientClick(GClientClickMessage* message);
    virtual bool OnLocationClick(GLocationClickMessage* message);
    virtual bool OnClientStateChanged(GClientStateChangedMessage* message);
    virtual bool OnLocationStateChanged(GLocationStateChangedMessage* message);
    virtual bool OnClientServed(GClientServedMessage* message);
    virtual bool OnClientFreed(GClientFreedMessage* message);
    virtual bool OnStaffAction(GStaffActionMessage* message);

    static const vyk::EventHandlerMap& getEventHandlerMap();

    // ---- set-up ---------------------------------------------------------------------------------

    // Each holds a reference to the new object (null allowed) and drops the old one.
    void setLevelConfig(LevelConfig* config);
    void setObjectConfigurations(ObjectConfigurations* configurations);
    // Picks the level at the 1-based LevelIndex of the levels document; an index outside the
    // document is refused with a log line and leaves the level without configuration.
    bool setLevelFromIndex(const LevelsConfiguration& levels, int32_t levelIndex);
    void setPaused(bool paused) { m_paused = paused; }
    void setTutorialMode(bool on) { m_tutorialMode = on; }
    // Holds the running tutorial's script (null clears); while one is held no client loses
    // hearts. The script's class lives above the level, so the reference is taken where the
    // caller sees the whole class.
    template <class Script>
    void setTutorial(Script* script) {
        holdTutorial(script, script);
    }
    void setTutorial(std::nullptr_t) { holdTutorial(nullptr, nullptr); }
    GTutorialScript* getTutorial() const { return m_tutorial; }
    // 0 play, 1 shop.
    void setInputMode(int32_t mode);
    void resetLevel(bool fresh);
    // Queues an event for the parent after delayMs; false when that very event already waits.
    // The event stays registered while it is delivered, so a receiver that asks to hold it
    // back again learns that this is the repeat.
    bool postDelayed(vyk::CEvent* event, int32_t delayMs);
    // The HUD holds back a money message whose spot is taken by a living effect.
    bool addTimedEffect(vyk::CEvent* message, int32_t delayMs) {
        return postDelayed(message, delayMs);
    }
    void doNothing() {}
    void doNothing2() {}

    // Offers an event to the level's own handling first (before-handlers, event map,
    // after-handlers); the machines ask it before acting on a press.
    bool handleLevelEvent(vyk::CEvent* event);

    // ---- walk grid -----------------------------------------------------------------------------

    // folder ends with "/"; the file is folder + "wgrid.bin" through the file system (the
    // engine's when null).
    bool loadWalkGrid(const vyk::stringw& folder, vyk::IFileSystem* fileSystem = nullptr);
    // Writes "assets/levels/setting<N>/wgrid.bin" under the working folder (or under
    // saveFolder when it is set).
    bool saveWalkGrid();
    void setWalkGridSaveFolder(const vyk::stringw& folder) { m_walkGridSaveFolder = folder; }
    bool findPath(int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                  vyk::array<GridCell>& path, bool smooth);
    void pathToPoints(const vyk::vector2d& start, const vyk::vector2d& goal,
                      vyk::array<vyk::vector2d>& points, bool smooth);
    WalkGrid& getWalkGrid() { return m_walkGrid; }
    // Restamps every location's walk area.
    void stampWalkAreas();
    int32_t getGridViewMode() const { return m_gridViewMode; }
    // The grid editor (F1 cycles the view, F2 saves) answers keys only while the application's
    // cheat flag is on, in a build with cheats.
    static bool isGridEditorEnabled();
    // Editor in view mode 2: picks the location under a window point (as a click there would
    // reach it) as the one whose area is painted; paints (cost 255) or erases the cell under a
    // level position in its area.
    void selectGridLocation(const vyk::vector2d& position);
    void paintGridCell(const vyk::vector2d& position, bool erase);
    GLocationNode* getSelectedGridLocation() const { return m_selectedLocation; }

    // ---- upgrades and layouts ------------------------------------------------------------------

    // Machines and locations, staff, background, in that order. A null catalogue takes the
    // level configuration's heroine, masseur and fitness types.
    void applyUpgrades(const UpgradeCatalogue* catalogue, bool inShop);
    void updateDancePadsLayout();
    void rebuildLocationPairs();
    void getNeighbourClients(GClientNode* client, vyk::array<GClientNode*>& out) const;
    void spawnHero(NameId type);
    void addMasseur(NameId type);
    void addFitnessTrainer(NameId type);
    const vyk::array<LocationPair>& getLocationPairs() const { return m_locationPairs; }

    // ---- money ---------------------------------------------------------------------------------

    // The level's score; the members below pass to it and tell the HUD what changed.
    MoneyLedger& getMoneyLedger() { return m_ledger; }
    const MoneyLedger& getMoneyLedger() const { return m_ledger; }
    // Without a label (an empty one) the amount is credited at once; with one the HUD is sent a
    // money-earned message and credits it after its effect (kMoneyEffectOnly: no text shown).
    void addMoney(float amount, int32_t category, const vyk::vector3d& position,
                  const vyk::stringw& label);
    void addMoneyDelayed(int32_t category, int32_t amount, int32_t delayMs) {
        m_ledger.addDelayed(category, amount, delayMs);
    }
    // Shown money of a category; kMoneyTotal and above: the clamped total.
    float getMoney(int32_t category) const { return m_ledger.shown(category); }
    float getRealMoney(int32_t category) const { return m_ledger.real(category); }
    int32_t moneyRank(float total) const { return m_ledger.rankOf(total); }
    int32_t getMoneyRank() const { return m_ledger.rank(); }
    void addChainStep(NameId resource, const vyk::vector3d& position);
    // Area items carried by staff: every queued client not leaving gains the hearts; the
    // neediest client gains them; both. The client side comes with the clients.
    void boostAllClients(GLocationNode* from, float hearts);
    // carrier: the staff member whose "Hearts" effect gives the flying heart (may be null).
    bool heartsToNeediestClient(GLocationNode* from, float hearts,
                                vyk::BaseNode* carrier = nullptr);
    void boostAllAndNeediest(GLocationNode* from, float hearts, vyk::BaseNode* carrier);
    // The swap bonus of the level configuration, shown as "%Swap%" above the target.
    void paySwapBonus(GLocationNode* target);
    // 1..5 as asked; otherwise the least used colour among the clients in the club (1 to
    // ColorsCount), ties drawn at random. Never 0.
    int32_t pickColour(int32_t requested);

    // ---- client queue --------------------------------------------------------------------------

    // Builds the tracked records and the client nodes of the queue from the template collection
    // (the scene manager's when null).
    void createQueueClients(const ClientsQueue& queue, vyk::TemplateCollectionNode* templates);
    void releaseWaitingClients(GClientNode* client, bool followPrevious, bool endActions,
                               bool itemRequest);
    void releaseAllWaitingClients() { releaseWaitingClients(nullptr, true, false, false); }
    // False (nothing changed) for an invalid row, a missing location or an entered group.
    bool bringInTrackedClient(GLocationNode* location, int32_t row);
    // Moves the waiting clients one place along the client appear locations: toward the back to
    // free the first one for a newcomer, forward into the places left free.
    void shiftQueue(bool towardBack);
    // Step 6 of the update: counts the released records down and brings their groups in.
    void updateQueueCountdown(int32_t elapsed);
    // True while a record has not entered yet (the level stays open for it).
    bool hasQueuedClients() const;
    const vyk::array<TrackedClient>& getTrackedClients() const { return m_trackedClients; }
    vyk::array<TrackedClient>& trackedClients() { return m_trackedClients; }
    void pushPendingHint(NameId name);
    NameId popPendingHint();
    const vyk::array<NameId>& getPendingHints() const { return m_pendingHints; }

    // ---- input ---------------------------------------------------------------------------------

    // Mouse events reach the level before its children: true when play input took one.
    bool passToChildren(int32_t mode, vyk::CEvent* event) override;
    bool filterMouseEvent(vyk::CEvent* event);
    // Whether a pointer at the level point is over the node (its images; on the null driver,
    // which loads none, its rectangle around its floor point).
    static bool isNodeHit(vyk::BaseNode* node, const vyk::vector3d& point);
    bool sendClientOn(GClientNode* client, bool heroAllowed);
    bool heroToLocation(GLocationNode* location);
    void afterClientPlaced(GLocationNode* location, GClientNode* client);
    // The drag and drop of clients; the four below pass to it.
    ClientDragDrop& getClientDragDrop() { return m_drag; }
    bool placePairAt(const vyk::vector3d& point) { return m_drag.placePairAt(point); }
    bool findPairPlacement(const vyk::vector3d& point, vyk::array<GClientNode*>& members,
                           vyk::array<GLocationNode*>& targets) {
        return m_drag.findPairPlacement(point, members, targets);
    }
    void highlightTargets(bool on) { m_drag.highlightTargets(on); }
    void highlightDropTargets(bool on) { m_drag.highlightDropTargets(on); }
    // The level pauses under another scene: a carried group goes back to its place in the line
    // as a cancelled drop does, its highlights off. Nothing without a drag.
    void cancelDrag();
    GClientNode* findClientByName(NameId name) const;
    GStaffNode* findStaffByName(NameId name) const;
    GLocationNode* findMachineFor(const ResourceConfig* resource) const;
    // Follows ConvertsFrom; a loop in the configuration ends the search without a provider.
    GLocationNode* findProviderLocation(const ResourceConfig* resource) const;
    // The lead of the group the client walks in (itself when none).
    GClientNode* leadOf(GClientNode* client) const;
    // The client of the location drawn under the pointer (see locationClientAt).
    GClientNode* locationClientUnderCursor(GLocationNode* location) const;
    GClientNode* getDraggedClient() const { return m_drag.dragged(); }
    GClientNode* getPressedClient() const { return m_drag.pressed(); }
    bool isDragThresholdPassed() const { return m_drag.isThresholdPassed(); }
    // The pointer position the level uses (window pixels, the level drawn unscaled).
    vyk::vector2di getCursorPosition() const;
    // Tests and the headless player: the setting read at each use otherwise.
    void setDragViaClick(bool on) { m_dragViaClick = on; }
    bool getDragViaClick() const { return m_dragViaClick; }
    // Clicks made for the player while a mini-game covered the level.
    const vyk::array<vyk::RefPtr<GClientNode>>& getPendingClicks() const { return m_pendingClicks; }
    // The awards tracker of the front end (not held); chains and five-heart services report to it.
    void setAchievementReporter(IAchievementReporter* reporter) { m_achievements = reporter; }
    // Lowers (restore false) or brings back (true) the music while the queue box plays; the
    // application installs its own, the level sits below it. Null: the music is left alone.
    using MusicFader = void (*)(bool restore);
    static void setMusicFader(MusicFader fader);
    // The queue box's sound while it is held (the music stays lowered until it ends).
    vyk::Sound* getQueueBoxSound() const { return m_queueBoxSound.get(); }
    IAchievementReporter* getAchievementReporter() const { return m_achievements; }

    // ---- level save ----------------------------------------------------------------------------

    // The running level as one "SaveData" document, its XML header first.
    void saveData(vyk::CXMLWriter* writer);
    // Reads a saved document into the level, which was restarted just before (reset and queue
    // clients created). The document is checked whole first: a damaged or foreign one changes
    // nothing and gives false with a log line saying why.
    bool loadData(const void* data, size_t size);

    // ---- access ---------------------------------------------------------------------------------

    LevelConfig* getLevelConfig() const { return m_levelConfig.get(); }
    ObjectConfigurations* getObjectConfigurations() const { return m_objectConfigurations.get(); }
    vyk::CRandom* getRandom() const { return m_random.get(); }
    bool isPaused() const { return m_paused; }
    bool isTutorialMode() const { return m_tutorialMode; }
    int32_t getInputMode() const { return m_inputMode; }
    bool wasClosed() const { return m_wasClosed; }
    bool isLevelFinishedPosted() const { return m_levelFinishedPosted; }
    bool isRestarted() const { return m_restarted; }
    int32_t getElapsedTime() const { return m_elapsedTime; }
    int32_t getClosingBoost() const { return m_closingBoost; }
    int32_t getServedClients() const { return m_ledger.servedClients(); }
    int32_t getLostClients() const { return m_ledger.lostClients(); }
    float getHearts() const { return m_ledger.hearts(); }
    NameId getChainType() const { return m_ledger.chainType(); }
    int32_t getChainSize() const { return m_ledger.chainSize(); }

    vyk::BaseNode* getBg() const { return m_bg; }
    vyk::BaseNode* getSandwich2() const { return m_sandwich2; }
    vyk::ControlNode* getCharactersNode() const { return m_charactersNode; }
    vyk::ControlNode* getLocationsNode() const { return m_locationsNode; }
    vyk::ControlNode* getEnvUpgradeButtons() const { return m_envUpgradeButtons; }
    vyk::BaseNode* getEffectsHolder() const { return m_effectsHolder; }
    const vyk::array<GLocationNode*>& getLocations() const { return m_locations; }
    // The machines' buttons that the clients' icons keep off.
    GButtonBoxes& getButtonBoxes() { return m_buttonBoxes; }
    const vyk::array<GLocationNode*>& getClientAppearLocations() const {
        return m_clientAppearLocations;
    }
    const vyk::array<GLocationNode*>& getMasseurAppearLocations() const {
        return m_masseurAppearLocations;
    }
    GLocationNode* getFitnessAppearLocation() const { return m_fitnessAppearLocation; }
    GLocationNode* getHeroAppearLocation() const { return m_heroAppearLocation; }
    // The appear locations with that node name (all with the empty name).
    vyk::array<GLocationNode*> getAppearLocations(NameId name) const;

    GHeroNode* getHero() const { return m_hero; }
    // The heroine lives under CharactersNode; the level only points at her.
    void setHero(GHeroNode* hero) { m_hero = hero; }
    // Hired staff; the heroine is not among them.
    const vyk::array<GStaffNode*>& getStaffMembers() const { return m_staff; }
    void addStaff(GStaffNode* staff);
    void removeStaff(GStaffNode* staff);
    GCharacterNode* findCharacter(NameId name) const;
    // The heroine or a staff member by node name.
    GStaffNode* findStaff(NameId name) const;
    GClientNode* findClient(NameId name) const;
    GLocationNode* findLocation(NameId name) const;

    // The template collection clones come from: the scene manager's.
    vyk::TemplateCollectionNode* getTemplateCollection() const;

private:
    friend class SaveDataReader;

    struct DelayedEvent {
        vyk::CEvent* event = nullptr;
        int32_t delayMs = 0;
        bool delivering = false;
    };

    void bindChildren();
    void clearBindings();
    // Steps of the update.
    void runDelayedEvents(int32_t elapsed);
    // Steps 10 and 11: true while money waits to be credited, and while the shown money moves.
    bool creditDelayedMoney(int32_t elapsed);
    bool updateShownMoney(int32_t elapsed);
    bool levelHasWorkLeft() const;
    // Input handlers (pointer positions in window pixels).
    bool onLeftDown(const vyk::vector2di& point);
    bool onLeftUp(const vyk::vector2di& point);
    bool onRightDown(const vyk::vector2di& point);
    bool onPointerMove(const vyk::vector2di& point);
    GClientNode* clientAt(const vyk::vector3d& point) const;
    // The client of the location drawn at the point (window pixels): one whose figure, hearts
    // or bubbles show there, else, when the location itself (its pad, its badge) is hit there,
    // its client nearest to the point.
    GClientNode* locationClientAt(GLocationNode* location, const vyk::vector3d& point) const;
    // A client seated at one of the level's locations, clicked at the point.
    GClientNode* seatedClientAt(const vyk::vector3d& point) const;
    // Whether a location's own control (a machine's button) is drawn at the point in front of
    // the given depth (that of the client drawn there, far below any when none is).
    bool ownControlInFrontAt(const vyk::vector3d& point, float clientDepth) const;
    GLocationNode* locationAt(const vyk::vector3d& point) const;
    bool readDragViaClick() const;
    vyk::vector3d toLevelSpace(const vyk::vector2di& point) const;
    // A window point as the walk grid's level position.
    vyk::vector2d gridPoint(const vyk::vector2di& point) const;
    bool appearNewGroup(int32_t row);
    void playCue(vyk::NameId cue) const;
    void addPair(const char* a, const char* b);
    // A clone of the staff type's template under CharactersNode, named, configured and linked.
    GStaffNode* spawnStaff(NameId type, NameId nodeName, bool hero);
    // Detaches and drops the first staff member of that name.
    void dismissStaff(NameId name);
    vyk::BaseNode* findCharacterOfKind(NameId name, int32_t kind) const;
    void deliverSceneChanged();
    void holdTutorial(vyk::IRefCounted* reference, GTutorialScript* script);

    int32_t m_inputMode = 0;
    bool m_paused = false;
    bool m_wasClosed = false;
    bool m_levelFinishedPosted = false;
    bool m_restarted = false;
    MoneyLedger m_ledger;
    int32_t m_elapsedTime = 0;
    int32_t m_closingBoost = 0;

    WalkGrid m_walkGrid;
    vyk::stringw m_walkGridSaveFolder;
    int32_t m_gridViewMode = 0;
    GLocationNode* m_selectedLocation = nullptr;
    int32_t m_areaBrush = 0;

    vyk::RefPtr<vyk::CRandom> m_random;
    vyk::RefPtr<LevelConfig> m_levelConfig;
    vyk::RefPtr<ObjectConfigurations> m_objectConfigurations;

    vyk::array<GLocationNode*> m_clientAppearLocations;
    vyk::array<GLocationNode*> m_masseurAppearLocations;
    GLocationNode* m_fitnessAppearLocation = nullptr;
    GLocationNode* m_heroAppearLocation = nullptr;
    vyk::ControlNode* m_charactersNode = nullptr;
    vyk::ControlNode* m_locationsNode = nullptr;
    vyk::array<GLocationNode*> m_locations;
    GButtonBoxes m_buttonBoxes;
    vyk::BaseNode* m_bg = nullptr;
    vyk::BaseNode* m_sandwich2 = nullptr;
    vyk::ControlNode* m_envUpgradeButtons = nullptr;
    vyk::BaseNode* m_effectsHolder = nullptr;
    // One reference on every node bound above.
    vyk::array<vyk::RefPtr<vyk::BaseNode>> m_boundNodes;
    vyk::array<DelayedEvent> m_delayedEvents;
    GHeroNode* m_hero = nullptr;
    vyk::array<GStaffNode*> m_staff;
    vyk::array<LocationPair> m_locationPairs;
    bool m_tutorialMode = false;
    vyk::RefPtr<vyk::IRefCounted> m_tutorialReference;
    GTutorialScript* m_tutorial = nullptr;

    vyk::array<TrackedClient> m_trackedClients;
    vyk::array<NameId> m_pendingHints;

    ClientDragDrop m_drag{*this};
    bool m_dragViaClick = false;
    vyk::vector2di m_lastPointer;
    // Set once a mouse event has reached the level: m_lastPointer is where the pointer is.
    bool m_pointerFromEvent = false;
    // The left button went down on a place's own control drawn in front: until it goes up the
    // mouse buttons reach the places alone.
    bool m_pressForPlaces = false;
    vyk::array<vyk::RefPtr<GClientNode>> m_pendingClicks;
    IAchievementReporter* m_achievements = nullptr;
    vyk::RefPtr<vyk::Sound> m_queueBoxSound;
};

}  // namespace velmora
