#include "engine/device/CursorControl.h"

#include <vector>

#include "engine/platform/PlatformBackend.h"
#include "engine/video/Image.h"

namespace vyk {

CCursorControl::CCursorControl(IPlatformBackend* backend)
    : m_backend(RefPtr<IPlatformBackend>::share(backend)) {
    m_positions.push_back(vector2di(m_x, m_y));
}

CCursorControl::~CCursorControl() = default;

void CCursorControl::setVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    if (m_backend) m_backend->setCursorVisible(visible);
    // Showing or hiding may let the pointer jump on some systems; put it back.
    update();
    setPosition(m_x, m_y);
}

bool CCursorControl::isVisible() const {
    return m_visible;
}

void CCursorControl::setPosition(int32_t x, int32_t y) {
    if (m_backend) m_backend->warpCursor(x, y);
    storePosition(x, y);
}

vector2di CCursorControl::getPosition() const {
    return vector2di(m_x, m_y);
}

void CCursorControl::update() {
    int32_t x = -1;
    int32_t y = -1;
    // The backend answers relative to the client area already, in a window and in full screen.
    if (!m_backend || !m_backend->getCursorPosition(&x, &y)) {
        x = -1;
        y = -1;
    }
    storePosition(x, y);
}

array<vector2di> CCursorControl::getPositions() const {
    return m_positions;
}

const array<vector2di>& CCursorControl::getPositionArray() const {
    return m_positions;
}

bool CCursorControl::setCursorImage(const CImage* image, int32_t hotX, int32_t hotY) {
    if (!m_backend) return false;
    bool changed = false;
    if (image == nullptr) {
        m_backend->setSystemCursor();
        changed = true;
    } else if (image->m_data != nullptr && image->m_width <= kMaxCursorSize &&
               image->m_height <= kMaxCursorSize) {
        std::vector<uint32_t> argb(static_cast<size_t>(image->m_width) *
                                   static_cast<size_t>(image->m_height));
        image->copyToBuffer(argb.data(), image->m_width, image->m_height, A8R8G8B8, 0);
        changed =
            m_backend->setColorCursor(argb.data(), image->m_width, image->m_height, hotX, hotY);
    }

    // Nudge the pointer and back so that the new shape shows without waiting for a move.
    update();
    if (m_backend->warpCursor(m_x + 1, m_y + 1)) m_backend->warpCursor(m_x, m_y);
    return changed;
}

void CCursorControl::setFullscreen(bool fullscreen) {
    // Positions need no frame correction here: the backend reports them relative to the client
    // area in both modes.
    m_fullscreen = fullscreen;
}

void CCursorControl::storePosition(int32_t x, int32_t y) {
    m_x = x;
    m_y = y;
    m_positions[0] = vector2di(x, y);
}

}  // namespace vyk
