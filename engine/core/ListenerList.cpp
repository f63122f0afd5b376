#include "engine/core/ListenerList.h"

#include "engine/core/Event.h"
#include "engine/core/EventListener.h"

namespace vyk {

bool CListenerList::addListener(CEventListener* listener, int32_t priority) {
    if (listener == nullptr || contains(listener)) return false;
    m_entries.push_back({listener, priority});
    if (m_entries.size() > 1) m_entries.sort();
    return true;
}

bool CListenerList::removeListener(CEventListener* listener) {
    for (uint32_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].listener == listener) {
            m_entries.erase(i);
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
