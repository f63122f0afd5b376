/*
 * Plays a level headlessly as a person would, through a PlayerHost that takes mouse events,
 * advances time and settles queued events. open() builds a level through the owned LevelOpener,
 * and attach() takes a level, configurations and host from the caller. Either way, the
 * GameMessageRecorder is hooked in as a handler before the level's own handling. play() advances
 * kFrameMs per frame and calls act() every kFramesPerDecision frames; each act() performs at most
 * one action, tried in a fixed priority order by the helpers below. Counters gathered on the way
 * are combined with the level's money ledger and the recorded messages into a PlayResult. close()
 * must unhook the recorder before the level goes away.
 */
#include "tools/headless/HeadlessPlayer.h"

#include <algorithm>

#include "engine/core/EngineServices.h"
#include "engine/core/InputEvents.h"
#include "engine/core/Matrix4.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/Random.h"
#include "engine/device/CursorControl.h"
#include "engine/device/TimerManager.h"
#include "engine/scene/SpriteNode.h"
#include "game/level/CharacterNode.h"
#include "game/level/ClientNode.h"
#include "game/level/DeviceNode.h"
#include "game/level/GameMessages.h"
#include "game/level/LocationNode.h"
#include "game/level/RecycleNode.h"
#include "game/level/SandwichMachineNode.h"
#include "game/level/StaffNode.h"
#include "game/level/SuperPadNode.h"

namespace velmora::test {

using namespace vyk;

namespace {

// At 20 ms a frame, kFramesPerDecision of 8 gives a decision every 160 ms (about six a second),
// and kFramesToSeeAnOrder of 10 gives the heroine 200 ms to set off.
constexpr int32_t kFrameMs = 20;
// A person looks and acts a few times a second.
constexpr int32_t kFramesPerDecision = 8;
// Frames a person watches for the heroine to set off after a click.
constexpr int32_t kFramesToSeeAnOrder = 10;

}  // namespace

// The recorder is created once and kept for the player's whole life; open and attach hook this
// same object into each level they play.
HeadlessPlayer::HeadlessPlayer()
    : m_messages(RefPtr<GameMessageRecorder>::adopt(new GameMessageRecorder())) {}

// Closing here unhooks the recorder from an attached level, which belongs to the caller and can
// outlive the player.
HeadlessPlayer::~HeadlessPlayer() {
    close();
}

// Any earlier level is closed first, so the recorder is never hooked into two levels at once. The
// caller's options are taken by value, and level, seed, started and creditsMoney are overwritten
// in that copy.
bool HeadlessPlayer::open(int32_t levelIndex, int32_t seed, LevelOpener::Options options) {
    close();
    options.level = levelIndex;
    options.seed = seed;
    options.started = true;
    options.creditsMoney = true;
    // On failure the player stays in the state close() left: no level, no configurations, and the
    // opener as host.
    if (!m_opener.open(options)) return false;
    m_host = &m_opener;
    m_level = m_opener.level.get();
    m_configs = m_opener.configs.get();
    // Handlers before the level see each event first; the recorder's handle() returns false, so
    // the level still handles every message it records.
    m_level->addHandlerBefore(m_messages.get());
    return true;
}

// Plays a level built elsewhere through the caller's host. A null in any argument leaves the
// player closed and stores the reason in the opener's failure text.
bool HeadlessPlayer::attach(GGameLevelScene* level, ObjectConfigurations* configs,
                            PlayerHost* host) {
    close();
    if (level == nullptr || configs == nullptr || host == nullptr) {
        m_opener.failure = "nothing to attach to";
        return false;
    }
    m_level = level;
    m_configs = configs;
    m_host = host;
    level->addHandlerBefore(m_messages.get());
    return true;
}

// Only a level built by the opener is restarted, and only while m_opener.opening is set; an
// attached level is left alone.
void HeadlessPlayer::restart() {
    if (m_opener.opening) m_opener.restart();
}

// The handler is removed while m_level still points at a live level, before the opener's close may
// destroy it; swapping these steps would leave the removal acting on a freed level. Afterwards the
// host falls back to the opener, so mouse calls never go through a null host.
void HeadlessPlayer::close() {
    if (m_level != nullptr) m_level->removeHandlerBefore(m_messages.get());
    m_opener.close();
    m_level = nullptr;
    m_configs = nullptr;
    m_host = &m_opener;
}

// Points are passed to the host unchanged, in whatever coordinates the caller worked out.
void HeadlessPlayer::moveTo(const vector2di& point) {
    m_host->mouse(PlayerHost::Mouse::Move, point);
}

// The pointer moves onto the point before the press, so the host sees a hover, then a down and an
// up at the same place.
void HeadlessPlayer::clickAt(const vector2di& point) {
    moveTo(point);
    m_host->mouse(PlayerHost::Mouse::Down, point);
    m_host->mouse(PlayerHost::Mouse::Up, point);
}

bool HeadlessPlayer::hitsAt(BaseNode* node, const vector3d& levelPoint) const {
    // The level hit-tests the window's pixels: the point goes where the level is drawn (the
    // player's own level is drawn unscaled, the game's scaled into its window).
    vector3d shown(levelPoint);
    // With no level open, the point is hit-tested as given.
    if (m_level != nullptr) m_level->getAbsoluteTransform().transformVector(shown);
    return GGameLevelScene::isNodeHit(node, shown);
}

// Returns the topmost location node drawn at a level point, or null when none is there or no level
// is open.
GLocationNode* HeadlessPlayer::placeAt(const vector3d& levelPoint) const {
    BaseNode* places = m_level != nullptr ? m_level->getLocationsNode() : nullptr;
    if (places == nullptr) return nullptr;
    vector3d shown(levelPoint);
    m_level->getAbsoluteTransform().transformVector(shown);
    // The last child hit is the one on top.
    const array<BaseNode*>& children = places->getChildren();
    // Counting down with i-- > 0 visits the last child first and, with an unsigned index, does
    // nothing when there are no children.
    for (uint32_t i = children.size(); i-- > 0;) {
        BaseNode* child = children[i];
        if (child->isKindOf(kNodeTypeIdLocationNode) && GGameLevelScene::isNodeHit(child, shown))
            return static_cast<GLocationNode*>(child);
    }
    return nullptr;
}

// Returns the client drawn in front at a level point, or null. Element 14 of the absolute
// transform is compared as the depth; the translation sits in elements 12 to 14, as pressButton
// reads x and y from 12 and 13.
BaseNode* HeadlessPlayer::frontClientAt(const vector3d& levelPoint) const {
    BaseNode* characters = m_level != nullptr ? m_level->getCharactersNode() : nullptr;
    if (characters == nullptr) return nullptr;
    vector3d shown(levelPoint);
    m_level->getAbsoluteTransform().transformVector(shown);
    // Of the clients drawn there, the one with the greatest depth is drawn last, in front.
    BaseNode* front = nullptr;
    for (BaseNode* child : characters->getChildren()) {
        if (!child->isKindOf(kNodeTypeIdClient) || !GGameLevelScene::isNodeHit(child, shown))
            continue;
        // With >=, a later child wins a tie in depth, matching the later drawing of an equal-depth
        // child.
        if (front == nullptr ||
            child->getAbsoluteTransform()[14] >= front->getAbsoluteTransform()[14])
            front = child;
    }
    return front;
}

// Finds a level point where a person could click the node and writes it to out, truncated to
// integers. A point only counts if the node is hit there, if over is given and placeAt() returns
// over there, and, for a client, if it is the front client there. Example: position (300, 400)
// with a bounds height of 100 tries (300, 350), then (300, 380), then the grid from (260, 280)
// onwards.
bool HeadlessPlayer::hitPoint(BaseNode* node, vector2di& out, GLocationNode* over) const {
    if (node == nullptr) return false;
    const vector3d at = node->getPosition();
    const auto hits = [&](const vector3d& point) {
        return hitsAt(node, point) && (over == nullptr || placeAt(point) == over) &&
               (!node->isKindOf(kNodeTypeIdClient) || frontClientAt(point) == node);
    };
    // A person aims at the middle of what they see, then a little lower, then anywhere on it.
    const float middle = node->getBounds().y * 0.5f;
    for (float dy : {-middle, -20.0f}) {
        const vector3d point(at.x, at.y + dy, 0);
        if (hits(point)) {
            out = vector2di(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y));
            return true;
        }
    }
    // The fallback grid runs dy from -120 to 40 and dx from -40 to 40 in steps of 8, which is 21
    // rows by 11 columns (231 probes) taken row by row. The first hit wins, so higher rows are
    // preferred.
    for (int32_t dy = -120; dy <= 40; dy += 8) {
        for (int32_t dx = -40; dx <= 40; dx += 8) {
            const vector3d point(at.x + static_cast<float>(dx), at.y + static_cast<float>(dy), 0);
            if (hits(point)) {
                out = vector2di(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y));
                return true;
            }
        }
    }
    return false;
}

// Counts the visible children of a machine's capacity icons. It returns 0 for a null machine, for
// no icons, or when the icon holder itself is hidden, whatever its children say.
int32_t HeadlessPlayer::litChargeDots(const GLocationNode* machine) {
    const BaseNode* dots = machine != nullptr ? machine->getCapacityIcons() : nullptr;
    if (dots == nullptr || !dots->isVisible()) return 0;
    int32_t lit = 0;
    for (const BaseNode* dot : dots->getChildren())
        if (dot->isVisible()) ++lit;
    return lit;
}

// Finds the middle of what a sprite actually draws, in level coordinates. It fails if the node is
// not a sprite, if the sprite or any ancestor is hidden, or if the level transform cannot be
// inverted. updateTransform() runs first so that the absolute transform read next is current.
bool HeadlessPlayer::middleOfPicture(GGameLevelScene* level, BaseNode* sprite, vector2di& out) {
    if (sprite == nullptr || !sprite->isKindOf(kNodeTypeIdSpriteNode) || level == nullptr)
        return false;
    for (const BaseNode* node = sprite; node != nullptr; node = node->getParent())
        if (!node->isVisible()) return false;
    auto* picture = static_cast<SpriteNode*>(sprite);
    picture->updateTransform();
    // Around where the sprite stands, in the level's coordinates.
    Matrix4 toLevel;
    if (!level->getAbsoluteTransform().getInverse(toLevel)) return false;
    // The sprite's origin is carried to window coordinates by its own transform and back to level
    // coordinates by the inverse of the level's transform.
    vector3d centre(0.0f, 0.0f, 0.0f);
    sprite->getAbsoluteTransform().transformVector(centre);
    toLevel.transformVector(centre);
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    // The probe covers 241 by 241 level units in steps of 2, which is 121 by 121 probes. Each
    // probe is mapped to window coordinates for isDrawnAt(), and the drawn offsets are kept as a
    // bounding box.
    for (int32_t dy = -120; dy <= 120; dy += 2) {
        for (int32_t dx = -120; dx <= 120; dx += 2) {
            vector3d shown(centre.x + static_cast<float>(dx), centre.y + static_cast<float>(dy),
                           0.0f);
            level->getAbsoluteTransform().transformVector(shown);
            if (!picture->isDrawnAt(shown)) continue;
            left = std::min(left, dx);
            right = std::max(right, dx);
            top = std::min(top, dy);
            bottom = std::max(bottom, dy);
        }
    }
    // If no probe was drawn, right is still INT32_MIN and left is INT32_MAX, so this catches the
    // empty case. Example: drawn dx from -10 to 30 and dy from -40 to 0 gives centre plus (10,
    // -20).
    if (right < left) return false;
    out = vector2di(static_cast<int32_t>(centre.x) + (left + right) / 2,
                    static_cast<int32_t>(centre.y) + (top + bottom) / 2);
    return true;
}

// Picks a click point on something a person sees of a client: an icon, a heart, the colour-match
// badge, the client's Body or the place's Body. The search starts at a different candidate on each
// success. Example: with m_aimTurn at 3, the order is figure, place, icon, hearts, badge.
bool HeadlessPlayer::seenAim(GClientNode* client, GLocationNode* location, vector2di& out) {
    const auto firstShownSprite = [](BaseNode* holder) -> BaseNode* {
        if (holder == nullptr || !holder->isVisible()) return nullptr;
        array<BaseNode*> pending;
        pending.push_back(holder);
        // The breadth-first walk stops after 200 nodes, skips hidden nodes together with their
        // subtrees, and never returns the holder itself.
        for (uint32_t i = 0; i < pending.size() && i < 200; ++i) {
            BaseNode* node = pending[i];
            if (!node->isVisible()) continue;
            if (node->isKindOf(kNodeTypeIdSpriteNode) && node != holder) return node;
            for (BaseNode* child : node->getChildren())
                pending.push_back(child);
        }
        return nullptr;
    };
    BaseNode* badge = location->getIndicators() != nullptr
                          ? location->getIndicators()->findChild(NameId("ColorMatch"), 1)
                          : nullptr;
    BaseNode* badgePicture =
        badge != nullptr && badge->isVisible() ? badge->findChild(NameId("Color"), 1) : nullptr;
    BaseNode* figure = client->findChild(NameId("Body"), 1);
    BaseNode* place = location->getTemplateRoot() != nullptr
                          ? location->getTemplateRoot()->findChild(NameId("Body"), 1)
                          : nullptr;
    // The order of this array fixes which slot of m_seenAims each kind of aim counts in.
    BaseNode* aims[5] = {firstShownSprite(client->getIconsHolder()),
                         firstShownSprite(client->getHeartsHolder()), badgePicture, figure, place};
    for (int32_t step = 0; step < 5; ++step) {
        const int32_t which = (m_aimTurn + step) % 5;
        if (!middleOfPicture(m_level, aims[which], out)) continue;
        // Another client drawn in front there hides it: the person aims at something else.
        const BaseNode* front =
            frontClientAt(vector3d(static_cast<float>(out.x), static_cast<float>(out.y), 0.0f));
        if (front != nullptr && front != client) continue;
        // The turn and the per-kind count change only when an aim is found, so failed candidates
        // do not shift the rotation.
        ++m_aimTurn;
        ++m_seenAims[which];
        return true;
    }
    return false;
}

// Finds a point on a machine's Body picture, in level coordinates, that is away from its buttons.
// Only drinks machines are checked for buttons. Fails when there is no Body or nothing of it is
// drawn.
bool HeadlessPlayer::machineBodyPoint(GLocationNode* machine, vector2di& out) const {
    BaseNode* buttons = machine->isKindOf(kNodeTypeIdDrinksMachineNode)
                            ? static_cast<GDrinksMachineNode*>(machine)->getButtons()
                            : nullptr;
    BaseNode* body = machine->getTemplateRoot() != nullptr
                         ? machine->getTemplateRoot()->findChild(NameId("Body"), 1)
                         : nullptr;
    vector2di middle;
    if (body == nullptr || !middleOfPicture(m_level, body, middle)) return false;
    // The person looks at the machine's picture, from its middle outwards, off its buttons.
    for (int32_t dy = 0; dy <= 80; dy += 4) {
        for (const int32_t sign : {1, -1}) {
            const vector3d point(static_cast<float>(middle.x),
                                 static_cast<float>(middle.y + sign * dy), 0.0f);
            vector3d shown(point);
            m_level->getAbsoluteTransform().transformVector(shown);
            if (!static_cast<SpriteNode*>(body)->isDrawnAt(shown) || placeAt(point) != machine)
                continue;
            if (buttons != nullptr && buttons->isVisible() &&
                buttons->hitTestTree(shown) != nullptr)
                continue;
            out = vector2di(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y));
            return true;
        }
    }
    return false;
}

// Returns true once the heroine has a location queued after the click. Each of up to
// kFramesToSeeAnOrder rounds settles first and checks before advancing a frame, so an order that
// shows up at once costs no frame. With no hero it gives up after the first settle.
bool HeadlessPlayer::fetchByMachineClick(GLocationNode* machine) {
    // As the machine's hint says: a click on the machine, then on the client.
    vector2di point;
    if (!machineBodyPoint(machine, point)) return false;
    clickAt(point);
    // The machine's control signals the click once its press has played, a frame or two on;
    // the person watches the heroine for a moment before trying its button.
    GStaffNode* hero = level()->getHero();
    for (int32_t i = 0; i < kFramesToSeeAnOrder; ++i) {
        m_host->settle();
        if (hero == nullptr || !hero->getLocationsQueue().empty()) break;
        frame();
    }
    return hero != nullptr && !hero->getLocationsQueue().empty();
}

// Drags a client from a point on it to a point on aim, or on target when aim is null; the drop
// point must lie where placeAt() returns target. Success means the client now sits at target.
bool HeadlessPlayer::dragClientTo(GClientNode* client, GLocationNode* target, BaseNode* aim) {
    vector2di from;
    vector2di to;
    if (!hitPoint(client, from) || !hitPoint(aim != nullptr ? aim : target, to, target))
        return false;
    moveTo(from);
    m_host->mouse(PlayerHost::Mouse::Down, from);
    // A press the level does not turn into a drag ends here, before any move or release.
    if (level()->getDraggedClient() == nullptr) return false;
    GClientNode* second = level()->getDraggedClient()->getFollower();
    // Once a sweep has found placements, later drags need not repeat it.
    if (second != nullptr && m_pairPlacements.found == 0) checkPairPlacements();
    // The hand travels in a few steps.
    for (int32_t step = 1; step <= 4; ++step) {
        // Integer division splits the way into quarters. Example: from (100, 200) to (300, 100)
        // passes (150, 175), (200, 150), (250, 125) and (300, 100).
        moveTo(vector2di(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4));
    }
    m_host->mouse(PlayerHost::Mouse::Up, to);
    // A pair lands with either member on the target, the other on its neighbour.
    if (second != nullptr && (client->getLocation() == target || second->getLocation() == target))
        ++m_pairsSeated;
    return client->getLocation() == target;
}

// A location counts as a machine if any resource it provides has ItemType 1, 3, 4 or 5. A resource
// missing from the configurations counts as 0. m_configs must be set, which open() or attach()
// does.
bool HeadlessPlayer::isMachine(GLocationNode* location) const {
    ObjectConfigurations* configs = m_configs;
    for (const ProvidedResource& provided : location->getProvidedResources()) {
        const ResourceConfig* resource = configs->findResource(provided.name);
        const int32_t kind = resource != nullptr ? resource->ItemType : 0;
        if (kind == 1 || kind == 3 || kind == 4 || kind == 5) return true;
    }
    return false;
}

// Presses at most one lit button per call, at the first pad whose dance runs and whose first step
// indexes an existing button. A disabled button, or a press that press() refuses, moves on to the
// next pad.
bool HeadlessPlayer::playSuperPad(PlayResult& result) {
    for (GLocationNode* location : level()->getLocations()) {
        if (!location->isKindOf(kNodeTypeIdSuperPadNode)) continue;
        auto* pad = static_cast<GSuperPadNode*>(location);
        if (!pad->isDanceRunning()) continue;
        const int32_t step = pad->getSteps()[0];
        if (step < 0 || step >= static_cast<int32_t>(pad->getButtons().size())) continue;
        // The person presses the lit button. Its look is an image, which the null driver does
        // not load, so the press is the button's own (the hit test is left out); its events
        // then reach the pad through the scene manager's queue like a clicked one's.
        ControlNode* button = pad->getButtons()[static_cast<uint32_t>(step)];
        if (!button->isEnabled() || !button->press()) continue;
        ++result.superPadPresses;
        return true;
    }
    return false;
}

// Runs every frame. It tracks pads whose dance is running, and when a tracked pad's dance stops it
// drops the pad and counts a dance only if it had at least one correct answer.
void HeadlessPlayer::countSuperDances(PlayResult& result) {
    for (GLocationNode* location : level()->getLocations()) {
        if (!location->isKindOf(kNodeTypeIdSuperPadNode)) continue;
        auto* pad = static_cast<GSuperPadNode*>(location);
        bool danced = false;
        for (uint32_t i = 0; i < m_dancingPads.size(); ++i) {
            if (m_dancingPads[i] != location) continue;
            danced = true;
            if (!pad->isDanceRunning()) {
                // The loop breaks right after this erase, so removing inside the index loop skips
                // no element.
                m_dancingPads.erase(i);
                if (pad->getCorrectAnswers() > 0) ++result.superDances;
            }
            break;
        }
        if (!danced && pad->isDanceRunning()) m_dancingPads.push_back(location);
    }
}

// Clicks a visible button at the window position of its origin and watches for its control signal.
// If the click yields none after a settle, the signal is dispatched directly, to the button first
// and then its parents, so a click on an unloaded image still counts as a press.
void HeadlessPlayer::pressButton(ControlNode* button) {
    if (button == nullptr || !button->isVisible()) return;
    button->updateTransform();
    const Matrix4& at = button->getAbsoluteTransform();
    const vector2di point(static_cast<int32_t>(at[12]), static_cast<int32_t>(at[13]));
    bool pressed = false;
    struct Watch : IEventHandler {
        ControlNode* button;
        bool* pressed;
        bool handle(CEvent* event) override {
            if (event->getTypeId() == CEventNodeControlSignal::kTypeId &&
                static_cast<CEventNodeControlSignal*>(event)->getSender() == button)
                *pressed = true;
            return false;
        }
    } watch;
    watch.button = button;
    watch.pressed = &pressed;
    // The watch lives on the stack, so it must be removed, as below, before this function returns.
    button->addHandlerBefore(&watch);
    clickAt(point);
    // Posted presses arrive with the layer's next round of events.
    m_host->settle();
    button->removeHandlerBefore(&watch);
    if (pressed) return;
    RefPtr<CEvent> signal = RefPtr<CEvent>::adopt(new CEventNodeControlSignal(button));
    button->dispatch(kDispatchOwnThenParent, signal.get());
}

// Sets the bread and filling by the buttons named from their numbers, pressing each only when the
// current choice differs, then presses make. Example: bread 2, filling 5 presses "Sandwich2L" and
// "Sandwich5R".
void HeadlessPlayer::makeSandwich(GSandwichMachineNode* machine, int32_t bread, int32_t filling) {
    BaseNode* buttons = machine != nullptr ? machine->getButtons() : nullptr;
    if (buttons == nullptr) return;
    const auto press = [this, buttons](const std::string& name) {
        BaseNode* button = buttons->findChild(NameId(name.c_str()), 1);
        if (button != nullptr && button->isKindOf(kNodeTypeIdControlNode))
            pressButton(static_cast<ControlNode*>(button));
    };
    if (machine->getLeftChoice() != bread) press("Sandwich" + std::to_string(bread) + "L");
    if (machine->getRightChoice() != filling) press("Sandwich" + std::to_string(filling) + "R");
    if (machine->getMakeButton() != nullptr) pressButton(machine->getMakeButton());
}

// Does nothing when no click point is found. Otherwise the pointer hovers there and the control
// signal goes straight to the level's handling, not through the location's own hit test.
void HeadlessPlayer::pressLocation(GLocationNode* location) {
    vector2di point;
    if (location == nullptr || !hitPoint(location, point)) return;
    moveTo(point);
    RefPtr<CEvent> pressed = RefPtr<CEvent>::adopt(new CEventNodeControlSignal(location));
    level()->handleLevelEvent(pressed.get());
}

// The last visible sandwich machine in location order is used, and only while it waits for a
// recharge. Clients at locations and at appear places are searched for one asking for a sandwich
// the heroine does not already carry.
bool HeadlessPlayer::makeWantedSandwich(PlayResult& result) {
    GGameLevelScene* scene = level();
    GSandwichMachineNode* machine = nullptr;
    for (GLocationNode* location : scene->getLocations()) {
        if (location->isVisible() && location->isKindOf(kNodeTypeIdSandwichMachineNode))
            machine = static_cast<GSandwichMachineNode*>(location);
    }
    if (machine == nullptr || machine->getState() != kLocationWantsRecharge) return false;
    array<GLocationNode*> places;
    for (GLocationNode* location : scene->getLocations())
        places.push_back(location);
    for (GLocationNode* place : scene->getClientAppearLocations())
        places.push_back(place);
    for (GLocationNode* location : places) {
        for (GClientNode* client : location->getClients()) {
            // A sandwich asked for during a service.
            const int32_t state = client->getClientState();
            if (state != WantsItem && state != WaitingForItem) continue;
            // orders holds at most the client's current resource.
            array<NameId> orders;
            if (const ResourceConfig* current = client->currentResource())
                orders.push_back(current->Name);
            for (NameId name : orders) {
                const ResourceConfig* wish = m_configs->findResource(name);
                if (wish == nullptr || wish->UnmodifiedResource != NameId("Sandwich")) continue;
                // Already in the heroine's hands on its way.
                bool carried = false;
                if (GStaffNode* hero = scene->getHero())
                    for (const NameId& item : hero->getCarriedItems())
                        carried |= item == name;
                if (carried) continue;
                const std::string text(name.getString().c_str());
                if (text.size() < 2) continue;
                // The last two characters of the wish's name give bread and filling. Example: a
                // name ending in "23" yields bread 2 and filling 3.
                makeSandwich(machine, text[text.size() - 2] - '0', text[text.size() - 1] - '0');
                // Three clicks are counted whether or not each press happened. A sandwich is
                // counted only if the machine has left its recharge state.
                result.clicks += 3;
                if (machine->getState() != kLocationWantsRecharge) ++result.sandwiches;
                return true;
            }
        }
    }
    return false;
}

// Needs an idle heroine with an empty hand, and picks the first visible sandwich machine that is
// ready and provides something.
bool HeadlessPlayer::fetchReadySandwich(PlayResult& result) {
    GGameLevelScene* scene = level();
    if (!heroHasAFreeHand()) return false;
    for (GLocationNode* location : scene->getLocations()) {
        if (!location->isVisible() || !location->isKindOf(kNodeTypeIdSandwichMachineNode) ||
            location->getState() != kLocationReady || location->getProvidedResources().empty())
            continue;
        // Picked up whether wanted or not: an unwanted one goes to the bin, freeing the machine.
        pressLocation(location);
        ++result.clicks;
        return true;
    }
    return false;
}

// Works only while the heroine has nothing queued. The last visible converter accepting Garbage is
// used, and the first non-empty carried item that no client at a location currently wants is
// binned, one click per call. Clients at appear places are not consulted here.
bool HeadlessPlayer::recycleUnwantedItem(PlayResult& result) {
    GGameLevelScene* scene = level();
    GStaffNode* hero = scene->getHero();
    if (hero == nullptr || !hero->getLocationsQueue().empty()) return false;
    GLocationNode* bin = nullptr;
    for (GLocationNode* location : scene->getLocations()) {
        if (location->isVisible() && location->isKindOf(kNodeTypeIdConverterNode) &&
            location->acceptsItem(NameId("Garbage")))
            bin = location;
    }
    if (bin == nullptr) return false;
    for (const NameId& item : hero->getCarriedItems()) {
        if (item.isEmpty()) continue;
        bool wanted = false;
        for (GLocationNode* location : scene->getLocations()) {
            for (GClientNode* client : location->getClients()) {
                const ResourceConfig* wish = client->currentResource();
                if (wish != nullptr && wish->Name == item) wanted = true;
            }
        }
        if (wanted) continue;
        pressLocation(bin);
        ++result.clicks;
        return true;
    }
    return false;
}

// Returns the item a client asks for during WantsItem or WaitingForItem, only if its ItemType is 1
// and it is not a sandwich variant; otherwise null. Sandwiches go through makeWantedSandwich
// instead.
const ResourceConfig* HeadlessPlayer::askedItem(GClientNode* client) const {
    const int32_t state = client->getClientState();
    if (state != WantsItem && state != WaitingForItem) return nullptr;
    const ResourceConfig* item = client->currentResource();
    if (item == nullptr || item->ItemType != 1 || item->UnmodifiedResource == NameId("Sandwich"))
        return nullptr;
    return item;
}

// True only for an idle heroine (empty locations queue) with at least one empty carried slot.
bool HeadlessPlayer::heroHasAFreeHand() const {
    GStaffNode* hero = level()->getHero();
    if (hero == nullptr || !hero->getLocationsQueue().empty()) return false;
    for (const NameId& item : hero->getCarriedItems())
        if (item.isEmpty()) return true;
    return false;
}

bool HeadlessPlayer::heroCarries(NameId item) const {
    GStaffNode* hero = level()->getHero();
    if (hero == nullptr) return false;
    for (const NameId& carried : hero->getCarriedItems())
        if (carried == item) return true;
    return false;
}

// For the first asking client whose item the heroine lacks, this uses the first visible location
// whose configuration provides the item or its unmodified resource. A location needing a recharge
// is pressed, which counts a click but no fetched item. A location in any other non-ready state is
// passed over.
bool HeadlessPlayer::fetchWantedItem(PlayResult& result) {
    GGameLevelScene* scene = level();
    if (!heroHasAFreeHand()) return false;
    array<GLocationNode*> places;
    for (GLocationNode* location : scene->getLocations())
        places.push_back(location);
    for (GLocationNode* place : scene->getClientAppearLocations())
        places.push_back(place);
    for (GLocationNode* place : places) {
        for (GClientNode* client : place->getClients()) {
            const ResourceConfig* item = askedItem(client);
            if (item == nullptr || heroCarries(item->Name)) continue;
            for (GLocationNode* machine : scene->getLocations()) {
                const LocationConfig* config = machine->getLocationConfig();
                if (!machine->isVisible() || config == nullptr) continue;
                bool has = false;
                for (const ProvidedResource& provided : config->ProvidedResources)
                    has = has || provided.name == item->Name ||
                          provided.name == item->UnmodifiedResource;
                if (!has) continue;
                if (machine->getState() == kLocationWantsRecharge) {
                    pressLocation(machine);
                } else if (machine->getState() != kLocationReady) {
                    continue;
                } else if (m_aimAsSeen && machine->isKindOf(kNodeTypeIdDrinksMachineNode) &&
                           fetchByMachineClick(machine)) {
                    ++m_machineClickFetches;
                    ++result.itemsFetched;
                } else if (machine->isKindOf(kNodeTypeIdDrinksMachineNode)) {
                    auto* drinks = static_cast<GDrinksMachineNode*>(machine);
                    // The button is looked up by the item's own name, so a machine without a
                    // matching button is passed over.
                    BaseNode* button = drinks->getButtons() != nullptr
                                           ? drinks->getButtons()->findChild(item->Name, 1)
                                           : nullptr;
                    if (button == nullptr || !button->isKindOf(kNodeTypeIdControlNode)) continue;
                    pressButton(static_cast<ControlNode*>(button));
                    if (m_aimAsSeen) ++m_buttonFetches;
                    ++result.itemsFetched;
                } else {
                    pressLocation(machine);
                    ++result.itemsFetched;
                }
                ++result.clicks;
                return true;
            }
        }
    }
    return false;
}

// The first pass wants a visible free place that is not a machine and can serve her; the second
// takes any visible place with a click point. point holds the point found for the chosen place,
// because hitPoint() writes it only on success.
bool HeadlessPlayer::setDownCarried(GClientNode* carried) {
    // With the drag by click a click may pick up a client (one standing in front of what was
    // aimed at): she follows the pointer until a place is clicked. The person clicks a free
    // place that serves her, else any place, which sends her back.
    GLocationNode* chosen = nullptr;
    vector2di point;
    for (GLocationNode* place : level()->getLocations()) {
        if (place->isVisible() && place->isFree() && !isMachine(place) &&
            carried->canBeServedAt(place) && hitPoint(place, point, place)) {
            chosen = place;
            break;
        }
    }
    for (GLocationNode* place : level()->getLocations()) {
        if (chosen == nullptr && place->isVisible() && hitPoint(place, point, place))
            chosen = place;
    }
    if (chosen == nullptr) return false;
    clickAt(point);
    ++m_carriedSetDown;
    return true;
}

// Performs at most one action per decision, in this order: set down a carried client, press a
// super pad, bin an unwanted item, fetch a ready sandwich, make a wanted one, fetch a wanted item,
// serve a client, seat the neediest waiting client, swap two waiting clients, clean a dirty place.
void HeadlessPlayer::act(PlayResult& result) {
    GGameLevelScene* scene = level();
    if (GClientNode* carried = scene->getDraggedClient()) {
        setDownCarried(carried);
        return;
    }
    // A dance waits for no one: its lit button comes first.
    if (playSuperPad(result)) return;
    if (recycleUnwantedItem(result) || fetchReadySandwich(result) || makeWantedSandwich(result) ||
        fetchWantedItem(result))
        return;
    // Serve first: a client at a place who waits for the heroine or an item is clicked.
    for (GLocationNode* location : scene->getLocations()) {
        for (GClientNode* client : location->getClients()) {
            const int32_t state = client->getClientState();
            if (state != ReadyForService && state != WantsItem && state != CheckingOut &&
                state != WaitingForItem)
                continue;
            // An item from a machine is brought once the heroine holds it.
            const ResourceConfig* item =
                state == WantsItem || state == WaitingForItem ? client->currentResource() : nullptr;
            // This parses as (item is set and its ItemType is 1) ? ... : .... A client asking for
            // a machine item is skipped until the heroine carries it; otherwise only
            // WaitingForItem clients are skipped.
            if (item != nullptr && item->ItemType == 1 ? !heroCarries(item->Name)
                                                       : state == WaitingForItem)
                continue;
            // A place with its own game (the super pad) serves its ready clients itself.
            if (state == ReadyForService && location->isClientHeld()) continue;
            // A busy heroine blocks every serve click, so all clients are passed over until her
            // queue empties.
            if (scene->getHero() != nullptr && !scene->getHero()->getLocationsQueue().empty())
                continue;
            vector2di point;
            if (m_aimAsSeen && seenAim(client, location, point)) {
                // Wherever she is drawn: the click must reach her.
                clickAt(point);
                ++result.clicks;
                return;
            }
            // The fallback point must lie over the client's own location, and the client must be
            // in front there.
            if (!hitPoint(client, point, location)) continue;
            clickAt(point);
            ++result.clicks;
            return;
        }
    }
    // Then move on a client done at its place, and seat the waiting client with the fewest
    // hearts, each at a place that serves its wish (machines are the heroine's business).
    array<GLocationNode*> from;
    for (GLocationNode* location : scene->getLocations())
        from.push_back(location);
    for (GLocationNode* place : scene->getClientAppearLocations())
        from.push_back(place);
    array<GClientNode*> waiting;
    for (GLocationNode* place : from)
        for (GClientNode* client : place->getClients())
            if (client->getClientState() == Waiting) waiting.push_back(client);
    // A stable sort keeps clients with equal hearts in gathering order: locations first, then
    // appear places.
    std::stable_sort(waiting.begin(), waiting.end(), [](GClientNode* a, GClientNode* b) {
        return a->getHearts() < b->getHearts();
    });
    for (GClientNode* client : waiting) {
        GLocationNode* place = client->getLocation();
        // A place of the client's colour first: matching colours earn more.
        for (const bool sameColour : {true, false}) {
            for (GLocationNode* target : scene->getLocations()) {
                // Machines hand out items; clients ask for those during their services.
                if (target == place || !target->isVisible() || !target->isFree() ||
                    !client->canBeServedAt(target) || isMachine(target) ||
                    target->isKindOf(kNodeTypeIdSandwichMachineNode))
                    continue;
                if (sameColour &&
                    (client->getColor() == 0 || target->getColor() != client->getColor()))
                    continue;
                if (dragClientTo(client, target)) {
                    ++result.drags;
                    return;
                }
            }
        }
    }
    // Two clients waiting at each other's places change places (a drop on the other client).
    if (swapWaitingClients(result)) return;
    // A dirty place is cleaned: the press of the location control, which reports itself to the
    // level as activated (the control's own press handling needs drawn images to hit).
    for (GLocationNode* location : scene->getLocations()) {
        if (!location->isVisible() || !location->isDirty() || location->hasClients()) continue;
        vector2di point;
        if (!hitPoint(location, point)) continue;
        moveTo(point);
        RefPtr<CEvent> pressed = RefPtr<CEvent>::adopt(new CEventNodeControlSignal(location));
        scene->handleLevelEvent(pressed.get());
        ++result.clicks;
        return;
    }
}

// Moves a lone waiting client (no follower) onto a waiting client at another visible non-machine
// place, when each can be served at the other's place. The drop aims at the other client, and the
// target's free state is not required since it is occupied.
bool HeadlessPlayer::swapWaitingClients(PlayResult& result) {
    GGameLevelScene* scene = level();
    for (GLocationNode* place : scene->getLocations()) {
        for (GClientNode* client : place->getClients()) {
            if (client->getClientState() != Waiting || client->getFollower() != nullptr) continue;
            for (GLocationNode* target : scene->getLocations()) {
                if (target == place || !target->isVisible() || isMachine(target) ||
                    !client->canBeServedAt(target))
                    continue;
                for (GClientNode* other : target->getClients()) {
                    if (other->getClientState() != Waiting || !other->canBeServedAt(place))
                        continue;
                    if (dragClientTo(client, target, other)) {
                        ++result.drags;
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

// Each frame advances the host by kFrameMs of game time.
void HeadlessPlayer::frame() {
    m_host->advance(kFrameMs);
}

// Probes every pair whose two places are free over its rectangle in steps of 4. Example: a 40 by
// 20 rectangle takes 11 by 6, that is 66 probes. Each probe that finds a placement adds one to
// found and adds its hidden targets to hidden.
void HeadlessPlayer::checkPairPlacements() {
    GGameLevelScene* scene = level();
    array<GClientNode*> members;
    array<GLocationNode*> targets;
    for (const LocationPair& pair : scene->getLocationPairs()) {
        // A pair takes no one unless both its places are free.
        if (!pair.a->isFree() || !pair.b->isFree()) continue;
        for (float x = pair.x0; x <= pair.x1; x += 4.0f) {
            for (float y = pair.y0; y <= pair.y1; y += 4.0f) {
                if (!scene->findPairPlacement(vector3d(x, y, 0.0f), members, targets)) continue;
                ++m_pairPlacements.found;
                for (GLocationNode* target : targets)
                    m_pairPlacements.hidden += !target->isVisible();
            }
        }
    }
    // Far from every pair: the search forgets its pair and the members their targets.
    scene->findPairPlacement(vector3d(-1.0e6f, -1.0e6f, 0.0f), members, targets);
}

// Runs every frame and adds one for each hidden location holding clients, so a place stays counted
// for as long as it holds them.
void HeadlessPlayer::countClientsAtHiddenPlaces(PlayResult& result) {
    for (GLocationNode* location : level()->getLocations()) {
        if (!location->isVisible() && location->hasClients())
            ++result.framesWithClientsAtHiddenPlaces;
    }
}

// Advances time without any decisions.
void HeadlessPlayer::wait(int32_t frames) {
    for (int32_t i = 0; i < frames; ++i)
        frame();
}

// Only the pair counters are reset here; the other counters and the recorded messages carry over
// from earlier calls.
PlayResult HeadlessPlayer::play(int32_t maxFrames) {
    PlayResult result;
    m_pairsSeated = 0;
    m_pairPlacements = {};
    GGameLevelScene* scene = level();
    // Example: maxFrames 20 with no finish runs frames 0 to 19, with decisions at i = 0, 8 and 16
    // if the host allows them.
    for (int32_t i = 0; i < maxFrames && !scene->isLevelFinishedPosted(); ++i) {
        frame();
        ++result.frames;
        countSuperDances(result);
        // The decision comes after the frame advance, so the level state it sees is the current
        // frame's, and beforeDecision() can veto it.
        if (i % kFramesPerDecision == 0 && m_host->beforeDecision()) act(result);
        countClientsAtHiddenPlaces(result);
    }
    // Let the queued finished message and the money catch up settle.
    m_host->settle();
    result.finished = scene->isLevelFinishedPosted();
    const MoneyLedger& ledger = scene->getMoneyLedger();
    result.money = ledger.shown(kMoneyTotal);
    result.colorMoney = ledger.shown(kMoneyColourMatch);
    result.chainMoney = ledger.shown(kMoneyChain);
    result.swapMoney = ledger.shown(kMoneySwap);
    // Success is judged on the shown total against the level's target money, not on the finished
    // message's own flag.
    result.success = result.money >= scene->getLevelConfig()->TargetMoney;
    result.hearts = ledger.hearts();
    result.served = ledger.servedClients();
    result.lost = ledger.lostClients();
    result.rank = ledger.rankOf(result.money);
    result.pairsSeated = m_pairsSeated;
    result.pairPlacements = m_pairPlacements;
    for (GLocationNode* location : scene->getLocations()) {
        // The dynamic_cast both picks out the recycle bins among the locations and gives access to
        // their throw counts.
        if (auto* bin = dynamic_cast<GRecycleNode*>(location))
            result.recycled += bin->getThrowCount();
    }
    // A client reports an item brought to it as the change from waiting for it to 0.
    for (const ClientStateChange& change : m_messages->changes) {
        if (change.oldState == WaitingForItem && change.newState == 0) ++result.itemsDelivered;
    }
    for (const TrackedClient& tracked : scene->getTrackedClients()) {
        for (const RefPtr<GClientNode>& client : tracked.created) {
            // Clients already taken out of the scene have no parent and are not counted as still
            // waiting.
            if (client->getParent() == nullptr) continue;
            const int32_t state = client->getClientState();
            if (state != Leaving && state != SelfServing && state != ServedByStaff)
                ++result.waitingAtEnd;
        }
    }
    return result;
}

}  // namespace velmora::test
