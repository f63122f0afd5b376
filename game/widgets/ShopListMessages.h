#pragma once

#include <cstdint>

#include "engine/core/Event.h"

namespace velmora {

inline constexpr int32_t kMsgLevelFinished = 4096;
inline constexpr int32_t kMsgShopItemPressed = 4101;
inline constexpr int32_t kMsgShopItemHovered = 4102;

// Common base: category 0x1000, count 1 at creation; every message is also a kind of 4096.
// Messages hold no reference to the objects they name.
class GGameMessage : public vyk::CEventGameMessage {
public:
    bool isKindOf(int32_t id) const override {
        return id == kMsgLevelFinished || vyk::CEventGameMessage::isKindOf(id);
    }
};

template <int32_t Id>
using GameMessageType = vyk::EventType<GGameMessage, Id>;

class GShopItemPressedMessage final : public GameMessageType<kMsgShopItemPressed> {
public:
    explicit GShopItemPressedMessage(int32_t index) : m_index(index) {}
    int32_t getItemIndex() const { return m_index; }

private:
    int32_t m_index;
};

class GShopItemHoveredMessage final : public GameMessageType<kMsgShopItemHovered> {
public:
    explicit GShopItemHoveredMessage(int32_t index) : m_index(index) {}
    int32_t getItemIndex() const { return m_index; }

private:
    int32_t m_index;
};

}  // namespace velmora
