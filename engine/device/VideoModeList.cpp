/*
 * Keeps the device's display modes as a sorted vector without duplicates, and stores the desktop
 * and screen modes exactly as given.
 */
#include "engine/device/VideoModeList.h"

#include <algorithm>

namespace vyk {

void CVideoModeList::addMode(int32_t width, int32_t height, int32_t bits) {
    const Mode mode{width, height, bits};
    // lower_bound on Mode's defaulted ordering finds the first mode not less than the new one; an
    // equal one there means it is already listed.
    const auto place = std::lower_bound(m_modes.begin(), m_modes.end(), mode);
    if (place != m_modes.end() && *place == mode) return;
    m_modes.insert(place, mode);
}

CVideoModeList::Mode CVideoModeList::getMode(uint32_t index) const {
    return index < m_modes.size() ? m_modes[index] : Mode();
}

void CVideoModeList::setDesktopMode(int32_t width, int32_t height, int32_t bits) {
    m_desktop = {width, height, bits};
}

void CVideoModeList::setScreen(int32_t width, int32_t height, int32_t bits) {
    m_screen = {width, height, bits};
}

}  // namespace vyk
