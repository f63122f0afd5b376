#pragma once

#include <cstdint>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyData.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/scene/BaseNode.h"

namespace vyk {

// Names the controls look up in their templates, interned once.
struct UiNames {
    NameId text{"Text"};
    NameId image{"Image"};
    NameId slidingArea{"SlidingArea"};
    NameId knob{"Knob"};
    NameId prevButton{"PrevButton"};
    NameId nextButton{"NextButton"};
    NameId slider{"Slider"};
    NameId element{"Element"};
    NameId checkBox{"CheckBox"};
    NameId cursor{"Cursor"};
    NameId titleText{"TitleText"};
    NameId bodyText{"BodyText"};
    NameId button{"Button"};
    NameId focus{"Focus"};
    NameId defaultState{"Default"};
};

const UiNames& uiNames();

// A key counts as present even when its entry holds no value: the field then gets the zero
// value, as from a value of another type.
bool findKey(const PropertyCollection& collection, const char* key, RefPtr<IPropertyData>& out);

// The text of a value of any type (empty for none).
stringw wideTextOf(const RefPtr<IPropertyData>& value);
string narrowTextOf(const RefPtr<IPropertyData>& value);

// The direct child of that name when it is of Node's kind, else null.
template <class Node>
Node* findDirectChild(const BaseNode* parent, NameId name) {
    return parent != nullptr ? kindCast<Node>(parent->findChild(name, 1)) : nullptr;
}

// Holds a freshly made event (its one reference) until the sender is done with it.
template <class Event>
RefPtr<Event> adoptEvent(Event* event) {
    return RefPtr<Event>::adopt(event);
}

// Queues event 67 for the sender's parent and its ancestors.
void postValueChanged(BaseNode* sender);

// A value kept between a lower and an upper end, as progress bars and sliders hold it.
struct ValueRange {
    float minValue = 0.0f;
    float maxValue = 100.0f;
    float value = 50.0f;

    // Refused (false, nothing changes) unless below the upper end; raises the value to it.
    bool setMin(float x);
    // Refused unless above the lower end; lowers the value to it.
    bool setMax(float x);
    // The upper end wins when the ends are crossed (possible only by loading).
    void setValue(float x);
    // (value - min) / (max - min), 0 for an empty range.
    float fraction() const;
    // "MinValue", "MaxValue" and "Value" when they differ from the start above.
    void save(PropertyCollection* collection) const;
    // Each present key as read, without range checks (0 for a value of another type).
    void load(const PropertyCollection& collection);
};

// Limits on sizes and counts read from scene files, so a bad file can neither loop for long
// nor make the engine allocate without bound.
inline constexpr int32_t kMaxListItems = 10000;
inline constexpr int32_t kMaxListElements = 1024;
inline constexpr int32_t kMaxEditTextLength = 4096;
inline constexpr int32_t kMaxTabs = 64;

inline int32_t clampInt(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : value > high ? high : value;
}

}  // namespace vyk
