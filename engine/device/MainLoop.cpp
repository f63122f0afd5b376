#include <algorithm>

#include "engine/core/DeviceEvents.h"
#include "engine/device/CursorControl.h"
#include "engine/device/Device.h"
#include "engine/platform/PlatformMessage.h"

namespace vyk {

namespace {

// No frame catches up more than this much lost time: a slow machine slows the game down
// instead of running ever more update steps.
constexpr uint32_t kMaxLagMs = 200;
constexpr uint32_t kActiveSleepMs = 1;
constexpr uint32_t kInactiveSleepMs = 20;

}  // namespace

bool CVYKDevice::run() {
    if (m_quitRequested) return false;
    m_timer->refresh();

    // A hidden window waits for the message that shows it again. Without a window nothing
    // would ever come, so the loop only polls then.
    PlatformMessage message;
    const bool wait = !m_visible && m_backend->hasWindow();
    const bool taken =
        wait ? m_backend->waitMessage(&message, -1) : m_backend->pollMessage(&message);
    if (taken) {
        if (message.type == PlatformMessageType::Quit) return false;
        handleMessage(message);
        return true;
    }

    onWindowResize();
    const bool doUpdate = m_active && m_visible;
    runFrame(doUpdate, m_minUpdateInterval, m_fixedUpdateStep, kMaxLagMs);
    m_sleep(doUpdate ? kActiveSleepMs : kInactiveSleepMs);
    return true;
}

void CVYKDevice::runFrame(bool doUpdate, uint32_t minStep, uint32_t fixedStep, uint32_t maxLag) {
    if (!doUpdate) {
        // Game time stands still while nobody watches.
        if (!m_timer->isStopped()) m_timer->stop();
        return;
    }
    if (m_cursorControl) m_cursorControl->update();
    if (m_timer->isStopped()) m_timer->start();

    // Times are compared through their unsigned distance, which stays right when the 32-bit
    // clock wraps; a clock that went back counts as a huge distance and is capped like lag.
    const uint32_t now = m_timer->getTime();
    if (now - m_lastUpdateTime > maxLag) m_lastUpdateTime = now - maxLag;
    uint32_t pending = now - m_lastUpdateTime;
    if (pending < minStep) return;

    fixedStep = std::max<uint32_t>(fixedStep, 1);
    if (pending > fixedStep) {
        // Whole fixed steps; the remainder waits for the next frame.
        do {
            post<CEventUpdate>(fixedStep);
            m_lastUpdateTime += fixedStep;
            pending -= fixedStep;
        } while (pending >= fixedStep);
    } else {
        post<CEventUpdate>(pending);
        m_lastUpdateTime = now;
    }
    post<CEventRender>();
}

}  // namespace vyk
