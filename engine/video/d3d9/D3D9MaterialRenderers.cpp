/*
 * Builds the Direct3D 9 fixed-function material renderers by binding the aliases Device, Driver
 * and FixedRenderer to the Direct3D 9 types before including the shared inline renderer code,
 * whose createFixedRenderers then uses them.
 */
#include "engine/video/d3d9/D3D9MaterialRenderers.h"

#include "engine/core/Logger.h"
#include "engine/core/Matrix4.h"
#include "engine/video/Material.h"
#include "engine/video/d3d9/D3D9Driver.h"
#include "engine/video/d3d9/Direct3DRules.h"

namespace vyk {

// Fixed-function materials have no named shader constants, so every call logs and fails.
bool CD3D9FixedRenderer::setNamedConstant(bool, const char*, const float*, int32_t) {
    getLogger()->logNarrow("Invalid material to set variable in.", kLogInformation);
    return false;
}

namespace {
using Device = IDirect3DDevice9;
using Driver = CD3D9Driver;
using FixedRenderer = CD3D9FixedRenderer;
}  // namespace

#include "engine/video/d3d9/D3DFixedRenderers.inl"

void createD3D9FixedRenderers(IDirect3DDevice9* device, CD3D9Driver* driver) {
    createFixedRenderers(device, driver);
}

}  // namespace vyk
