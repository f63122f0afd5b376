#pragma once

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Vector.h"

namespace vyk {

// One particle: written once by an emitter, then aged, moved, coloured, scaled and removed by
// its particle system node. Positions are in the node's drawing space.
struct Particle {
    vector2d position;
    // Pixels per second.
    vector2d velocity;
    // Pixels per second squared.
    vector2d acceleration;
    // Degrees; the quad is drawn turned by its whole part.
    float angle = 0.0f;
    float angularVelocity = 0.0f;
    float angularAcceleration = 0.0f;
    // Factor of the texture region's pixel size.
    float scale = 1.0f;
    float targetScale = 1.0f;
    // Milliseconds of the growth from 0 to targetScale still to run, and their total.
    float startScaleLeft = 0.0f;
    float startScaleTotal = 0.0f;
    // Scale change per second once grown.
    float scaleVelocity = 0.0f;
    colorf currentColor;
    // Channel change per second.
    colorf colorVelocity;
    uint32_t age = 0;
    uint32_t lifeTime = 0;
};

}  // namespace vyk
