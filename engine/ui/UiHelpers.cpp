#include "engine/ui/UiHelpers.h"

#include "engine/core/NodeEvents.h"

namespace vyk {

const UiNames& uiNames() {
    static const UiNames names;
    return names;
}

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

}  // namespace vyk
