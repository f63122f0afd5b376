#pragma once

#include <cstdint>

#include "engine/video/VertexTypes.h"
#include "engine/video/VideoTypes.h"

namespace vyk {

class Material;

// A block of geometry drawn as a whole: by IVideoDriver::drawMeshBuffer (16-bit indices), and
// collected by the quad batch's addMesh, which reads the vertices as Vertex2D. The buffer keeps
// ownership of its arrays.
class IMeshBuffer {
public:
    virtual ~IMeshBuffer() = default;

    // getVertexCount() vertices of getVertexType()'s layout.
    virtual const void* getVertices() const = 0;
    virtual uint32_t getVertexCount() const = 0;
    // getIndexCount() 16-bit indices, or null for geometry drawn in vertex order.
    virtual const uint16_t* getIndices() const = 0;
    virtual uint32_t getIndexCount() const = 0;
    virtual VertexType getVertexType() const = 0;
    virtual PrimitiveType getPrimitiveType() const = 0;
    virtual uint32_t getPrimitiveCount() const = 0;
    virtual const Material& getMaterial() const = 0;
};

}  // namespace vyk
