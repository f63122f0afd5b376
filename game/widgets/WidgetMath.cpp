/*
 * Provides small helpers shared by the widget nodes: angles in degrees, normalizing in place,
 * draws from the shared random generator, and safe detachment of a node. It also provides the
 * first steps of render collection, a default shape material and a lookup of the scene's timer
 * manager. The helpers hold no state of their own.
 */
#include "game/widgets/WidgetMath.h"

#include <cmath>

#include "engine/core/Random.h"
#include "engine/particles/ParticleMath.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/Material.h"

namespace velmora {

using namespace vyk;

float getAngle(const vector2d& v) {
    // The axes are answered exactly, and (0, 0) takes the first branch and gives 90.
    if (v.x == 0.0f) return v.y >= 0.0f ? 90.0f : 270.0f;
    if (v.y == 0.0f) return v.x > 0.0f ? 0.0f : 180.0f;
    // For example, (-1, -1) gives atan2 = -135 degrees, which becomes 225 after the wrap below.
    double degrees = std::atan2(static_cast<double>(v.y), static_cast<double>(v.x)) * 180.0 /
                     3.14159265358979323846;
    if (degrees < 0.0) degrees += 360.0;
    const auto result = static_cast<float>(degrees);
    // Rounding to float can turn a value just under 360 into 360, which is folded to 0.
    return result >= 360.0f ? 0.0f : result;
}

vector3d& normalize3(vector3d& v) {
    const double lengthSq = static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                            static_cast<double>(v.z) * v.z;
    // A near-zero vector is returned unchanged rather than divided by a tiny length.
    if (lengthSq <= 1e-8) return v;
    const auto factor = static_cast<float>(1.0 / std::sqrt(lengthSq));
    v.x *= factor;
    v.y *= factor;
    v.z *= factor;
    return v;
}

float randMtFloatRange(float a, float b) {
    if (b - a == 0.0f) return a;
    CRandom* random = getSharedRandom();
    if (random == nullptr) return a;
    // For example, a draw of 2^31 gives unit 0.5, so a = 100 and b = 200 give 150.
    const double unit = static_cast<double>(random->next()) * (1.0 / 4294967296.0);
    return static_cast<float>(a + (b - a) * unit);
}

uint32_t randMtBit() {
    CRandom* random = getSharedRandom();
    // Without a shared generator the bit is always 0.
    return random != nullptr ? (random->next() & 1u) : 0u;
}

float randMwcFloatRange(float min, float max) {
    return drawInRange(getSharedRandom(), min, max);
}

uint32_t randMwc() {
    CRandom* random = getSharedRandom();
    return random != nullptr ? random->randMwc() : 0u;
}

void removeSelf(BaseNode* node) {
    // The local reference keeps the node alive while its parent drops the child's reference.
    const RefPtr<BaseNode> keep = RefPtr<BaseNode>::share(node);
    // An unlisted child is detached all the same.
    if (BaseNode* parent = node->getParent()) parent->removeChild(node);
}

bool prepareForCollection(BaseNode* node) {
    if (!node->isVisible()) return false;
    // The transform is brought up to date before the colour.
    if (node->isTransformDirty()) node->updateTransform();
    if (node->isColorDirty()) node->updateColor();
    return true;
}

void collectChildren(const BaseNode* node, RenderList& list) {
    for (uint32_t i = 0; i < node->getChildren().size(); ++i)
        node->getChildren()[i]->collectRenderables(list);
}

void initShapeMaterial(Material& material) {
    material.m_materialType = kMaterialTransparentVertexAlpha;
    material.m_layerCount = 1;
    material.m_gouraudShading = false;
    material.m_lighting = false;
    material.m_depthWrite = false;
    material.m_depthTest = kDepthTestOff;
}

CTimerManager* sceneUpdater(const BaseNode* node) {
    return getSceneTimerManager(node);
}

}  // namespace velmora
