#pragma once

#include <cassert>
#include <cstddef>

#include "engine/core/Vector.h"

namespace vyk {

// 4x4 float matrix, elements M0..M15 row by row. Points are row vectors multiplied from the
// left, so the translation sits in M12..M14. Read column by column the same array is the
// column-vector matrix, which is what OpenGL loads.
//
// The identity flag is a cache: set means the matrix is the identity, clear means unknown.
class Matrix4 {
public:
    // Starts as the identity with the flag set.
    Matrix4();
    // Elements in row-major order; the flag starts clear.
    explicit Matrix4(const float (&elements)[16]);

    Matrix4(const Matrix4& other) = default;
    Matrix4& operator=(const Matrix4& other) = default;

    // One shared identity matrix, created on first use.
    static const Matrix4& identity();

    // Writing through the non-const overload clears the identity flag.
    // Inline: the scene graph reads and writes single elements for every node it places.
    float& operator[](std::size_t index) {
        assert(index < 16);
        m_isIdentity = false;
        return m_elements[index];
    }
    float operator[](std::size_t index) const {
        assert(index < 16);
        return m_elements[index];
    }
    const float* pointer() const { return m_elements; }

    bool hasIdentityFlag() const { return m_isIdentity; }

    Matrix4& makeIdentity();

    // True when flagged, or when every element is within kFloatTolerance of the identity, in
    // which case the flag is set.
    bool isIdentity() const { return m_isIdentity || checkIdentity(); }

    // out = other x this: a point transformed by out goes through other first, then this.
    // out may be this matrix or other.
    void setProduct(Matrix4& out, const Matrix4& other) const;

    // Transforms a point in place (the fourth column is ignored).
    void transformVector(vector3d& vector) const;

    void getTransposed(Matrix4& out) const;
    Matrix4 getTransposed() const;

    // False, leaving out untouched, when |determinant| <= kFloatTolerance. out may be this.
    bool getInverse(Matrix4& out) const;

    // The diagonal when the rotation terms are negligible, otherwise the lengths of the first
    // three rows.
    vector3d getScale() const;

    void buildOrthoProjection(float width, float height, float zNear, float zFar);

    // Maps a texture coordinate (u, v, 1) as a row vector; angle in radians.
    void buildTextureTransform(float angle, const vector2d& centre, const vector2d& translation,
                               const vector2d& scale);

    // The setters below touch only their own elements and clear the identity flag.
    void setTranslation(const vector3d& translation);
    vector3d getTranslation() const;
    // Rotation Rz * Ry * Rx (x applied first) from angles in degrees, into the 3x3 part.
    void setRotationDegrees(const vector3d& degrees);
    // Writes the scale into the diagonal M0, M5, M10.
    void setScale(const vector3d& scale);

private:
    // The element test behind isIdentity; sets the flag when it passes.
    bool checkIdentity() const;

    float m_elements[16];
    // Mutable because it only caches a property of the elements.
    mutable bool m_isIdentity;
};

}  // namespace vyk
