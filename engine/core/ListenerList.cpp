/*
 * Keeps the listener entries in an array sorted by priority and maintains the link in both
 * directions: each add calls the listener's rememberListenerList, and each removal or clear calls
 * its forgetListenerList. Dispatch walks a copy of the entries and checks each one against the
 * live list before using it.
 */
#include "engine/core/ListenerList.h"

#include <utility>

#include "engine/core/Event.h"
#include "engine/core/EventListener.h"

namespace vyk {

CListenerList::~CListenerList() {
    clear();
}

void CListenerList::clear() {
    // The entries are moved out and the member emptied before any listener is told, so
    // forgetListenerList callbacks see an empty list.
    array<Entry> entries(std::move(m_entries));
    m_entries.clear();
    for (const Entry& entry : entries)
        entry.listener->forgetListenerList(this);
}

bool CListenerList::addListener(CEventListener* listener, int32_t priority) {
    // contains is a linear scan, so each add costs time in proportion to the list size before it
    // even sorts.
    if (listener == nullptr || contains(listener)) return false;
    listener->rememberListenerList(this);
    m_entries.push_back({listener, priority});
    // The whole array is re-sorted after each push; a single entry needs no sort.
    if (m_entries.size() > 1) m_entries.sort();
    return true;
}

bool CListenerList::removeListener(CEventListener* listener) {
    for (uint32_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].listener == listener) {
            m_entries.erase(i);
            // The link is dropped only after the entry is gone, and only for a listener that was
            // listed.
            listener->forgetListenerList(this);
            return true;
        }
    }
    return false;
}

bool CListenerList::dispatchEvent(int32_t mode, CEvent* event) {
    if (event == nullptr) return false;
    // Handlers may add and remove listeners; the walk goes over the list as it was.
    const array<Entry> snapshot(m_entries);
    for (const Entry& entry : snapshot) {
        // Checked before the listener is touched: a removed listener may already be gone.
        if (!contains(entry.listener)) continue;
        if (!entry.listener->acceptsCategoryOf(event)) continue;
        // The first listener whose dispatch returns true ends the walk, so the listeners after it
        // never see the event.
        if (entry.listener->dispatch(mode, event)) return true;
    }
    return false;
}

bool CListenerList::contains(const CEventListener* listener) const {
    for (const Entry& entry : m_entries) {
        if (entry.listener == listener) return true;
    }
    return false;
}

}  // namespace vyk
