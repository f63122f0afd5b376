/*
 * Maps driver, primitive and index enum values to fixed facts: a display name, how many vertices
 * or indices a draw covers, and the byte width of one index. Each function answers an unknown
 * value with an empty text or 0 rather than failing.
 */
#include "engine/video/VideoTypes.h"

namespace vyk {

const char16_t* getDriverTypeName(uint32_t type) {
    switch (type) {
        case kDriverNull:
            return u"Null Device";
        case kDriverDirect3D8:
            return u"Direct3D 8.1";
        case kDriverDirect3D9:
            return u"Direct3D 9.0";
        case kDriverOpenGL:
            return u"OpenGL ";
        default:
            return u"";
    }
}

uint64_t getPrimitiveElementCount(uint32_t primitiveType, uint32_t primitiveCount) {
    // Widened before any arithmetic. For example, 4000000000 triangles need 3 * 4000000000 =
    // 12000000000 indices, which does not fit in 32 bits.
    const uint64_t n = primitiveCount;
    switch (primitiveType) {
        case kPrimitivePoints:
        case kPrimitiveLineLoop:
        case kPrimitivePolygon:
        case kPrimitivePointSprites:
            return n;
        case kPrimitiveLineStrip:
            return n + 1;
        case kPrimitiveLines:
            return 2 * n;
        case kPrimitiveTriangleStrip:
        case kPrimitiveTriangleFan:
            return n + 2;
        case kPrimitiveTriangles:
            return 3 * n;
        case kPrimitiveQuadStrip:
            // One quad needs 4 vertices and each further quad in the strip adds 2, so 3 quads
            // cover 8.
            return 2 * n + 2;
        case kPrimitiveQuads:
            return 4 * n;
        default:
            return 0;
    }
}

uint32_t getIndexSize(uint32_t indexType) {
    switch (indexType) {
        case kIndex16Bit:
            return 2;
        case kIndex32Bit:
            return 4;
        default:
            return 0;
    }
}

}  // namespace vyk
