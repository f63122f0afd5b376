/*
 * Implements the client character: on init it binds its ability children and clones its name,
 * hearts and wish-icon templates, then keeps hearts, wish icons, highlights and animations in step
 * with its state. Hearts are a float snapped to .499 or .999 fractions and capped at m_maxHearts,
 * shown as full, medium or empty icon states, with a transition effect for each icon that changes.
 * Wish icons come from the current wish group, through the current order, the other orders, or the
 * orders shared by a follow chain. Clients link into chains through m_leader and m_follower, and
 * every chain walk stops after 64 steps. Animation switches go through playAnimation, and a locked
 * animation defers service animations into the pending fields.
 */
#include "game/level/ClientNode.h"

#include <cmath>

#include "engine/content/ContentManager.h"
#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/Random.h"
#include "engine/core/Timer.h"
#include "engine/device/Device.h"
#include "engine/scene/KeyFrameAnimator.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"
#include "game/base/NodeProperties.h"
#include "game/base/SoundCues.h"
#include "game/level/ClientColors.h"
#include "game/level/ClientNames.h"
#include "game/level/GameLevelScene.h"
#include "game/level/GameMessages.h"
#include "game/level/HeroNode.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigs.h"
#include "game/level/ObjectConfigurations.h"
#include "game/widgets/SectorSpriteNode.h"

namespace velmora {

using namespace vyk;

VYK_DEFINE_NODE_CLASS(GClientNode, kNodeTypeIdCharacter, kNodeTypeIdObjectNode,
                      kNodeTypeIdControlNode)

namespace {

// Kind id of the engine's progress bars.
constexpr int32_t kKindProgressBar = 15;

}  // namespace

GClientNode::GClientNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GCharacterNode(key, parent, sceneManager) {}

GClientNode::~GClientNode() = default;

// ---- properties ---------------------------------------------------------------------------------

const auto& GClientNode::properties() {
    // Declares the one property read from node data: StandAnimationsCount, stored in
    // m_standAnimationsCount, defaulting to 0.
    static const auto declared =
        declareNodeProperties(nodeProperty<CPropertyDataInt, &GClientNode::m_standAnimationsCount>(
            "StandAnimationsCount", 0));
    return declared;
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GClientNode, GCharacterNode)

const EventHandlerMap& GClientNode::getEventHandlerMap() {
    // The base map is GObjectNode's, extended with the animation-start and action-button rows.
    static const EventHandlerMap handlers = extendEventHandlerMap(
        GObjectNode::getEventHandlerMap(), {eventHandlerRow<&GClientNode::onAnimationStarted>(),
                                            eventHandlerRow<&GClientNode::onActionButton>()});
    return handlers;
}

// ---- creation -----------------------------------------------------------------------------------

void GClientNode::OnPostSceneNodeInit(TemplateCollectionNode* templates) {
    // Init time is measured only when a device timer exists; without one, start and spent stay 0
    // and nothing is logged.
    CVYKDevice* device = getSceneManager() != nullptr ? getSceneManager()->getDevice() : nullptr;
    CTimer* timer = device != nullptr ? device->getTimer() : nullptr;
    const uint32_t start = timer != nullptr ? timer->getRealTime() : 0;
    // Depth 1 looks for the ability nodes among the direct children only.
    m_ability = findChild(clientNames().ability, 1);
    m_waverAbility = findChild(clientNames().waverAbility, 1);
    m_abilityBlocker = findChild(clientNames().abilityBlocker, 1);
    m_cwalkAbility = findChild(clientNames().cwalkAbility, 1);
    if (templates == nullptr && getSceneManager() != nullptr)
        templates = getSceneManager()->getTemplateCollection();
    {
        // One event object, held by the RefPtr, is shared by all four dispatches. It goes out
        // before the early return below, so the ability nodes hear of the collection even when it
        // is null.
        const RefPtr<CEvent> changed =
            RefPtr<CEvent>::adopt(new CEventNodeTemplateCollectionChanged(templates));
        for (BaseNode* node : {m_ability, m_waverAbility, m_abilityBlocker, m_cwalkAbility}) {
            // The ability effects below each node learn the collection too.
            if (node != nullptr) node->dispatch(kDispatchOwnThenChildren, changed.get());
        }
    }
    // Without templates nothing is cloned, so the name label, hearts and icons holders stay null,
    // and every display method that checks them returns early.
    if (templates == nullptr) return;
    // Clones the named template as a ghost, visible child of this client; returns null when the
    // template is missing or the clone fails.
    auto cloneOf = [&](NameId name) -> BaseNode* {
        BaseNode* prototype = templates->findTemplate(name);
        if (prototype == nullptr) return nullptr;
        BaseNode* copy = prototype->clone(this, getSceneManager());
        if (copy == nullptr) return nullptr;
        copy->setGhost(true);
        copy->setVisible(true);
        return copy;
    };
    if (s_showNames) {
        BaseNode* label = nullptr;
        // The label is cloned only when the template is a text node, so the static_cast below only
        // ever sees a text node or null.
        if (BaseNode* prototype = templates->findTemplate(clientNames().clientName);
            prototype != nullptr && prototype->isKindOf(kNodeTypeIdTextNode))
            label = cloneOf(clientNames().clientName);
        m_nameLabel = static_cast<TextNode*>(label);
        if (m_nameLabel != nullptr)
            m_nameLabel->setText(stringw::fromChars(getName().getString().c_str()));
    }
    // Hearts start at 0 with five icons shown; setClientData later replaces the count with the
    // config's InitialHearts.
    m_heartsHolder = cloneOf(clientNames().clientHearts);
    if (m_heartsHolder != nullptr) {
        m_hearts = 0.0f;
        setMaxHearts(5);
    }
    m_iconsHolder = cloneOf(clientNames().icons);
    if (m_iconsHolder != nullptr) {
        vector3d position = m_iconsHolder->getPosition();
        // The icons holder's depth is forced to 50 whatever the template set.
        position.z = 50.0f;
        m_iconsHolder->setPosition(position);
        BaseNode* progress = m_iconsHolder->findChild(clientNames().progress, 0);
        // The progress bar is bound only when the child is of kind 15; otherwise m_progressBar
        // keeps its earlier value.
        if (progress != nullptr && progress->isKindOf(kKindProgressBar))
            m_progressBar = reinterpret_cast<ProgressBarNode*>(progress);
    }
    const uint32_t spent = timer != nullptr ? timer->getRealTime() - start : 0;
    // Logs only inits that took more than 10 of the timer's real-time units.
    if (spent > 10) {
        string line("GClientNode::OnPostSceneNodeInit() time: ");
        line.append(string::fromInt(static_cast<int32_t>(spent)));
        getLogger()->logNarrow(line, kLogInformation);
    }
}

// Off by default, so name labels are cloned only if this is set before a client's init.
bool GClientNode::s_showNames = false;

void GClientNode::setClientData(ClientConfig* config, QueueClient* record,
                                ClientWishListConfig* wishTree) {
    // The order group and order index are cleared so the next nextWish starts from scratch; hearts
    // are overwritten only when a config is given.
    m_config = RefPtr<ClientConfig>::share(config);
    m_wishTree = RefPtr<ClientWishListConfig>::share(wishTree);
    m_currentGroup = nullptr;
    m_currentOrderIndex = -1;
    m_queueClient = record;
    if (config != nullptr) m_hearts = config->InitialHearts;
}

void GClientNode::setClientConfig(ClientConfig* config) {
    m_config = RefPtr<ClientConfig>::share(config);
}

// Falls back to m_configName when no config is attached.
NameId GClientNode::getConfigName() const {
    return m_config != nullptr ? m_config->Name : m_configName;
}

void GClientNode::setLevelScene(GGameLevelScene* scene) {
    GCharacterNode::setLevelScene(scene);
    // Wishes start only once the client has both a config and a level.
    if (m_config != nullptr) nextWish();
}

void GClientNode::setColor(int32_t colorIndex) {
    // A colour from outside data may be negative: neutral, never an index below the table.
    if (colorIndex < 0) colorIndex = 0;
    m_colorIndex = colorIndex;
    if (BaseNode* part = findChild(clientNames().color, 0)) {
        part->setTintColor(clientColorArgb(colorIndex));
    }
}

// ---- hearts -------------------------------------------------------------------------------------

void GClientNode::snapHearts() {
    // Zero, negative or NaN hearts are left alone. Fractions in (0.001, 0.501) become .499 and
    // fractions of 0.501 or more become .999; for example 2.3 becomes 2.499 and 2.6 becomes 2.999.
    // A fraction of 0.001 or less is kept, so 3.0005 stays as it is.
    if (!(m_hearts > 0.0f)) return;
    const float whole = std::floor(m_hearts);
    const float f = m_hearts - whole;
    if (f > 0.001f && f < 0.501f)
        m_hearts = static_cast<float>(static_cast<int32_t>(m_hearts)) + 0.499f;
    else if (f >= 0.501f)
        m_hearts = static_cast<float>(static_cast<int32_t>(m_hearts)) + 0.999f;
}

// The cap comes after snapping: 4.6 + 0.5 snaps to 5.499 and is then capped to 5 when the max is
// 5. Above 2 hearts the body highlight is recomputed, which clears any red glow, since that glow
// needs 2 or fewer hearts.
void GClientNode::addHearts(float amount) {
    m_hearts += amount;
    snapHearts();
    if (m_hearts > static_cast<float>(m_maxHearts)) m_hearts = static_cast<float>(m_maxHearts);
    if (m_hearts > 2.0f) updateBodyHighlight(heroCarried());
    // The cue plays only for gains; a loss just redraws the icons.
    if (amount > 0.0f) playCue(kCueClientHeartPlus, true);
    updateHeartIcons();
}

bool GClientNode::canGainHearts() const {
    // The 0.01 margin makes 4.999, a snapped full value, count as full with max 5: 4.999 + 0.01 is
    // not below 5.
    return m_hearts + 0.01f < static_cast<float>(m_maxHearts);
}

void GClientNode::setMaxHearts(int32_t count) {
    m_maxHearts = count;
    if (m_heartsHolder == nullptr) return;
    const auto& icons = m_heartsHolder->getChildren();
    // Icons at or past count are hidden; a count larger than the number of children shows them
    // all.
    for (uint32_t i = 0; i < icons.size(); ++i)
        icons[i]->setVisible(static_cast<int32_t>(i) < count);
}

BaseNode* GClientNode::heartIconAt(float hearts) const {
    if (m_heartsHolder == nullptr) return nullptr;
    // Clamps the value to max - 1 and then to 5, and rounds half up. With max 5, 4.499 gives 4.499
    // + 1 > 5, so it becomes 4, and floor(4.5) picks icon 4. A value of 2.3 picks floor(2.8) = 2,
    // and negative values return null.
    if (static_cast<float>(m_maxHearts) < hearts + 1.0f)
        hearts = static_cast<float>(m_maxHearts) - 1.0f;
    if (hearts > 5.0f) hearts = 5.0f;
    const float at = std::floor(hearts + 0.5f);
    const auto& icons = m_heartsHolder->getChildren();
    if (!(at >= 0.0f) || at >= static_cast<float>(icons.size())) return nullptr;
    return icons[static_cast<uint32_t>(at)];
}

void GClientNode::setHeartsHidden(bool hidden) {
    m_heartsHidden = hidden;
    updateHeartIcons();
}

// Clearing the effect flag lets the hearts hide again while the client is being served.
void GClientNode::onHeartDelivered() {
    m_heartsShownByEffect = false;
    updateHeartIcons();
}

void GClientNode::updateHeartIcons() {
    if (m_heartsHolder == nullptr) return;
    // While served by staff or self-serving, the hearts hide once m_age is past 2000, unless the
    // client or her place is hovered, she is talking, or a heart effect is showing.
    if ((m_state == ServedByStaff || m_state == SelfServing) && !isHoveredOrLocation() &&
        m_age > 2000 && m_talkRate == 0.0f && !m_heartsShownByEffect) {
        m_heartsHolder->setVisible(false);
        return;
    }
    m_heartsHolder->setVisible(true);
    // Zero hearts, or a follower that has no drop target yet, hide the holder.
    if (m_hearts == 0.0f || (m_leader != nullptr && m_dropTarget == nullptr)) {
        m_heartsHolder->setVisible(false);
        return;
    }
    // Hidden keeps the holder visible but leaves the icons in their current states.
    if (m_heartsHidden) return;
    // Iterates a copy, because effects are cloned into this same holder during the loop.
    const array<BaseNode*> icons(m_heartsHolder->getChildren());
    bool effectLooked = false;
    BaseNode* effectPrototype = nullptr;
    for (uint32_t i = 0; i < icons.size() && static_cast<int32_t>(i) < m_maxHearts; ++i) {
        BaseNode* icon = icons[i];
        if (icon->isGhost()) continue;
        const int32_t index = static_cast<int32_t>(i);
        NameId wanted = clientNames().empty;
        // With 2.499 hearts: index < int(2.999) = 2 gives full for icons 0 and 1, and index <
        // int(3.498) = 3 gives medium for icon 2. With 2.999 hearts, icons 0 to 2 are all full.
        if (index < static_cast<int32_t>(m_hearts + 0.5f))
            wanted = clientNames().full;
        else if (index < static_cast<int32_t>(m_hearts + 0.999f))
            wanted = clientNames().medium;
        const NameId old =
            icon->getCurrentState() != nullptr ? icon->getCurrentState()->getName() : NameId();
        if (old == wanted) continue;
        icon->setState(wanted);
        // The effect template is looked up at most once per call, and only once some icon has
        // actually changed state.
        if (!effectLooked) {
            effectLooked = true;
            TemplateCollectionNode* templates =
                getSceneManager() != nullptr ? getSceneManager()->getTemplateCollection() : nullptr;
            if (templates != nullptr)
                effectPrototype = templates->findTemplate(clientNames().heartEffect);
        }
        if (effectPrototype == nullptr) continue;
        BaseNode* effect = effectPrototype->clone(m_heartsHolder, getSceneManager());
        if (effect == nullptr) continue;
        effect->setGhost(true);
        vector3d position = icon->getPosition();
        position.z += 10.0f;
        effect->setPosition(position);
        // The effect starts from the icon's old state, is sent to the new one, and is then given
        // SelfDestruct.
        effect->setState(old);
        effect->setTreeState(wanted);
        effect->setTreeState(clientNames().selfDestruct);
    }
}

// ---- display ------------------------------------------------------------------------------------

bool GClientNode::isHoveredOrLocation() const {
    // Hovering the client's place counts as hovering the client.
    return isHovered() || (m_location != nullptr && m_location->isHovered());
}

const array<NameId>& GClientNode::heroCarried() const {
    // A static empty array lets the method return a reference even when there is no level or hero.
    static const array<NameId> none;
    GGameLevelScene* level = getLevelScene();
    GHeroNode* hero = level != nullptr ? level->getHero() : nullptr;
    return hero != nullptr ? hero->getCarriedItems() : none;
}

void GClientNode::updateBodyHighlight(const array<NameId>& carried) {
    if (m_location == nullptr || m_location->getLocationConfig() == nullptr) return;
    BaseNode* body = findChild(clientNames().body, 0);
    if (body == nullptr) return;
    // The highlight adds red to the look; this engine's tint multiplies, so "nothing added" is
    // white and the red glow keeps red while dimming green and blue.
    color tint(0xFFFFFFFFu);
    ObjectConfigurations* configs = getObjectConfigurations();
    for (const NameId& item : carried) {
        ResourceConfig* r =
            configs != nullptr && !item.isEmpty() ? configs->findResource(item) : nullptr;
        // Red is chosen when any carried item has ItemType 1 and ClientBoostType 1 while the
        // client has 2 or fewer hearts; later items never turn it back to white.
        if (r != nullptr && r->ItemType == 1 && r->ClientBoostType == 1 && m_hearts <= 2.0f)
            tint = color(0xFFFFA0A0u);
    }
    body->setTintColor(tint);
}

void GClientNode::setItemHighlight(NameId state) {
    // Nothing changes while m_highlightChanged is set. An empty state falls back to the stored
    // m_itemHighlight.
    if (m_iconsHolder == nullptr || m_highlightChanged) return;
    BaseNode* item = m_iconsHolder->findChild(clientNames().item, 0);
    if (item == nullptr) return;
    if (state.isEmpty()) state = m_itemHighlight ? clientNames().hlOn : clientNames().hlOff;
    item->setTreeState(state);
}

void GClientNode::updateItemHighlight(const array<NameId>& carried) {
    ResourceConfig* wanted = currentItemRequestResource();
    bool found = false;
    // Items match by resource name, and only while the client is in the WantsItem state with a
    // current item request.
    if (m_state == WantsItem && wanted != nullptr) {
        ObjectConfigurations* configs = getObjectConfigurations();
        for (const NameId& item : carried) {
            ResourceConfig* r =
                configs != nullptr && !item.isEmpty() ? configs->findResource(item) : nullptr;
            if (r != nullptr && r->Name == wanted->Name) found = true;
        }
    }
    m_itemHighlight = found;
    setItemHighlight(found ? clientNames().hlOn : clientNames().hlOff);
}

// The stored highlight is re-applied before being recomputed from what the hero carries.
void GClientNode::refreshWishDisplay() {
    updateBodyHighlight(heroCarried());
    setItemHighlight(NameId());
    updateItemHighlight(heroCarried());
}

void GClientNode::refreshDisplay() {
    updateHover();
}

void GClientNode::updateHover() {
    // Hover runs when the client's place is not hovered, or when she is a follower; a follower
    // passes it to her leader, whose walk then covers the whole chain.
    if ((m_location != nullptr && !m_location->isHovered()) || m_leader != nullptr) {
        GClientNode* lead = m_leader != nullptr ? m_leader : this;
        lead->setMouseOverAnimation(isHovered());
    }
    refreshWantIcons(true);
    updateHeartIcons();
}

void GClientNode::refreshWantIcons(bool skipImages) {
    if (m_iconsHolder == nullptr) return;
    const array<BaseNode*> children(m_iconsHolder->getChildren());
    for (BaseNode* child : children)
        child->setVisible(false);
    const ClientNames& n = clientNames();
    // The busy icon shows when the client is stopped, or when she is talking and m_discarders is
    // empty; while talking, the WantBusy variant is used instead.
    if (m_state == Stopped || (m_talkActive && m_discarders.empty())) {
        if (BaseNode* busy = m_iconsHolder->findChild(m_talkActive ? n.wantBusy : n.busy, 0))
            busy->setVisible(true);
    }
    if (m_state == ReadyForService || m_state == WaitingForStaff) {
        if (BaseNode* click = m_iconsHolder->findChild(n.wantClick, 0)) click->setVisible(true);
    }
    // Followers without a drop target, and clients without a wish group, show only the busy and
    // click icons.
    if (m_currentGroup == nullptr || (m_leader != nullptr && m_dropTarget == nullptr)) return;
    ObjectConfigurations* configs = getObjectConfigurations();
    const auto& orders = m_currentGroup->getChildren();
    const bool blocked = isHoveredOrLocation();
    const bool requestCurrent =
        m_currentItemIndex >= 0 && m_currentItemIndex < static_cast<int32_t>(m_itemRequests.size());
    // slot counts only the Icon and Item children, in child order.
    int32_t slot = -1;
    for (BaseNode* child : children) {
        const bool isIcon = child->getName() == n.icon;
        const bool isItem = child->getName() == n.item;
        if (!isIcon && !isItem) continue;
        ++slot;
        NameId shown;
        const ClientWishListConfig* order = nullptr;
        bool showsRequest = false;
        // A current item request shows only on Item children; Icon children are skipped.
        if (requestCurrent) {
            if (!isItem) continue;
            shown = m_itemRequests[static_cast<uint32_t>(m_currentItemIndex)].name;
            showsRequest = true;
        } else {
            int32_t index = -1;
            // With a current order, slot 0 shows it and slots 1 and 2 show m_otherOrders. For
            // example, with order 3 and other orders {1, 4}, slots 0 to 2 show 3, 1 and 4, and
            // slot 3 shows nothing. Without a current order, the chain's common orders are used,
            // else the slot number itself.
            if (m_currentOrderIndex >= 0) {
                if (slot == 0)
                    index = m_currentOrderIndex;
                else if (slot <= 2 && static_cast<uint32_t>(slot) <= m_otherOrders.size())
                    index = m_otherOrders[static_cast<uint32_t>(slot - 1)];
            } else if (!m_commonOrders.empty()) {
                if (static_cast<uint32_t>(slot) < m_commonOrders.size())
                    index = m_commonOrders[static_cast<uint32_t>(slot)];
            } else {
                index = slot;
            }
            // Indices come from the wish data: checked against the group before use.
            if (index < 0 || static_cast<uint32_t>(index) >= orders.size()) continue;
            order = orders[static_cast<uint32_t>(index)].get();
            shown = order->Name;
            // Order wishes go only to Icon children; Item children are kept for item requests.
            if (isItem) continue;
        }
        ResourceConfig* r =
            configs != nullptr && !shown.isEmpty() ? configs->findResource(shown) : nullptr;
        if (r == nullptr) continue;
        child->setVisible(true);
        // Images are skipped when skipImages is set. Appear plays only when showIcon actually
        // swapped the image.
        if (!skipImages) {
            BaseNode* icon = child->findChild(n.icon, 0);
            if (icon != nullptr && icon->isKindOf(kNodeTypeIdSpriteNode) &&
                showIcon(static_cast<SpriteNode*>(icon), r))
                child->setState(n.appear);
        }
        const float served = order != nullptr ? order->ServiceTime : 0.0f;
        // Timed orders and secondary slots stay hidden unless the client or her place is hovered;
        // item requests always show.
        if ((served > 0.0f || (m_currentOrderIndex >= 0 && slot > 0)) && !blocked &&
            !showsRequest) {
            child->setVisible(false);
            continue;
        }
        // Only slot 0, while hovered, gets its order's progress sector.
        showServiceProgress(child, slot == 0 && !showsRequest && blocked ? order : nullptr);
    }
}

void GClientNode::showServiceProgress(BaseNode* slot, const ClientWishListConfig* order) {
    BaseNode* node = slot->findChild(clientNames().actionProgress2, 1);
    if (node == nullptr || !node->isKindOf(kNodeTypeIdSectorSpriteNode)) return;
    auto* sector = static_cast<GSectorSpriteNode*>(node);
    // Example: a ServiceTime of 3 with a total of 12 gives floor(3 / 12 × 360) = 90 degrees, drawn
    // from angle 0.
    const int32_t total = m_totalSelfServeTime + m_totalStaffServeTime;
    // A service without any time has nothing to show (and nothing to divide by).
    const bool shows = order != nullptr && order->ServiceTime != 0.0f && total > 0 &&
                       timingFor(order->Name) != nullptr;
    sector->setVisible(shows);
    if (!shows) return;
    sector->setAngle1(0.0f);
    sector->setAngle2(std::floor(order->ServiceTime / static_cast<float>(total) * 360.0f));
}

bool GClientNode::showIcon(SpriteNode* sprite, const ResourceConfig* resource) const {
    CContentManager* content = getNameKey().getOwner();
    if (content == nullptr || sprite == nullptr || resource == nullptr) return false;
    // The path is levels/common/Icons/ followed by the resource's IconName and .png.
    stringw path(u"levels/common/Icons/");
    path.append(stringw(resource->IconName.c_str()));
    path.append(stringw(u".png"));
    ContentObject* object = content->getAtlasTexture(path, true);
    if (object == nullptr) return false;
    bool changed = false;
    if (object->getContentType() == kContentTypeAtlasTexture &&
        sprite->getImage() != static_cast<CAtlasTexture*>(object)) {
        sprite->setImage(static_cast<CAtlasTexture*>(object));
        changed = true;
    }
    // The reference from getAtlasTexture is dropped whether or not the image changed.
    object->drop();
    // True only when the image was replaced; refreshWantIcons uses this to play Appear.
    return changed;
}

// ---- animations ---------------------------------------------------------------------------------

void GClientNode::playAnimation(NameId name) {
    // A talk cloud still flying in is hosted here but is no part of the look: its flight goes on
    // from where it was instead of freezing half-way.
    KeyFrame* flight = nullptr;
    for (BaseNode* child : getChildren()) {
        if (child != m_cloudEffect) continue;
        NodeState* state = child->getCurrentState();
        if (state != nullptr && state == child->findState(clientNames().moveTo))
            flight = kindCast<KeyFrame>(state->getAnimator(0));
    }
    // flown is -1 when no flight is running. The RefPtr keeps the cloud alive while
    // stopChildrenStates runs.
    const float flown = flight != nullptr && flight->isRunning() ? flight->getElapsed() : -1.0f;
    const RefPtr<BaseNode> cloud = RefPtr<BaseNode>::share(flown >= 0.0f ? m_cloudEffect : nullptr);
    // m_animSwitching is true only while the children's states are being stopped.
    m_animSwitching = true;
    stopChildrenStates(false);
    m_animSwitching = false;
    setTreeState(name);
    // The flight is restored only if the cloud is still this client's child and still its cloud
    // effect, and it resumes at the elapsed time.
    if (cloud && cloud->getParent() == this && m_cloudEffect == cloud.get()) {
        cloud->setState(clientNames().moveTo);
        if (flown > 0.0f) flight->reset(flown, true);
    }
}

bool GClientNode::onAnimationStarted(CEventNodeTreeStateStarted* event) {
    // Only this node's own starts count: each one re-places the client and records the name that
    // setMouseOverAnimation compares against.
    if (event->getNode() != this) return false;
    placeAtLocation();
    m_currentAnimation = event->getStateName();
    return true;
}

void GClientNode::playStandAnimation() {
    if (!m_lockedAnimation.isEmpty()) return;
    // Below 2 hearts, the Less2Hearts variants replace Stand.
    playAnimation(m_hearts < 2.0f ? clientNames().less2Hearts : clientNames().stand);
}

void GClientNode::playIdleAnimation() {
    // Idle is skipped while an animation is locked, while hovered, while stopped, or while waiting
    // for an item.
    if (!m_lockedAnimation.isEmpty() || isHovered() || m_state == Stopped || m_state == WantsItem ||
        m_state == WaitingForItem)
        return;
    playAnimation(m_hearts < 2.0f ? clientNames().less2Hearts1 : clientNames().stand1);
}

void GClientNode::playWantItemAnimation() {
    if (!m_lockedAnimation.isEmpty()) return;
    playAnimation(clientNames().wantItem);
}

NameId GClientNode::cueByGender(NameId man, NameId woman) const {
    // A client without a config counts as a man.
    const bool isMan = m_config == nullptr || m_config->IsMan;
    return isMan ? man : woman;
}

void GClientNode::playMoodAnimation(bool happy, bool lock) {
    const ClientNames& n = clientNames();
    NameId name;
    // Upset is used at 2 or more hearts or in the item states; otherwise Less2Hearts1. The lock is
    // stored first, so later stand, idle and want-item calls return early.
    if (happy)
        name = n.happy;
    else if (m_hearts >= 2.0f || m_state == WantsItem || m_state == WaitingForItem)
        name = n.upset;
    else
        name = n.less2Hearts1;
    if (lock) m_lockedAnimation = name;
    if (happy) {
        playCue(cueByGender(kCueClientHappyM, kCueClientHappyW), true);
    } else {
        CRandom* random =
            getEngineServices() != nullptr ? getEngineServices()->getRandom() : nullptr;
        // The sad cue plays when the low two bits are zero, about one time in four.
        if (random != nullptr && (random->next() & 3u) == 0)
            playCue(cueByGender(kCueClientSadM, kCueClientSadW), true);
    }
    playAnimation(name);
}

void GClientNode::playHappyMusic() {
    if (isHovered()) return;
    playAnimation(clientNames().happyMusic);
    playCue(cueByGender(kCueClientHappyM, kCueClientHappyW), true);
}

void GClientNode::setMouseOverAnimation(bool over) {
    const NameId name = over ? clientNames().mouseOver : clientNames().mouseOverKill;
    // Walks the chain from this client, stopping at the first member that is not Waiting or
    // ReadyForService, or when the walk comes back round to this client. Only the lead gets the
    // over cue.
    for (GClientNode* c = this; c != nullptr; c = c->m_follower) {
        if (c->m_state != Waiting && c->m_state != ReadyForService) break;
        if (name == c->m_currentAnimation) {
            c->m_pendingAnimation = NameId();
            c->m_pendingCue = NameId();
        } else {
            c->m_pendingAnimation = name;
            if (c->m_leader == nullptr)
                c->m_pendingCue = c->cueByGender(kCueClientOverM, kCueClientOverW);
        }
        if (c->m_follower == this) break;
    }
}

void GClientNode::startServiceAnimation(ResourceConfig* resource, float speed) {
    if (resource == nullptr) return;
    const ClientNames& n = clientNames();
    NameId name = resource->ActionAnimationName;
    // Dance becomes the chosen dance once (the choice is then cleared) or a random Dance1 to
    // Dance3; with no random source it is Dance1.
    if (name == n.dance) {
        if (!m_chosenDance.isEmpty()) {
            name = m_chosenDance;
            m_chosenDance = NameId();
        } else {
            CRandom* random =
                getEngineServices() != nullptr ? getEngineServices()->getRandom() : nullptr;
            const uint32_t draw = random != nullptr ? random->randMwc() % 3u : 0u;
            name = n.danceN[draw];
        }
    }
    ClientWishListConfig* order = currentOrder();
    // AbstractDance with a zero service time also plays the hero-serving cue.
    if (resource->Name == n.abstractDance && order != nullptr && order->ServiceTime == 0.0f)
        playCue(kCueHeroServingStarted, true);
    // While an animation is locked, the service animation and its cue wait in the pending fields
    // instead of playing.
    if (m_lockedAnimation.isEmpty()) {
        m_pendingAnimation = NameId();
        m_pendingCue = NameId();
        if (!name.isEmpty()) playAnimation(name);
        playCue(resource->ActionCue, false);
    } else {
        m_pendingAnimation = name;
        m_pendingCue = resource->ActionCue;
    }
    m_serviceAnimation = name;
    // Every service sets the pace, so a sped-up one does not carry over to the next.
    setServiceAnimationSpeed(speed);
}

void GClientNode::setServiceAnimationSpeed(float speed) {
    if (m_serviceAnimation.isEmpty()) return;
    // The speed is applied to the KeyFrame animators of the service state on direct children only.
    for (BaseNode* child : getChildren()) {
        const NodeState* state = child->findState(m_serviceAnimation);
        const uint32_t count = state != nullptr ? state->getAnimatorCount() : 0;
        for (uint32_t i = 0; i < count; ++i) {
            if (auto* frames = kindCast<KeyFrame>(state->getAnimator(i))) frames->setSpeed(speed);
        }
    }
}

void GClientNode::playGoodbye() {
    // Zero hearts means the sad goodbye plus an angry-leaving cue; the place plays CheckOut in
    // both cases.
    if (m_hearts != 0.0f) {
        m_goodbyeAnimation = clientNames().goodBye;
    } else {
        m_goodbyeAnimation = clientNames().goodByeSad;
        playCue(cueByGender(kCueClientGoneAngryM, kCueClientGoneAngryW), true);
    }
    if (m_location != nullptr) m_location->setTreeState(clientNames().checkOut);
    playAnimation(m_goodbyeAnimation);
}

void GClientNode::endActivity() {
    m_activity = NameId();
}

// ---- placement and groups -----------------------------------------------------------------------

void GClientNode::placeAtLocation() {
    if (m_location == nullptr) return;
    GGameLevelScene* level = getLevelScene();
    // A client being dragged is left where the drag put her.
    if (level != nullptr && level->getDraggedClient() == this) return;
    const vector3d& base = m_location->getPosition();
    vector2d offset;
    vector3d rotation = getRotation();
    // Clients being served use the action mount point and rotation; other clients use the client
    // mount point with rotation zeroed.
    if (m_state == ServedByStaff || m_state == SelfServing) {
        offset = m_location->getActionClientMountPoint(this);
        rotation.z = m_location->getActionClientRotation(this);
    } else {
        offset = m_location->getClientMountPoint(this);
        rotation = vector3d();
    }
    setRotation(rotation);
    placeAt(vector2d(base.x + offset.x, base.y + offset.y));
}

// Only the position is set, from the client mount point; rotation is left as it is.
void GClientNode::placeAtLocationOf(GLocationNode* location) {
    if (location == nullptr) return;
    const vector3d& base = location->getPosition();
    const vector2d offset = location->getClientMountPoint(this);
    placeAt(vector2d(base.x + offset.x, base.y + offset.y));
}

void GClientNode::placeFollowers() {
    uint32_t guard = 0;
    // Each follower is set at +25, +14, +10 from the client before her, so the third client in a
    // chain sits at +50, +28, +20 from the lead. Common orders are refreshed for each member along
    // the way.
    for (GClientNode* c = this; c != nullptr && guard < 64; c = c->m_follower, ++guard) {
        c->updateCommonOrders();
        if (c->m_follower != nullptr) {
            vector3d position = c->getPosition();
            position.x += 25.0f;
            position.y += 14.0f;
            position.z += 10.0f;
            c->m_follower->setPosition(position);
        }
    }
}

void GClientNode::setFollower(GClientNode* follower) {
    // Clearing detaches the whole tail: each old follower loses her leader and, recursively, her
    // own follower.
    if (follower == nullptr && m_follower != nullptr) {
        GClientNode* old = m_follower;
        m_follower = nullptr;
        old->m_leader = nullptr;
        old->setFollower(nullptr);
        return;
    }
    m_follower = follower;
    if (follower != nullptr) follower->m_leader = this;
}

// The walk starts at the follower, so a client is not her own follower unless the chain loops.
bool GClientNode::hasFollower(const GClientNode* client) const {
    uint32_t guard = 0;
    for (const GClientNode* c = m_follower; c != nullptr && guard < 64;
         c = c->m_follower, ++guard) {
        if (c == client) return true;
    }
    return false;
}

namespace {

// Maps the abstract names onto the concrete ones, so AbstractDance and Dance count as the same
// order.
NameId abstractOf(NameId name) {
    const ClientNames& n = clientNames();
    if (name == n.abstractDance) return n.dance;
    if (name == n.abstractFitness) return n.fitness;
    return name;
}

}  // namespace

void GClientNode::updateCommonOrders() {
    m_commonOrders.clear();
    // Only a lead with followers and no drop target gets common orders. Order i is kept when every
    // follower has a matching non-empty order; for example, a lead with [AbstractDance, Fitness]
    // and a follower with [Dance] gives {0}.
    if (m_follower != nullptr && m_dropTarget == nullptr && m_currentGroup != nullptr) {
        const auto& orders = m_currentGroup->getChildren();
        for (uint32_t i = 0; i < orders.size(); ++i) {
            const NameId mine = abstractOf(orders[i]->Name);
            if (orders[i]->Name.isEmpty()) continue;
            bool everyone = true;
            uint32_t guard = 0;
            for (GClientNode* f = m_follower; f != nullptr && guard < 64;
                 f = f->m_follower, ++guard) {
                bool has = false;
                if (f->m_currentGroup != nullptr) {
                    for (const auto& other : f->m_currentGroup->getChildren())
                        if (!other->Name.isEmpty() && abstractOf(other->Name) == mine) has = true;
                }
                if (!has) everyone = false;
            }
            if (everyone) m_commonOrders.push_back(static_cast<int32_t>(i));
        }
    }
    // Every chain member's icons and hearts are redrawn, whether or not common orders were
    // computed.
    uint32_t guard = 0;
    for (GClientNode* c = this; c != nullptr && guard < 64; c = c->m_follower, ++guard) {
        c->refreshWantIcons(false);
        c->updateHeartIcons();
    }
}

}  // namespace velmora
