#pragma once

#include "engine/video/Texture.h"

namespace vyk::test {

// A texture that belongs to no driver and holds no pixels: drivers must refuse it.
class StubTexture : public ITexture {
public:
    explicit StubTexture(const dimension2du& size = {4, 4}) : m_size(size) {}

    void* lock(bool) override { return nullptr; }
    void unlock() override {}
    const dimension2du& getImageSize() const override { return m_size; }
    const dimension2du& getSize() const override { return m_size; }
    DriverType getDriverType() const override { return kDriverNull; }
    PixelFormat getColorFormat() const override { return A8R8G8B8; }
    uint32_t getPitch() const override { return 0; }

private:
    dimension2du m_size;
};

}  // namespace vyk::test
