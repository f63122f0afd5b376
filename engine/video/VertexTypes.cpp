/*
 * Maps a vertex layout number to its size in bytes, so callers can step through a vertex array of
 * any layout.
 */
#include "engine/video/VertexTypes.h"

namespace vyk {

uint32_t getVertexPitch(uint32_t vertexType) {
    switch (vertexType) {
        case kVertexType2D:
            return sizeof(Vertex2D);
        case kVertexType2DTwoCoords:
            return sizeof(Vertex2DTwoCoords);
        case kVertexType3D:
            return sizeof(Vertex3D);
        case kVertexType3DTwoCoords:
            return sizeof(Vertex3DTwoCoords);
        case kVertexType3DTangents:
            return sizeof(Vertex3DTangents);
        // Any number outside the enumeration answers 0 instead of a size.
        default:
            return 0;
    }
}

}  // namespace vyk
