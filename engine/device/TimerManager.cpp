#include "engine/device/TimerManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/DeviceEvents.h"

namespace vyk {

namespace {

constexpr uint32_t kInitialTimerCapacity = 1024;

// Keeps the clock's conversion to integer milliseconds defined whatever the speed did to it.
constexpr double kClockLimit = 4611686018427387904.0;  // 2^62 ms

}  // namespace

// --- GUpdatable

GUpdatable::GUpdatable(const GUpdatable& other)
    : IRefCounted(), m_updateInterval(other.m_updateInterval) {}

GUpdatable& GUpdatable::operator=(const GUpdatable& other) {
    m_updateInterval = other.m_updateInterval;
    return *this;
}

GUpdatable::~GUpdatable() {
    if (m_updater != nullptr) m_updater->removeTimer(this);
}

void GUpdatable::setUpdater(CTimerManager* manager) {
    if (manager == m_updater) return;
    // addTimer takes the timer away from its current manager itself.
    if (manager != nullptr) {
        manager->addTimer(this);
    } else {
        m_updater->removeTimer(this);
    }
}

// --- CTimerManager

CTimerManager::CTimerManager() : CEventListener(kEventCategorySystem) {
    m_timers.reallocate(kInitialTimerCapacity);
}

CTimerManager::~CTimerManager() {
    // Unregister first, so that a timer destroyed by our drop does not call back in here.
    array<Entry> timers(std::move(m_timers));
    array<Entry> adds(std::move(m_pendingAdds));
    for (array<Entry>* list : {&timers, &adds}) {
        for (const Entry& entry : *list) {
            if (entry.timer->m_updater == this) entry.timer->m_updater = nullptr;
            if (!entry.stray && entry.timer->m_entryManager == this)
                entry.timer->m_entryManager = nullptr;
        }
    }
    for (array<Entry>* list : {&timers, &adds}) {
        for (const Entry& entry : *list)
            entry.timer->drop();
    }
}

bool CTimerManager::onEvent(CEvent* event) {
    return handleOwnEvent(getEventHandlerMap(), event);
}

const EventHandlerMap& CTimerManager::getEventHandlerMap() {
    static const EventHandlerMap handlers = extendEventHandlerMap(
        CEventListener::getEventHandlerMap(), {eventHandlerRow<&CTimerManager::onUpdateEvent>()});
    return handlers;
}

bool CTimerManager::onUpdateEvent(CEventUpdate* event) {
    update(event->getDt());
    return false;
}

void CTimerManager::addTimer(GUpdatable* timer) {
    if (timer == nullptr || timer->m_updater == this) return;

    // Leaving the old manager may drop its reference; ours must come first.
    const RefPtr<GUpdatable> keepAlive = RefPtr<GUpdatable>::share(timer);
    if (timer->m_updater != nullptr) timer->m_updater->removeTimer(timer);
    timer->m_updater = this;

    // Still listed: removed earlier in this update (or not yet purged). Taking it back keeps
    // its entry and firing phase, and a timer never gets two entries.
    bool pending = false;
    uint32_t index = 0;
    if (findEntry(timer, &pending, &index)) {
        Entry& entry = listOf(pending)[index];
        if (entry.stray) {
            entry.stray = false;
            --m_strayCount;
            claimSlot(timer);
            placeEntry(pending, index);
        }
        return;
    }

    timer->grab();
    claimSlot(timer);
    appendEntry(m_updating, {timer, getClockMilliseconds(), false});
}

void CTimerManager::removeTimer(GUpdatable* timer) {
    if (timer == nullptr) return;
    if (timer->m_updater == this) timer->m_updater = nullptr;
    // During an update the ownerless entry stays until the purge at its end, so the array
    // being walked does not change under the walk.
    if (m_updating) return;
    bool pending = false;
    uint32_t index = 0;
    if (findEntry(timer, &pending, &index)) eraseEntry(pending, index);
}

void CTimerManager::setEnabled(bool enabled) {
    m_enabled = enabled;
}

bool CTimerManager::isEnabled() const {
    return m_enabled;
}

void CTimerManager::setSpeed(float speed) {
    // A NaN or infinite factor would leave the clock unusable for good.
    if (std::isfinite(speed)) m_speed = speed;
}

float CTimerManager::getSpeed() const {
    return m_speed;
}

void CTimerManager::update(uint32_t dt) {
    if (m_updating) return;

    // A timer may release the last reference to this manager (a scene going away).
    grab();
    m_updating = true;
    if (m_enabled) {
        m_time = std::clamp(m_time + static_cast<double>(m_speed) * dt, -kClockLimit, kClockLimit);
        fireDueTimers();
    }
    purgeTimers();
    appendPendingAdds();
    m_updating = false;
    drop();
}

int64_t CTimerManager::getClockMilliseconds() const {
    return static_cast<int64_t>(m_time);
}

bool CTimerManager::findEntry(const GUpdatable* timer, bool* pending, uint32_t* index) const {
    if (timer->m_entryManager == this) {
        *pending = (timer->m_entrySlot & kPendingSlot) != 0;
        *index = timer->m_entrySlot & ~kPendingSlot;
        return true;
    }
    if (m_strayCount == 0) return false;
    for (const bool inPending : {false, true}) {
        const array<Entry>& list = listOf(inPending);
        for (uint32_t i = 0; i < list.size(); ++i) {
            if (list[i].timer == timer && list[i].stray) {
                *pending = inPending;
                *index = i;
                return true;
            }
        }
    }
    return false;
}

void CTimerManager::appendEntry(bool pending, const Entry& entry) {
    array<Entry>& list = listOf(pending);
    list.push_back(entry);
    placeEntry(pending, list.size() - 1);
}

void CTimerManager::placeEntry(bool pending, uint32_t index) {
    const Entry& entry = listOf(pending)[index];
    if (entry.stray || entry.timer == nullptr) return;
    entry.timer->m_entryManager = this;
    entry.timer->m_entrySlot = (pending ? kPendingSlot : 0u) | index;
}

void CTimerManager::claimSlot(GUpdatable* timer) {
    CTimerManager* previous = timer->m_entryManager;
    if (previous != nullptr && previous != this) previous->markStray(timer->m_entrySlot);
    timer->m_entryManager = this;
}

void CTimerManager::markStray(uint32_t slot) {
    Entry& entry = listOf((slot & kPendingSlot) != 0)[slot & ~kPendingSlot];
    if (entry.stray) return;
    entry.stray = true;
    ++m_strayCount;
}

void CTimerManager::eraseEntry(bool pending, uint32_t index) {
    array<Entry>& list = listOf(pending);
    const Entry removed = list[index];
    const uint32_t last = list.size() - 1;
    if (index != last) list[index] = list[last];
    list.erase(last);
    if (index != last) placeEntry(pending, index);
    if (removed.stray) {
        --m_strayCount;
    } else if (removed.timer->m_entryManager == this) {
        removed.timer->m_entryManager = nullptr;
    }
    // Last: the drop may run a destructor that comes back to this manager.
    removed.timer->drop();
}

void CTimerManager::fireDueTimers() {
    const int64_t now = getClockMilliseconds();
    // Nothing is added to or taken from m_timers while updating, so indices stay valid.
    for (uint32_t i = 0; i < m_timers.size(); ++i) {
        GUpdatable* timer = m_timers[i].timer;
        if (timer->m_updater != this) continue;
        const int64_t lastFire = m_timers[i].lastFire;
        if (now < lastFire + timer->m_updateInterval) continue;

        const int64_t elapsed = std::clamp<int64_t>(now - lastFire, INT32_MIN, INT32_MAX);
        if (timer->OnUpdate(static_cast<int32_t>(elapsed))) {
            m_timers[i].lastFire = now;
        } else if (timer->m_updater == this) {
            timer->m_updater = nullptr;
        }
    }
}

void CTimerManager::purgeTimers() {
    for (uint32_t i = 0; i < m_timers.size();) {
        GUpdatable* timer = m_timers[i].timer;
        const bool registered = timer->m_updater == this;
        if (registered && timer->getReferenceCount() != 1) {
            ++i;
            continue;
        }
        // Only we hold it: unregister first so its destruction does not call back.
        if (registered) timer->m_updater = nullptr;
        eraseEntry(false, i);  // the moved-in last entry is examined next
    }
}

void CTimerManager::appendPendingAdds() {
    // Walked by index: dropping an entry may run a destructor that adds timers, which land at
    // the end and are taken in this walk too.
    for (uint32_t i = 0; i < m_pendingAdds.size(); ++i) {
        const Entry entry = m_pendingAdds[i];
        // Cleared first, so a timer added again meanwhile is not mistaken for still listed.
        m_pendingAdds[i].timer = nullptr;
        m_pendingAdds[i].stray = false;
        GUpdatable* timer = entry.timer;
        if (timer->m_updater == this) {
            appendEntry(false, entry);
            continue;
        }
        // Removed again in the same update.
        if (entry.stray) {
            --m_strayCount;
        } else if (timer->m_entryManager == this) {
            timer->m_entryManager = nullptr;
        }
        timer->drop();
    }
    m_pendingAdds.clearKeepingCapacity();
}

}  // namespace vyk
