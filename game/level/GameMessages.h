#pragma once

#include <cstdint>

#include "engine/core/Event.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
// The base of the game messages and the two the shop list posts (4101, 4102) live with the
// shop list, below the level.
#include "game/widgets/ShopListMessages.h"

namespace vyk {
class BaseNode;
}

namespace velmora {

class GClientNode;
class GLocationNode;

// Ids of the messages between the level's objects, the level scene and the gameplay HUD
// (4096, 4101 and 4102 with the shop list's messages). 4104, 4105, 4106 and 4108 belong to no
// message.
inline constexpr int32_t kMsgMoneyRankChanged = 4097;
inline constexpr int32_t kMsgLevelClosed = 4098;
inline constexpr int32_t kMsgMoneyChanged = 4099;
inline constexpr int32_t kMsgDelayedMoneyAdded = 4100;
inline constexpr int32_t kMsgMoneyEarned = 4103;
inline constexpr int32_t kMsgAwardUnlocked = 4107;
inline constexpr int32_t kMsgClientClick = 4109;
inline constexpr int32_t kMsgLocationClick = 4110;
inline constexpr int32_t kMsgClientStateChanged = 4111;
inline constexpr int32_t kMsgLocationStateChanged = 4112;
inline constexpr int32_t kMsgClientServed = 4113;
inline constexpr int32_t kMsgClientFreed = 4114;
inline constexpr int32_t kMsgStaffAction = 4115;

class GLevelFinishedMessage final : public GameMessageType<kMsgLevelFinished> {
public:
    explicit GLevelFinishedMessage(bool success) : m_success(success) {}
    bool isSuccess() const { return m_success; }

private:
    bool m_success;
};

class GMoneyRankChangedMessage final : public GameMessageType<kMsgMoneyRankChanged> {
public:
    explicit GMoneyRankChangedMessage(int32_t rank) : m_rank(rank) {}
    int32_t getRank() const { return m_rank; }

private:
    int32_t m_rank;
};

class GLevelClosedMessage final : public GameMessageType<kMsgLevelClosed> {};
class GMoneyChangedMessage final : public GameMessageType<kMsgMoneyChanged> {};
class GDelayedMoneyAddedMessage final : public GameMessageType<kMsgDelayedMoneyAdded> {};

// The label is copied: the poster may free its own text at once.
class GMoneyEarnedMessage final : public GameMessageType<kMsgMoneyEarned> {
public:
    GMoneyEarnedMessage(const vyk::stringw& label, float amount, int32_t category,
                        const vyk::vector3d& position)
        : m_label(label), m_amount(amount), m_category(category), m_position(position) {}
    const vyk::stringw& getLabel() const { return m_label; }
    float getAmount() const { return m_amount; }
    int32_t getMoneyCategory() const { return m_category; }
    const vyk::vector3d& getPosition() const { return m_position; }

private:
    vyk::stringw m_label;
    float m_amount;
    int32_t m_category;
    vyk::vector3d m_position;
};

class GAwardUnlockedMessage final : public GameMessageType<kMsgAwardUnlocked> {
public:
    explicit GAwardUnlockedMessage(int32_t award) : m_award(award) {}
    int32_t getAward() const { return m_award; }

private:
    int32_t m_award;
};

class GClientClickMessage final : public GameMessageType<kMsgClientClick> {
public:
    GClientClickMessage(GClientNode* client, GClientNode* groupLead, int32_t flag)
        : m_client(client), m_groupLead(groupLead), m_flag(flag) {}
    GClientNode* getClient() const { return m_client; }
    GClientNode* getGroupLead() const { return m_groupLead; }
    int32_t getFlag() const { return m_flag; }

private:
    GClientNode* m_client;
    GClientNode* m_groupLead;
    int32_t m_flag;
};

// A null location is a click or drop outside every location.
class GLocationClickMessage final : public GameMessageType<kMsgLocationClick> {
public:
    GLocationClickMessage(GLocationNode* location, bool flag)
        : m_location(location), m_flag(flag) {}
    GLocationNode* getLocation() const { return m_location; }
    bool getFlag() const { return m_flag; }

private:
    GLocationNode* m_location;
    bool m_flag;
};

class GClientStateChangedMessage final : public GameMessageType<kMsgClientStateChanged> {
public:
    GClientStateChangedMessage(GClientNode* client, int32_t newState, int32_t oldState)
        : m_client(client), m_newState(newState), m_oldState(oldState) {}
    GClientNode* getClient() const { return m_client; }
    int32_t getNewState() const { return m_newState; }
    int32_t getOldState() const { return m_oldState; }

private:
    GClientNode* m_client;
    int32_t m_newState;
    int32_t m_oldState;
};

class GLocationStateChangedMessage final : public GameMessageType<kMsgLocationStateChanged> {
public:
    GLocationStateChangedMessage(GLocationNode* location, int32_t newState, int32_t oldState)
        : m_location(location), m_newState(newState), m_oldState(oldState) {}
    GLocationNode* getLocation() const { return m_location; }
    int32_t getNewState() const { return m_newState; }
    int32_t getOldState() const { return m_oldState; }

private:
    GLocationNode* m_location;
    int32_t m_newState;
    int32_t m_oldState;
};

class GClientServedMessage final : public GameMessageType<kMsgClientServed> {
public:
    GClientServedMessage(GClientNode* client, vyk::NameId resource)
        : m_client(client), m_resource(resource) {}
    GClientNode* getClient() const { return m_client; }
    vyk::NameId getResource() const { return m_resource; }

private:
    GClientNode* m_client;
    vyk::NameId m_resource;
};

class GClientFreedMessage final : public GameMessageType<kMsgClientFreed> {
public:
    explicit GClientFreedMessage(GClientNode* client) : m_client(client) {}
    GClientNode* getClient() const { return m_client; }

private:
    GClientNode* m_client;
};

class GStaffActionMessage final : public GameMessageType<kMsgStaffAction> {};

// The two upward roads, both with dispatch mode 3 (the receiver's handling, else further up)
// and only when the parent's mask takes game messages. sendToParent delivers at once and
// answers whether the message was handled; postToParent queues it in the node's scene manager.
// Neither takes over the caller's reference.
bool sendToParent(vyk::BaseNode* node, vyk::CEvent* message);
void postToParent(vyk::BaseNode* node, vyk::CEvent* message);

}  // namespace velmora
