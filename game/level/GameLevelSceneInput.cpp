// Play input of the level: the mouse turned into client clicks and location clicks or drops
// (the drag of clients and pairs and its highlights are ClientDragDrop's), what is under the
// pointer, and sending the heroine and the staff.
#include <algorithm>

#include "engine/content/ProfileManager.h"
#include "engine/content/PropertyCollection.h"
#include "engine/core/InputEvents.h"
#include "engine/core/Matrix4.h"
#include "engine/device/CursorControl.h"
#include "engine/device/Device.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/video/VideoDriver.h"
#include "game/base/ProfileKeys.h"
#include "game/base/SoundCues.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/HeroNode.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/StaffNode.h"

namespace velmora {

using namespace vyk;

namespace {

enum ServerAction : int32_t { ServeClient = 1, FetchItem = 2, Recharge = 3 };

const NameId& garbageName() {
    static const NameId name("Garbage");
    return name;
}

// Without a drawing driver (the null driver) no image is loaded and no pixel can be tested: the
// node's own rectangle stands in, around its floor point (half the width to each side, the
// height above it and half the height below).
bool drawsNothing(const BaseNode* node) {
    SceneManager* sceneManager = node->getSceneManager();
    CVYKDevice* device = sceneManager != nullptr ? sceneManager->getDevice() : nullptr;
    IVideoDriver* driver = device != nullptr ? device->getVideoDriver() : nullptr;
    return driver != nullptr && driver->getDriverType() == kDriverNull;
}

bool insideFloorRectangle(const BaseNode* node, const vector3d& point) {
    // The floor point and the size as the window shows them: the level may be scaled onto it.
    vector3d at = node->getPosition();
    vector3d size = node->getBounds();
    if (const BaseNode* parent = node->getParent()) {
        parent->getAbsoluteTransform().transformVector(at);
        const vector3d scale = parent->getAbsoluteTransform().getScale();
        size.x *= scale.x;
        size.y *= scale.y;
    }
    return point.x >= at.x - size.x * 0.5f && point.x <= at.x + size.x * 0.5f &&
           point.y >= at.y - size.y && point.y <= at.y + size.y * 0.5f;
}

bool nodeHit(BaseNode* node, const vector3d& point) {
    if (!node->isVisible() || !node->canBeHit()) return false;
    if (node->hitTestTree(point) != nullptr) return true;
    return drawsNothing(node) && insideFloorRectangle(node, point);
}

// Nested pictures deeper than this are no part of a client's look.
constexpr int32_t kMaxPictureDepth = 24;

// Below every depth a picture is drawn at.
constexpr float kNothingDrawn = -1.0e30f;

// The depth of the front one of the node's pictures shown at the point, CanBeHit or not, or
// kNothingDrawn: pictures are drawn in order of depth, so the greatest one is what the player
// sees there. A client's hearts and bubbles take no clicks of their own, yet a click on them
// means her.
float frontPictureDepth(BaseNode* node, const vector3d& point, int32_t depth) {
    if (node == nullptr || !node->isVisible() || depth > kMaxPictureDepth) return kNothingDrawn;
    float front = kNothingDrawn;
    if ((node->isKindOf(kNodeTypeIdSpriteNode) &&
         static_cast<SpriteNode*>(node)->isDrawnAt(point)) ||
        (node->isKindOf(kNodeTypeIdTextNode) && node->hitTest(point)))
        front = node->getAbsoluteTransform()[14];
    if (node->isKindOf(kNodeTypeIdControlNode))
        front =
            std::max(front, frontPictureDepth(static_cast<ControlNode*>(node)->getTemplateRoot(),
                                              point, depth + 1));
    for (BaseNode* child : node->getChildren())
        front = std::max(front, frontPictureDepth(child, point, depth + 1));
    return front;
}

// A client is clicked wherever she is drawn: her figure, her hearts and her bubbles, whether or
// not she takes presses of the scene's controls (play mode clears CanBeHit, a drop sets it
// again); the level's own test leaves out only what must not be clicked: a hidden client and one
// on her way out.
float clientDepthAt(GClientNode* client, const vector3d& point) {
    if (client == nullptr || !client->isVisible() || client->getClientState() == Leaving)
        return kNothingDrawn;
    const float front = frontPictureDepth(client, point, 0);
    if (front != kNothingDrawn) return front;
    return drawsNothing(client) && insideFloorRectangle(client, point)
               ? client->getAbsoluteTransform()[14]
               : kNothingDrawn;
}

bool clientDrawnAt(GClientNode* client, const vector3d& point) {
    return clientDepthAt(client, point) != kNothingDrawn;
}

// Of the clients drawn at the point, the one in front (drawn last: the greatest depth).
GClientNode* frontClient(GClientNode* best, GClientNode* candidate, const vector3d& point) {
    if (!clientDrawnAt(candidate, point)) return best;
    if (best == nullptr) return candidate;
    return candidate->getAbsoluteTransform()[14] >= best->getAbsoluteTransform()[14] ? candidate
                                                                                     : best;
}

// The depth at which one of the location's own controls (the super pad's step buttons, a
// machine's choice buttons) is drawn where it takes a press at the point, or kNothingDrawn.
float ownControlDepthAt(BaseNode* node, const BaseNode* location, const vector3d& point,
                        int32_t depth) {
    if (node == nullptr || !node->isVisible() || !node->canBeHit() || depth > kMaxPictureDepth)
        return kNothingDrawn;
    if (node->isKindOf(kNodeTypeIdClient)) return kNothingDrawn;
    float front = kNothingDrawn;
    if (node->isKindOf(kNodeTypeIdControlNode)) {
        auto* control = static_cast<ControlNode*>(node);
        if (node != location) {
            if (!control->isEnabled() || control->hitTestTree(point) == nullptr)
                return kNothingDrawn;
            // A control hit where none of its pictures shows (an empty frame) sits at its own
            // depth.
            const float drawn = frontPictureDepth(control, point, depth);
            return drawn != kNothingDrawn ? drawn : control->getAbsoluteTransform()[14];
        }
        // The template's root is the location's own picture, not a control of it.
        if (ControlNode* root = control->getTemplateRoot()) {
            for (BaseNode* part : root->getChildren())
                front = std::max(front, ownControlDepthAt(part, location, point, depth + 1));
        }
    }
    for (BaseNode* child : node->getChildren())
        front = std::max(front, ownControlDepthAt(child, location, point, depth + 1));
    return front;
}

}  // namespace

bool GGameLevelScene::isNodeHit(BaseNode* node, const vector3d& point) {
    if (node == nullptr) return false;
    if (node->isKindOf(kNodeTypeIdClient))
        return clientDrawnAt(static_cast<GClientNode*>(node), point);
    return nodeHit(node, point);
}

GClientNode* GGameLevelScene::locationClientAt(GLocationNode* location,
                                               const vector3d& point) const {
    if (location == nullptr || !location->hasClients()) return nullptr;
    GClientNode* found = nullptr;
    for (GClientNode* client : location->getClients())
        found = frontClient(found, client, point);
    if (found != nullptr) return found;
    // The place itself (the pad under her, the colour badge over her) stands for its client.
    if (!nodeHit(location, point)) return nullptr;
    const vector2di pixel(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y));
    return location->findNearestClient(toLevelSpace(pixel));
}

GClientNode* GGameLevelScene::locationClientUnderCursor(GLocationNode* location) const {
    const vector2di cursor = getCursorPosition();
    return locationClientAt(
        location, vector3d(static_cast<float>(cursor.x), static_cast<float>(cursor.y), 0));
}

GClientNode* GGameLevelScene::seatedClientAt(const vector3d& point) const {
    GClientNode* found = nullptr;
    for (GLocationNode* location : m_locations) {
        if (!location->isVisible()) continue;
        for (GClientNode* client : location->getClients())
            found = frontClient(found, client, point);
    }
    if (found != nullptr) return found;
    return locationClientAt(locationAt(point), point);
}

bool GGameLevelScene::ownControlInFrontAt(const vector3d& point, float clientDepth) const {
    // A control behind the client's picture there is hidden by her.
    for (GLocationNode* location : m_locations) {
        if (!location->isVisible()) continue;
        const float depth = ownControlDepthAt(location, location, point, 0);
        if (depth != kNothingDrawn && depth > clientDepth) return true;
    }
    return false;
}

// ---- lookups ----------------------------------------------------------------------------------

GClientNode* GGameLevelScene::findClientByName(NameId name) const {
    return findClient(name);
}

GStaffNode* GGameLevelScene::findStaffByName(NameId name) const {
    if (m_hero != nullptr && m_hero->getName() == name) return m_hero;
    for (GStaffNode* staff : m_staff) {
        if (staff->getName() == name) return staff;
    }
    return nullptr;
}

GLocationNode* GGameLevelScene::findMachineFor(const ResourceConfig* resource) const {
    if (resource == nullptr) return nullptr;
    for (GLocationNode* location : m_locations) {
        for (const ProvidedResource& provided : location->getProvidedResources()) {
            if (provided.name == resource->Name) return location;
        }
    }
    return nullptr;
}

GLocationNode* GGameLevelScene::findProviderLocation(const ResourceConfig* resource) const {
    if (resource == nullptr || !m_objectConfigurations) return nullptr;
    // Walk the ConvertsFrom chain first; a name met twice is a loop in the configuration.
    array<NameId> visited;
    const ResourceConfig* step = resource;
    while (step != nullptr && !step->ConvertsFrom.isEmpty()) {
        for (const NameId& seen : visited) {
            if (seen == step->Name) return nullptr;
        }
        visited.push_back(step->Name);
        const ResourceConfig* source = m_objectConfigurations->findResource(step->ConvertsFrom);
        if (source == nullptr) return nullptr;
        bool provided = false;
        for (GLocationNode* location : m_locations) {
            const LocationConfig* config = location->getLocationConfig();
            if (config == nullptr) continue;
            for (const ProvidedResource& p : config->ProvidedResources) {
                if (p.name == source->Name) provided = true;
            }
        }
        if (!provided) return nullptr;
        step = source;
    }
    for (GLocationNode* location : m_locations) {
        const LocationConfig* config = location->getLocationConfig();
        if (config == nullptr) continue;
        for (const ProvidedResource& p : config->ProvidedResources) {
            if (p.name == resource->Name) return location;
        }
    }
    return nullptr;
}

GClientNode* GGameLevelScene::leadOf(GClientNode* client) const {
    if (client == nullptr || m_charactersNode == nullptr) return client;
    GClientNode* lead = client;
    for (BaseNode* child : m_charactersNode->getChildren()) {
        if (child == client) break;
        if (!child->isKindOf(kNodeTypeIdClient)) continue;
        auto* candidate = static_cast<GClientNode*>(child);
        if (candidate->hasFollower(client)) lead = candidate;
    }
    return lead;
}

GClientNode* GGameLevelScene::clientAt(const vector3d& point) const {
    if (m_charactersNode == nullptr) return nullptr;
    GClientNode* found = nullptr;
    for (BaseNode* child : m_charactersNode->getChildren()) {
        if (child->isKindOf(kNodeTypeIdClient))
            found = frontClient(found, static_cast<GClientNode*>(child), point);
    }
    return found;
}

GLocationNode* GGameLevelScene::locationAt(const vector3d& point) const {
    if (m_locationsNode == nullptr) return nullptr;
    // Of the places hit, the one whose picture is in front there: a pad's lit glow still reaches
    // over its neighbour's, and a client on a bottom pad over the pad above. A place hit where
    // nothing of it is drawn (the floor rectangle of a driver that draws nothing) comes after every
    // drawn one; among equals the later child, as the list order gives.
    GLocationNode* found = nullptr;
    float foundDepth = kNothingDrawn;
    const array<BaseNode*>& children = m_locationsNode->getChildren();
    for (uint32_t i = children.size(); i-- > 0;) {
        BaseNode* child = children[i];
        if (!child->isKindOf(kNodeTypeIdLocationNode) || !nodeHit(child, point)) continue;
        const float depth = frontPictureDepth(child, point, 0);
        if (found == nullptr || depth > foundDepth) {
            found = static_cast<GLocationNode*>(child);
            foundDepth = depth;
        }
    }
    return found;
}

vector2di GGameLevelScene::getCursorPosition() const {
    // The device reads the pointer once a frame, and a busy frame may come long after the
    // click: the position the last mouse event carried is the pointer the player clicked with.
    if (m_pointerFromEvent) return m_lastPointer;
    SceneManager* sceneManager = getSceneManager();
    CVYKDevice* device = sceneManager != nullptr ? sceneManager->getDevice() : nullptr;
    CCursorControl* cursor = device != nullptr ? device->getCursorControl() : nullptr;
    if (cursor != nullptr) return cursor->getPosition();
    return m_lastPointer;
}

bool GGameLevelScene::readDragViaClick() const {
    if (m_dragViaClick) return true;
    SceneManager* sceneManager = getSceneManager();
    CVYKDevice* device = sceneManager != nullptr ? sceneManager->getDevice() : nullptr;
    if (device == nullptr) return false;
    // The options screen stores the choice with the player; the player defaults hold it for a
    // player who never changed it.
    const string key(kDragViaClickKey);
    if (CProfileManager* profiles = device->getProfileManager()) {
        for (const PropertyCollection* profile :
             {static_cast<const PropertyCollection*>(profiles->getCurrentProfile()),
              static_cast<const PropertyCollection*>(profiles->getPlayerDefaults())}) {
            if (profile != nullptr && profile->indexOf(key) >= 0) return profile->getBool(key);
        }
    }
    PropertyCollection* settings = device->getSettings();
    return settings != nullptr && settings->getBool(key);
}

vector2d GGameLevelScene::gridPoint(const vector2di& point) const {
    const vector3d local = toLevelSpace(point);
    return vector2d(local.x, local.y);
}

vector3d GGameLevelScene::toLevelSpace(const vector2di& point) const {
    Matrix4 inverse;
    if (!getAbsoluteTransform().getInverse(inverse)) {
        const float zero[16] = {};
        inverse = Matrix4(zero);
    }
    vector3d local(static_cast<float>(point.x), static_cast<float>(point.y), 1000.0f);
    inverse.transformVector(local);
    return local;
}

// ---- mouse dispatch -----------------------------------------------------------------------------

bool GGameLevelScene::passToChildren(int32_t mode, CEvent* event) {
    if (event != nullptr && filterMouseEvent(event)) return true;
    const int32_t type = event != nullptr ? event->getTypeId() : 0;
    if (m_pressForPlaces && m_locationsNode != nullptr &&
        (type == CEventMouseLeftDown::kTypeId || type == CEventMouseLeftUp::kTypeId)) {
        // A place's own control drawn in front took the press: the press and its release go to
        // the places alone. A client behind it takes presses of the scene's controls again once
        // she has been set down, and the characters come first.
        if (type == CEventMouseLeftUp::kTypeId) m_pressForPlaces = false;
        const RefPtr<ControlNode> places = RefPtr<ControlNode>::share(m_locationsNode);
        return places->acceptsCategoryOf(event) && places->dispatch(mode, event);
    }
    return SceneNode::passToChildren(mode, event);
}

bool GGameLevelScene::filterMouseEvent(CEvent* event) {
    if (m_inputMode != 0) return false;
    const int32_t type = event->getTypeId();
    if (type < CEventMouseMove::kTypeId || type > CEventMouseMiddleUp::kTypeId) return false;
    if (askHandlersBefore(event)) return true;
    auto* mouse = static_cast<CEventMouse*>(event);
    const vector2di point(mouse->getX(), mouse->getY());
    m_lastPointer = point;
    m_pointerFromEvent = true;
    switch (type) {
        case CEventMouseMove::kTypeId:
            return onPointerMove(point);
        case CEventMouseLeftDown::kTypeId:
            return onLeftDown(point);
        case CEventMouseLeftUp::kTypeId:
            return onLeftUp(point);
        case CEventMouseRightDown::kTypeId:
            return onRightDown(point);
        case CEventMouseRightUp::kTypeId:
            if (m_gridViewMode == 2) m_areaBrush = 0;
            return false;
        case CEventMouseMiddleDown::kTypeId:
            if (m_gridViewMode == 2)
                selectGridLocation(
                    vector2d(static_cast<float>(point.x), static_cast<float>(point.y)));
            return false;
        default:
            return false;
    }
}

bool GGameLevelScene::onLeftDown(const vector2di& point) {
    const vector3d at(static_cast<float>(point.x), static_cast<float>(point.y), 0.0f);
    m_pressForPlaces = false;
    if (m_gridViewMode != 0) {
        if (m_gridViewMode == 2 && m_selectedLocation != nullptr) {
            m_areaBrush = 1;
            paintGridCell(gridPoint(point), false);
        }
        return false;
    }
    if (m_drag.isDragging()) {
        // A client carried after a click is set down by a click on a place. The level takes
        // that click itself: a tutorial that holds the buttons back must not hold it back.
        GLocationNode* place =
            readDragViaClick() && !m_drag.isPressHeld() ? locationAt(at) : nullptr;
        if (place == nullptr) return false;
        RefPtr<CEvent> drop = RefPtr<CEvent>::adopt(new GLocationClickMessage(place, false));
        handleLevelEvent(drop.get());
        return true;
    }
    // What is drawn in front at the pointer takes the press: a client, or a location's own
    // control (left to the scene's controls).
    GClientNode* client = clientAt(at);
    const bool controlInFront = ownControlInFrontAt(at, clientDepthAt(client, at));
    m_pressForPlaces = controlInFront;
    if (!controlInFront && client != nullptr && client->getClientState() == Waiting) {
        RefPtr<CEvent> click =
            RefPtr<CEvent>::adopt(new GClientClickMessage(client, leadOf(client), 0));
        handleLevelEvent(click.get());
        return true;
    }
    if (controlInFront) return false;
    GClientNode* seated = seatedClientAt(at);
    if (seated != nullptr) {
        RefPtr<CEvent> click = RefPtr<CEvent>::adopt(new GClientClickMessage(seated, seated, 0));
        handleLevelEvent(click.get());
        return true;
    }
    return false;
}

bool GGameLevelScene::onLeftUp(const vector2di& point) {
    if (m_gridViewMode == 2) {
        m_areaBrush = 0;
        return false;
    }
    if (m_gridViewMode != 0 || !m_drag.isDragging()) return false;
    if (!m_drag.release(readDragViaClick())) return false;
    const vector3d at(static_cast<float>(point.x), static_cast<float>(point.y), 0.0f);
    RefPtr<CEvent> drop = RefPtr<CEvent>::adopt(new GLocationClickMessage(locationAt(at), false));
    handleLevelEvent(drop.get());
    return true;
}

bool GGameLevelScene::onRightDown(const vector2di& point) {
    if (m_gridViewMode == 2) {
        m_areaBrush = 2;
        paintGridCell(gridPoint(point), true);
        return false;
    }
    if (m_gridViewMode != 0) return false;
    if (m_drag.isDragging() && readDragViaClick()) {
        RefPtr<CEvent> cancel = RefPtr<CEvent>::adopt(new GLocationClickMessage(nullptr, true));
        handleLevelEvent(cancel.get());
    } else if (m_hero != nullptr) {
        m_hero->dropLastOrder();
    }
    return false;
}

bool GGameLevelScene::onPointerMove(const vector2di& point) {
    if (m_gridViewMode == 2) {
        if (m_areaBrush != 0) paintGridCell(gridPoint(point), m_areaBrush == 2);
        return false;
    }
    if (m_gridViewMode != 0 || !m_drag.isDragging()) return false;
    SceneManager* sceneManager = getSceneManager();
    if (sceneManager != nullptr && sceneManager->getCurrentScene() != this) return false;
    const bool viaClick = readDragViaClick();
    const vector2di cursor = getCursorPosition();
    m_drag.notePointer(cursor);
    const vector3d at = toLevelSpace(cursor);
    const vector3d bounds = getBounds();
    if (at.x < 0.0f || at.y < 0.0f || at.x >= bounds.x || at.y >= bounds.y) return false;
    if (!m_drag.movesAt(cursor, viaClick)) return false;
    // Places are hit where they are drawn on the window, which may be scaled.
    m_drag.moveTo(
        at, locationAt(vector3d(static_cast<float>(cursor.x), static_cast<float>(cursor.y), 0.0f)));
    return false;
}

// ---- activation of objects ----------------------------------------------------------------------

bool GGameLevelScene::OnNodeActivated(CEventNodeControlSignal* event) {
    if (m_inputMode != 0 || event == nullptr) return false;
    BaseNode* node = event->getSender();
    if (node == nullptr) return false;
    const vector2di cursor = getCursorPosition();
    const vector3d at(static_cast<float>(cursor.x), static_cast<float>(cursor.y), 0.0f);
    const bool isLocation = node->isKindOf(kNodeTypeIdLocationNode);
    if (!m_drag.isDragging()) {
        if (isLocation) {
            auto* location = static_cast<GLocationNode*>(node);
            if (GClientNode* client = locationClientAt(location, at)) {
                RefPtr<CEvent> click =
                    RefPtr<CEvent>::adopt(new GClientClickMessage(client, client, 1));
                return handleLevelEvent(click.get());
            }
            RefPtr<CEvent> click =
                RefPtr<CEvent>::adopt(new GLocationClickMessage(location, false));
            return handleLevelEvent(click.get());
        }
        if (node->isKindOf(kNodeTypeIdClient)) {
            auto* client = static_cast<GClientNode*>(node);
            RefPtr<CEvent> click =
                RefPtr<CEvent>::adopt(new GClientClickMessage(client, leadOf(client), 1));
            return handleLevelEvent(click.get());
        }
        return false;
    }
    if (!readDragViaClick()) return false;
    RefPtr<CEvent> drop = RefPtr<CEvent>::adopt(
        new GLocationClickMessage(isLocation ? static_cast<GLocationNode*>(node) : nullptr, false));
    return handleLevelEvent(drop.get());
}

// ---- client click -------------------------------------------------------------------------------

bool GGameLevelScene::OnClientClick(GClientClickMessage* message) {
    GClientNode* clicked = message->getClient();
    GClientNode* client = message->getGroupLead();
    if (!m_objectConfigurations || client == nullptr || client->getLocation() == nullptr)
        return false;
    playCue(kCueClientClick);
    const int32_t state = client->getClientState();
    if (state == ReadyForService &&
        (client->isActionPanelPending() || client->getLocation()->isClientHeld()))
        return true;
    if (state == Waiting) {
        // A press from the level's own mouse handling: the button is still down.
        m_drag.begin(clicked != nullptr ? clicked : client, client, getCursorPosition(),
                     message->getFlag() == 0);
        if (readDragViaClick()) onPointerMove(getCursorPosition());
        return true;
    }
    ResourceConfig* resource = client->currentResource();
    if (resource != nullptr && state == ReadyForService) {
        const ClientConfig* config = client->getClientConfig();
        bool selfServed = false;
        if (config != nullptr) {
            const auto timing = config->ResourceTimings.find(resource->Name);
            selfServed = !timing.atEnd() && timing.getValue().servedByStaffTime == 0;
        }
        if (selfServed) {
            client->addHearts(resource->HeartsBoost);
            client->startService(false, 1.0f);
            return true;
        }
    }
    client->setOwedHearts(resource != nullptr ? resource->HeartsBoost : 0.0f);
    return sendClientOn(client, true);
}

bool GGameLevelScene::sendClientOn(GClientNode* client, bool heroAllowed) {
    if (client == nullptr) return false;
    GLocationNode* location = client->getLocation();
    if (location == nullptr) return false;
    ResourceConfig* resource = client->currentResource();
    if (client->getClientState() == ReadyForService) {
        for (GStaffNode* staff : m_staff) {
            if (!staff->canServeAt(location)) continue;
            if (resource != nullptr) client->setOwedHearts(resource->HeartsBoost);
            client->requestService(staff);
            staff->enqueueOrder(location, client->getName(), ServeClient);
            return true;
        }
    }
    if (m_hero == nullptr || !heroAllowed) return false;
    if (resource != nullptr && resource->ItemType == 2 && client->getClientState() == WantsItem &&
        m_hero->getLocationsQueue().empty()) {
        GLocationNode* machine = findMachineFor(resource);
        if (machine == nullptr) return false;
        client->requestService(m_hero);
        m_hero->enqueueOrder(machine, NameId(), FetchItem);
        m_hero->enqueueOrder(location, client->getName(), ServeClient);
        return true;
    }
    return heroToLocation(location);
}

bool GGameLevelScene::heroToLocation(GLocationNode* location) {
    if (m_hero == nullptr || location == nullptr) return false;
    NameId name;
    location->getOfferedItem(name);
    int32_t action = 0;
    if (location->getState() == 3) {
        action = Recharge;
    } else {
        bool itemProvider = false;
        if (m_objectConfigurations) {
            for (const ProvidedResource& provided : location->getProvidedResources()) {
                const ResourceConfig* config = m_objectConfigurations->findResource(provided.name);
                if (config == nullptr) continue;
                const int32_t kind = config->ItemType;
                if (kind == 1 || kind == 3 || kind == 4 || kind == 5) itemProvider = true;
            }
        }
        if (itemProvider) {
            action = FetchItem;
        } else if (location->needsRecharge()) {
            action = Recharge;
        } else {
            const vector2di cursor = getCursorPosition();
            GClientNode* client = locationClientAt(
                location, vector3d(static_cast<float>(cursor.x), static_cast<float>(cursor.y), 0));
            if (client != nullptr) {
                if (client->getClientState() == ReadyForService) client->requestService(m_hero);
                if (client->getClientState() != Leaving) {
                    action = ServeClient;
                    name = client->getName();
                }
            }
            if (action == 0) {
                bool accepts = location->acceptsItem(garbageName());
                for (const NameId& item : m_hero->getCarriedItems()) {
                    if (!item.isEmpty() && location->acceptsItem(item)) accepts = true;
                }
                if (accepts) action = FetchItem;
            }
        }
    }
    if (action == 0) return false;
    m_hero->enqueueOrder(location, name, action);
    return true;
}

void GGameLevelScene::afterClientPlaced(GLocationNode* location, GClientNode* client) {
    if (location == nullptr || client == nullptr) return;
    client->onDancePadArrival();
    const LocationConfig* config = location->getLocationConfig();
    if (client->getClientState() == ReadyForService && config != nullptr &&
        config->AutoActivation) {
        SceneManager* sceneManager = getSceneManager();
        if (sceneManager == nullptr || sceneManager->getCurrentScene() == this) {
            RefPtr<CEvent> click =
                RefPtr<CEvent>::adopt(new GClientClickMessage(client, client, 1));
            handleLevelEvent(click.get());
        } else {
            m_pendingClicks.push_back(RefPtr<GClientNode>::share(client));
        }
        return;
    }
    sendClientOn(client, false);
}

// ---- location click or drop ---------------------------------------------------------------------

bool GGameLevelScene::OnLocationClick(GLocationClickMessage* message) {
    GLocationNode* location = message->getLocation();
    if (location != nullptr) playCue(kCueLocationClick);
    if (!m_drag.isDragging()) return location != nullptr ? heroToLocation(location) : true;
    m_drag.drop(location, message->getFlag());
    return true;
}

void GGameLevelScene::cancelDrag() {
    // Straight to the drop, past the tutorial: a cancel places nobody, and a hint that held it
    // back would leave her carried with no button to let go of.
    if (m_drag.isDragging()) m_drag.drop(nullptr, true);
}

bool GGameLevelScene::OnLocationStateChanged(GLocationStateChangedMessage* message) {
    GLocationNode* location = message->getLocation();
    if (m_drag.isDragging() && message->getNewState() == 1 && location != nullptr &&
        location->isDirty())
        m_drag.placeReady(toLevelSpace(getCursorPosition()));
    return true;
}

}  // namespace velmora
