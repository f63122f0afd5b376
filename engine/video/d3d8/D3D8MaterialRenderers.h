#pragma once

#include <d3d8.h>

#include "engine/video/MaterialRenderer.h"

namespace vyk {

class CD3D8Driver;

// Base of the Direct3D 9 material renderers: the device and the driver as services.
class CD3D8FixedRenderer : public IMaterialRenderer {
public:
    CD3D8FixedRenderer(IDirect3DDevice8* device, CD3D8Driver* driver)
        : m_device(device), m_driver(driver) {}

    bool reservedRenderHook(void*, void*) override { return true; }
    // Named shader constants exist only on high-level shader materials.
    virtual bool setNamedConstant(bool vertex, const char* name, const float* floats,
                                  int32_t count);

protected:
    IDirect3DDevice8* m_device;
    CD3D8Driver* m_driver;
};

// Registers the fourteen fixed-function renderers in the driver's table.
void createD3D8FixedRenderers(IDirect3DDevice8* device, CD3D8Driver* driver);

}  // namespace vyk
