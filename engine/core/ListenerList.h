#pragma once

#include <cstdint>

#include "engine/core/Array.h"

namespace vyk {

class CEvent;
class CEventListener;

// The device's process-wide listeners in ascending priority order. Listeners of equal priority
// end up in the heap sort's order, not in the order they were added. The list neither grabs nor
// drops its listeners, but both sides know of the link: a listener destroyed while listed takes
// its entry with it (and debug builds log the oversight), and a list that goes or is cleared
// tells its listeners, so either may go first.
class CListenerList {
public:
    CListenerList() = default;
    ~CListenerList();
    CListenerList(const CListenerList&) = delete;
    CListenerList& operator=(const CListenerList&) = delete;

    struct Entry {
        CEventListener* listener;
        int32_t priority;

        bool operator<(const Entry& other) const { return priority < other.priority; }
    };

    // False for null and for a listener already present (whatever its priority).
    bool addListener(CEventListener* listener, int32_t priority);
    // Removes the first entry of listener, keeping the order of the rest; false when absent.
    bool removeListener(CEventListener* listener);
    // Offers the event to each listener whose mask accepts its category, in order, until one
    // handles it. Listeners removed during the dispatch are skipped; listeners added during it
    // do not receive this event.
    bool dispatchEvent(int32_t mode, CEvent* event);

    bool contains(const CEventListener* listener) const;
    uint32_t size() const { return m_entries.size(); }
    const Entry& getEntry(uint32_t index) const { return m_entries[index]; }
    bool isSorted() const { return m_entries.isSorted(); }
    // Forgets every entry; the listeners only forget the link.
    void clear();

private:
    array<Entry> m_entries;
};

}  // namespace vyk
