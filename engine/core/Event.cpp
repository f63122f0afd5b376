/*
 * Defines the class name that every event shares and the is-kind-of chain of the payload base
 * classes. Each isKindOf accepts its own base id and defers to its parent class, ending at CEvent,
 * which accepts only 0.
 */
#include "engine/core/Event.h"

#include "engine/core/DeviceEvents.h"
#include "engine/core/InputEvents.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/SoundEvents.h"

namespace vyk {

const stringw& CEvent::getClassName() const {
    // A function-local static built on the first call, so every event class returns this same
    // object.
    static const stringw name(u"#thisClassName");
    return name;
}

bool CEvent::isKindOf(int32_t id) const {
    return id == 0;
}

bool CEventDevice::isKindOf(int32_t id) const {
    return id == kEventIdDevice || CEvent::isKindOf(id);
}

bool CEventSystem::isKindOf(int32_t id) const {
    return id == kEventIdSystem || CEvent::isKindOf(id);
}

bool CEventInput::isKindOf(int32_t id) const {
    return id == kEventIdInput || CEvent::isKindOf(id);
}

bool CEventMouse::isKindOf(int32_t id) const {
    return id == kEventIdMouse || CEventInput::isKindOf(id);
}

bool CEventKey::isKindOf(int32_t id) const {
    return id == kEventIdKeyboard || CEventInput::isKindOf(id);
}

bool CEventNodeBase::isKindOf(int32_t id) const {
    return id == kEventIdNode || CEvent::isKindOf(id);
}

bool CEventSound::isKindOf(int32_t id) const {
    return id == kEventIdSound || CEvent::isKindOf(id);
}

}  // namespace vyk
