/*
 * Implements a 4x4 float matrix stored as 16 elements in column-vector order: element (row, col)
 * sits at col * 4 + row, with the translation in elements 12 to 14. A cached m_isIdentity flag
 * lets setProduct skip the multiplication. The default constructor, makeIdentity and a successful
 * checkIdentity set the flag, while each builder and setter clears it. The setters write only
 * their own elements, but setScale and setRotationDegrees both write the diagonal.
 */
#include "engine/core/Matrix4.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "engine/core/MathUtil.h"

namespace vyk {

namespace {

// The row-major and column-major forms of the identity are the same 16 values.
constexpr float kIdentityElements[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// pi / 180 as a float.
constexpr float kDegreesToRadians = 0.0174532924f;

}  // namespace

Matrix4::Matrix4() : m_isIdentity(true) {
    std::memcpy(m_elements, kIdentityElements, sizeof(m_elements));
}

// The flag is cleared even for identity input; checkIdentity can set it later.
Matrix4::Matrix4(const float (&elements)[16]) : m_isIdentity(false) {
    std::memcpy(m_elements, elements, sizeof(m_elements));
}

const Matrix4& Matrix4::identity() {
    // Built once on the first call, and every caller shares that one instance.
    static const Matrix4 kIdentity;
    return kIdentity;
}

Matrix4& Matrix4::makeIdentity() {
    std::memcpy(m_elements, kIdentityElements, sizeof(m_elements));
    m_isIdentity = true;
    return *this;
}

// Never clears the flag: a failed check leaves m_isIdentity as it was.
bool Matrix4::checkIdentity() const {
    // The translation is what most often differs; testing it first ends the usual miss early.
    for (int index = 12; index < 15; ++index) {
        if (!equalsWithTolerance(0.0f, m_elements[index], kFloatTolerance)) return false;
    }
    // The full pass checks the three translation elements again; every element must lie within
    // kFloatTolerance of the identity.
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            const float element = m_elements[row * 4 + col];
            const float expected = row == col ? 1.0f : 0.0f;
            if (!equalsWithTolerance(expected, element, kFloatTolerance)) return false;
        }
    }
    m_isIdentity = true;
    return true;
}

// In flat indices, out[r*4+c] is the sum over k of other[r*4+k] * this[k*4+c]. In the
// column-vector layout that is this * other, so other's transform applies first. An identity
// factor is short-cut by copying the other factor, flag included.
void Matrix4::setProduct(Matrix4& out, const Matrix4& other) const {
    if (isIdentity()) {
        out = other;
        return;
    }
    if (other.isIdentity()) {
        out = *this;
        return;
    }
    // A temporary, because out may alias either factor.
    float product[16];
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += other.m_elements[row * 4 + k] * m_elements[k * 4 + col];
            }
            product[row * 4 + col] = sum;
        }
    }
    std::memcpy(out.m_elements, product, sizeof(product));
    out.m_isIdentity = false;
}

void Matrix4::transformVector(vector3d& vector) const {
    const float* m = m_elements;
    const float x = vector.x;
    const float y = vector.y;
    const float z = vector.z;
    // Multiplies (x, y, z, 1) and drops w, so there is no perspective divide. The old components
    // are read first because vector is written in place.
    vector.x = m[0] * x + m[4] * y + m[8] * z + m[12];
    vector.y = m[1] * x + m[5] * y + m[9] * z + m[13];
    vector.z = m[2] * x + m[6] * y + m[10] * z + m[14];
}

void Matrix4::getTransposed(Matrix4& out) const {
    float transposed[16];
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            transposed[row * 4 + col] = m_elements[col * 4 + row];
        }
    }
    std::memcpy(out.m_elements, transposed, sizeof(transposed));
    // Transposing maps the identity to itself, so the flag carries over unchanged.
    out.m_isIdentity = m_isIdentity;
}

Matrix4 Matrix4::getTransposed() const {
    // out starts as the identity and is then fully overwritten.
    Matrix4 out;
    getTransposed(out);
    return out;
}

bool Matrix4::getInverse(Matrix4& out) const {
    // Laplace expansion over the 2x2 minors of the upper (s) and lower (c) row pairs. The
    // minors are kept in double so only the final elements are rounded to float.
    auto m = [this](int row, int col) { return static_cast<double>(m_elements[row * 4 + col]); };

    const double s0 = m(0, 0) * m(1, 1) - m(1, 0) * m(0, 1);
    const double s1 = m(0, 0) * m(1, 2) - m(1, 0) * m(0, 2);
    const double s2 = m(0, 0) * m(1, 3) - m(1, 0) * m(0, 3);
    const double s3 = m(0, 1) * m(1, 2) - m(1, 1) * m(0, 2);
    const double s4 = m(0, 1) * m(1, 3) - m(1, 1) * m(0, 3);
    const double s5 = m(0, 2) * m(1, 3) - m(1, 2) * m(0, 3);

    const double c5 = m(2, 2) * m(3, 3) - m(3, 2) * m(2, 3);
    const double c4 = m(2, 1) * m(3, 3) - m(3, 1) * m(2, 3);
    const double c3 = m(2, 1) * m(3, 2) - m(3, 1) * m(2, 2);
    const double c2 = m(2, 0) * m(3, 3) - m(3, 0) * m(2, 3);
    const double c1 = m(2, 0) * m(3, 2) - m(3, 0) * m(2, 2);
    const double c0 = m(2, 0) * m(3, 1) - m(3, 0) * m(2, 1);

    const double determinant = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // The threshold is absolute. For example, diag(0.01, 0.01, 0.01, 1) has a determinant just
    // under 1e-6 and is reported singular. On false, out is left untouched.
    if (std::fabs(determinant) <= static_cast<double>(kFloatTolerance)) return false;

    const double inv = static_cast<float>(1.0 / determinant);
    const double adjugate[16] = {
        m(1, 1) * c5 - m(1, 2) * c4 + m(1, 3) * c3,  -m(0, 1) * c5 + m(0, 2) * c4 - m(0, 3) * c3,
        m(3, 1) * s5 - m(3, 2) * s4 + m(3, 3) * s3,  -m(2, 1) * s5 + m(2, 2) * s4 - m(2, 3) * s3,

        -m(1, 0) * c5 + m(1, 2) * c2 - m(1, 3) * c1, m(0, 0) * c5 - m(0, 2) * c2 + m(0, 3) * c1,
        -m(3, 0) * s5 + m(3, 2) * s2 - m(3, 3) * s1, m(2, 0) * s5 - m(2, 2) * s2 + m(2, 3) * s1,

        m(1, 0) * c4 - m(1, 1) * c2 + m(1, 3) * c0,  -m(0, 0) * c4 + m(0, 1) * c2 - m(0, 3) * c0,
        m(3, 0) * s4 - m(3, 1) * s2 + m(3, 3) * s0,  -m(2, 0) * s4 + m(2, 1) * s2 - m(2, 3) * s0,

        -m(1, 0) * c3 + m(1, 1) * c1 - m(1, 2) * c0, m(0, 0) * c3 - m(0, 1) * c1 + m(0, 2) * c0,
        -m(3, 0) * s3 + m(3, 1) * s1 - m(3, 2) * s0, m(2, 0) * s3 - m(2, 1) * s1 + m(2, 2) * s0,
    };

    // Everything is read before out is written, so out may be this matrix.
    for (int i = 0; i < 16; ++i)
        out.m_elements[i] = static_cast<float>(adjugate[i] * inv);
    // The inverse of the identity is the identity, so the flag is copied.
    out.m_isIdentity = m_isIdentity;
    return true;
}

vector3d Matrix4::getScale() const {
    const float* m = m_elements;
    // When the matrix is close to axis-aligned, the diagonal is returned as is, keeping negative
    // scales. Otherwise each scale is the length of a basis column and is never negative. Example:
    // a 90-degree turn about z with scale 2 has m[0] = 0 and m[1] = 2, which gives 2.
    const bool axisAligned =
        std::fabs(m[1]) <= kFloatTolerance && std::fabs(m[2]) <= kFloatTolerance &&
        std::fabs(m[4]) <= kFloatTolerance && std::fabs(m[6]) <= kFloatTolerance &&
        std::fabs(m[8]) <= kFloatTolerance && std::fabs(m[9]) <= kFloatTolerance;
    if (axisAligned) return {m[0], m[5], m[10]};
    return {std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]),
            std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]),
            std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10])};
}

void Matrix4::buildOrthoProjection(float width, float height, float zNear, float zFar) {
    std::memset(m_elements, 0, sizeof(m_elements));
    // Maps x in -width/2..width/2, and likewise y, to -1..1 with no offset, and maps z from
    // zNear..zFar to 0..1. Example: zNear 1 and zFar 11 give 0.1 and -0.1, so z = 1 maps to 0 and
    // z = 11 maps to 1. width, height and zFar - zNear must be nonzero.
    m_elements[0] = 2.0f / width;
    m_elements[5] = 2.0f / height;
    m_elements[10] = 1.0f / (zFar - zNear);
    m_elements[14] = zNear / (zNear - zFar);
    m_elements[15] = 1.0f;
    m_isIdentity = false;
}

void Matrix4::buildTextureTransform(float angle, const vector2d& centre,
                                    const vector2d& translation, const vector2d& scale) {
    // angle is in radians, unlike setRotationDegrees. The offsets go in elements 8 and 9, the
    // third column, not in the translation slots 12 and 13.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    std::memset(m_elements, 0, sizeof(m_elements));
    m_elements[0] = c * scale.x;
    m_elements[1] = s * scale.y;
    m_elements[4] = -s * scale.x;
    m_elements[5] = c * scale.y;
    m_elements[8] = c * scale.x * centre.x - s * centre.y + translation.x;
    m_elements[9] = s * scale.y * centre.x + c * centre.y + translation.y;
    m_elements[10] = 1.0f;
    m_elements[15] = 1.0f;
    m_isIdentity = false;
}

// Only the translation elements are written.
void Matrix4::setTranslation(const vector3d& translation) {
    m_elements[12] = translation.x;
    m_elements[13] = translation.y;
    m_elements[14] = translation.z;
    m_isIdentity = false;
}

vector3d Matrix4::getTranslation() const {
    return {m_elements[12], m_elements[13], m_elements[14]};
}

void Matrix4::setRotationDegrees(const vector3d& degrees) {
    // Built as Rz * Ry * Rx, so on a column vector the x rotation acts first, then y, then z. Only
    // the upper 3x3 is written, so the translation survives while any earlier scale is replaced.
    const double rx = degrees.x * kDegreesToRadians;
    const double ry = degrees.y * kDegreesToRadians;
    const double rz = degrees.z * kDegreesToRadians;
    const double cx = std::cos(rx), sx = std::sin(rx);
    const double cy = std::cos(ry), sy = std::sin(ry);
    const double cz = std::cos(rz), sz = std::sin(rz);

    // Rows of the column-vector matrix: element (row, col) lives at index col * 4 + row.
    auto setRow = [this](int row, double c0, double c1, double c2) {
        m_elements[row] = static_cast<float>(c0);
        m_elements[4 + row] = static_cast<float>(c1);
        m_elements[8 + row] = static_cast<float>(c2);
    };
    setRow(0, cy * cz, sx * sy * cz - cx * sz, cx * sy * cz + sx * sz);
    setRow(1, cy * sz, sx * sy * sz + cx * cz, cx * sy * sz - sx * cz);
    setRow(2, -sy, sx * cy, cx * cy);
    m_isIdentity = false;
}

// Writes only the diagonal, which replaces the rotation's diagonal entries rather than scaling
// them.
void Matrix4::setScale(const vector3d& scale) {
    m_elements[0] = scale.x;
    m_elements[5] = scale.y;
    m_elements[10] = scale.z;
    m_isIdentity = false;
}

}  // namespace vyk
