/*
 * Two- and three-component float vectors as plain value types with component-wise arithmetic. All
 * operators are usable in constant expressions, either returning new values or updating in place.
 * vector2d adds in-place normalization and whole-degree rotation through the MathUtil sine and
 * cosine helpers. vector3d adds a comparison within a tolerance through equalsWithTolerance,
 * beside the exact operator==. The compound operators are declared in the structs and defined
 * after them.
 */
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/core/MathUtil.h"

namespace vyk {

// The fields default to zero, so a default-constructed vector is the origin.
struct vector2d {
    float x = 0.0f;
    float y = 0.0f;

    constexpr vector2d() = default;
    constexpr vector2d(float xValue, float yValue) : x(xValue), y(yValue) {}

    // Scales to unit length in place; a vector of squared length 0 (after rounding to float)
    // is left as it is.
    vector2d& normalize();

    // Turns the vector about the origin by whole degrees, using the sine table so that
    // multiples of 90 are exact.
    vector2d& rotateBy(int32_t degrees);

    constexpr vector2d operator+(const vector2d& other) const { return {x + other.x, y + other.y}; }
    constexpr vector2d operator-(const vector2d& other) const { return {x - other.x, y - other.y}; }
    constexpr vector2d operator-() const { return {-x, -y}; }
    constexpr vector2d operator*(float scalar) const { return {x * scalar, y * scalar}; }
    constexpr vector2d& operator+=(const vector2d& other);
    constexpr vector2d& operator-=(const vector2d& other);
    constexpr vector2d& operator*=(float scalar);
    // The defaulted comparison is exact per component: 0.0f and -0.0f compare equal, and a NaN
    // component never matches.
    constexpr bool operator==(const vector2d& other) const = default;
};

struct vector3d {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr vector3d() = default;
    constexpr vector3d(float xValue, float yValue, float zValue)
        : x(xValue), y(yValue), z(zValue) {}

    // Component-wise comparison within tolerance.
    bool equals(const vector3d& other, float tolerance = kFloatTolerance) const;

    constexpr vector3d operator+(const vector3d& other) const {
        return {x + other.x, y + other.y, z + other.z};
    }
    constexpr vector3d operator-(const vector3d& other) const {
        return {x - other.x, y - other.y, z - other.z};
    }
    constexpr vector3d operator-() const { return {-x, -y, -z}; }
    constexpr vector3d operator*(float scalar) const {
        return {x * scalar, y * scalar, z * scalar};
    }
    constexpr vector3d& operator+=(const vector3d& other);
    constexpr vector3d& operator-=(const vector3d& other);
    constexpr vector3d& operator*=(float scalar);
    // The comparison is exact; use equals() when rounding differences must be tolerated.
    constexpr bool operator==(const vector3d& other) const = default;
};

// ---------------------------------------------------------------------------------------------

inline vector2d& vector2d::normalize() {
    // The squared length is rounded to float first: a vector so short that it rounds to 0 stays.
    const float lengthSq =
        static_cast<float>(static_cast<double>(x) * x + static_cast<double>(y) * y);
    if (lengthSq == 0.0f) return *this;
    // The reciprocal is computed once in double and rounded to float, and both components are then
    // multiplied by it.
    const float factor = static_cast<float>(1.0 / std::sqrt(static_cast<double>(lengthSq)));
    x *= factor;
    y *= factor;
    return *this;
}

inline vector2d& vector2d::rotateBy(int32_t degrees) {
    // Rotating (1, 0) by 90 gives s = 1 and c = 0, so newX = 0 and newY = 1: a counterclockwise
    // turn in a y-up frame.
    const float s = sinDegrees(degrees);
    const float c = cosDegrees(degrees);
    // Both new components are computed from the old x and y before either is stored; writing x
    // first would feed the rotated x into newY.
    const float newX = x * c - y * s;
    const float newY = x * s + y * c;
    x = newX;
    y = newY;
    return *this;
}

constexpr vector2d& vector2d::operator+=(const vector2d& other) {
    x += other.x;
    y += other.y;
    return *this;
}

constexpr vector2d& vector2d::operator-=(const vector2d& other) {
    x -= other.x;
    y -= other.y;
    return *this;
}

constexpr vector2d& vector2d::operator*=(float scalar) {
    x *= scalar;
    y *= scalar;
    return *this;
}

inline bool vector3d::equals(const vector3d& other, float tolerance) const {
    // All three components must lie within tolerance of the other vector's; a single component
    // outside it makes the result false.
    return equalsWithTolerance(x, other.x, tolerance) &&
           equalsWithTolerance(y, other.y, tolerance) && equalsWithTolerance(z, other.z, tolerance);
}

constexpr vector3d& vector3d::operator+=(const vector3d& other) {
    x += other.x;
    y += other.y;
    z += other.z;
    return *this;
}

constexpr vector3d& vector3d::operator-=(const vector3d& other) {
    x -= other.x;
    y -= other.y;
    z -= other.z;
    return *this;
}

constexpr vector3d& vector3d::operator*=(float scalar) {
    x *= scalar;
    y *= scalar;
    z *= scalar;
    return *this;
}

}  // namespace vyk
