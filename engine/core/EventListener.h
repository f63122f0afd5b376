#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/core/Array.h"
#include "engine/core/Event.h"
#include "engine/core/Map.h"
#include "engine/core/RefCounted.h"

namespace vyk {

class CEventListener;
class CListenerList;

// An object a listener asks before or after its own handler table. Listeners do not own
// their handler objects.
class IEventHandler {
public:
    virtual ~IEventHandler() = default;
    // True when the event has been handled.
    virtual bool handle(CEvent* event) = 0;
};

// Dispatch modes of CEventListener::dispatch.
inline constexpr int32_t kDispatchOwn = 0;
inline constexpr int32_t kDispatchOwnThenChildren = 1;
inline constexpr int32_t kDispatchChildrenThenOwn = 2;
inline constexpr int32_t kDispatchOwnThenParent = 3;
inline constexpr int32_t kDispatchParentThenOwn = 4;

// Per-class handler tables, keyed by the exact event type id.
using EventHandlerFunction = bool (*)(CEventListener* listener, CEvent* event);
using EventHandlerMap = map<int32_t, EventHandlerFunction>;

struct EventHandlerRow {
    int32_t eventId;
    EventHandlerFunction handler;
};

// Base of everything that receives events.
//
// A listener class with handlers of its own keeps a static table built from its base's table
// and routes each row to a virtual hook, so subclasses change behaviour by overriding hooks:
//
//     bool CTimerManager::onEvent(CEvent* event) {
//         return handleOwnEvent(getEventHandlerMap(), event);
//     }
//     const EventHandlerMap& CTimerManager::getEventHandlerMap() {
//         static const EventHandlerMap handlers = extendEventHandlerMap(
//             CEventListener::getEventHandlerMap(),
//             {eventHandlerRow<&CTimerManager::onUpdate>()});  // bool onUpdate(CEventUpdate*)
//         return handlers;
//     }
class CEventListener : public virtual IRefCounted {
public:
    explicit CEventListener(uint32_t eventMask = 0) : m_eventMask(eventMask) {}
    // Leaves every listener list that still names it; debug builds log that as an error, since
    // the owner should have removed it.
    ~CEventListener() override;

    // The own handler, the upward and the downward hook; all answer "handled" and are false
    // by default.
    virtual bool onEvent(CEvent* event);
    virtual bool passToParent(int32_t mode, CEvent* event);
    virtual bool passToChildren(int32_t mode, CEvent* event);

    // The entry every deliverer uses; modes are the kDispatch constants, any other mode and a
    // null event answer false.
    bool dispatch(int32_t mode, CEvent* event);

    // The categories this listener accepts.
    uint32_t getEventMask() const { return m_eventMask; }
    void setEventMask(uint32_t mask) { m_eventMask = mask; }
    bool acceptsCategoryOf(const CEvent* event) const;

    // Appends; a null handler is ignored.
    void addHandlerBefore(IEventHandler* handler);
    // Removes the first entry equal to handler.
    void removeHandlerBefore(IEventHandler* handler);
    void addHandlerAfter(IEventHandler* handler);
    void removeHandlerAfter(IEventHandler* handler);
    // Asks the handlers in order until one answers true. Handlers removed by an earlier one
    // during the walk are not asked.
    bool askHandlersBefore(CEvent* event);
    bool askHandlersAfter(CEvent* event);

    // This class's table: empty.
    static const EventHandlerMap& getEventHandlerMap();

    // The listener lists this listener is in (kept by CListenerList).
    uint32_t getListenerListCount() const { return m_listenerLists.size(); }

protected:
    // The own handler every table-driven class uses: the before-handlers, then the table's
    // row for the event's exact type id, then the after-handlers when that list was not empty
    // on entry.
    bool handleOwnEvent(const EventHandlerMap& handlers, CEvent* event);

    // A copy of base with the given rows added; a row replaces a base row with the same id.
    static EventHandlerMap extendEventHandlerMap(const EventHandlerMap& base,
                                                 std::initializer_list<EventHandlerRow> rows);

private:
    friend class CListenerList;
    void rememberListenerList(CListenerList* list);
    void forgetListenerList(CListenerList* list);

    static bool askHandlers(const array<IEventHandler*>& handlers, CEvent* event);

    uint32_t m_eventMask;
    array<IEventHandler*> m_handlersBefore;
    array<IEventHandler*> m_handlersAfter;
    array<CListenerList*> m_listenerLists;
};

namespace detail {

template <class Hook>
struct EventHookTraits;

template <class Listener_, class Event_>
struct EventHookTraits<bool (Listener_::*)(Event_*)> {
    using Listener = Listener_;
    using Event = Event_;
};

template <auto Hook>
bool callEventHook(CEventListener* listener, CEvent* event) {
    using Traits = EventHookTraits<decltype(Hook)>;
    auto* self = static_cast<typename Traits::Listener*>(listener);
    return (self->*Hook)(static_cast<typename Traits::Event*>(event));
}

}  // namespace detail

// A table row for a hook `bool Listener::hook(SomeEvent*)`, keyed by SomeEvent's own type id,
// so the row and the event class the hook expects cannot disagree.
template <auto Hook>
EventHandlerRow eventHandlerRow() {
    using Traits = detail::EventHookTraits<decltype(Hook)>;
    static_assert(Traits::Event::kTypeId != 0,
                  "the hook's event class has no type id of its own; pass the id explicitly");
    return {Traits::Event::kTypeId, &detail::callEventHook<Hook>};
}

// A row for an id without a class of its own; every event with that id must be of the hook's
// parameter class (CEvent serves for any).
template <auto Hook>
EventHandlerRow eventHandlerRow(int32_t eventId) {
    return {eventId, &detail::callEventHook<Hook>};
}

}  // namespace vyk
