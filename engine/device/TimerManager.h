#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/EventListener.h"
#include "engine/device/Updatable.h"

namespace vyk {

class CEventUpdate;

// Drives timers from the device's update events on a clock of its own: the clock advances by
// each update step times the speed factor and stands still while the manager is disabled, so
// a hidden scene's animations pause and resume where they stopped.
//
// Timers may be added and removed at any time, also from inside OnUpdate; changes made during
// an update take effect at its end. A timer fires at most once per update. Each registered
// timer is held by one reference; a timer whose other holders all let it go is dropped at the
// next update without being called.
class CTimerManager : public CEventListener {
public:
    CTimerManager();
    ~CTimerManager() override;
    CTimerManager(const CTimerManager&) = delete;
    CTimerManager& operator=(const CTimerManager&) = delete;

    bool onEvent(CEvent* event) override;

    // Registers timer (null is ignored), moving it away from another manager. A timer that is
    // still listed here (registered, or removed earlier in the current update) keeps its entry
    // and its last firing time; a new one counts its interval from the clock's current time.
    virtual void addTimer(GUpdatable* timer);
    // Unregisters timer when it is registered here; during an update its entry leaves at the
    // update's end.
    virtual void removeTimer(GUpdatable* timer);
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const;
    // Non-finite factors are ignored; 0 stops the clock, negative ones run it backwards.
    virtual void setSpeed(float speed);
    virtual float getSpeed() const;
    // Advances the clock by speed x dt (when enabled), fires the timers that are due, then
    // applies the changes made meanwhile. A nested call from inside a firing is ignored.
    virtual void update(uint32_t dt);
    // Updates with the event's step; answers false so other listeners get the event too.
    virtual bool onUpdateEvent(CEventUpdate* event);

    // The clock in milliseconds.
    double getTime() const { return m_time; }
    // The timers listed now; during an update, those added meanwhile are not yet counted.
    uint32_t getTimerCount() const { return m_timers.size(); }

    static const EventHandlerMap& getEventHandlerMap();

private:
    struct Entry {
        GUpdatable* timer;
        // Clock milliseconds of the last firing (or of the registration). 64 bits: the clock
        // outgrows 32-bit milliseconds after 24.8 days.
        int64_t lastFire;
        // The timer's own slot names another manager's entry: removed here during an update
        // and added elsewhere before its end. Found by a search, which only such entries need.
        bool stray;
    };

    // Each timer knows the slot of its entry (list and index), kept up to date as entries
    // move, so adding and removing cost the same whatever the number of timers.
    static constexpr uint32_t kPendingSlot = 0x80000000u;

    int64_t getClockMilliseconds() const;
    // The list and index of timer's entry here; false when it has none.
    bool findEntry(const GUpdatable* timer, bool* pending, uint32_t* index) const;
    void appendEntry(bool pending, const Entry& entry);
    // Points the entry's timer at its new place (nothing for a stray entry).
    void placeEntry(bool pending, uint32_t index);
    // Takes the entry at index out of list (the last entry moves into its place), then drops
    // its timer.
    void eraseEntry(bool pending, uint32_t index);
    // The timer's slot moves to this manager; the entry another manager keeps becomes a stray.
    void claimSlot(GUpdatable* timer);
    void markStray(uint32_t slot);
    array<Entry>& listOf(bool pending) { return pending ? m_pendingAdds : m_timers; }
    const array<Entry>& listOf(bool pending) const { return pending ? m_pendingAdds : m_timers; }
    void fireDueTimers();
    void purgeTimers();
    void appendPendingAdds();

    bool m_enabled = true;
    float m_speed = 1.0f;
    bool m_updating = false;
    array<Entry> m_timers;
    // Timers added during an update; they join m_timers at its end.
    array<Entry> m_pendingAdds;
    // Double: a float clock stops advancing by 20 ms steps after a few days of running.
    double m_time = 0.0;
    // Stray entries in both lists.
    uint32_t m_strayCount = 0;
};

}  // namespace vyk
