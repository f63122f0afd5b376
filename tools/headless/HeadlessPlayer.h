#pragma once

// A player without a screen: opens a level on the null driver and plays it the way a
// person does, with presses, drags and releases of the mouse on the design coordinates of the
// clients and locations, until the level reports that it has finished. A test helper only.
#include <cstdint>
#include <string>

#include "engine/core/RefCounted.h"
#include "engine/device/Device.h"
#include "engine/video/VideoTypes.h"
#include "tools/headless/GameMessageRecorder.h"
#include "tools/headless/LevelOpener.h"

namespace velmora {
class GClientNode;
class GLocationNode;
class GSandwichMachineNode;
}  // namespace velmora

namespace velmora::test {

// Every point of every pair's area tried while a pair was dragged, until one drag found a
// placement: the placements found and their targets that the level does not show.
struct PairPlacements {
    int32_t found = 0;
    int32_t hidden = 0;
};

struct PlayResult {
    bool finished = false;
    bool success = false;
    int32_t frames = 0;
    float money = 0.0f;
    // Of the money: the colour-match, chain and swap bonuses (the end screen's colour line).
    float colorMoney = 0.0f;
    float chainMoney = 0.0f;
    float swapMoney = 0.0f;
    float hearts = 0.0f;
    int32_t served = 0;
    int32_t lost = 0;
    int32_t rank = 0;
    int32_t drags = 0;
    int32_t clicks = 0;
    // Presses on lit super-pad buttons and the dances that ended with a right answer.
    int32_t superPadPresses = 0;
    int32_t superDances = 0;
    // Sandwiches made on the machine's buttons, items dropped into the recycle bin.
    int32_t sandwiches = 0;
    int32_t recycled = 0;
    // Items fetched from a machine for a client who asked for one during its service, and items
    // that reached the client who asked for them.
    int32_t itemsFetched = 0;
    int32_t itemsDelivered = 0;
    // Clients still inside at the end that wait for something (an item, a service, a place).
    int32_t waitingAtEnd = 0;
    // Frames in which a client stood at a place the level does not show (not bought).
    int32_t framesWithClientsAtHiddenPlaces = 0;
    // Groups of two seated on a pair of places by one drop.
    int32_t pairsSeated = 0;
    PairPlacements pairPlacements;
};

class HeadlessPlayer {
public:
    HeadlessPlayer();
    ~HeadlessPlayer();

    // Opens the level with that 1-based index, the free steps of its shop taken, the shared
    // random generator seeded; false with the reason in failure(). The options' level and seed
    // are these; it is always started and credits money as the HUD does.
    bool open(int32_t levelIndex, int32_t seed) { return open(levelIndex, seed, {}); }
    bool open(int32_t levelIndex, int32_t seed, LevelOpener::Options options);
    // Plays a level the game has opened and shows, through the host (kept by the caller); the
    // random generator is left as it is.
    bool attach(GGameLevelScene* level, ObjectConfigurations* configs, PlayerHost* host);
    // Plays 20 ms frames until the level finishes or maxFrames have passed.
    PlayResult play(int32_t maxFrames);
    // Lets frames pass without the person doing anything.
    void wait(int32_t frames);
    void close();
    // Starts the player's own level again as the HUD does: queue clients made, reset, upgrades,
    // the first entries released.
    void restart();

    const std::string& failure() const { return m_opener.failure; }
    GGameLevelScene* level() const { return m_level; }
    vyk::CVYKDevice* device() const { return m_opener.device.get(); }
    ObjectConfigurations* configs() const { return m_configs; }

    // The person's hand on a machine button: the pointer moves onto the button and clicks it.
    // The null driver draws no images for the button to be hit by, so a click that does not
    // get through ends as the press the control would have sent.
    void pressButton(vyk::ControlNode* button);
    // Clicks the two choice buttons (bread 1-3, filling 1-3) and "SandwichMake".
    void makeSandwich(GSandwichMachineNode* machine, int32_t bread, int32_t filling);
    // A place clicked as a person does: the pointer over it and the press of its control.
    void pressLocation(GLocationNode* location);

    // One decision of the person, as play() makes a few times a second: for a caller that runs
    // the frames itself.
    void act(PlayResult& result);

    // Aiming as a person does at what the screen shows (the game's pictures must be loaded): a
    // seated client is clicked on one of the things drawn for her in turn (her bubble, her
    // hearts, the colour badge over her, her figure, her place), with no search for a point
    // the level happens to take, and a drink is fetched by a click on the machine itself.
    void setAimAsSeen(bool on) { m_aimAsSeen = on; }
    // Clicks aimed at each of those things so far (bubble, hearts, badge, figure, place).
    const int32_t* seenAims() const { return m_seenAims; }
    // Drinks fetched by a click on the machine's picture.
    int32_t machineClickFetches() const { return m_machineClickFetches; }
    // Drinks fetched with the drink's own button after a click on the machine sent no one.
    int32_t buttonFetches() const { return m_buttonFetches; }
    // Clients a click had picked up (drag by click), set down by a click on a place.
    int32_t carriedSetDown() const { return m_carriedSetDown; }
    // The middle of what the sprite shows, in the level's coordinates; false when it shows
    // nothing (hidden, or no picture loaded).
    static bool middleOfPicture(GGameLevelScene* level, vyk::BaseNode* sprite, vyk::vector2di& out);
    // The dots of a machine's charges that show lit; none while their row is hidden.
    static int32_t litChargeDots(const GLocationNode* machine);

private:
    void frame();
    // A place that hands out items to the heroine rather than serving clients.
    bool isMachine(GLocationNode* location) const;
    // A dance on a super pad: its lit button is clicked; false when no pad dances.
    bool playSuperPad(PlayResult& result);
    void countSuperDances(PlayResult& result);
    void countClientsAtHiddenPlaces(PlayResult& result);
    // While a pair is dragged: tries every point of every pair's area (PairPlacements).
    void checkPairPlacements();
    // A client asks for a sandwich during its service that no machine offers: it is made.
    bool makeWantedSandwich(PlayResult& result);
    // A made sandwich is fetched by the heroine (a click on the machine).
    bool fetchReadySandwich(PlayResult& result);
    // The heroine carries an item no seated client wants: she drops it into the bin.
    bool recycleUnwantedItem(PlayResult& result);
    // The item a client asks for now, when the heroine fetches it from a machine (not made to
    // order); null otherwise.
    const ResourceConfig* askedItem(GClientNode* client) const;
    bool heroCarries(vyk::NameId item) const;
    // The heroine has nothing queued and a hand to carry with.
    bool heroHasAFreeHand() const;
    // A client asks for a drink or a towel: the heroine is sent to the machine that has it (the
    // drink's button pressed), or the empty machine is recharged.
    bool fetchWantedItem(PlayResult& result);
    // Drags the client onto the target (onto aim, a client standing there, for a swap).
    bool dragClientTo(GClientNode* client, GLocationNode* target, vyk::BaseNode* aim = nullptr);
    // Two clients each waiting for the other's place are swapped by a drag.
    bool swapWaitingClients(PlayResult& result);
    void clickAt(const vyk::vector2di& point);
    void moveTo(const vyk::vector2di& point);
    // Whether the node is hit at the point of the level's coordinates, where it is shown.
    bool hitsAt(vyk::BaseNode* node, const vyk::vector3d& levelPoint) const;
    // A point of the level's coordinates inside the node's hit area, searched on a grid around
    // its position; with over, only where the level finds that place on top (places overlap:
    // a seated client's click and a drop go to the place the level finds at the point); a
    // client only where no other client stands in front of it.
    bool hitPoint(vyk::BaseNode* node, vyk::vector2di& out, GLocationNode* over = nullptr) const;
    // The place the level finds at a point of the level's coordinates, as it does for clicks.
    GLocationNode* placeAt(const vyk::vector3d& levelPoint) const;
    // The client drawn in front at a point of the level's coordinates, as the level finds it.
    vyk::BaseNode* frontClientAt(const vyk::vector3d& levelPoint) const;

    // The player's own level: it takes the mouse events and the time.
    LevelOpener m_opener;
    PlayerHost* m_host = &m_opener;
    GGameLevelScene* m_level = nullptr;
    ObjectConfigurations* m_configs = nullptr;
    // The level's messages as they go up, for the served wishes that were items.
    vyk::RefPtr<GameMessageRecorder> m_messages;
    // Super pads whose dance ran at the last frame.
    vyk::array<GLocationNode*> m_dancingPads;
    int32_t m_pairsSeated = 0;
    PairPlacements m_pairPlacements;
    bool m_aimAsSeen = false;
    int32_t m_aimTurn = 0;
    int32_t m_seenAims[5] = {};
    // A point on what is drawn for the seated client, in turn; false when nothing is drawn.
    bool seenAim(GClientNode* client, GLocationNode* location, vyk::vector2di& out);
    // The heroine sent to the machine by a click on its picture; false when the click sent her
    // nowhere (the player then presses the drink's button).
    bool fetchByMachineClick(GLocationNode* machine);
    int32_t m_machineClickFetches = 0;
    int32_t m_buttonFetches = 0;
    int32_t m_carriedSetDown = 0;
    // A client carried after a click set down on a place; false when no place is in sight.
    bool setDownCarried(GClientNode* carried);
    // A point on the machine's own picture, off its buttons.
    bool machineBodyPoint(GLocationNode* machine, vyk::vector2di& out) const;
};

}  // namespace velmora::test
