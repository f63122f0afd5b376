#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

// Category bits. An event carries exactly one; a listener's mask may hold several.
inline constexpr uint32_t kEventCategoryDevice = 0x1;
inline constexpr uint32_t kEventCategorySystem = 0x2;
inline constexpr uint32_t kEventCategoryKeyboard = 0x4;
inline constexpr uint32_t kEventCategoryMouse = 0x8;
inline constexpr uint32_t kEventCategoryNode = 0x20;
inline constexpr uint32_t kEventCategorySound = 0x40;
inline constexpr uint32_t kEventCategoryGameMessage = 0x1000;

// Ids answered by is-kind-of that no class carries as its own type id.
inline constexpr int32_t kEventIdDevice = 1;
inline constexpr int32_t kEventIdSystem = 2;
inline constexpr int32_t kEventIdInput = 3;
inline constexpr int32_t kEventIdKeyboard = 4;
inline constexpr int32_t kEventIdMouse = 5;
inline constexpr int32_t kEventIdNode = 8;
inline constexpr int32_t kEventIdSound = 9;
inline constexpr int32_t kEventIdPressed = 51;
inline constexpr int32_t kEventIdReleased = 53;
inline constexpr int32_t kEventIdPressAccepted = 63;

// Node event ids that nothing posts but that node handler tables route.
inline constexpr int32_t kEventIdReserved43 = 43;
inline constexpr int32_t kEventIdReserved73 = 73;

// The gameplay simulation owns this id range.
inline constexpr int32_t kEventIdFirstGameMessage = 4096;
inline constexpr int32_t kEventIdLastGameMessage = 4115;

// A small reference-counted message. The poster creates it (count 1), delivers it and drops it.
// Concrete classes are stamped from a payload base with EventType below.
class CEvent : public IRefCounted {
public:
    static constexpr int32_t kTypeId = 0;

    // Every event class answers the same text.
    virtual const stringw& getClassName() const;
    virtual int32_t getTypeId() const = 0;
    // True for the own id, for every base id, and for 0.
    virtual bool isKindOf(int32_t id) const;

    uint32_t getCategory() const { return m_category; }

protected:
    explicit CEvent(uint32_t category) : m_category(category) {}

private:
    uint32_t m_category;
};

// Payload bases are abstract (no type id) and keep their constructors public, because
// inherited constructors keep the access they had in the base.

// Gives a payload base its own type id. ExtraKinds are further base ids without a class of
// their own (pressed, released, press accepted); ids of real base classes come from Base.
template <class Base, int32_t Id, int32_t... ExtraKinds>
class EventType : public Base {
public:
    static constexpr int32_t kTypeId = Id;

    using Base::Base;

    int32_t getTypeId() const override { return Id; }
    bool isKindOf(int32_t id) const override {
        return id == Id || ((id == ExtraKinds) || ...) || Base::isKindOf(id);
    }
};

// Base of the gameplay simulation's messages (ids 4096 to 4115, category 0x1000). A message
// that is a kind of another derives from that message's class.
class CEventGameMessage : public CEvent {
public:
    CEventGameMessage() : CEvent(kEventCategoryGameMessage) {}
};

}  // namespace vyk
