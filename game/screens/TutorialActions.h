#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/EventListener.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/String.h"
#include "game/level/ClientQueue.h"
#include "game/level/GameMessages.h"

namespace vyk {
class CEventMouseLeftDown;
class CXMLReader;
}  // namespace vyk

namespace velmora {

class GGameLevelScene;
class ObjectConfigurations;

// One rule of a tutorial hint. It may act on the level when its hint is shown (start), wait for
// something and report it (isDone), and swallow the player's events while its hint is current
// (the listener's onEvent answers true). The hint owns it.
class GTutorialAction : public vyk::CEventListener {
public:
    // The action of a Type name, or null for a name that is none of the sixteen.
    static GTutorialAction* create(const vyk::stringw& type);

    virtual void start(GGameLevelScene* level) { m_level = level; }
    virtual void update(int32_t elapsedMs) { (void)elapsedMs; }
    virtual bool isDone() const { return m_done; }
    // Called on every action of a hint when the hint completes.
    virtual void finish() {}
    // The reader stands on the Action element. objects: for the actions that read clients.
    virtual void read(vyk::CXMLReader* reader, const ObjectConfigurations* objects);

    int32_t getSkipCount() const { return m_skipCount; }
    GGameLevelScene* getLevel() const { return m_level; }
    // Why, as read, it swallows the player's input and is never done; null when it can be
    // done or lets the input pass. Beside an action that ends its hint this is a filter; alone,
    // the hint would hold the player for ever.
    virtual const char* whyItHoldsThePlayer() const { return nullptr; }
    // False for the actions that are never done by themselves.
    virtual bool canBeDone() const { return whyItHoldsThePlayer() == nullptr; }

protected:
    GTutorialAction();

    GGameLevelScene* m_level = nullptr;
    int32_t m_skipCount = 0;
    bool m_done = false;
};

class GTimedAction : public GTutorialAction {
public:
    void update(int32_t elapsedMs) override;
    bool isDone() const override { return m_time < 1; }
    void read(vyk::CXMLReader* reader, const ObjectConfigurations* objects) override;

    int32_t getTime() const { return m_time; }

private:
    int32_t m_time = 0;
};

// Waits for any press and swallows it.
class GMouseClickAction : public GTutorialAction {
public:
    bool onEvent(vyk::CEvent* event) override;
    static const vyk::EventHandlerMap& getEventHandlerMap();

private:
    bool onPress(vyk::CEvent* event);
};

// Lets only the listed buttons be pressed; a press of one completes it.
class GControlPressAction : public GTutorialAction {
public:
    bool onEvent(vyk::CEvent* event) override;
    void read(vyk::CXMLReader* reader, const ObjectConfigurations* objects) override;
    const char* whyItHoldsThePlayer() const override {
        return m_names.empty() ? "its ControlPress action names no control and swallows every press"
                               : nullptr;
    }
    static const vyk::EventHandlerMap& getEventHandlerMap();

private:
    bool onClickAccepted(vyk::CEventNodeClickNotify* event);
    bool onButtonPressed(vyk::CEventNodeControlSignal* event);
    bool onListItemPressed(vyk::CEventNodeListItemPressed* event);

    vyk::array<vyk::NameId> m_names;
};

// Lets only the allowed items of one list be pressed (the shop's list too).
class GListItemPressAction : public GTutorialAction {
public:
    bool onEvent(vyk::CEvent* event) override;
    void read(vyk::CXMLReader* reader, const ObjectConfigurations* objects) override;
    static const vyk::EventHandlerMap& getEventHandlerMap();

private:
    bool onControlEvent(vyk::CEvent* event);
    bool onListItemPressed(vyk::CEventNodeListItemPressed* event);
    bool onShopItemPressed(GShopItemPressedMessage* message);
    bool itemAllowed(int32_t item) const;

    vyk::NameId m_name;
    vyk::array<int32_t> m_items;
};

// Lets only the listed clients (or the clients at the listed locations) be clicked.
class GClientClickAction : public GTutorialAction {
public:
    bool onEvent(vyk::CEvent* event) override;
    void read(vyk::CXMLReader* reader, const ObjectConfigurations* objects) override;
    const char* whyItHoldsThePlayer() const override {
        return m_names.empty() && m_locations.empty()
                   ? "its ClientClick action names no client and no location and swallows every "
                     "click"
                   : nullptr;
    }
    static const vyk::EventHandlerMap& getEventHandlerMap();

private:
    bool onClientClick(GClientClickMessage* message);
    bool onLocationClick(GLocationClickMessage* message);
    bool onButtonPressed(vyk::CEventNodeControlSignal* event);

    vyk::array<vyk::NameId> m_names;
    vyk::array<int32_t> m_namesSkipCount;
    vyk::array<vyk::NameId> m_locations;
};

// Lets only the listed locations be clicked.
class GLocationClickAction : public GTutorialAction {
public:
    bool onEvent(vyk::CEvent* event) override;
    void read(vyk::CXMLReader* reader, const ObjectConfigurations* objects) override;
    static const vyk::EventHandlerMap& getEventHandlerMap();

private:
    bool onClientClick(GClientClickMessage* message);
    bool onLocationClick(GLocationClickMessage* message);
    bool onButtonPressed(vyk::CEventNodeControlSignal* event);

    vyk::array<vyk::NameId> m_names;
};

// Waits for a listed client to enter a state; swallows nothing.
class GClientStateChangedAction : public GTutorialAction {
public:
    bool onEvent(vyk::CEvent* event) override;
    void start(GGameLevelScene* level) override;
    void read(vyk::CXMLReader* reader, const ObjectConfigurations* objects) override;
    static const vyk::EventHandlerMap& getEventHandlerMap();

private:
    bool onClientStateChanged(GClientStateChangedMessage* message);

    vyk::array<vyk::NameId> m_names;
    int32_t m_state = 0;
    bool m_checkCurrent = false;
};

// Waits for a listed location to enter a state; swallows nothing.
class GLocationStateChangedAction : public GTutorialAction {
public:
    bool onEvent(vyk::CEvent* event) override;
    void start(GGameLevelScene* level) override;
    void read(vyk::CXMLReader* reader, const ObjectConfigurations* objects) override;
    static const vyk::EventHandlerMap& getEventHandlerMap();

private:
    bool onLocationStateChanged(GLocationStateChangedMessage* message);

    vyk::array<vyk::NameId> m_names;
    int32_t m_state = 0;
    bool m_checkCurrent = false;
};

// Lets only a listed client be picked and dropped only on an allowed location.
class GTransferClientAction : public GTutorialAction {
public:
    bool onEvent(vyk::CEvent* event) override;
    void read(vyk::CXMLReader* reader, const ObjectConfigurations* objects) override;
    static const vyk::EventHandlerMap& getEventHandlerMap();

    bool isPicked() const { return m_picked; }

private:
    bool onClientClick(GClientClickMessage* message);
    bool onLocationClick(GLocationClickMessage* message);

    vyk::array<vyk::NameId> m_clientNames;
    vyk::array<vyk::NameId> m_dstLocations;
    bool m_picked = false;
};

// Holds the level paused while its hint is shown; never done by itself.
class GPauseGenerateAction : public GTutorialAction {
public:
    void start(GGameLevelScene* level) override;
    void update(int32_t elapsedMs) override;
    bool isDone() const override { return false; }
    bool canBeDone() const override { return false; }
    void finish() override;
    void read(vyk::CXMLReader* reader, const ObjectConfigurations* objects) override;
};

// Seeds the level's random generator so the tutorial's clients come the same way every time.
class GSetRandomAction : public GTutorialAction {
public:
    static constexpr int32_t kDefaultSeed = 134645756;

    void start(GGameLevelScene* level) override;
    bool isDone() const override { return false; }
    void read(vyk::CXMLReader* reader, const ObjectConfigurations* objects) override;

private:
    int32_t m_seed = kDefaultSeed;
};

// The listed clients standing at a location receive an item.
class GGiveItemAction : public GTutorialAction {
public:
    void start(GGameLevelScene* level) override;
    bool isDone() const override { return true; }
    void read(vyk::CXMLReader* reader, const ObjectConfigurations* objects) override;

private:
    vyk::array<vyk::NameId> m_names;
    vyk::NameId m_item;
};

class GChargeLocationAction : public GTutorialAction {
public:
    void start(GGameLevelScene* level) override;
    bool isDone() const override { return true; }
    void read(vyk::CXMLReader* reader, const ObjectConfigurations* objects) override;

private:
    vyk::NameId m_location;
};

// Lets the queued clients come; with AllowNext the level also leaves tutorial mode.
class GNextClientAction : public GTutorialAction {
public:
    void start(GGameLevelScene* level) override;
    bool isDone() const override { return true; }
    void read(vyk::CXMLReader* reader, const ObjectConfigurations* objects) override;

private:
    bool m_allowNext = false;
};

class GEnableLocationAction : public GTutorialAction {
public:
    void start(GGameLevelScene* level) override;
    bool isDone() const override { return true; }
    void read(vyk::CXMLReader* reader, const ObjectConfigurations* objects) override;

private:
    vyk::NameId m_name;
    bool m_enable = false;
};

// Brings the clients of its own ClientsQueue into the level.
class GInsertClientsQueueAction : public GTutorialAction {
public:
    void start(GGameLevelScene* level) override;
    bool isDone() const override { return true; }
    void read(vyk::CXMLReader* reader, const ObjectConfigurations* objects) override;

    const ClientsQueue& getQueue() const { return m_queue; }

private:
    ClientsQueue m_queue;
};

}  // namespace velmora
