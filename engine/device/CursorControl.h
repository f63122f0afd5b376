#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/video/VideoTypes.h"

namespace vyk {

class CImage;
class IPlatformBackend;

// The mouse pointer in window coordinates (relative to the client area's top-left corner):
// its last known position, its visibility and its shape. The device refreshes the position
// once per frame; readers get the stored value without asking the window system.
class CCursorControl : public virtual IRefCounted {
public:
    // Holds a reference to backend, whose window it works on.
    explicit CCursorControl(IPlatformBackend* backend);
    ~CCursorControl() override;
    CCursorControl(const CCursorControl&) = delete;
    CCursorControl& operator=(const CCursorControl&) = delete;

    // Shows or hides the system pointer and puts it back where it was. Nothing happens when the
    // pointer is already in that state.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const;
    // Moves the pointer when there is a window; the position is stored in any case.
    virtual void setPosition(int32_t x, int32_t y);
    // The stored position.
    virtual vector2di getPosition() const;
    // Reads the pointer's position from the window system; (-1, -1) without a window.
    virtual void update();
    // The last known position as a one-element list: a copy, and the list itself.
    virtual array<vector2di> getPositions() const;
    virtual const array<vector2di>& getPositionArray() const;
    // Makes image (any image format; its alpha shapes the pointer) the pointer's shape with
    // the given hot spot, or brings back the system arrow for null. False, with the shape left
    // as it was, for an image without pixels or one the window system refuses (sides above
    // kMaxCursorSize).
    virtual bool setCursorImage(const CImage* image, int32_t hotX, int32_t hotY);

    // The device tells whenever full screen starts or ends.
    void setFullscreen(bool fullscreen);
    bool isFullscreen() const { return m_fullscreen; }

private:
    void storePosition(int32_t x, int32_t y);

    int32_t m_x = 0;
    int32_t m_y = 0;
    // Always exactly one element: the last known position.
    array<vector2di> m_positions;
    bool m_visible = true;
    bool m_fullscreen = true;
    RefPtr<IPlatformBackend> m_backend;
};

}  // namespace vyk
