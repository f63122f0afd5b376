/*
 * Tests CCursorControl against a fake platform backend. Each test moves, hides or reshapes the
 * pointer through the fake or through the cursor control. It then reads the fake's recorded state
 * (pointer position, warp and system-cursor counts, cursor pixels and hotspot) to see what the
 * cursor control asked of the backend. The fixture opens a 640 by 480 window before each test, and
 * tests of the no-window case destroy it themselves.
 */
#include "engine/device/CursorControl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/platform/fake/FakePlatformBackend.h"
#include "engine/video/Image.h"

namespace vyk {
namespace {

class CursorControlTest : public ::testing::Test {
protected:
    CursorControlTest() {
        PlatformWindowDesc desc;
        desc.width = 640;
        desc.height = 480;
        m_backend->createWindow(desc);
    }

    const FakePlatformState& fake() const { return m_backend->state(); }

    static RefPtr<CImage> makeArgbImage(int32_t width, int32_t height,
                                        const std::vector<uint32_t>& pixels) {
        RefPtr<CImage> image =
            RefPtr<CImage>::adopt(new CImage(NameKey(), A8R8G8B8, width, height));
        // Callers pass exactly width*height values, which are copied in row order from the start
        // of the image's pixel memory.
        std::memcpy(image->m_data, pixels.data(), pixels.size() * sizeof(uint32_t));
        return image;
    }

    // Declared before m_cursor, so the backend exists when the cursor control is built with its
    // pointer; the window is made only later, in the constructor body.
    RefPtr<FakePlatformBackend> m_backend =
        RefPtr<FakePlatformBackend>::adopt(new FakePlatformBackend());
    RefPtr<CCursorControl> m_cursor =
        RefPtr<CCursorControl>::adopt(new CCursorControl(m_backend.get()));
};

TEST_F(CursorControlTest, UpdateStoresTheClientRelativePositionInEitherMode) {
    for (bool fullscreen : {true, false}) {
        SCOPED_TRACE(fullscreen ? "full screen" : "window");
        m_cursor->setFullscreen(fullscreen);
        m_backend->movePointer(120, 45);
        m_cursor->update();
        m_backend->movePointer(300, 300);  // not read until the next update

        EXPECT_EQ(m_cursor->getPosition(), vector2di(120, 45));
        // Both the copied array and the array read in place must hold the single stored position.
        const array<vector2di> copy = m_cursor->getPositions();
        ASSERT_EQ(copy.size(), 1u);
        EXPECT_EQ(copy[0], vector2di(120, 45));
        ASSERT_EQ(m_cursor->getPositionArray().size(), 1u);
        EXPECT_EQ(m_cursor->getPositionArray()[0], vector2di(120, 45));
    }
}

TEST_F(CursorControlTest, WithoutAWindowUpdateReportsMinusOne) {
    m_backend->movePointer(10, 20);
    m_cursor->update();
    // The first update stored 10, 20; the next one, with no window, must replace that value rather
    // than keep it.
    m_backend->destroyWindow();

    m_cursor->update();

    EXPECT_EQ(m_cursor->getPosition(), vector2di(-1, -1));
    EXPECT_EQ(m_cursor->getPositionArray()[0], vector2di(-1, -1));
}

TEST_F(CursorControlTest, SetPositionWarpsWhenAWindowExistsAndStoresAlways) {
    m_cursor->setPosition(200, 150);
    EXPECT_EQ(fake().warpCount, 1);
    EXPECT_EQ(fake().cursorX, 200);
    EXPECT_EQ(fake().cursorY, 150);
    EXPECT_EQ(m_cursor->getPosition(), vector2di(200, 150));

    m_backend->destroyWindow();
    m_cursor->setPosition(7, 8);
    // With the window gone no warp happens, yet the position is still stored.
    EXPECT_EQ(fake().warpCount, 1);
    EXPECT_EQ(m_cursor->getPosition(), vector2di(7, 8));
    EXPECT_EQ(m_cursor->getPositions()[0], vector2di(7, 8));
}

TEST_F(CursorControlTest, SetVisibleChangesTheSystemPointerOnlyOnAChange) {
    EXPECT_TRUE(m_cursor->isVisible());
    m_backend->movePointer(33, 44);

    m_cursor->setVisible(false);

    EXPECT_FALSE(m_cursor->isVisible());
    EXPECT_FALSE(fake().cursorVisible);
    // The position is refreshed and the pointer put back there.
    EXPECT_EQ(m_cursor->getPosition(), vector2di(33, 44));
    EXPECT_EQ(fake().warpCount, 1);
    EXPECT_EQ(fake().cursorX, 33);
    EXPECT_EQ(fake().cursorY, 44);

    // Someone else shows the pointer; asking for the stored state leaves the system alone.
    m_backend->setCursorVisible(true);
    // The cursor control still holds false from the earlier call, so this call changes nothing on
    // the fake, which stays visible.
    m_cursor->setVisible(false);
    EXPECT_TRUE(fake().cursorVisible);
    EXPECT_EQ(fake().warpCount, 1);

    m_cursor->setVisible(true);
    EXPECT_TRUE(m_cursor->isVisible());
    // Showing the pointer warps once more, the second warp of the test.
    EXPECT_EQ(fake().warpCount, 2);
}

TEST_F(CursorControlTest, ImageBecomesTheColourCursorAndShowsAtOnce) {
    const std::vector<uint32_t> pixels = {0xFF112233, 0x80FFFFFF, 0x00000000,
                                          0xFFABCDEF, 0x7F010203, 0xFF000000};
    RefPtr<CImage> image = makeArgbImage(3, 2, pixels);
    m_backend->movePointer(50, 60);

    // The hotspot 1, 1, the middle column of the top row of this 3 by 2 image, must reach the fake
    // unchanged.
    EXPECT_TRUE(m_cursor->setCursorImage(image.get(), 1, 1));

    EXPECT_TRUE(fake().colorCursor);
    EXPECT_EQ(fake().cursorWidth, 3);
    EXPECT_EQ(fake().cursorHeight, 2);
    EXPECT_EQ(fake().cursorPixels, pixels);
    EXPECT_EQ(fake().cursorHotX, 1);
    EXPECT_EQ(fake().cursorHotY, 1);
    // Nudged one pixel and back.
    EXPECT_EQ(fake().warpCount, 2);
    EXPECT_EQ(fake().cursorX, 50);
    EXPECT_EQ(fake().cursorY, 60);
    EXPECT_EQ(m_cursor->getPosition(), vector2di(50, 60));
}

TEST_F(CursorControlTest, ImageWithoutAlphaGivesAnOpaqueCursor) {
    uint8_t rgb[] = {0x10, 0x20, 0x30, 0xF0, 0xE0, 0xD0};
    RefPtr<CImage> image =
        RefPtr<CImage>::adopt(new CImage(NameKey(), R8G8B8, 2, 1, rgb, false, false));

    EXPECT_TRUE(m_cursor->setCursorImage(image.get(), 0, 0));

    // Each three-byte pixel becomes an ARGB value with alpha 0xFF: bytes 0x10, 0x20, 0x30 give
    // 0xFF102030.
    EXPECT_EQ(fake().cursorPixels, (std::vector<uint32_t>{0xFF102030, 0xFFF0E0D0}));
}

TEST_F(CursorControlTest, NullImageBringsBackTheSystemArrow) {
    RefPtr<CImage> image = makeArgbImage(1, 1, {0xFFFFFFFF});
    m_cursor->setCursorImage(image.get(), 0, 0);

    EXPECT_TRUE(m_cursor->setCursorImage(nullptr, 0, 0));

    EXPECT_FALSE(fake().colorCursor);
    // Dropping the image asks the backend for the system cursor once and clears the colour cursor.
    EXPECT_EQ(fake().systemCursorCount, 1);
}

TEST_F(CursorControlTest, UnusableImageLeavesTheShapeAsItWas) {
    RefPtr<CImage> current = makeArgbImage(1, 1, {0xFF00FF00});
    ASSERT_TRUE(m_cursor->setCursorImage(current.get(), 0, 0));

    RefPtr<CImage> empty = RefPtr<CImage>::adopt(new CImage(NameKey(), A8R8G8B8, 0, 0));
    RefPtr<CImage> tooWide =
        RefPtr<CImage>::adopt(new CImage(NameKey(), A8R8G8B8, kMaxCursorSize + 1, 1));
    // The over-wide image did get pixel memory, so its rejection comes from the size limit and not
    // from missing data.
    ASSERT_NE(tooWide->m_data, nullptr);
    // Both images must fail and leave the green 1 by 1 cursor in place, without falling back to
    // the system cursor.
    for (const CImage* image : {empty.get(), tooWide.get()}) {
        EXPECT_FALSE(m_cursor->setCursorImage(image, 0, 0));
        EXPECT_TRUE(fake().colorCursor);
        EXPECT_EQ(fake().cursorPixels, (std::vector<uint32_t>{0xFF00FF00}));
        EXPECT_EQ(fake().systemCursorCount, 0);
    }
}

}  // namespace
}  // namespace vyk
