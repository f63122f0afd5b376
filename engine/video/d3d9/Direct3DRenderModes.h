#pragma once

#include <cstdint>

namespace vyk {

// The render modes of the Direct3D drivers.
enum D3DRenderMode : int32_t {
    kD3DModeNone = 0,
    kD3DMode2D = 1,
    kD3DMode3D = 2,
    kD3DModeShadowFill = 3,
    kD3DModeShadowVolumeZFail = 4,
    kD3DModeShadowVolumeZPass = 5,
};

}  // namespace vyk
