/*
 * Declares the vertex layouts the drivers draw, and the function giving each one's size in bytes.
 * All five share a 24-byte prefix: the position at 0, the 4-byte colour at 12 and the first
 * texture coordinate at 16. The later layouts add a second coordinate, a normal, or a normal with
 * tangent and binormal. The static asserts at the end pin every size and offset, so a change that
 * moves a member stops the build.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Vector.h"

namespace vyk {

// The vertex layouts a driver draws. Every layout starts with the position, then the colour at
// byte 12 and the first texture coordinate at byte 16, so code that needs only those may read
// any layout through them.
enum VertexType : uint32_t {
    kVertexType2D = 0,
    kVertexType2DTwoCoords = 1,
    kVertexType3D = 2,
    kVertexType3DTwoCoords = 3,
    kVertexType3DTangents = 4,
};

// Bytes per vertex of a layout: 24, 32, 36, 44, 60; 0 for an unknown type.
uint32_t getVertexPitch(uint32_t vertexType);

// The quad batch's layout.
struct Vertex2D {
    // In the quad batch, x and y hold the corner's position and z the depth shared by the whole
    // quad.
    vector3d position;
    color vertexColor;
    vector2d texCoord;

    constexpr Vertex2D() = default;
    // The arguments follow the memory order: position, colour, then texture coordinate.
    constexpr Vertex2D(float x, float y, float z, color c, float u, float v)
        : position(x, y, z), vertexColor(c), texCoord(u, v) {}
    constexpr Vertex2D(const vector3d& pos, color c, const vector2d& tc)
        : position(pos), vertexColor(c), texCoord(tc) {}

    // Defaulted: compares the members in declaration order, each with its own equality operator.
    constexpr bool operator==(const Vertex2D& other) const = default;
};

struct Vertex2DTwoCoords {
    vector3d position;
    color vertexColor;
    vector2d texCoord;
    // Follows the shared prefix at byte 24, giving 32 bytes per vertex.
    vector2d texCoord2;

    constexpr Vertex2DTwoCoords() = default;
    constexpr Vertex2DTwoCoords(const vector3d& pos, color c, const vector2d& tc,
                                const vector2d& tc2)
        : position(pos), vertexColor(c), texCoord(tc), texCoord2(tc2) {}

    constexpr bool operator==(const Vertex2DTwoCoords& other) const = default;
};

struct Vertex3D {
    vector3d position;
    color vertexColor;
    vector2d texCoord;
    vector3d normal;

    constexpr Vertex3D() = default;
    constexpr Vertex3D(const vector3d& pos, color c, const vector2d& tc, const vector3d& n)
        : position(pos), vertexColor(c), texCoord(tc), normal(n) {}

    constexpr bool operator==(const Vertex3D& other) const = default;
};

struct Vertex3DTwoCoords {
    vector3d position;
    color vertexColor;
    vector2d texCoord;
    vector3d normal;
    // Unlike in Vertex2DTwoCoords, the second coordinate sits after the normal, at byte 36, so its
    // offset depends on the layout.
    vector2d texCoord2;

    constexpr Vertex3DTwoCoords() = default;
    constexpr Vertex3DTwoCoords(const vector3d& pos, color c, const vector2d& tc, const vector3d& n,
                                const vector2d& tc2)
        : position(pos), vertexColor(c), texCoord(tc), normal(n), texCoord2(tc2) {}

    constexpr bool operator==(const Vertex3DTwoCoords& other) const = default;
};

struct Vertex3DTangents {
    vector3d position;
    color vertexColor;
    vector2d texCoord;
    vector3d normal;
    // The tangent sits at byte 36 and the binormal at 48, each 12 bytes, for 60 bytes in all.
    vector3d tangent;
    vector3d binormal;

    constexpr Vertex3DTangents() = default;
    constexpr Vertex3DTangents(const vector3d& pos, color c, const vector2d& tc, const vector3d& n,
                               const vector3d& t, const vector3d& b)
        : position(pos), vertexColor(c), texCoord(tc), normal(n), tangent(t), binormal(b) {}

    constexpr bool operator==(const Vertex3DTangents& other) const = default;
};

// The drivers hand these arrays to the graphics API as they are.
static_assert(sizeof(Vertex2D) == 24 && offsetof(Vertex2D, vertexColor) == 12 &&
              offsetof(Vertex2D, texCoord) == 16);
static_assert(sizeof(Vertex2DTwoCoords) == 32 && offsetof(Vertex2DTwoCoords, texCoord2) == 24);
static_assert(sizeof(Vertex3D) == 36 && offsetof(Vertex3D, normal) == 24);
// 44 is the 24-byte prefix, plus 12 for the normal, plus 8 for the second coordinate.
static_assert(sizeof(Vertex3DTwoCoords) == 44 && offsetof(Vertex3DTwoCoords, texCoord2) == 36);
static_assert(sizeof(Vertex3DTangents) == 60 && offsetof(Vertex3DTangents, tangent) == 36 &&
              offsetof(Vertex3DTangents, binormal) == 48);

}  // namespace vyk
