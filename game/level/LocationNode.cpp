/*
 * A club location that serves clients and holds provided resources. These run down with each
 * service and are refilled by a staff recharge phase followed by a self recharge phase.
 * setLocationConfig must come before setLevelScene, which copies the configured resources and
 * starts the state machine. OnUpdate advances the recharge and action-animation timers, while
 * staff, clients and the level drive startAction, onServiceEnded, startRecharge and the client
 * list. instantiateTemplate caches template parts for the display methods; saveState and loadState
 * write and restore state, resources and the links to clients and staff.
 */
#include "game/level/LocationNode.h"

#include <algorithm>
#include <cmath>

#include "engine/content/PropertyValues.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "engine/scene/KeyFrameAnimator.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/ProgressBarNode.h"
#include "game/base/NodeProperties.h"
#include "game/base/SoundCues.h"
#include "game/level/ClientColors.h"
#include "game/level/ClientNode.h"
#include "game/level/ConfigReading.h"
#include "game/level/GameLevelScene.h"
#include "game/level/GameMessages.h"
#include "game/level/HeroNode.h"
#include "game/level/SavedStateXml.h"
#include "game/level/StaffNode.h"

namespace velmora {

using namespace vyk;

namespace {

// Name ids built once, on the first call of names(), and shared by every location.
struct LocationNames {
    NameId normal{"Normal"};
    NameId action{"Action"};
    NameId stopAction{"StopAction"};
    NameId dirty{"Dirty"};
    NameId wantRecharge{"WantRecharge"};
    NameId recharging{"Recharging"};
    NameId rechargeEnded{"RechargeEnded"};
    NameId colorPart{kColourPart};
    NameId indicators{kIndicatorRow};
    NameId colorMatch{"ColorMatch"};
    NameId queueIndex{"QueueIndex"};
    NameId rechargeProgress{"RechargeProgress"};
    NameId items{"Items"};
    NameId capacityIcons{"CapacityIcons"};
    NameId neutral{kColourPartStates[0]};
    NameId colored{kColourPartStates[1]};
    NameId blink{"Blink"};
    NameId appear{kIndicatorStates[0]};
    NameId disappear{kIndicatorStates[1]};
    NameId text{"Text"};
    NameId anim{"Anim"};
    NameId anim2{"Anim2"};
    NameId anim3{"Anim3"};
    NameId anim4{"Anim4"};
    NameId hlDraggingOn{kDragHighlightStates[static_cast<uint32_t>(DragHighlight::DraggingOn)]};
    NameId hlPlacedOn{kDragHighlightStates[static_cast<uint32_t>(DragHighlight::PlacedOn)]};
    NameId hlOff{kDragHighlightStates[static_cast<uint32_t>(DragHighlight::Off)]};
    NameId speedUpBegin{kSpeedUpStates[0]};
    NameId speedUpEnd{kSpeedUpStates[1]};
    std::array<NameId, kAbilityIndicators.size()> abilities{
        NameId(kAbilityIndicators[0]), NameId(kAbilityIndicators[1]), NameId(kAbilityIndicators[2]),
        NameId(kAbilityIndicators[3])};
    NameId img{"Img"};
};

const LocationNames& names() {
    static const LocationNames n;
    return n;
}

// Prefix plus number as a state name: ("Capacity", 3) gives "Capacity3".
NameId numbered(const char* prefix, int32_t number) {
    string name(prefix);
    name.appendInt(number);
    return NameId(name);
}

// Names separated by ';', trimmed, empty parts skipped.
array<NameId> splitNames(const stringw& text) {
    return parseNameList(narrowText(text));
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GLocationNode, kNodeTypeIdObjectNode, kNodeTypeIdControlNode)

GLocationNode::GLocationNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GObjectNode(key, parent, sceneManager) {}

GLocationNode::~GLocationNode() = default;

// Declares one integer property, "Level", bound to m_level with default 0.
const auto& GLocationNode::properties() {
    static const auto declared =
        declareNodeProperties(nodeProperty<CPropertyDataInt, &GLocationNode::m_level>("Level", 0));
    return declared;
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GLocationNode, GObjectNode)

// ---- template binding and display -----------------------------------------------------------

void GLocationNode::instantiateTemplate() {
    // Without a scene manager nothing happens, and the cached parts keep pointing where they did.
    if (getSceneManager() == nullptr) return;
    GObjectNode::instantiateTemplate();
    // Cleared after the base rebuilt the template, so a part missing from the new tree stays null
    // instead of pointing into the old one.
    m_colorPart = nullptr;
    m_colorMatch = nullptr;
    m_indicators = nullptr;
    m_queueIndex = nullptr;
    m_rechargeProgress = nullptr;
    m_items.clear();
    ControlNode* root = getTemplateRoot();
    // With no template root, the parts stay null and the capacity icons are left as they were.
    if (root == nullptr) return;
    setTreeState(names().normal);
    m_colorPart = root->findChild(names().colorPart, 0);
    m_indicators = root->findChild(names().indicators, 0);
    if (m_indicators != nullptr) {
        m_colorMatch = m_indicators->findChild(names().colorMatch, 0);
        if (m_colorMatch != nullptr) m_colorMatch->setVisible(false);
    }
    m_queueIndex = root->findChild(names().queueIndex, 0);
    // Position 0 empties the hero queue list and hides its icon.
    addHeroQueueIcon(0);
    BaseNode* progress = root->findChild(names().rechargeProgress, 0);
    if (progress != nullptr && progress->isKindOf(kNodeTypeIdBaseProgressBarNode))
        m_rechargeProgress = static_cast<BaseProgressBarNode*>(progress);
    // Brings the new bar in line with the current state at once.
    updateRechargeProgress();
    if (BaseNode* items = root->findChild(names().items, 0)) {
        for (BaseNode* item : items->getChildren())
            m_items.push_back(item);
    }
    // The capacity icons are cloned once and kept across later template rebuilds, so a new clone
    // comes only after releaseCapacityIcons.
    if (m_capacityIcons == nullptr) {
        TemplateCollectionNode* templates = getSceneManager()->getTemplateCollection();
        BaseNode* prototype =
            templates != nullptr ? templates->findTemplate(names().capacityIcons) : nullptr;
        // Both early returns skip updateCapacity; the node keeps its last capacity state.
        if (prototype == nullptr) return;
        BaseNode* icons = prototype->clone(this, getSceneManager());
        if (icons == nullptr) return;
        // Made at run time: neither copied with the location nor written to a scene file.
        icons->setGhost(true);
        icons->setCanBeHit(false);
        m_capacityIcons = icons;
    }
    // The icons take the position of the template's own CapacityIcons marker; a template without
    // one gets no icons at all.
    if (BaseNode* place = root->findChild(names().capacityIcons, 1)) {
        m_capacityIcons->setPosition(place->getPosition());
    } else {
        releaseCapacityIcons();
    }
    updateCapacity();
}

// The member is cleared before removal, so later updates skip the icons and the next
// instantiateTemplate clones fresh ones.
void GLocationNode::releaseCapacityIcons() {
    if (m_capacityIcons == nullptr) return;
    BaseNode* icons = m_capacityIcons;
    m_capacityIcons = nullptr;
    removeChild(icons);
}

void GLocationNode::updateState() {
    GObjectNode::updateState();
    for (GClientNode* client : m_clients)
        client->refreshDisplay();
}

void GLocationNode::setTreeStateWithColor(NameId state) {
    setTreeState(state);
    if (m_colorPart != nullptr) m_colorPart->setTreeState(state);
}

// In shop mode, only the configured maximum of the first resource is shown, on the icons only. In
// play, only the first resource is shown, truncated: 2.7 shows "Capacity2". m_shownCapacity skips
// repeated states; setting it to -1 forces a refresh.
void GLocationNode::updateCapacity() {
    if (isShopMode()) {
        ObjectConfigurations* configs = getObjectConfigurations();
        LocationConfig* config =
            configs != nullptr ? configs->findLocation(getTemplateName()) : nullptr;
        if (config != nullptr && !config->ProvidedResources.empty() && m_capacityIcons != nullptr) {
            const int32_t maximum = config->ProvidedResources[0].maxAmount;
            m_capacityIcons->setTreeState(numbered("Capacity", maximum));
            m_capacityIcons->setTreeState(numbered("MaxCapacity", maximum));
        }
        return;
    }
    if (m_providedResources.empty()) {
        m_shownCapacity = 0;
        setTreeState(numbered("Capacity", 0));
        return;
    }
    const ProvidedResource& first = m_providedResources[0];
    const int32_t amount = truncateToInt32(first.currentAmount);
    if (amount == m_shownCapacity) return;
    m_shownCapacity = amount;
    const NameId state = numbered("Capacity", amount);
    setTreeState(state);
    if (m_capacityIcons != nullptr) {
        // A resource holding at most one unit hides the icons and keeps only the node's own state.
        if (first.maxAmount < 2) {
            m_capacityIcons->setVisible(false);
        } else {
            m_capacityIcons->setVisible(true);
            m_capacityIcons->setTreeState(state);
        }
    }
}

// The bar spans both phases because OnUpdate moves from the staff to the self phase without
// setState, so m_stateTime keeps counting across them. With times 1500 and 500, the bar is full at
// 2000.
void GLocationNode::updateRechargeProgress() {
    if (m_rechargeProgress == nullptr) return;
    if (m_state == kLocationRechargeStaff || m_state == kLocationRechargeSelf) {
        m_rechargeProgress->setVisible(true);
        m_rechargeProgress->setMaxValue(static_cast<float>(m_staffRechargeTime) +
                                        static_cast<float>(m_selfRechargeTime));
        m_rechargeProgress->setValue(static_cast<float>(m_stateTime));
        return;
    }
    m_rechargeProgress->setVisible(false);
    // A location that wants a recharge keeps a hidden bar at 0 for the next start.
    if (m_state == kLocationWantsRecharge) m_rechargeProgress->setValue(0.0f);
}

// An indicator that is already visible keeps its animation; a newly shown one plays Appear and
// joins the row at once.
void GLocationNode::showIndicator(NameId name) {
    if (m_indicators == nullptr) return;
    BaseNode* indicator = m_indicators->findChild(name, 0);
    if (indicator == nullptr || indicator->isVisible()) return;
    indicator->setState(names().appear);
    indicator->setVisible(true);
    layoutIndicators();
}

// A named indicator only plays Disappear here and arms a 500 ms timer; OnUpdate lays the row out
// again when it runs out. An empty name sends every visible indicator except the colour match to
// Disappear, with no timer and no relayout.
void GLocationNode::hideIndicator(NameId name) {
    if (m_indicators == nullptr) return;
    if (!name.isEmpty()) {
        BaseNode* indicator = m_indicators->findChild(name, 0);
        if (indicator == nullptr || !indicator->isVisible()) return;
        indicator->setState(names().disappear);
        m_indicatorTimer = 500;
        return;
    }
    for (BaseNode* indicator : m_indicators->getChildren()) {
        if (indicator == m_colorMatch || !indicator->isVisible()) continue;
        indicator->setState(names().disappear);
    }
}

void GLocationNode::showAbility(AbilityIndicator which) {
    showIndicator(names().abilities[static_cast<uint32_t>(which)]);
}

void GLocationNode::hideAbility(AbilityIndicator which) {
    hideIndicator(names().abilities[static_cast<uint32_t>(which)]);
}

void GLocationNode::showSpeedUp(bool on) {
    setTreeState(on ? names().speedUpBegin : names().speedUpEnd);
}

// Children after the first are laid out right to left, one width apart and 2 apart in depth. With
// width 40, x runs 20, -20, -60. A visible colour match shifts the row one width left and starts
// depth at 2. Hidden indicators are laid out too, at the end of the row.
void GLocationNode::layoutIndicators() {
    if (m_indicators == nullptr) return;
    const vector3d bounds = m_indicators->getBounds();
    float x = bounds.x / 2.0f;
    const float y = bounds.y / 2.0f;
    float z = 0.0f;
    if (m_colorMatch != nullptr && m_colorMatch->isVisible()) {
        x = -bounds.x / 2.0f;
        z = 2.0f;
    }
    // Visible indicators move ahead of hidden ones; the first child keeps its place.
    array<BaseNode*> order = m_indicators->getChildren();
    // Each hidden slot swaps with the next visible one. [first, H1, V1, H2, V2] becomes [first,
    // V1, V2, H2, H1]. Only this local copy is reordered, not the children.
    for (uint32_t p = 1; p < order.size(); ++p) {
        if (order[p]->isVisible()) continue;
        for (uint32_t q = p + 1; q < order.size(); ++q) {
            if (!order[q]->isVisible()) continue;
            BaseNode* hidden = order[p];
            order[p] = order[q];
            order[q] = hidden;
            break;
        }
    }
    for (uint32_t p = 1; p < order.size(); ++p) {
        order[p]->setPosition(vector3d(x, y, z));
        x -= bounds.x;
        z += 2.0f;
    }
}

// The cached flag skips repeated calls. setPlacedHighlight neither reads nor changes it.
void GLocationNode::setDraggingHighlight(bool on) {
    if (on == m_draggingHighlight) return;
    m_draggingHighlight = on;
    setTreeState(on ? names().hlDraggingOn : names().hlOff);
}

void GLocationNode::setPlacedHighlight(bool on) {
    setTreeState(on ? names().hlPlacedOn : names().hlOff);
}

// Only the count of pushed positions is used: the first n Img children are shown, and clones fill
// up to four icons. Clone i is offset from the first by 0.3·i of its width, 0.2·i of its height
// and 0.01·i in depth, and shrunk by 0.1·i in x and y. So i 2 moves 0.6 widths and scales down
// 0.2.
void GLocationNode::addHeroQueueIcon(int32_t position) {
    if (m_queueIndex == nullptr) return;
    if (position == 0) {
        m_queuePositions.clear();
        m_queueIndex->setVisible(false);
        return;
    }
    m_queueIndex->setVisible(true);
    m_queuePositions.push_back(position);
    const uint32_t n = m_queuePositions.size();
    array<BaseNode*> icons;
    for (BaseNode* child : m_queueIndex->getChildren())
        if (child->getName() == names().img) icons.push_back(child);
    if (icons.empty()) return;
    for (uint32_t i = 0; i < icons.size(); ++i)
        icons[i]->setVisible(i < n);
    BaseNode* first = icons[0];
    const vector3d bounds = first->getBounds();
    for (uint32_t i = icons.size(); i < n && i < 4; ++i) {
        BaseNode* icon = first->clone(m_queueIndex, getSceneManager());
        if (icon == nullptr) break;
        const float f = static_cast<float>(i);
        icon->setPosition(first->getPosition() -
                          vector3d(bounds.x * f * 0.3f, bounds.y * f * 0.2f, f * 0.01f));
        const vector3d scale = first->getScale();
        icon->setScale(vector3d(scale.x - 0.1f * f, scale.y - 0.1f * f, scale.z));
        icon->setVisible(true);
    }
}

void GLocationNode::showUpgradeUi(bool on, const UpgradeEntry* entry) {
    // Opening the upgrade UI hides the recharge bar; closing it leaves the bar hidden until the
    // next updateRechargeProgress.
    if (on && m_rechargeProgress != nullptr) m_rechargeProgress->setVisible(false);
    GObjectNode::showUpgradeUi(on, entry);
    updateCapacity();
}

namespace {

// The blink of a new colour streak alternates from the colour the place had to its new one: the
// even key frames of the state's first animator get the old colour, the odd ones the new.
void recolorBlink(BaseNode* part, const color& from, const color& to) {
    // Even key frames of the Blink state's first animator get the old colour, odd ones the new, so
    // four frames blink old, new, old, new. Both packed and float colour values are rewritten;
    // other values and empty slots are untouched.
    const NodeState* blink = part->findState(names().blink);
    auto* frames = blink != nullptr && blink->getAnimatorCount() > 0
                       ? kindCast<KeyFrame>(blink->getAnimator(0))
                       : nullptr;
    if (frames == nullptr) return;
    for (uint32_t k = 0; k < frames->getFrameCount(); ++k) {
        const color& wanted = k % 2 == 0 ? from : to;
        const KeyFrameRecord& frame = frames->getFrame(k);
        for (uint32_t p = 0; p < frame.values.size(); ++p) {
            const IPropertyData* value = frame.values[p].get();
            if (value == nullptr) continue;
            if (value->getTypeId() == kPropertyTypeColor) {
                frames->setFrameValue(k, p, makeColorProperty(wanted));
            } else if (value->getTypeId() == kPropertyTypeColorf) {
                colorf asFloat;
                asFloat.fromArgb(wanted);
                frames->setFrameValue(
                    k, p, RefPtr<IPropertyData>::adopt(new CPropertyDataColorf(asFloat)));
            }
        }
    }
}

}  // namespace

// Repeating the same non-zero colour raises the streak; any other colour, or 0 again, resets it to
// 1. Colours 2, 2, 2 give streaks 1, 2, 3: a blink, then "x2" with Anim2, then "x3" with Anim3.
void GLocationNode::setColor(int32_t colorIndex) {
    if (colorIndex == m_colorIndex && colorIndex != 0)
        ++m_colorStreak;
    else
        m_colorStreak = 1;
    // The old colour is taken before the base setColor replaces it.
    const color oldColor = clientColorArgb(getColor());
    const color newColor = clientColorArgb(colorIndex);
    GObjectNode::setColor(colorIndex);
    if (m_colorPart != nullptr) {
        m_colorPart->setTreeState(colorIndex == 0 ? names().neutral : names().colored);
        m_colorPart->setTintColor(newColor);
        // The blink plays only on a colour change; a continued streak keeps the part steady.
        if (m_colorStreak == 1) {
            recolorBlink(m_colorPart, oldColor, newColor);
            m_colorPart->setState(names().blink);
        }
    }
    if (m_colorMatch == nullptr) return;
    if (m_colorStreak < 2) {
        hideIndicator(names().colorMatch);
        return;
    }
    if (m_colorStreak == 2) showIndicator(names().colorMatch);
    if (BaseNode* text = m_colorMatch->findChild(names().text, 1)) {
        if (text->isKindOf(kNodeTypeIdTextNode)) {
            stringw label(u"x");
            label.appendInt(m_colorStreak);
            static_cast<TextNode*>(text)->setText(label);
        }
    }
    if (BaseNode* tint = m_colorMatch->findChild(names().colorPart, 1))
        tint->setTintColor(newColor);
    m_colorMatch->setVisible(true);
    switch (m_colorStreak) {
        case 2:
            playCue(kCueBonusColor1, true);
            m_colorMatch->setTreeState(names().anim2);
            break;
        case 3:
            playCue(kCueBonusColor2, true);
            m_colorMatch->setTreeState(names().anim3);
            break;
        case 4:
            playCue(kCueBonusColor3, true);
            m_colorMatch->setTreeState(names().anim4);
            break;
        // From a streak of 5 on, each step plays Anim and passes false with the third cue.
        default:
            playCue(kCueBonusColor3, false);
            m_colorMatch->setTreeState(names().anim);
            break;
    }
}

// ---- level set-up and the state machine -------------------------------------------------------

void GLocationNode::setLocationConfig(LocationConfig* config) {
    // Shares ownership of the config; it must be set before setLevelScene.
    m_config = RefPtr<LocationConfig>::share(config);
}

// Without a config, the scene is set but no resources, state or updater follow. Each resource
// starts at its initialAmount. One starting at 0 puts the location in WantsRecharge, and a zero
// staff time starts the recharge at once with no recharger.
void GLocationNode::setLevelScene(GGameLevelScene* scene) {
    GObjectNode::setLevelScene(scene);
    if (m_config == nullptr) return;
    m_providedResources = m_config->ProvidedResources;
    for (ProvidedResource& resource : m_providedResources)
        resource.currentAmount = static_cast<float>(resource.initialAmount);
    setState(kLocationReady);
    if (!m_config->ProvidedResources.empty()) {
        showRechargeEnded();
        bool empty = false;
        for (const ProvidedResource& resource : m_providedResources)
            if (resource.currentAmount == 0.0f) empty = true;
        if (empty) {
            setState(kLocationWantsRecharge);
            if (m_config->StaffRechargeTime == 0) startRecharge(nullptr);
        }
    }
    if (m_capacityIcons != nullptr && !m_providedResources.empty() &&
        m_providedResources[0].maxAmount > 0)
        m_capacityIcons->setTreeState(numbered("MaxCapacity", m_providedResources[0].maxAmount));
    // -1 forces updateCapacity to set the state even when the amount matches the old one.
    m_shownCapacity = -1;
    updateCapacity();
    setUpdater(findSceneUpdater());
}

// The state time resets even for the same state. The parent is told only of a real change, and the
// message reference is dropped after sending.
void GLocationNode::setState(int32_t state) {
    const int32_t old = m_state;
    m_state = state;
    m_stateTime = 0;
    if (state != old) {
        GLocationStateChangedMessage* message = new GLocationStateChangedMessage(this, state, old);
        sendToParent(this, message);
        message->drop();
    }
    switch (state) {
        case kLocationReady:
            // A location cleaned by a finished recharge is no longer dirty.
            if (old == kLocationRechargeSelf && m_dirty) m_dirty = false;
            setTreeStateWithColor(names().stopAction);
            break;
        case kLocationWantsRecharge:
            // Dirt shows as Dirty instead of WantRecharge.
            setTreeState(m_dirty ? names().dirty : names().wantRecharge);
            updateRechargeProgress();
            break;
        case kLocationRechargeStaff:
            setTreeStateWithColor(names().stopAction);
            showRecharging();
            updateRechargeProgress();
            break;
        default:
            break;
    }
}

void GLocationNode::showRecharging() {
    setTreeState(names().recharging);
}

void GLocationNode::showRechargeEnded() {
    setTreeState(names().rechargeEnded);
}

// Only a Ready location starts; the argument is ignored.
void GLocationNode::startAction(NameId) {
    if (m_state != kLocationReady) return;
    setTreeStateWithColor(names().action);
    setState(kLocationAction);
    if (m_config != nullptr) playCue(m_config->ActionCue, true);
}

// A resource with an action animation time keeps the location in ActionAnimation until OnUpdate
// consumes it; otherwise it is consumed now.
void GLocationNode::onServiceEnded(NameId resource) {
    if (m_state != kLocationAction) return;
    ObjectConfigurations* configs = getObjectConfigurations();
    ResourceConfig* config = configs != nullptr ? configs->findResource(resource) : nullptr;
    if (config != nullptr && config->ActionAnimationTime > 0) {
        m_actionResource = resource;
        m_actionTime = config->ActionAnimationTime;
        setState(kLocationActionAnimation);
        return;
    }
    consumeResource(resource);
}

void GLocationNode::consumeResource(NameId resource) {
    bool runOut = false;
    for (ProvidedResource& provided : m_providedResources) {
        if (provided.name != resource || provided.maxAmount <= 0) continue;
        provided.currentAmount -= 1.0f;
        if (provided.currentAmount <= 0.0f) {
            provided.currentAmount = 0.0f;
            runOut = true;
        }
    }
    updateCapacity();
    if (!runOut) {
        setState(kLocationReady);
        return;
    }
    setState(kLocationWantsRecharge);
    // A zero staff time goes straight to the recharge, with no recharger.
    if (m_config != nullptr && m_config->StaffRechargeTime == 0) startRecharge(nullptr);
}

// Only a Ready, non-swapping location with a positive DirtyProbability rolls. Dividing by 2^32
// maps next() into [0, 1), so probability 0.25 makes a quarter of draws dirty. Each roll
// overwrites m_dirty, so a clean roll also clears earlier dirt. The dirt takes effect in
// onClientsEmptied.
void GLocationNode::rollDirty(NameId) {
    if (m_state != kLocationReady || m_swapping || m_config == nullptr ||
        m_config->DirtyProbability <= 0.0f)
        return;
    CRandom* random = getEngineServices() != nullptr ? getEngineServices()->getRandom() : nullptr;
    if (random == nullptr) return;
    const double draw = static_cast<double>(random->next()) * (1.0 / 4294967296.0);
    m_dirty = draw < static_cast<double>(m_config->DirtyProbability);
}

// True when waiting for a recharge, or when any limited resource is below its maximum, outside the
// recharge phases themselves.
bool GLocationNode::needsRecharge() const {
    if (m_state == kLocationWantsRecharge) return true;
    if (m_state == kLocationRechargeStaff || m_state == kLocationRechargeSelf) return false;
    for (const ProvidedResource& provided : m_providedResources)
        if (provided.maxAmount > 0 &&
            provided.currentAmount < static_cast<float>(provided.maxAmount))
            return true;
    return false;
}

namespace {

// Scales a configured phase time, rounding half up, but never to 0 while it is configured: 3000 ×
// 0.25 gives 750, and 1 × 0.3 gives 1.
int32_t scaledPhase(int32_t configured, float fraction) {
    int32_t time =
        static_cast<int32_t>(std::floor(static_cast<float>(configured) * fraction + 0.5f));
    if (time == 0 && configured > 0) time = 1;
    return time;
}

}  // namespace

bool GLocationNode::startRecharge(GStaffNode* recharger) {
    if (!needsRecharge()) return false;
    m_recharger = recharger;
    float fraction = 1.0f;
    // The fraction comes from the first resource below its maximum: 1 of 4 gives 0.75, so a staff
    // time of 2000 becomes 1500. With nothing missing, as for a dirty location with full
    // resources, both phases take their full configured time.
    for (const ProvidedResource& provided : m_providedResources) {
        if (provided.maxAmount > 0 &&
            provided.currentAmount < static_cast<float>(provided.maxAmount)) {
            fraction = 1.0f - provided.currentAmount / static_cast<float>(provided.maxAmount);
            break;
        }
    }
    const int32_t staffTime = m_config != nullptr ? m_config->StaffRechargeTime : 0;
    const int32_t selfTime = m_config != nullptr ? m_config->SelfRechargeTime : 0;
    m_staffRechargeTime = scaledPhase(staffTime, fraction);
    m_selfRechargeTime = scaledPhase(selfTime, fraction);
    setState(kLocationRechargeStaff);
    // recharger may be null for a self refill; the recharge always starts in the staff phase, even
    // with a staff time of 0.
    if (m_config != nullptr) playCue(m_config->RechargingCue, true);
    return true;
}

void GLocationNode::rechargeFully() {
    for (ProvidedResource& provided : m_providedResources)
        if (provided.maxAmount > 0) provided.currentAmount = static_cast<float>(provided.maxAmount);
    setState(kLocationReady);
    updateCapacity();
    updateRechargeProgress();
}

bool GLocationNode::OnUpdate(int32_t elapsed) {
    GGameLevelScene* level = getLevelScene();
    // While the level is paused, nothing advances, including the state time.
    if (level != nullptr && level->isPaused()) return true;
    m_stateTime += elapsed;
    if (getParent() == nullptr) return false;
    // The timer is set to -1 on expiry, so the relayout runs once per hideIndicator.
    if (m_indicatorTimer > 0) {
        m_indicatorTimer -= elapsed;
        if (m_indicatorTimer < 0) {
            m_indicatorTimer = -1;
            layoutIndicators();
        }
    }
    if (m_state == kLocationRechargeStaff && m_stateTime >= m_staffRechargeTime) {
        // A self-refill has no recharger to tell.
        if (GStaffNode* recharger = m_recharger) {
            // The member is cleared before the call, so the recharger's handling sees no recharger
            // here.
            m_recharger = nullptr;
            recharger->onRechargeDone(this);
        }
        // Unless the recharger's next step changed the state meanwhile.
        if (m_state == kLocationRechargeStaff) m_state = kLocationRechargeSelf;
    } else if (m_state == kLocationRechargeStaff || m_state == kLocationRechargeSelf) {
        // Before the scaled total ends, each limited resource rises by elapsed / unscaled total ×
        // maximum. With a configured 4000 ms and maximum 4, each 100 ms adds 0.1, so starting at 1
        // of 4 over a scaled 3000 ms reaches 4 at the end. Values are clamped at the maximum.
        const int32_t total = m_staffRechargeTime + m_selfRechargeTime;
        if (m_stateTime < total) {
            const float configured =
                m_config != nullptr
                    ? static_cast<float>(m_config->StaffRechargeTime + m_config->SelfRechargeTime)
                    : 0.0f;
            for (ProvidedResource& provided : m_providedResources) {
                const float maximum = static_cast<float>(provided.maxAmount);
                if (provided.maxAmount <= 0 || provided.currentAmount >= maximum) continue;
                if (configured > 0.0f)
                    provided.currentAmount += static_cast<float>(elapsed) / configured * maximum;
                if (provided.currentAmount > maximum) provided.currentAmount = maximum;
            }
        } else if (m_state == kLocationRechargeSelf) {
            for (ProvidedResource& provided : m_providedResources)
                if (provided.maxAmount > 0)
                    provided.currentAmount = static_cast<float>(provided.maxAmount);
            showRechargeEnded();
            updateCapacity();
            if (m_config != nullptr) playCue(m_config->RechargedCue, true);
            setState(kLocationReady);
        }
    } else {
        // Other states do no display work here.
        if (m_state == kLocationActionAnimation && m_stateTime >= m_actionTime)
            consumeResource(m_actionResource);
        return true;
    }
    updateCapacity();
    updateRechargeProgress();
    return true;
}

// ---- clients ------------------------------------------------------------------------------------

bool GLocationNode::isClientHeld() const {
    return false;
}

// Returns the client's index, the existing one for a duplicate, so each client is listed once.
int32_t GLocationNode::addClient(GClientNode* client) {
    for (uint32_t i = 0; i < m_clients.size(); ++i)
        if (m_clients[i] == client) return static_cast<int32_t>(i);
    m_clients.push_back(client);
    return static_cast<int32_t>(m_clients.size()) - 1;
}

// An empty list calls onClientsEmptied even when the client was not listed.
void GLocationNode::removeClient(GClientNode* client) {
    for (uint32_t i = 0; i < m_clients.size(); ++i) {
        if (m_clients[i] != client) continue;
        m_clients.erase(i);
        break;
    }
    if (m_clients.empty()) onClientsEmptied();
}

void GLocationNode::onClientsEmptied() {
    m_clients.clear();
    // Dirt from rollDirty takes effect when the last client leaves: a Ready, non-swapping location
    // goes to WantsRecharge and shows Dirty.
    if (m_state == kLocationReady && m_dirty && !m_swapping) setState(kLocationWantsRecharge);
}

bool GLocationNode::isFree() const {
    return m_clients.empty() && m_state == kLocationReady && isEnabled();
}

void GLocationNode::getOfferedItem(NameId& item) const {
    item = NameId();
}

bool GLocationNode::selectItem(GStaffNode*, NameId) {
    return true;
}

void GLocationNode::resetItem(GStaffNode*, NameId, bool) {}

// Uses the configured resource list, not the run-time copy; true when any of them converts from
// another item.
bool GLocationNode::providesConvertedItem() const {
    ObjectConfigurations* configs = getObjectConfigurations();
    if (m_config == nullptr || configs == nullptr) return false;
    for (const ProvidedResource& provided : m_config->ProvidedResources) {
        ResourceConfig* resource = configs->findResource(provided.name);
        if (resource != nullptr && !resource->ConvertsFrom.isEmpty()) return true;
    }
    return false;
}

bool GLocationNode::acceptsItem(NameId) const {
    return false;
}

bool GLocationNode::takeItem(GStaffNode*, ResourceConfig*) {
    return false;
}

float GLocationNode::getMoneyFactor() const {
    return 1.0f;
}

bool GLocationNode::handlesOwnService() const {
    return false;
}

bool GLocationNode::isDirty() const {
    return m_dirty;
}

// Mount points and rotation come from the config per client config name, and are zero without a
// config or client.
vector2d GLocationNode::getClientMountPoint(GClientNode* client) const {
    if (m_config == nullptr || client == nullptr) return vector2d(0.0f, 0.0f);
    return m_config->getClientMountPoint(client->getConfigName());
}

vector2d GLocationNode::getActionClientMountPoint(GClientNode* client) const {
    if (m_config == nullptr || client == nullptr) return vector2d(0.0f, 0.0f);
    return m_config->getActionClientMountPoint(client->getConfigName());
}

float GLocationNode::getActionClientRotation(GClientNode* client) const {
    if (m_config == nullptr || client == nullptr) return 0.0f;
    return m_config->getActionClientRotation(client->getConfigName());
}

vector2d GLocationNode::getHeroMountPoint() const {
    return m_config != nullptr ? m_config->HeroMountPoint : vector2d(0.0f, 0.0f);
}

vector2d GLocationNode::getStaffMountPoint() const {
    return m_config != nullptr ? m_config->StaffMountPoint : vector2d(0.0f, 0.0f);
}

GClientNode* GLocationNode::findClientByName(NameId nodeName) const {
    for (GClientNode* client : m_clients)
        if (client->getName() == nodeName) return client;
    return nullptr;
}

namespace {

// Compares squared x/y distance, ignoring depth. A single client is returned unmeasured, ties keep
// the earlier client, and with several clients a squared distance of 1e9 or more is never picked,
// so the result can be null.
GClientNode* nearestOf(const array<GClientNode*>& clients, const vector3d& point) {
    if (clients.empty()) return nullptr;
    if (clients.size() == 1) return clients[0];
    GClientNode* best = nullptr;
    float bestDistance = 1e9f;
    for (GClientNode* client : clients) {
        const float dx = client->getPosition().x - point.x;
        const float dy = client->getPosition().y - point.y;
        const float distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = client;
        }
    }
    return best;
}

}  // namespace

GClientNode* GLocationNode::findNearestClient(const vector3d& point) const {
    return nearestOf(m_clients, point);
}

// Filters by client state first, then picks the nearest of those.
GClientNode* GLocationNode::findNearestClientInState(const vector3d& point,
                                                     int32_t clientState) const {
    array<GClientNode*> matching;
    for (GClientNode* client : m_clients)
        if (client->getClientState() == clientState) matching.push_back(client);
    return nearestOf(matching, point);
}

// ---- saved state --------------------------------------------------------------------------------

void GLocationNode::saveState(CXMLWriter* writer) {
    if (writer == nullptr) return;
    const stringw name = wideName(getName());
    writer->writeElement(u"Location", false, u"Name", name.c_str());
    writer->writeLineBreak();
    writeValueElement(writer, u"Color", wideInt(m_colorIndex));
    writeValueElement(writer, u"LocationState", wideInt(m_state));
    writeValueElement(writer, u"LocationStateTime", wideInt(m_stateTime));
    if (!m_clients.empty()) {
        // Names joined by ';', the separator splitNames reads back.
        string joined;
        for (uint32_t i = 0; i < m_clients.size(); ++i) {
            if (i > 0) joined.appendChar(';');
            joined.append(m_clients[i]->getName().getString());
        }
        writeValueElement(writer, u"Clients", stringw(joined.c_str()));
    }
    if (m_hero != nullptr) writeValueElement(writer, u"Hero", wideName(m_hero->getName()));
    if (m_staff != nullptr) writeValueElement(writer, u"Staff", wideName(m_staff->getName()));
    if (m_recharger != nullptr)
        writeValueElement(writer, u"Recharger", wideName(m_recharger->getName()));
    writeValueElement(writer, u"ActionAnimationRes", wideName(m_actionResource));
    writeValueElement(writer, u"ActionAnimationTime", wideInt(m_actionTime));
    writeValueElement(writer, u"StaffRechargeTime", wideInt(m_staffRechargeTime));
    writeValueElement(writer, u"SelfRechargeTime", wideInt(m_selfRechargeTime));
    if (m_config != nullptr) writeValueElement(writer, u"LocationType", wideName(m_config->Name));
    writer->writeElement(u"ProvidedResources", false);
    writer->writeLineBreak();
    for (const ProvidedResource& provided : m_providedResources) {
        const stringw resource = wideName(provided.name);
        const stringw initial = wideInt(provided.initialAmount);
        const stringw maximum = wideInt(provided.maxAmount);
        // Amounts are written as floats so that a partial recharge survives the round trip.
        const stringw amount = formatTrimmedFloat(provided.currentAmount);
        writer->writeElement(u"R", true, u"Name", resource.c_str(), u"InitialAmount",
                             initial.c_str(), u"MaxAmount", maximum.c_str(), u"Amount",
                             amount.c_str());
        writer->writeLineBreak();
    }
    writer->writeClosingTag(u"ProvidedResources");
    writer->writeLineBreak();
    // The streak comes after Color, the order loadState needs to rebuild the colour display.
    writeValueElement(writer, u"ColorMatchCounts", wideInt(m_colorStreak));
    writer->writeClosingTag(u"Location");
    writer->writeLineBreak();
}

namespace {

// A staff member (or the heroine) among the level's characters by node name; null when none is.
GStaffNode* findStaffMember(GGameLevelScene* level, NameId name) {
    if (level == nullptr || name.isEmpty()) return nullptr;
    GCharacterNode* character = level->findCharacter(name);
    if (character == nullptr || !character->isKindOf(kNodeTypeIdStaffNode)) return nullptr;
    return static_cast<GStaffNode*>(character);
}

// Only the level's heroine answers to a saved "Hero".
GStaffNode* findHeroine(GGameLevelScene* level, NameId name) {
    if (level == nullptr || name.isEmpty()) return nullptr;
    GStaffNode* hero = level->getHero();
    return hero != nullptr && hero->getName() == name ? hero : nullptr;
}

// A walking staff member stays where it stands: the walk on to its queue head after the save is
// read brings it there, rather than arriving at once.
void placeStaff(GStaffNode* staff, const vector3d& origin, const vector2d& mount) {
    // The depth follows the placed y plus 1.
    if (staff->getStaffState() == kStaffWalking) return;
    const float y = origin.y + mount.y;
    staff->setPosition(vector3d(origin.x + mount.x, y, y + 1.0f));
}

}  // namespace

void GLocationNode::loadState(CXMLReader* reader) {
    if (reader == nullptr) return;
    GGameLevelScene* level = getLevelScene();
    // A save without LocationState keeps the current state.
    int32_t loadedState = m_state;
    int32_t loadedStateTime = 0;
    forEachChildElement(reader, u"Location", [&] {
        const stringw& element = reader->getNodeName();
        const stringw& value = reader->getAttributeValue(u"Value");
        if (element.equalsChars(u"Color")) {
            setColor(reader->getAttributeValueAsInt(u"Value", 0));
        } else if (element.equalsChars(u"LocationState")) {
            loadedState = reader->getAttributeValueAsInt(u"Value", 0);
            // Setting m_state here makes the closing setState see no change, so no state message
            // is sent for a loaded state; its display is still applied.
            m_state = loadedState;
        } else if (element.equalsChars(u"LocationStateTime")) {
            loadedStateTime = reader->getAttributeValueAsInt(u"Value", 0);
        } else if (element.equalsChars(u"Clients")) {
            for (NameId name : splitNames(value)) {
                GClientNode* client = level != nullptr ? level->findClient(name) : nullptr;
                // A client stands at one location only.
                if (client == nullptr ||
                    (client->getLocation() != nullptr && client->getLocation() != this))
                    continue;
                client->setLocation(this);
                client->placeAtLocation();
                client->placeFollowers();
                addClient(client);
            }
        } else if (element.equalsChars(u"Hero")) {
            if (GStaffNode* hero = findHeroine(level, NameId(narrowText(value)))) {
                hero->setCurrentLocation(this);
                placeStaff(hero, getPosition(), getHeroMountPoint());
            }
        } else if (element.equalsChars(u"Staff")) {
            if (GStaffNode* staff = findStaffMember(level, NameId(narrowText(value)))) {
                staff->setCurrentLocation(this);
                placeStaff(staff, getPosition(), getStaffMountPoint());
            }
        } else if (element.equalsChars(u"Recharger")) {
            if (GStaffNode* staff = findStaffMember(level, NameId(narrowText(value)))) {
                m_recharger = staff;
                staff->setCurrentLocation(this);
                placeStaff(staff, getPosition(), getStaffMountPoint());
            }
        } else if (element.equalsChars(u"ActionAnimationRes")) {
            m_actionResource = NameId(narrowText(value));
        } else if (element.equalsChars(u"ActionAnimationTime")) {
            m_actionTime = reader->getAttributeValueAsInt(u"Value", 0);
        } else if (element.equalsChars(u"StaffRechargeTime")) {
            m_staffRechargeTime = reader->getAttributeValueAsInt(u"Value", 0);
        } else if (element.equalsChars(u"SelfRechargeTime")) {
            m_selfRechargeTime = reader->getAttributeValueAsInt(u"Value", 0);
        } else if (element.equalsChars(u"ProvidedResources")) {
            // Clears the resources so that the R elements that follow replace them; entries past
            // kMaxProvidedResources are ignored.
            m_providedResources.clear();
        } else if (element.equalsChars(u"R")) {
            if (m_providedResources.size() >= ObjectConfigurations::kMaxProvidedResources) return;
            ProvidedResource provided;
            provided.name = NameId(narrowText(reader->getAttributeValue(u"Name")));
            provided.initialAmount = reader->getAttributeValueAsInt(u"InitialAmount", 0);
            provided.maxAmount = reader->getAttributeValueAsInt(u"MaxAmount", 0);
            // Fractions survive the round trip.
            provided.currentAmount = readSavedFloat(reader, u"Amount");
            m_providedResources.push_back(provided);
        } else if (element.equalsChars(u"ColorMatchCounts")) {
            const int32_t count = reader->getAttributeValueAsInt(u"Value", 0);
            if (count <= 0) {
                // Never coloured: stays so, as it was saved.
                m_colorStreak = 0;
            } else {
                // Kept in range so that the colour logic's counting cannot overflow.
                m_colorStreak = std::min(count, kMaxColorStreak) - 1;
                setColor(m_colorIndex);
            }
        }
    });
    setState(loadedState);
    // Restored after setState, which zeroes it.
    m_stateTime = loadedStateTime;
    m_shownCapacity = -1;
    updateCapacity();
    updateRechargeProgress();
    relinkStaffQueues();
}

// Points every queue entry naming this location, in any staff member of the characters node or
// staff list, back at this node. A staff member in both lists is relinked twice, which changes
// nothing.
void GLocationNode::relinkStaffQueues() {
    GGameLevelScene* level = getLevelScene();
    if (level == nullptr) return;
    auto relink = [this](GStaffNode* staff) {
        for (QueueEntry& entry : staff->locationsQueue())
            if (entry.locationName == getName()) entry.location = this;
    };
    if (ControlNode* characters = level->getCharactersNode()) {
        for (BaseNode* child : characters->getChildren())
            if (child->isKindOf(kNodeTypeIdStaffNode)) relink(static_cast<GStaffNode*>(child));
    }
    for (GStaffNode* staff : level->getStaffMembers())
        relink(staff);
}

}  // namespace velmora
