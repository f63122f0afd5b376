#pragma once

#include <cstdint>

#include "engine/core/Vector.h"
#include "engine/scene/BaseNode.h"

namespace vyk {
class CTimerManager;
class Material;
}  // namespace vyk

namespace velmora {

// atan2(y, x) in degrees in [0, 360), exact on the axes; (0, 0) gives 90.
float getAngle(const vyk::vector2d& v);

// Unit length in place; a vector whose squared length is within 1e-8 of zero stays as it is.
vyk::vector3d& normalize3(vyk::vector3d& v);

// a + (b - a) x a Mersenne Twister draw x 2^-32 from the shared generator; a without a draw when
// b - a is 0.
float randMtFloatRange(float a, float b);
// The lowest bit of a Mersenne Twister draw from the shared generator.
uint32_t randMtBit();

// A value in (min, max) from the shared multiply-with-carry generator (min without a draw when
// the range is empty).
float randMwcFloatRange(float min, float max);
uint32_t randMwc();

// Detaches the node from its parent, kept alive across the removal; the caller's reference, if
// any, is then the node's last.
void removeSelf(vyk::BaseNode* node);

// The first steps of a drawing node's collection: false for a hidden node (its children are not
// collected either); otherwise a dirty transform and then a dirty colour are brought up to date.
bool prepareForCollection(vyk::BaseNode* node);
// The node's children collected in order.
void collectChildren(const vyk::BaseNode* node, vyk::RenderList& list);
// The untextured material of drawn shapes: transparency from the vertex alpha, one texture layer
// without texture, no shading, lighting or depth.
void initShapeMaterial(vyk::Material& material);

// The timer manager of the node's scene, or null.
vyk::CTimerManager* sceneUpdater(const vyk::BaseNode* node);

}  // namespace velmora
