/*
 * Holds a value in a range and shows it by a knob over a sliding-area track, with optional
 * previous and next buttons that step it. The four parts are looked up in the template root at
 * instantiation. Each value setter then repositions the knob through placeKnob. Pressing, or
 * dragging while pressed, maps the pointer to a value through valueAtPointer, the inverse of
 * placeKnob. Arrow, Home and End keys and the two buttons step or jump the value by DeltaValue.
 * Every input path records the value first and posts a value-changed event through reportChange
 * only if the value moved.
 */
#include "engine/ui/SliderNode.h"

#include <algorithm>
#include <cmath>

#include "engine/content/PropertyValues.h"
#include "engine/core/InputEvents.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/PropertyTable.h"
#include "engine/ui/UiHelpers.h"

namespace vyk {

VYK_DEFINE_NODE_CLASS(SliderNode, kNodeTypeIdControlNode)

SliderNode::SliderNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : ControlNode(key, parent, sceneManager) {}

SliderNode::~SliderNode() = default;

void SliderNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    if (source == nullptr || source == this) return;
    ControlNode::copyFrom(source, sceneManager);
    const SliderNode* slider = kindCast<const SliderNode>(source);
    if (slider == nullptr) return;
    // The range, delta and knob type are copied. The parts are bound again at instantiation.
    m_range = slider->m_range;
    m_deltaValue = slider->m_deltaValue;
    m_knobType = slider->m_knobType;
}

void SliderNode::instantiateTemplate() {
    if (getSceneManager() == nullptr) return;
    ControlNode::instantiateTemplate();
    // All four parts are released first, so a part absent from the template ends up null rather
    // than left over from before.
    m_slidingArea.release();
    m_knob.release();
    m_nextButton.release();
    m_prevButton.release();
    if (ControlNode* root = getTemplateRoot()) {
        const UiNames& names = uiNames();
        m_slidingArea = RefPtr<BaseNode>::share(root->findChild(names.slidingArea, 1));
        m_knob = RefPtr<BaseNode>::share(root->findChild(names.knob, 1));
        m_nextButton = RefPtr<BaseNode>::share(root->findChild(names.nextButton, 1));
        m_prevButton = RefPtr<BaseNode>::share(root->findChild(names.prevButton, 1));
    }
    // Places the knob with the parts just found.
    placeKnob();
}

// ---- values -----------------------------------------------------------------------------------

void SliderNode::setMinValue(float value) {
    // The knob moves only when the range accepts the new bound.
    if (m_range.setMin(value)) placeKnob();
}

void SliderNode::setMaxValue(float value) {
    if (m_range.setMax(value)) placeKnob();
}

void SliderNode::setValue(float value) {
    m_range.setValue(value);
    // The knob is repositioned on every call.
    placeKnob();
}

void SliderNode::setKnobSize(float size) {
    // The knob size is in value units. It is divided by the range width in getKnobFraction.
    m_knobSize = size;
    placeKnob();
}

bool SliderNode::isHorizontal() const {
    // Needs a bound sliding area. A square track counts as horizontal.
    const vector3d bounds = m_slidingArea->getBounds();
    return bounds.y <= bounds.x;
}

float SliderNode::getKnobFraction() const {
    // An empty or inverted range gives 0. For a range of 0 to 100 a knob size of 25 gives 0.25,
    // and 150 is capped at 1.
    if (!(m_range.maxValue > m_range.minValue)) return 0.0f;
    return std::min(1.0f, m_knobSize / (m_range.maxValue - m_range.minValue));
}

void SliderNode::placeKnob() {
    // Does nothing until the knob and the track are both bound.
    if (!m_knob || !m_slidingArea) return;
    const float valueFraction = m_range.fraction();
    const float knobFraction = getKnobFraction();
    const bool horizontal = isHorizontal();
    const vector3d& areaPosition = m_slidingArea->getPosition();
    const vector3d areaBounds = m_slidingArea->getBounds();
    vector3d position = m_knob->getPosition();
    vector3d bounds = m_knob->getBounds();
    // One axis of the placement: the start and length of the track, the knob's coordinate and
    // length on that axis.
    const float start = horizontal ? areaPosition.x : areaPosition.y;
    const float length = horizontal ? areaBounds.x : areaBounds.y;
    // References into the local copies, so only the axis along the track is changed.
    float& at = horizontal ? position.x : position.y;
    float& size = horizontal ? bounds.x : bounds.y;
    switch (m_knobType) {
        case kKnobMoves:
            // A moving knob that fills the whole track stays at the start. Otherwise it is placed
            // at start + (length - size) * valueFraction / (1 - knobFraction). For length 200,
            // size 20, value fraction 0.375 and knob fraction 0.25, that is start + 180 * 0.375 /
            // 0.75 = start + 90.
            at = knobFraction == 1.0f
                     ? start
                     : start + (length - size) * valueFraction / (1.0f - knobFraction);
            break;
        case kKnobFills:
            // A filling knob starts at the track's start and is as long as the value fraction of
            // the track.
            at = start;
            size = length * valueFraction;
            break;
        case kKnobStretched:
            // A stretched knob's length follows the knob fraction but never goes below
            // kMinStretchedKnob. Its start follows the value fraction.
            size = std::max(kMinStretchedKnob, length * knobFraction);
            at = start + length * valueFraction;
            break;
        default:
            // An unknown knob type leaves the knob untouched.
            return;
    }
    // Rounds to whole pixels, with halves going up: 90.5 becomes 91.
    position.x = std::floor(position.x + 0.5f);
    position.y = std::floor(position.y + 0.5f);
    m_knob->setBounds(bounds);
    m_knob->setPosition(position);
}

void SliderNode::valueAtPointer(const CEventMouse* event) {
    if (!m_knob || !m_slidingArea) return;
    // Refreshes the track's transform first, so the pointer is mapped against where the track is
    // now.
    if (m_slidingArea->isTransformDirty()) m_slidingArea->updateTransform();
    if (m_slidingArea->isColorDirty()) m_slidingArea->updateColor();
    Matrix4 inverse;
    // A transform that cannot be inverted leaves the value as it is.
    if (!m_slidingArea->getAbsoluteTransform().getInverse(inverse)) return;
    vector3d local(static_cast<float>(event->getX()), static_cast<float>(event->getY()), 0.0f);
    inverse.transformVector(local);
    const vector3d areaBounds = m_slidingArea->getBounds();
    // Points outside the track's bounds change nothing.
    if (!(local.x >= 0.0f && local.x <= areaBounds.x && local.y >= 0.0f && local.y <= areaBounds.y))
        return;
    const float knobFraction = getKnobFraction();
    const bool horizontal = isHorizontal();
    const float length = horizontal ? areaBounds.x : areaBounds.y;
    const vector3d knobBounds = m_knob->getBounds();
    const float knob = horizontal ? knobBounds.x : knobBounds.y;
    const float p = horizontal ? local.x : local.y;
    const float range = m_range.maxValue - m_range.minValue;
    float value = m_range.value;
    if (m_knobType == kKnobMoves || m_knobType == kKnobStretched) {
        // The pointer is taken as the knob's centre. At or below 0 the fraction is 0, at or past
        // length - knob it is 1, and in between it is scaled by 1 - knobFraction. For length 200,
        // knob 20, knob fraction 0.25 and p = 100: e = 90 and fraction = 90 * 0.75 / 180 = 0.375,
        // the value placeKnob puts at 90.
        const float e = p - knob / 2.0f;
        float fraction;
        if (e <= 0.0f)
            fraction = 0.0f;
        else if (e >= length - knob)
            fraction = 1.0f;
        else
            fraction = e * (1.0f - knobFraction) / (length - knob);
        value = m_range.minValue + range * fraction;
    } else if (m_knobType == kKnobFills) {
        // Proportional to the pointer along the track, then kept at or above the minimum and kept
        // so that value + knob size does not pass the maximum. For a range of 0 to 100, knob size
        // 10 and p at the far end, the value becomes 90.
        if (length > 0.0f) value = m_range.minValue + p / length * range;
        if (value < m_range.minValue) value = m_range.minValue;
        if (value + m_knobSize > m_range.maxValue) value = m_range.maxValue - m_knobSize;
    }
    // setValue places the knob. Reporting the change is left to the caller.
    setValue(value);
}

void SliderNode::reportChange(float before) {
    // An exact float comparison with the value taken before the input was handled.
    if (m_range.value != before) postValueChanged(this);
}

// ---- input ------------------------------------------------------------------------------------

const EventHandlerMap& SliderNode::getEventHandlerMap() {
    // Built once. Adds the click and control-signal handlers to the control's own map.
    static const EventHandlerMap handlers = extendEventHandlerMap(
        ControlNode::getEventHandlerMap(), {eventHandlerRow<&SliderNode::onClickNotify>(),
                                            eventHandlerRow<&SliderNode::onStepButton>()});
    return handlers;
}

bool SliderNode::onMouseMove(CEventMouseMove* event) {
    // When the base refuses the event, the slider does not react either.
    if (!ControlNode::onMouseMove(event)) return false;
    // Dragging changes the value only while the control is pressed.
    if (isPressed()) {
        const float before = m_range.value;
        valueAtPointer(event);
        reportChange(before);
    }
    return true;
}

bool SliderNode::onMouseDown(CEventMouseLeftDown* event) {
    // A press sets the value at the pointer at once, not only on the following moves.
    if (!ControlNode::onMouseDown(event)) return false;
    const float before = m_range.value;
    valueAtPointer(event);
    reportChange(before);
    return true;
}

bool SliderNode::onKeyDown(CEventKeyDown* event) {
    const float before = m_range.value;
    // Without a track the slider counts as horizontal. Arrows across the direction, or toward a
    // bound already reached, are left unhandled. Up raises the value, Down lowers it.
    const bool horizontal = m_slidingArea ? isHorizontal() : true;
    bool handled = true;
    switch (event->getVirtualKey()) {
        case kVkEnd:
            // Home and End always count as handled, even when the value is already at that end.
            setValue(m_range.maxValue);
            break;
        case kVkHome:
            setValue(m_range.minValue);
            break;
        case kVkLeft:
            handled = horizontal && m_range.value > m_range.minValue;
            if (handled) setValue(m_range.value - m_deltaValue);
            break;
        case kVkRight:
            handled = horizontal && m_range.value < m_range.maxValue;
            if (handled) setValue(m_range.value + m_deltaValue);
            break;
        case kVkUp:
            handled = !horizontal && m_range.value < m_range.maxValue;
            if (handled) setValue(m_range.value + m_deltaValue);
            break;
        case kVkDown:
            handled = !horizontal && m_range.value > m_range.minValue;
            if (handled) setValue(m_range.value - m_deltaValue);
            break;
        default:
            handled = false;
            break;
    }
    // Unhandled keys go to the base. Handled ones report a change if the value moved.
    if (!handled) return ControlNode::onKeyDown(event);
    reportChange(before);
    return true;
}

bool SliderNode::onClickNotify(CEventNodeClickNotify*) {
    // Reports every click notification as not handled.
    return false;
}

bool SliderNode::onStepButton(CEventNodeControlSignal* event) {
    const BaseNode* sender = event->getSender();
    // Signals from anything but the two buttons are ignored.
    if (sender == nullptr) return false;
    const float before = m_range.value;
    if (sender == m_prevButton.get())
        setValue(m_range.value - m_deltaValue);
    else if (sender == m_nextButton.get())
        setValue(m_range.value + m_deltaValue);
    else
        return false;
    reportChange(before);
    // Returns false even after stepping.
    return false;
}

bool SliderNode::passToChildren(int32_t mode, CEvent* event) {
    // The control's own children are tried first.
    if (ControlNode::passToChildren(mode, event)) return true;
    if (!isEnabled() || !isVisible()) {
        // While disabled or hidden, input events stop here. Other events still reach the parts.
        if (event->isKindOf(kEventIdInput)) return false;
    }
    // Holds a reference to the slider while its parts handle the event, so it stays alive if a
    // handler lets it go.
    const RefPtr<SliderNode> self = RefPtr<SliderNode>::share(this);
    // The buttons come before the knob, and the first part that takes the event ends the pass.
    for (BaseNode* part : {m_prevButton.get(), m_nextButton.get()}) {
        if (part != nullptr && part->acceptsCategoryOf(event) && part->dispatch(mode, event))
            return true;
    }
    BaseNode* knob = m_knob.get();
    if (knob == nullptr || !knob->acceptsCategoryOf(event)) return false;
    const bool taken = knob->dispatch(mode, event);
    // Mouse moves and left presses still reach the knob, but are returned as not taken.
    const bool pointer = event->getTypeId() == CEventMouseMove::kTypeId ||
                         event->getTypeId() == CEventMouseLeftDown::kTypeId;
    return taken && !pointer;
}

// ---- properties -------------------------------------------------------------------------------

const PropertyTable& SliderNode::getPropertyTable() const {
    static const PropertyTable table(
        ControlNode::getPropertyTable(),
        {
            makePropertyAccessor<CPropertyDataFloat, &SliderNode::getMinValue,
                                 &SliderNode::setMinValue>("MinValue"),
            makePropertyAccessor<CPropertyDataFloat, &SliderNode::getMaxValue,
                                 &SliderNode::setMaxValue>("MaxValue"),
            makePropertyAccessor<CPropertyDataFloat, &SliderNode::getValue, &SliderNode::setValue>(
                "Value"),
            makePropertyAccessor<CPropertyDataFloat, &SliderNode::getDeltaValue,
                                 &SliderNode::setDeltaValue>("DeltaValue"),
            makePropertyAccessor<CPropertyDataInt, &SliderNode::getKnobType,
                                 &SliderNode::setKnobType>("KnobType"),
        });
    return table;
}

void SliderNode::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    ControlNode::saveProperties(collection);
    m_range.save(collection);
    // Only values other than the defaults (DeltaValue 5, a moving knob) are saved.
    if (m_deltaValue != 5.0f) collection->setFloat("DeltaValue", m_deltaValue);
    if (m_knobType != kKnobMoves) collection->setInt("KnobType", m_knobType);
}

void SliderNode::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    ControlNode::loadProperties(collection);
    // Values are loaded as stored, without rechecking them or placing the knob. An unknown
    // KnobType makes placeKnob leave the knob alone.
    m_range.load(*collection);
    RefPtr<IPropertyData> value;
    if (findKey(*collection, "DeltaValue", value))
        m_deltaValue = getPropertyValue<CPropertyDataFloat>(value);
    if (findKey(*collection, "KnobType", value))
        m_knobType = getPropertyValue<CPropertyDataInt>(value);
}

}  // namespace vyk
