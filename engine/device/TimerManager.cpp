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
    if (findEntry(m_timers, timer) >= 0 || findEntry(m_pendingAdds, timer) >= 0) return;

    timer->grab();
    const Entry entry{timer, getClockMilliseconds()};
    if (m_updating) {
        m_pendingAdds.push_back(entry);
    } else {
        m_timers.push_back(entry);
    }
}

void CTimerManager::removeTimer(GUpdatable* timer) {
    if (timer == nullptr) return;
    if (timer->m_updater == this) timer->m_updater = nullptr;
    // During an update the ownerless entry stays until the purge at its end, so the array
    // being walked does not change under the walk.
    if (m_updating) return;
    const int32_t index = findEntry(m_timers, timer);
    if (index >= 0) eraseEntry(m_timers, static_cast<uint32_t>(index));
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

int32_t CTimerManager::findEntry(const array<Entry>& list, const GUpdatable* timer) {
    for (uint32_t i = 0; i < list.size(); ++i) {
        if (list[i].timer == timer) return static_cast<int32_t>(i);
    }
    return -1;
}

void CTimerManager::eraseEntry(array<Entry>& list, uint32_t index) {
    GUpdatable* timer = list[index].timer;
    const uint32_t last = list.size() - 1;
    if (index != last) list[index] = list[last];
    list.erase(last);
    // Last: the drop may run a destructor that comes back to this manager.
    timer->drop();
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
        eraseEntry(m_timers, i);  // the moved-in last entry is examined next
    }
}

void CTimerManager::appendPendingAdds() {
    // Walked by index: dropping an entry may run a destructor that adds timers, which land at
    // the end and are taken in this walk too.
    for (uint32_t i = 0; i < m_pendingAdds.size(); ++i) {
        GUpdatable* timer = m_pendingAdds[i].timer;
        // Cleared first, so a timer added again meanwhile is not mistaken for still listed.
        m_pendingAdds[i].timer = nullptr;
        if (timer->m_updater == this) {
            m_timers.push_back({timer, m_pendingAdds[i].lastFire});
        } else {
            // Removed again in the same update.
            timer->drop();
        }
    }
    m_pendingAdds.clear();
}

}  // namespace vyk
