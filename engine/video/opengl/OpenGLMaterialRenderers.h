#pragma once

#include <cstdint>

#include "engine/video/MaterialRenderer.h"

namespace vyk {

class COpenGLDriver;

// The fixed-function renderer of a built-in material type (owned), or null for the types the
// OpenGL driver draws without one (2 to 8, 17 to 22, 27, 28). The renderer keeps driver
// without a reference: the driver owns its renderer table.
IMaterialRenderer* createOpenGLMaterialRenderer(COpenGLDriver* driver, uint32_t materialType);

}  // namespace vyk
