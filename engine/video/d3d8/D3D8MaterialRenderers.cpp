/*
 * Provides the Direct3D 8 fixed-function material renderers by aliasing Device, Driver and
 * FixedRenderer, then including a shared definition file that builds them from those names.
 */
#include "engine/video/d3d8/D3D8MaterialRenderers.h"

#include "engine/core/Logger.h"
#include "engine/core/Matrix4.h"
#include "engine/video/Material.h"
#include "engine/video/d3d8/D3D8Driver.h"
#include "engine/video/d3d9/Direct3DRules.h"

namespace vyk {

// Fixed-function renderers have no named constants, so this logs and always returns false.
bool CD3D8FixedRenderer::setNamedConstant(bool, const char*, const float*, int32_t) {
    getLogger()->logNarrow("Invalid material to set variable in.", kLogInformation);
    return false;
}

namespace {
using Device = IDirect3DDevice8;
using Driver = CD3D8Driver;
using FixedRenderer = CD3D8FixedRenderer;
}  // namespace

#include "engine/video/d3d9/D3DFixedRenderers.inl"

void createD3D8FixedRenderers(IDirect3DDevice8* device, CD3D8Driver* driver) {
    createFixedRenderers(device, driver);
}

}  // namespace vyk
