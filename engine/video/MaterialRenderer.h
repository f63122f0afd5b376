#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "engine/video/VertexTypes.h"
#include "engine/video/VideoTypes.h"

namespace vyk {

class IReadFile;
class IVideoDriver;
class Material;

// What a material renderer may ask of the driver: the render states every renderer shares and
// the shader constants. Drivers implement it as a second interface.
class IRendererServices {
public:
    virtual ~IRendererServices() = default;

    // Colours, lighting, texture filters and wrap, polygon mode, shading, depth, culling, fog,
    // normalisation, colour mask, thickness and anti-aliasing; each state only when its fields
    // differ between the two materials or resetAllRenderStates is set.
    virtual void setBasicRenderStates(const Material& material, const Material& lastMaterial,
                                      bool resetAllRenderStates) = 0;
    // Each register takes four floats from data.
    virtual void setVertexShaderConstant(const float* data, int32_t startRegister,
                                         int32_t registerCount) = 0;
    virtual bool setVertexShaderConstant(const char* name, const float* floats, int32_t count) = 0;
    virtual void setPixelShaderConstant(const float* data, int32_t startRegister,
                                        int32_t registerCount) = 0;
    virtual bool setPixelShaderConstant(const char* name, const float* floats, int32_t count) = 0;
    virtual IVideoDriver* getVideoDriver() = 0;
};

// Turns materials of one type into device state. The base class does nothing and answers the
// defaults; the null driver registers it as the placeholder for every built-in type.
class IMaterialRenderer : public virtual IRefCounted {
public:
    IMaterialRenderer() = default;
    ~IMaterialRenderer() override = default;

    // Applies material; lastMaterial is the one applied before (possibly of another type).
    virtual void OnSetMaterial(const Material& material, const Material& lastMaterial,
                               bool resetAllRenderStates, IRendererServices* services);
    // Undoes what OnSetMaterial changed, before a material of another type is applied.
    virtual void OnUnsetMaterial();
    // Called before each draw with the current material.
    virtual bool OnRender(IRendererServices* services, VertexType vertexType);
    virtual bool reservedRenderHook(void* first, void* second);
    virtual bool isTransparent() const;
    virtual int32_t getRenderCapability() const;
};

// Supplied by the user of a shader material.
class IShaderCallback : public virtual IRefCounted {
public:
    ~IShaderCallback() override = default;

    // The material about to be drawn.
    virtual void OnSetMaterial(const Material& material);
    // The moment to set shader constants through services.
    virtual void OnSetConstants(IRendererServices* services, int32_t userData) = 0;
};

// Creates shader materials. Every operation answers the new material type or -1. A null
// program (text, stream or file name) leaves that stage unused. baseMaterial is the built-in
// type whose render states the shader material starts from.
class IShaderProgramServices {
public:
    virtual ~IShaderProgramServices() = default;

    virtual int32_t addHighLevelShaderMaterial(
        const char* vertexProgram, const char* vertexEntryName, VertexShaderTarget vertexTarget,
        const char* pixelProgram, const char* pixelEntryName, PixelShaderTarget pixelTarget,
        IShaderCallback* callback, int32_t baseMaterial, int32_t userData) = 0;
    virtual int32_t addHighLevelShaderMaterialFromStreams(
        IReadFile* vertexProgram, const char* vertexEntryName, VertexShaderTarget vertexTarget,
        IReadFile* pixelProgram, const char* pixelEntryName, PixelShaderTarget pixelTarget,
        IShaderCallback* callback, int32_t baseMaterial, int32_t userData) = 0;
    virtual int32_t addHighLevelShaderMaterialFromFiles(
        const char* vertexProgramFileName, const char* vertexEntryName,
        VertexShaderTarget vertexTarget, const char* pixelProgramFileName,
        const char* pixelEntryName, PixelShaderTarget pixelTarget, IShaderCallback* callback,
        int32_t baseMaterial, int32_t userData) = 0;
    virtual int32_t addShaderMaterial(const char* vertexProgram, const char* pixelProgram,
                                      IShaderCallback* callback, int32_t baseMaterial,
                                      int32_t userData) = 0;
    virtual int32_t addShaderMaterialFromFiles(const char* vertexProgramFileName,
                                               const char* pixelProgramFileName,
                                               IShaderCallback* callback, int32_t baseMaterial,
                                               int32_t userData) = 0;
    virtual int32_t addShaderMaterialFromStreams(IReadFile* vertexProgram, IReadFile* pixelProgram,
                                                 IShaderCallback* callback, int32_t baseMaterial,
                                                 int32_t userData) = 0;
};

}  // namespace vyk
