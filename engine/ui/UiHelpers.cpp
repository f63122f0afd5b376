/*
 * Shared helpers for the control nodes: one interned name set, reading keys and text out of a
 * property collection, posting a value-changed event, and a float range that saves only what
 * differs from its starting values.
 */
#include "engine/ui/UiHelpers.h"

#include <algorithm>

#include "engine/content/PropertyValues.h"
#include "engine/core/NodeEvents.h"

namespace vyk {

// A function-local static, so the names are interned once, on the first call, and every caller
// gets the same instance.
const UiNames& uiNames() {
    static const UiNames names;
    return names;
}

// Presence is judged by indexOf alone, so out is set even to a null entry; on a miss out keeps
// whatever it held.
bool findKey(const PropertyCollection& collection, const char* key, RefPtr<IPropertyData>& out) {
    const int32_t index = collection.indexOf(string(key));
    if (index < 0) return false;
    out = collection.getAt(index);
    return true;
}

stringw wideTextOf(const RefPtr<IPropertyData>& value) {
    return value ? value->toStringW() : stringw();
}

string narrowTextOf(const RefPtr<IPropertyData>& value) {
    return value ? value->toString() : string();
}

void postValueChanged(BaseNode* sender) {
    if (sender == nullptr) return;
    const auto changed = adoptEvent(new CEventNodeValueChanged(sender));
    sender->postEventToParent(kDispatchOwnThenParent, changed.get());
}

// Written as !(x < maxValue) so a NaN is refused too. From 0..100 at 50, setMin(60) moves value to
// 60, while setMin(100) returns false.
bool ValueRange::setMin(float x) {
    if (!(x < maxValue)) return false;
    minValue = x;
    if (value < x) value = x;
    return true;
}

bool ValueRange::setMax(float x) {
    if (!(x > minValue)) return false;
    maxValue = x;
    if (value > x) value = x;
    return true;
}

// With std::max taken first, a NaN x ends as minValue.
void ValueRange::setValue(float x) {
    value = std::min(maxValue, std::max(minValue, x));
}

float ValueRange::fraction() const {
    return maxValue > minValue ? (value - minValue) / (maxValue - minValue) : 0.0f;
}

void ValueRange::save(PropertyCollection* collection) const {
    if (minValue != 0.0f) collection->setFloat("MinValue", minValue);
    if (maxValue != 100.0f) collection->setFloat("MaxValue", maxValue);
    if (value != 50.0f) collection->setFloat("Value", value);
}

void ValueRange::load(const PropertyCollection& collection) {
    RefPtr<IPropertyData> read;
    if (findKey(collection, "MinValue", read))
        minValue = getPropertyValue<CPropertyDataFloat>(read);
    if (findKey(collection, "MaxValue", read))
        maxValue = getPropertyValue<CPropertyDataFloat>(read);
    if (findKey(collection, "Value", read)) value = getPropertyValue<CPropertyDataFloat>(read);
}

}  // namespace vyk
