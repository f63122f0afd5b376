/*
 * Keeps a value inside a minimum and maximum, and for ProgressBarNode shows it by placing a knob
 * part over a track part. BaseProgressBarNode owns the ValueRange, and its setters run the
 * onValueChanged hook. ProgressBarNode overrides that hook to call placeKnob. The parts are bound
 * from the node's own children when it is loaded. At template instantiation, any part still
 * missing is looked up in the template root. copyFrom drops the held parts so the copy binds its
 * own.
 */
#include "engine/ui/ProgressBarNode.h"

#include "engine/content/PropertyValues.h"
#include "engine/scene/PropertyTable.h"
#include "engine/ui/UiHelpers.h"

namespace vyk {

// Declared with its own clone, which returns null, so the base class is never cloned by itself.
VYK_DEFINE_NODE_CLASS_OWN_CLONE(BaseProgressBarNode, kNodeTypeIdControlNode)
VYK_DEFINE_NODE_CLASS(ProgressBarNode, kNodeTypeIdBaseProgressBarNode, kNodeTypeIdControlNode)

BaseProgressBarNode::BaseProgressBarNode(const NameKey& key, BaseNode* parent,
                                         SceneManager* sceneManager)
    : ControlNode(key, parent, sceneManager) {}

BaseNode* BaseProgressBarNode::clone(BaseNode*, SceneManager*) const {
    return nullptr;
}

void BaseProgressBarNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    if (source == nullptr || source == this) return;
    ControlNode::copyFrom(source, sceneManager);
    const auto* bar = kindCast<const BaseProgressBarNode>(source);
    if (bar == nullptr) return;
    // Only the range is copied. The hook is not run here.
    m_range = bar->m_range;
}

// Empty in the base, so the base class shows nothing.
void BaseProgressBarNode::onValueChanged() {}

void BaseProgressBarNode::setMinValue(float value) {
    // setMin reports whether the value was accepted, and the hook runs only then.
    if (m_range.setMin(value)) onValueChanged();
}

void BaseProgressBarNode::setMaxValue(float value) {
    if (m_range.setMax(value)) onValueChanged();
}

void BaseProgressBarNode::setValue(float value) {
    // The hook runs on every call, whatever the range did with the value.
    m_range.setValue(value);
    onValueChanged();
}

const PropertyTable& BaseProgressBarNode::getPropertyTable() const {
    static const PropertyTable table(
        ControlNode::getPropertyTable(),
        {
            makePropertyAccessor<CPropertyDataFloat, &BaseProgressBarNode::getMinValue,
                                 &BaseProgressBarNode::setMinValue>("MinValue"),
            makePropertyAccessor<CPropertyDataFloat, &BaseProgressBarNode::getMaxValue,
                                 &BaseProgressBarNode::setMaxValue>("MaxValue"),
            makePropertyAccessor<CPropertyDataFloat, &BaseProgressBarNode::getValue,
                                 &BaseProgressBarNode::setValue>("Value"),
        });
    return table;
}

void BaseProgressBarNode::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    ControlNode::saveProperties(collection);
    // Saving and loading of MinValue, MaxValue and Value are left to the range.
    m_range.save(collection);
}

void BaseProgressBarNode::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    ControlNode::loadProperties(collection);
    m_range.load(*collection);
}

// ---- ProgressBarNode --------------------------------------------------------------------------

ProgressBarNode::ProgressBarNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : BaseProgressBarNode(key, parent, sceneManager) {}

void ProgressBarNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    if (source == nullptr || source == this) return;
    BaseProgressBarNode::copyFrom(source, sceneManager);
    // The copied template root has new parts; the clone's loaded hook binds them.
    m_slidingArea.release();
    m_knob.release();
    // The knob type is copied only from another ProgressBarNode.
    if (const auto* bar = kindCast<const ProgressBarNode>(source)) m_knobType = bar->m_knobType;
}

bool ProgressBarNode::onLoaded() {
    // Parts are bound before the base's loaded handling runs.
    bindOwnParts();
    return BaseProgressBarNode::onLoaded();
}

void ProgressBarNode::instantiateTemplate() {
    if (getSceneManager() == nullptr) return;
    ControlNode::instantiateTemplate();
    bindOwnParts();
    if (ControlNode* root = getTemplateRoot()) {
        // Own children take precedence. Only a part still empty is filled from the template root.
        if (!m_slidingArea)
            m_slidingArea = RefPtr<BaseNode>::share(root->findChild(uiNames().slidingArea, 1));
        if (!m_knob) m_knob = RefPtr<BaseNode>::share(root->findChild(uiNames().knob, 1));
    }
    // Placed once the parts are bound, so the knob matches the current value.
    placeKnob();
}

void ProgressBarNode::bindOwnParts() {
    // Both parts are overwritten, to null where no child of that name is found.
    m_slidingArea = RefPtr<BaseNode>::share(findChild(uiNames().slidingArea, 1));
    m_knob = RefPtr<BaseNode>::share(findChild(uiNames().knob, 1));
}

void ProgressBarNode::onValueChanged() {
    placeKnob();
}

void ProgressBarNode::placeKnob() {
    // Does nothing until both parts are bound.
    if (!m_slidingArea || !m_knob) return;
    const float fraction = getFraction();
    const vector3d& area = m_slidingArea->getPosition();
    const vector3d areaSize = m_slidingArea->getBounds();
    vector3d position = m_knob->getPosition();
    vector3d size = m_knob->getBounds();
    // The track's shape gives the direction, and a square track counts as horizontal. A 200 by 20
    // track is horizontal.
    const bool horizontal = areaSize.y <= areaSize.x;
    // KnobType 1 starts the knob at the track's start and sizes it to the value. A 200-wide track
    // at fraction 0.25 gives a knob 50 wide.
    if (m_knobType == 1) {
        if (horizontal) {
            position.x = area.x;
            size.x = areaSize.x * fraction;
        } else {
            position.y = area.y;
            size.y = areaSize.y * fraction;
        }
        m_knob->setBounds(size);
    } else if (horizontal) {
        // Any other type moves a knob of unchanged size along the room left on the track. For
        // track 200, knob 20 and fraction 0.5, x is area.x + 90. The other axis keeps the knob's
        // own coordinate.
        position.x = area.x + fraction * (areaSize.x - size.x);
    } else {
        position.y = area.y + fraction * (areaSize.y - size.y);
    }
    m_knob->setPosition(position);
}

const PropertyTable& ProgressBarNode::getPropertyTable() const {
    static const PropertyTable table(
        BaseProgressBarNode::getPropertyTable(),
        {makePropertyAccessor<CPropertyDataInt, &ProgressBarNode::getKnobType,
                              &ProgressBarNode::setKnobType>("KnobType")});
    return table;
}

void ProgressBarNode::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    BaseProgressBarNode::saveProperties(collection);
    // Saved only when not 0.
    if (m_knobType != 0) collection->setInt("KnobType", m_knobType);
}

void ProgressBarNode::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    BaseProgressBarNode::loadProperties(collection);
    RefPtr<IPropertyData> value;
    if (findKey(*collection, "KnobType", value))
        m_knobType = getPropertyValue<CPropertyDataInt>(value);
}

}  // namespace vyk
