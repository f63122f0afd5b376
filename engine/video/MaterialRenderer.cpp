/*
 * Default bodies for the material renderer and shader callback interfaces: setting, unsetting and
 * the shader hook do nothing, the render hooks answer true, and transparency and capability answer
 * false and 0.
 */
#include "engine/video/MaterialRenderer.h"

namespace vyk {

void IMaterialRenderer::OnSetMaterial(const Material&, const Material&, bool, IRendererServices*) {}

void IMaterialRenderer::OnUnsetMaterial() {}

bool IMaterialRenderer::OnRender(IRendererServices*, VertexType) {
    return true;
}

bool IMaterialRenderer::reservedRenderHook(void*, void*) {
    return true;
}

bool IMaterialRenderer::isTransparent() const {
    return false;
}

int32_t IMaterialRenderer::getRenderCapability() const {
    return 0;
}

void IShaderCallback::OnSetMaterial(const Material&) {}

}  // namespace vyk
