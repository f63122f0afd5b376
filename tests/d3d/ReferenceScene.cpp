/*
 * Draws a fixed 2D test scene and moves images to and from a small raw file format, so that frames
 * from different video drivers can be compared. drawReferenceScene first fills untextured
 * rectangles under a plain material. It then feeds four atlas sprites through the driver's 2D quad
 * batch, flushing after each one because each sprite's material lives for only one loop pass.
 * writeRawImage and readRawImage share one layout: a four-byte tag, two 32-bit sizes, then
 * width*height 32-bit pixels. countDifferentPixels scores a captured frame against a stored one,
 * channel by channel.
 */
#include "tests/d3d/ReferenceScene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/video/ImageTexture.h"
#include "engine/video/Material.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/Texture.h"
#include "engine/video/VideoDriver.h"

namespace vyk::test {

namespace {

// One textured quad: a pixel rectangle in the atlas mapped onto a screen rectangle, with the
// material settings that differ between sprites.
struct Sprite {
    // Source rectangle in the atlas (from the atlas description).
    float x1, y1, x2, y2;
    // Destination rectangle on the screen.
    float dx1, dy1, dx2, dy2;
    uint32_t materialType;
    // ARGB colour passed to addQuad as the quad's colour.
    uint32_t tint;
    // Copied into Material::m_additiveBlending for this sprite alone.
    bool additive;
};

}  // namespace

void drawReferenceScene(IVideoDriver* driver, ITexture* atlas) {
    Material plain;
    plain.m_lighting = false;
    plain.m_depthTest = kDepthTestOff;
    plain.m_depthWrite = false;
    plain.m_backfaceCulling = false;
    driver->setMaterial(plain);
    // A horizontal gradient: the same whichever diagonal a driver splits the rectangle along.
    driver->draw2DRectangle(recti(0, 100, 192, 144), color(0xFFFF8040u), color(0xFF4080FFu),
                            color(0xFFFF8040u), color(0xFF4080FFu));
    driver->draw2DRectangle(color(0xFFFFFF00u), recti(150, 10, 186, 60));

    // Wraps the driver texture in an image texture with an empty name for the materials to
    // reference; adopt takes the single reference, so it lives until the function returns, after
    // the last flush.
    auto imageTexture =
        RefPtr<CImageTexture>::adopt(new CImageTexture(NameKey(), stringw(), atlas));
    const dimension2du& size = atlas->getSize();
    // Atlas pixel coordinates become texture coordinates by dividing by the texture size: with a
    // 256-pixel-wide atlas, the star's x2 of 97 becomes about 0.379.
    const float tw = static_cast<float>(size.width);
    const float th = static_cast<float>(size.height);
    const Sprite sprites[] = {
        // star, unscaled
        {1, 1, 97, 97, 4, 4, 100, 100, kMaterialSpriteColorModulate, 0xFFFFFFFFu, false},
        // heart, tinted and half transparent
        {98, 1, 162, 65, 100, 20, 164, 84, kMaterialSpriteColorModulate, 0x80FF8080u, false},
        // heart again, added
        {98, 1, 162, 65, 120, 70, 184, 134, kMaterialSpriteColorModulate, 0xFFFFFFFFu, true},
        // button, solid (its alpha ignored)
        {1, 147, 161, 195, 10, 104, 170, 140, kMaterialSolid, 0xFFFFFFFFu, false},
    };
    CQuadBatch2D* batch = driver->getQuadBatch2D();
    batch->begin();
    for (const Sprite& s : sprites) {
        Material material;
        material.m_materialType = s.materialType;
        material.m_lighting = false;
        material.m_depthTest = kDepthTestOff;
        material.m_depthWrite = false;
        material.m_backfaceCulling = false;
        material.m_additiveBlending = s.additive;
        material.m_layerCount = 1;
        material.m_textureLayers[0].m_bilinearFilter = false;
        material.setTexture(0, imageTexture.get());
        // Screen and atlas corners follow the same order, top-left, top-right, bottom-right,
        // bottom-left, so each sprite is neither flipped nor rotated.
        batch->addQuad(
            &material, vector2d(s.dx1, s.dy1), vector2d(s.dx2, s.dy1), vector2d(s.dx2, s.dy2),
            vector2d(s.dx1, s.dy2), vector2d(s.x1 / tw, s.y1 / th), vector2d(s.x2 / tw, s.y1 / th),
            vector2d(s.x2 / tw, s.y2 / th), vector2d(s.x1 / tw, s.y2 / th), 0.0f, color(s.tint));
        // The material goes out of scope: draw what uses it now.
        batch->flush();
    }
    batch->end();
}

bool writeRawImage(const std::string& path, const CImage& image) {
    // Only A8R8G8B8 images with pixel memory can be written; anything else fails before a file is
    // created.
    if (!image.m_data || image.m_format != A8R8G8B8) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const uint32_t header[2] = {static_cast<uint32_t>(image.m_width),
                                static_cast<uint32_t>(image.m_height)};
    // The tag and both sizes must be written in full before any row; a short write makes ok false,
    // and the row loop then never starts.
    bool ok = std::fwrite("VRAW", 1, 4, file) == 4 && std::fwrite(header, 4, 2, file) == 2;
    for (int32_t y = 0; ok && y < image.m_height; ++y) {
        // Rows are read m_pitch bytes apart but written width*4 bytes each, so any bytes past the
        // last pixel of a row stay out of the file.
        ok = std::fwrite(image.m_data + static_cast<size_t>(y) * image.m_pitch, 4,
                         static_cast<size_t>(image.m_width),
                         file) == static_cast<size_t>(image.m_width);
    }
    // fclose runs first, so the file is closed even after a failed write; the result is true only
    // when the close and every write succeeded.
    return std::fclose(file) == 0 && ok;
}

RefPtr<CImage> readRawImage(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {};
    char magic[4];
    uint32_t header[2] = {};
    RefPtr<CImage> image;
    // The tag must match and each size must be from 1 to 4096; a file that fails any check yields
    // a null result.
    if (std::fread(magic, 1, 4, file) == 4 && std::memcmp(magic, "VRAW", 4) == 0 &&
        std::fread(header, 4, 2, file) == 2 && header[0] > 0 && header[0] <= 4096 &&
        header[1] > 0 && header[1] <= 4096) {
        image = RefPtr<CImage>::adopt(new CImage(
            NameKey(), A8R8G8B8, static_cast<int32_t>(header[0]), static_cast<int32_t>(header[1])));
        const size_t bytes = static_cast<size_t>(header[0]) * header[1] * 4;
        // A short read or missing pixel memory drops the image, so callers get null instead of a
        // half-filled picture; bytes after the pixels are ignored.
        if (!image->m_data || std::fread(image->m_data, 1, bytes, file) != bytes) image.release();
    }
    std::fclose(file);
    return image;
}

std::string referenceDirectory() {
    const char* folder = std::getenv("VYK_D3D_REFERENCE_DIR");
    return folder && *folder ? folder : "reference";
}

uint32_t countDifferentPixels(const CImage& actual, const CImage& expected, int32_t tolerance) {
    // Differing sizes, or either image not in A8R8G8B8, count every pixel of expected as
    // different.
    if (actual.m_width != expected.m_width || actual.m_height != expected.m_height ||
        actual.m_format != A8R8G8B8 || expected.m_format != A8R8G8B8)
        return static_cast<uint32_t>(expected.m_width * expected.m_height);
    uint32_t different = 0;
    for (int32_t y = 0; y < actual.m_height; ++y) {
        for (int32_t x = 0; x < actual.m_width; ++x) {
            const uint32_t a = actual.getPixel(x, y).getArgb();
            const uint32_t e = expected.getPixel(x, y).getArgb();
            // Shifts 0, 8 and 16 cover the three low bytes of the ARGB value, so alpha is never
            // compared. With tolerance 12, 0xFF102030 against 0xFF10203C differs by exactly 12 and
            // still matches; against 0xFF10203D it counts.
            for (int shift = 0; shift < 24; shift += 8) {
                const int32_t delta = static_cast<int32_t>((a >> shift) & 0xFF) -
                                      static_cast<int32_t>((e >> shift) & 0xFF);
                if (delta > tolerance || delta < -tolerance) {
                    ++different;
                    // A pixel counts once, however many channels are off.
                    break;
                }
            }
        }
    }
    return different;
}

}  // namespace vyk::test
