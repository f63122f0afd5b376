#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/RefCounted.h"

namespace vyk {

// The display modes the device found, in ascending order (width, then height, then bits)
// without duplicates, and the desktop's current mode.
class CVideoModeList : public IRefCounted {
public:
    struct Mode {
        int32_t width = 0;
        int32_t height = 0;
        int32_t bits = 0;

        auto operator<=>(const Mode& other) const = default;
    };

    // A mode already listed is ignored.
    void addMode(int32_t width, int32_t height, int32_t bits);
    uint32_t getModeCount() const { return static_cast<uint32_t>(m_modes.size()); }
    // A zero mode for an index past the end.
    Mode getMode(uint32_t index) const;

    void setDesktopMode(int32_t width, int32_t height, int32_t bits);
    const Mode& getDesktopMode() const { return m_desktop; }
    // What the display reports as its resolution and depth.
    void setScreen(int32_t width, int32_t height, int32_t bits);
    const Mode& getScreen() const { return m_screen; }

private:
    std::vector<Mode> m_modes;
    Mode m_desktop;
    Mode m_screen;
};

}  // namespace vyk
