#include "engine/video/d3d9/D3D9MaterialRenderers.h"

#include "engine/core/Logger.h"
#include "engine/core/Matrix4.h"
#include "engine/video/Material.h"
#include "engine/video/d3d9/D3D9Driver.h"
#include "engine/video/d3d9/Direct3DRules.h"

namespace vyk {

bool CD3D9FixedRenderer::setNamedConstant(bool, const char*, const float*, int32_t) {
    getLogger()->logNarrow("Invalid material to set variable in.", kLogInformation);
    return false;
}

void CD3D9FixedRenderer::setStage(DWORD stage, D3DTEXTUREOP colorOp, DWORD arg1, DWORD arg2) {
    m_device->SetTextureStageState(stage, D3DTSS_COLOROP, colorOp);
    m_device->SetTextureStageState(stage, D3DTSS_COLORARG1, arg1);
    m_device->SetTextureStageState(stage, D3DTSS_COLORARG2, arg2);
}

void CD3D9FixedRenderer::setAlphaStage(DWORD stage, D3DTEXTUREOP alphaOp, DWORD arg1, DWORD arg2) {
    m_device->SetTextureStageState(stage, D3DTSS_ALPHAOP, alphaOp);
    m_device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, arg1);
    m_device->SetTextureStageState(stage, D3DTSS_ALPHAARG2, arg2);
}

void CD3D9FixedRenderer::setBlend(bool on, DWORD source, DWORD destination) {
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, on ? TRUE : FALSE);
    if (on) {
        m_device->SetRenderState(D3DRS_SRCBLEND, source);
        m_device->SetRenderState(D3DRS_DESTBLEND, destination);
    }
}

bool CD3D9FixedRenderer::needsStates(const Material& material, const Material& lastMaterial,
                                     bool reset) {
    return reset || material.m_materialType != lastMaterial.m_materialType;
}

namespace {

const D3DMATRIX* asD3D(const Matrix4& matrix) {
    return reinterpret_cast<const D3DMATRIX*>(matrix.pointer());
}

class SolidRenderer : public CD3D9FixedRenderer {
public:
    using CD3D9FixedRenderer::CD3D9FixedRenderer;
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        if (needsStates(material, last, reset)) {
            setStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        }
        m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        setBlend(false);
        services->setBasicRenderStates(material, last, reset);
    }
};

class Solid2LayerRenderer : public CD3D9FixedRenderer {
public:
    using CD3D9FixedRenderer::CD3D9FixedRenderer;
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        if (needsStates(material, last, reset)) {
            setStage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            m_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
            m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDDIFFUSEALPHA);
            setBlend(false);
        }
        services->setBasicRenderStates(material, last, reset);
    }
};

class DetailMapRenderer : public CD3D9FixedRenderer {
public:
    using CD3D9FixedRenderer::CD3D9FixedRenderer;
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        if (needsStates(material, last, reset)) {
            setStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            setStage(1, D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_CURRENT);
            m_device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            m_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
            setBlend(false);
        }
        services->setBasicRenderStates(material, last, reset);
    }
};

class SphereMapRenderer : public CD3D9FixedRenderer {
public:
    using CD3D9FixedRenderer::CD3D9FixedRenderer;
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        if (needsStates(material, last, reset)) {
            setStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            setBlend(false);
            m_device->SetTransform(D3DTS_TEXTURE0,
                                   asD3D(CD3D9Driver::environmentTextureMatrix()));
            m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
            m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
        }
        services->setBasicRenderStates(material, last, reset);
    }
    void OnUnsetMaterial() override {
        m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        m_device->SetTransform(D3DTS_TEXTURE0, asD3D(Matrix4::identity()));
    }
};

class Reflection2LayerRenderer : public CD3D9FixedRenderer {
public:
    Reflection2LayerRenderer(IDirect3DDevice9* device, CD3D9Driver* driver, bool transparent)
        : CD3D9FixedRenderer(device, driver), m_transparent(transparent) {}
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        if (needsStates(material, last, reset)) {
            setStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            setStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
            m_device->SetTransform(D3DTS_TEXTURE1,
                                   asD3D(CD3D9Driver::environmentTextureMatrix()));
            m_device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
            m_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX,
                                           D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
            if (m_transparent)
                setBlend(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            else
                setBlend(false);
        }
        services->setBasicRenderStates(material, last, reset);
    }
    void OnUnsetMaterial() override {
        m_device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        m_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        m_device->SetTransform(D3DTS_TEXTURE1, asD3D(Matrix4::identity()));
    }
    bool isTransparent() const override { return m_transparent; }

private:
    bool m_transparent;
};

class TransparentAddColorRenderer : public CD3D9FixedRenderer {
public:
    using CD3D9FixedRenderer::CD3D9FixedRenderer;
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        if (needsStates(material, last, reset)) {
            setStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            setBlend(true, D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR);
        }
        const_cast<Material&>(material).m_depthWrite = false;
        services->setBasicRenderStates(material, last, reset);
    }
    bool isTransparent() const override { return true; }
};

class AlphaChannelRenderer : public CD3D9FixedRenderer {
public:
    AlphaChannelRenderer(IDirect3DDevice9* device, CD3D9Driver* driver, bool blend)
        : CD3D9FixedRenderer(device, driver), m_blend(blend) {}
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        const bool parameterChanged =
            m_blend && material.m_materialTypeParam != last.m_materialTypeParam;
        if (needsStates(material, last, reset) || parameterChanged) {
            setStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
            setAlphaStage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE);
            m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            m_device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            if (m_blend)
                setBlend(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            else
                setBlend(false);
            m_device->SetRenderState(D3DRS_ALPHAREF,
                                     m_blend ? d3d::alphaReference(material.m_materialTypeParam)
                                             : 127);
            m_device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
            m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        }
        const_cast<Material&>(material).m_depthWrite = false;
        services->setBasicRenderStates(material, last, reset);
    }
    void OnUnsetMaterial() override { m_device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE); }
    bool isTransparent() const override { return m_blend; }

private:
    bool m_blend;
};

class VertexAlphaRenderer : public CD3D9FixedRenderer {
public:
    using CD3D9FixedRenderer::CD3D9FixedRenderer;
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        if (needsStates(material, last, reset)) {
            setStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            setAlphaStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE);
            m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            m_device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            setBlend(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        }
        const_cast<Material&>(material).m_depthWrite = false;
        services->setBasicRenderStates(material, last, reset);
    }
    bool isTransparent() const override { return true; }
};

class OneTextureBlendRenderer : public CD3D9FixedRenderer {
public:
    using CD3D9FixedRenderer::CD3D9FixedRenderer;
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        if (needsStates(material, last, reset) ||
            material.m_materialTypeParam != last.m_materialTypeParam) {
            const TextureBlendFunc blend = unpackTextureBlendFunc(material.m_materialTypeParam);
            if (blend.sourceFactor == kBlendSrcColor && blend.destinationFactor == kBlendZero)
                setBlend(false);
            else
                setBlend(true, d3d::toD3DBlend(blend.sourceFactor),
                         d3d::toD3DBlend(blend.destinationFactor));
            const D3DTEXTUREOP op = blend.colorScale == 2   ? D3DTOP_MODULATE2X
                                    : blend.colorScale == 4 ? D3DTOP_MODULATE4X
                                                            : D3DTOP_MODULATE;
            setStage(0, op, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            if (isAlphaBlendFactor(blend.sourceFactor) ||
                isAlphaBlendFactor(blend.destinationFactor))
                setAlphaStage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE);
            else
                m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        }
        services->setBasicRenderStates(material, last, reset);
    }
};

class SpriteRenderer : public CD3D9FixedRenderer {
public:
    enum Kind { kModulate, kAdd, kTwoTextures };
    SpriteRenderer(IDirect3DDevice9* device, CD3D9Driver* driver, Kind kind)
        : CD3D9FixedRenderer(device, driver), m_kind(kind) {}
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        if (needsStates(material, last, reset) ||
            material.m_additiveBlending != last.m_additiveBlending) {
            setBlend(true, D3DBLEND_SRCALPHA,
                     material.m_additiveBlending ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
            if (m_kind == kTwoTextures) {
                m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
                setStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
                setAlphaStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
                m_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
                setStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
                setAlphaStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
                m_device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
                m_device->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            } else {
                setStage(0, m_kind == kAdd ? D3DTOP_ADD : D3DTOP_MODULATE, D3DTA_TEXTURE,
                         D3DTA_DIFFUSE);
                setAlphaStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
                m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
                m_device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            }
        }
        services->setBasicRenderStates(material, last, reset);
    }
    void OnUnsetMaterial() override { m_device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE); }
    bool isTransparent() const override { return true; }

private:
    Kind m_kind;
};

}  // namespace

void createD3D9FixedRenderers(IDirect3DDevice9* device, CD3D9Driver* driver) {
    driver->addAndDropMaterialRenderer(kMaterialSolid, new SolidRenderer(device, driver));
    driver->addAndDropMaterialRenderer(kMaterialSolid2Layer,
                                       new Solid2LayerRenderer(device, driver));
    driver->addAndDropMaterialRenderer(kMaterialDetailMap, new DetailMapRenderer(device, driver));
    driver->addAndDropMaterialRenderer(kMaterialSphereMap, new SphereMapRenderer(device, driver));
    driver->addAndDropMaterialRenderer(kMaterialReflection2Layer,
                                       new Reflection2LayerRenderer(device, driver, false));
    driver->addAndDropMaterialRenderer(kMaterialTransparentAddColor,
                                       new TransparentAddColorRenderer(device, driver));
    driver->addAndDropMaterialRenderer(kMaterialTransparentAlphaChannel,
                                       new AlphaChannelRenderer(device, driver, true));
    driver->addAndDropMaterialRenderer(kMaterialTransparentAlphaChannelRef,
                                       new AlphaChannelRenderer(device, driver, false));
    driver->addAndDropMaterialRenderer(kMaterialTransparentVertexAlpha,
                                       new VertexAlphaRenderer(device, driver));
    driver->addAndDropMaterialRenderer(kMaterialTransparentReflection2Layer,
                                       new Reflection2LayerRenderer(device, driver, true));
    driver->addAndDropMaterialRenderer(kMaterialOneTextureBlend,
                                       new OneTextureBlendRenderer(device, driver));
    driver->addAndDropMaterialRenderer(
        kMaterialSpriteColorModulate,
        new SpriteRenderer(device, driver, SpriteRenderer::kModulate));
    driver->addAndDropMaterialRenderer(kMaterialSpriteColorAdd,
                                       new SpriteRenderer(device, driver, SpriteRenderer::kAdd));
    driver->addAndDropMaterialRenderer(
        kMaterialSprite2TAlphaModulateColorModulate,
        new SpriteRenderer(device, driver, SpriteRenderer::kTwoTextures));
}

}  // namespace vyk
