#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"

namespace vyk {

class CTimerManager;

// Something a timer manager calls periodically. Nodes mix this in beside other reference
// counted bases, hence the virtual base.
class GUpdatable : public virtual IRefCounted {
public:
    static constexpr int32_t kDefaultUpdateInterval = 30;

    GUpdatable() = default;
    // A copy has the interval but is registered nowhere.
    GUpdatable(const GUpdatable& other);
    GUpdatable& operator=(const GUpdatable& other);
    // Unregisters from its manager so that no manager keeps a dangling pointer.
    ~GUpdatable() override;

    // Called when at least the interval has passed on the manager's clock since the last call
    // (or since registration); elapsed is the milliseconds since then. False ends the timer.
    virtual bool OnUpdate(int32_t elapsed) = 0;

    // Moves the timer to another manager (null: unregisters). Nothing happens when manager is
    // the one it is registered with, so its firing phase is kept.
    void setUpdater(CTimerManager* manager);
    // The manager it is registered with, or null.
    CTimerManager* getUpdater() const { return m_updater; }

    // Milliseconds between firings; 0 fires on every update of the manager.
    int32_t getUpdateInterval() const { return m_updateInterval; }
    void setUpdateInterval(int32_t interval) { m_updateInterval = interval; }

private:
    // Only the manager's addTimer and removeTimer change the registration.
    friend class CTimerManager;

    int32_t m_updateInterval = kDefaultUpdateInterval;
    CTimerManager* m_updater = nullptr;
    // Where the timer's entry sits in m_entryManager's lists, so that adding and removing
    // never search (see CTimerManager).
    CTimerManager* m_entryManager = nullptr;
    uint32_t m_entrySlot = 0;
};

}  // namespace vyk
