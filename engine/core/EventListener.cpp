/*
 * Implements listener dispatch. dispatch orders the own handler against the parent or children
 * hooks, and table-driven subclasses route their own handler through handleOwnEvent.
 * handleOwnEvent asks the before-handlers, then the class table's row for the exact type id, then
 * the after-handlers. Listener lists record themselves through rememberListenerList and
 * forgetListenerList, and the destructor uses that record to leave each list that still holds the
 * listener.
 */
#include "engine/core/EventListener.h"

#include "engine/core/ListenerList.h"
#include "engine/core/Logger.h"

namespace vyk {

namespace {

bool containsHandler(const array<IEventHandler*>& handlers, const IEventHandler* handler) {
    for (const IEventHandler* entry : handlers) {
        if (entry == handler) return true;
    }
    return false;
}

// Adding never checks for duplicates, so a handler added twice needs two removals.
void removeFirst(array<IEventHandler*>& handlers, const IEventHandler* handler) {
    for (uint32_t i = 0; i < handlers.size(); ++i) {
        if (handlers[i] == handler) {
            handlers.erase(i);
            return;
        }
    }
}

}  // namespace

CEventListener::~CEventListener() {
    // Nothing to leave and nothing to log when no list holds the listener.
    if (m_listenerLists.empty()) return;
#ifndef NDEBUG
    getLogger()->logNarrow("Event listener destroyed while still registered with a listener list.",
                           kLogError);
#endif
    // removeListener calls back into forgetListenerList, which shrinks the array.
    while (!m_listenerLists.empty())
        m_listenerLists[m_listenerLists.size() - 1]->removeListener(this);
}

void CEventListener::rememberListenerList(CListenerList* list) {
    // No duplicate check: a listener added twice to the same list is remembered twice, and each
    // forget drops one entry.
    m_listenerLists.push_back(list);
}

void CEventListener::forgetListenerList(CListenerList* list) {
    for (uint32_t i = 0; i < m_listenerLists.size(); ++i) {
        if (m_listenerLists[i] == list) {
            m_listenerLists.erase(i);
            return;
        }
    }
}

bool CEventListener::onEvent(CEvent*) {
    return false;
}

bool CEventListener::passToParent(int32_t, CEvent*) {
    return false;
}

bool CEventListener::passToChildren(int32_t, CEvent*) {
    return false;
}

bool CEventListener::dispatch(int32_t mode, CEvent* event) {
    if (event == nullptr) return false;
    switch (mode) {
        case kDispatchOwn:
            return onEvent(event);
        case kDispatchOwnThenChildren:
            // Short-circuit: the second step runs only when the first did not handle the event.
            // The other modes apply the same rule in their own order.
            return onEvent(event) || passToChildren(mode, event);
        case kDispatchChildrenThenOwn:
            return passToChildren(mode, event) || onEvent(event);
        case kDispatchOwnThenParent:
            return onEvent(event) || passToParent(mode, event);
        case kDispatchParentThenOwn:
            return passToParent(mode, event) || onEvent(event);
        default:
            return false;
    }
}

bool CEventListener::acceptsCategoryOf(const CEvent* event) const {
    // A mask of 0, the constructor default, accepts no category.
    return event != nullptr && (m_eventMask & event->getCategory()) != 0;
}

void CEventListener::addHandlerBefore(IEventHandler* handler) {
    if (handler != nullptr) m_handlersBefore.push_back(handler);
}

void CEventListener::removeHandlerBefore(IEventHandler* handler) {
    removeFirst(m_handlersBefore, handler);
}

void CEventListener::addHandlerAfter(IEventHandler* handler) {
    if (handler != nullptr) m_handlersAfter.push_back(handler);
}

void CEventListener::removeHandlerAfter(IEventHandler* handler) {
    removeFirst(m_handlersAfter, handler);
}

bool CEventListener::askHandlersBefore(CEvent* event) {
    return askHandlers(m_handlersBefore, event);
}

bool CEventListener::askHandlersAfter(CEvent* event) {
    return askHandlers(m_handlersAfter, event);
}

bool CEventListener::askHandlers(const array<IEventHandler*>& handlers, CEvent* event) {
    // A handler may add or remove handlers (itself included): walk a copy and skip entries
    // that have left the live list meanwhile.
    const array<IEventHandler*> snapshot(handlers);
    for (IEventHandler* handler : snapshot) {
        if (!containsHandler(handlers, handler)) continue;
        // The first handler that answers true ends the walk, so later handlers never see the
        // event.
        if (handler->handle(event)) return true;
    }
    return false;
}

const EventHandlerMap& CEventListener::getEventHandlerMap() {
    // The empty base table that subclass tables extend, built once as a function-local static.
    static const EventHandlerMap handlers;
    return handlers;
}

bool CEventListener::handleOwnEvent(const EventHandlerMap& handlers, CEvent* event) {
    if (event == nullptr) return false;
    // Sampled before any handler runs, so after-handlers added while this event is handled are not
    // asked. If the list is emptied meanwhile, the walk finds no live entries and answers false.
    const bool askAfter = !m_handlersAfter.empty();

    if (askHandlersBefore(event)) return true;

    const EventHandlerMap::ConstIterator row = handlers.find(event->getTypeId());
    // The lookup uses the exact type id and never consults isKindOf, so an event of a derived
    // class finds no row unless its own id is listed.
    if (!row.atEnd() && row.getValue()(this, event)) return true;

    return askAfter && askHandlersAfter(event);
}

EventHandlerMap CEventListener::extendEventHandlerMap(const EventHandlerMap& base,
                                                      std::initializer_list<EventHandlerRow> rows) {
    EventHandlerMap handlers(base);
    for (const EventHandlerRow& row : rows)
        handlers[row.eventId] = row.handler;
    return handlers;
}

}  // namespace vyk
