// Draws the reference scene through the OpenGL driver and writes it, with the atlas image it is
// made of, for the Direct3D drivers' tests under Wine (scripts/test-windows).

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/io/DiskFile.h"
#include "engine/io/ReadFile.h"
#include "engine/video/ImageLoaderRegistry.h"
#include "tests/d3d/ReferenceScene.h"
#include "tests/video/opengl/GLTestDriver.h"

namespace vyk::test {
namespace {

class D3DReferenceTest : public GLDriverTest {};

TEST_F(D3DReferenceTest, WritesTheOpenGLReferenceOfTheAtlasScene) {
    auto file = RefPtr<IReadFile>::adopt(
        createReadFile(stringw::fromChars(VYK_ASSETS_DIR "/atlases/Demo.png")));
    ASSERT_TRUE(file);
    auto loaded = RefPtr<CImage>::adopt(getImageLoaderRegistry()->loadImage(file.get(), NameKey()));
    ASSERT_TRUE(loaded && loaded->m_data);
    auto atlas = RefPtr<CImage>::adopt(new CImage(NameKey(), A8R8G8B8, loaded.get()));

    GLDriverOptions options;
    options.width = kSceneWidth;
    options.height = kSceneHeight;
    makeDriver(options);
    auto texture = RefPtr<ITexture>::adopt(m_driver->createDeviceTexture(atlas.get()));
    ASSERT_TRUE(texture);
    ASSERT_TRUE(m_driver->beginScene(true, true, color(kSceneClearColor)));
    drawReferenceScene(m_driver.get(), texture.get());
    auto shot = RefPtr<CImage>::adopt(m_driver->createScreenShot());
    m_driver->endScene();
    ASSERT_TRUE(shot);
    auto frame = RefPtr<CImage>::adopt(new CImage(NameKey(), A8R8G8B8, shot.get()));
    // The star's centre shows the star, not the background.
    EXPECT_NE(frame->getPixel(52, 52).getArgb() | 0xFF000000u, kSceneClearColor);

    std::filesystem::create_directories(VYK_REFERENCE_DIR);
    EXPECT_TRUE(writeRawImage(VYK_REFERENCE_DIR "/atlas.raw", *atlas));
    EXPECT_TRUE(writeRawImage(VYK_REFERENCE_DIR "/scene-gl.raw", *frame));
}

}  // namespace
}  // namespace vyk::test
