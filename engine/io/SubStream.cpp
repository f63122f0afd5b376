#include "engine/io/SubStream.h"

#include <algorithm>
#include <climits>

namespace vyk {

CSubStream::CSubStream(const stringw& fileName, IReadFile* parent, int32_t start, int32_t size)
    : m_fileName(fileName), m_parent(parent) {
    if (m_parent == nullptr) return;
    m_parent->grab();
    // The window is the part of [start, start + size) that positions can address: start + size
    // may pass 2^31 - 1 and a negative start lies before the parent.
    const int64_t end = int64_t{start} + std::max(size, 0);
    m_start = std::max(start, 0);
    m_end = static_cast<int32_t>(std::clamp<int64_t>(end, m_start, INT32_MAX));
}

CSubStream::~CSubStream() {
    if (m_parent != nullptr) m_parent->drop();
}

int32_t CSubStream::read(void* buffer, int32_t count) {
    if (m_parent == nullptr || buffer == nullptr) return 0;
    const int64_t absolute = int64_t{m_start} + m_position;
    const int64_t n =
        std::min<int64_t>(m_end, absolute + count) - std::max<int64_t>(m_start, absolute);
    if (n < 0) return 0;
    // Reading after a failed seek would hand out bytes from outside the window.
    if (!m_parent->seek(static_cast<int32_t>(absolute), false)) return 0;
    const int32_t got = m_parent->read(buffer, static_cast<int32_t>(n));
    if (got <= 0) return 0;
    m_position += got;
    return got;
}

bool CSubStream::seek(int32_t position, bool relative) {
    int64_t target = int64_t{position} + (relative ? m_position : 0);
    target = std::max<int64_t>(target, 0);
    m_position = static_cast<int32_t>(std::min<int64_t>(target, m_end - m_start));
    return true;
}

int32_t CSubStream::getSize() const {
    return m_end - m_start;
}

int32_t CSubStream::getPos() const {
    return m_position;
}

const stringw& CSubStream::getFileName() const {
    return m_fileName;
}

CSubStream* createSubStream(const stringw& fileName, IReadFile* parent, int32_t start,
                            int32_t size) {
    return new CSubStream(fileName, parent, start, size);
}

}  // namespace vyk
