// BaseNode's property table and its property collection interface.

#include <cmath>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/PropertyTable.h"

namespace vyk {

namespace {

// A component within this of its default counts as default and is not saved. For example, a scale
// x of 1.0000005 is off by 5e-7, so Scale is omitted, and a later load leaves whatever scale the
// node already holds.
constexpr float kSaveTolerance = 1e-6f;
// All-ones ARGB is the tint saveProperties treats as default; a change in any byte, alpha
// included, gets the tint written.
constexpr uint32_t kDefaultTint = 0xFFFFFFFFu;
// Defaults that saveProperties compares scale and bounds against; position and rotation are
// compared against a zero vector instead.
const vector3d kDefaultScale{1.0f, 1.0f, 1.0f};
const vector3d kDefaultBounds{100.0f, 100.0f, 0.0f};

// True as soon as any single component is off by more than kSaveTolerance; each axis is checked on
// its own, not by vector length, so (1, 1, 1.00001) differs from kDefaultScale.
bool differsFrom(const vector3d& value, const vector3d& reference) {
    return std::fabs(value.x - reference.x) > kSaveTolerance ||
           std::fabs(value.y - reference.y) > kSaveTolerance ||
           std::fabs(value.z - reference.z) > kSaveTolerance;
}

}  // namespace

// Built once, on the first call, and shared by every BaseNode; each accessor binds a getter and
// setter pair to the name used as its property key, on top of the empty base table.
const PropertyTable& BaseNode::getPropertyTable() const {
    static const PropertyTable table(
        getEmptyPropertyTable(),
        {
            makeNamePropertyAccessor<&BaseNode::getName, &BaseNode::setName>("Name"),
            makePropertyAccessor<CPropertyDataBool, &BaseNode::isVisible, &BaseNode::setVisible>(
                "Visible"),
            makePropertyAccessor<CPropertyDataVector3d, &BaseNode::getPosition,
                                 &BaseNode::setPosition>("Position"),
            makePropertyAccessor<CPropertyDataVector3d, &BaseNode::getRotation,
                                 &BaseNode::setRotation>("Rotation"),
            makePropertyAccessor<CPropertyDataVector3d, &BaseNode::getScale, &BaseNode::setScale>(
                "Scale"),
            makePropertyAccessor<CPropertyDataVector3d, &BaseNode::getBounds, &BaseNode::setBounds>(
                "Bounds"),
            makePropertyAccessor<CPropertyDataVector2d, &BaseNode::getPivot, &BaseNode::setPivot>(
                "PivotPoint"),
            makePropertyAccessor<CPropertyDataColor, &BaseNode::getTintColor,
                                 &BaseNode::setTintColor>("TintColor"),
            makePropertyAccessor<CPropertyDataInt, &BaseNode::getAlignmentX,
                                 &BaseNode::setAlignmentX>("AlignmentX"),
            makePropertyAccessor<CPropertyDataInt, &BaseNode::getAlignmentY,
                                 &BaseNode::setAlignmentY>("AlignmentY"),
            makePropertyAccessor<CPropertyDataInt, &BaseNode::getAnchorX, &BaseNode::setAnchorX>(
                "AnchorX"),
            makePropertyAccessor<CPropertyDataInt, &BaseNode::getAnchorY, &BaseNode::setAnchorY>(
                "AnchorY"),
            makePropertyAccessor<CPropertyDataInt, &BaseNode::getSizePolicyX,
                                 &BaseNode::setSizePolicyX>("SizePolicyX"),
            makePropertyAccessor<CPropertyDataInt, &BaseNode::getSizePolicyY,
                                 &BaseNode::setSizePolicyY>("SizePolicyY"),
            makeNamePropertyAccessor<&BaseNode::getDefaultState, &BaseNode::setDefaultState>(
                "DefaultState"),
            makePropertyAccessor<CPropertyDataBool, &BaseNode::isChildrenClipped,
                                 &BaseNode::setChildrenClipped>("ChildrenClipped"),
            makePropertyAccessor<CPropertyDataBool, &BaseNode::canBeHit, &BaseNode::setCanBeHit>(
                "CanBeHit"),
        });
    return table;
}

// Writes only values that leave their defaults, so a node at defaults yields an empty collection.
// Alignment, anchor and size policy are not written one by one: the whole layout word goes under
// NodeLayout instead.
void BaseNode::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    if (!m_name.isEmpty()) collection->setString("Name", m_name.getString());
    if (!m_visible) collection->setBool("Visible", false);
    if (differsFrom(m_position, vector3d())) collection->setVector3d("Position", m_position);
    if (differsFrom(m_rotation, vector3d())) collection->setVector3d("Rotation", m_rotation);
    if (differsFrom(m_scale, kDefaultScale)) collection->setVector3d("Scale", m_scale);
    if (differsFrom(m_bounds, kDefaultBounds)) collection->setVector3d("Bounds", m_bounds);
    // The pivot is compared exactly, without kSaveTolerance, so any nonzero component, however
    // small, is written.
    if (m_pivot.x != 0.0f || m_pivot.y != 0.0f) collection->setVector2d("PivotPoint", m_pivot);
    if (m_tintColor.getArgb() != kDefaultTint) collection->setColor("TintColor", m_tintColor);
    // The layout word is stored as int32_t; a word with its top bit set becomes a negative int,
    // and loadProperties casts it back to the same bits.
    if (m_layout != 0) collection->setInt("NodeLayout", static_cast<int32_t>(m_layout));
    if (!m_defaultState.isEmpty()) {
        collection->setString("DefaultState", m_defaultState.getString());
    }
    // Booleans are written only when they leave their defaults: visible and hittable are true by
    // default, clipping is false.
    if (m_childrenClipped) collection->setBool("ChildrenClipped", true);
    if (!m_canBeHit) collection->setBool("CanBeHit", false);
}

// Sets only what the collection holds. An absent key leaves the node's current value, so loading
// onto a node that is not at defaults keeps those values instead of resetting them. Each value
// goes through the public setter, not straight into the field.
void BaseNode::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    // One holder reused for every lookup; findPropertyKey fills it only when the key is found.
    RefPtr<IPropertyData> value;
    if (findPropertyKey(*collection, "Name", value)) setName(readNamePropertyValue(value));
    if (findPropertyKey(*collection, "Visible", value)) {
        setVisible(getPropertyValue<CPropertyDataBool>(value));
    }
    if (findPropertyKey(*collection, "Position", value)) setPosition(getPropertyVector3d(value));
    if (findPropertyKey(*collection, "Rotation", value)) setRotation(getPropertyVector3d(value));
    if (findPropertyKey(*collection, "Scale", value)) setScale(getPropertyVector3d(value));
    if (findPropertyKey(*collection, "Bounds", value)) setBounds(getPropertyVector3d(value));
    if (findPropertyKey(*collection, "PivotPoint", value)) {
        setPivot(getPropertyValue<CPropertyDataVector2d>(value));
    }
    if (findPropertyKey(*collection, "TintColor", value)) {
        setTintColor(getPropertyValue<CPropertyDataColor>(value));
    }
    // NodeLayout restores alignment, anchor and size policy together through setLayoutWord,
    // matching the single word saveProperties writes.
    if (findPropertyKey(*collection, "NodeLayout", value)) {
        setLayoutWord(static_cast<uint32_t>(getPropertyValue<CPropertyDataInt>(value)));
    }
    if (findPropertyKey(*collection, "DefaultState", value)) {
        setDefaultState(readNamePropertyValue(value));
    }
    if (findPropertyKey(*collection, "CanBeHit", value)) {
        setCanBeHit(getPropertyValue<CPropertyDataBool>(value));
    }
    if (findPropertyKey(*collection, "ChildrenClipped", value)) {
        setChildrenClipped(getPropertyValue<CPropertyDataBool>(value));
    }
}

}  // namespace vyk
