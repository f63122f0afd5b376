// The fixed-function material renderers the Direct3D 9 and Direct3D 8 drivers share: the two
// APIs name these states alike. Included once by each driver's renderer file, after its
// Direct3D header and inside namespace vyk, with Device, Driver and FixedRenderer naming the
// version's device, driver and renderer base in an anonymous namespace.

namespace {

void setStage(Device* device, DWORD stage, D3DTEXTUREOP colorOp, DWORD arg1, DWORD arg2) {
    device->SetTextureStageState(stage, D3DTSS_COLOROP, colorOp);
    device->SetTextureStageState(stage, D3DTSS_COLORARG1, arg1);
    device->SetTextureStageState(stage, D3DTSS_COLORARG2, arg2);
}

void setAlphaStage(Device* device, DWORD stage, D3DTEXTUREOP alphaOp, DWORD arg1,
                   DWORD arg2 = D3DTA_DIFFUSE) {
    device->SetTextureStageState(stage, D3DTSS_ALPHAOP, alphaOp);
    device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, arg1);
    device->SetTextureStageState(stage, D3DTSS_ALPHAARG2, arg2);
}

void setBlend(Device* device, bool on, DWORD source = D3DBLEND_ONE,
              DWORD destination = D3DBLEND_ZERO) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, on ? TRUE : FALSE);
    if (on) {
        device->SetRenderState(D3DRS_SRCBLEND, source);
        device->SetRenderState(D3DRS_DESTBLEND, destination);
    }
}

// True when a renderer's states must be set: another type or a forced reset.
bool needsStates(const Material& material, const Material& lastMaterial, bool reset) {
    return reset || material.m_materialType != lastMaterial.m_materialType;
}

const D3DMATRIX* asD3D(const Matrix4& matrix) {
    return reinterpret_cast<const D3DMATRIX*>(matrix.pointer());
}

class SolidRenderer : public FixedRenderer {
public:
    using FixedRenderer::FixedRenderer;
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        if (needsStates(material, last, reset)) {
            setStage(m_device, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        }
        m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        setBlend(m_device, false);
        services->setBasicRenderStates(material, last, reset);
    }
};

class Solid2LayerRenderer : public FixedRenderer {
public:
    using FixedRenderer::FixedRenderer;
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        if (needsStates(material, last, reset)) {
            setStage(m_device, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            m_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
            m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDDIFFUSEALPHA);
            setBlend(m_device, false);
        }
        services->setBasicRenderStates(material, last, reset);
    }
};

class DetailMapRenderer : public FixedRenderer {
public:
    using FixedRenderer::FixedRenderer;
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        if (needsStates(material, last, reset)) {
            setStage(m_device, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            setStage(m_device, 1, D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_CURRENT);
            m_device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            m_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
            setBlend(m_device, false);
        }
        services->setBasicRenderStates(material, last, reset);
    }
};

class SphereMapRenderer : public FixedRenderer {
public:
    using FixedRenderer::FixedRenderer;
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        if (needsStates(material, last, reset)) {
            setStage(m_device, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            setBlend(m_device, false);
            m_device->SetTransform(D3DTS_TEXTURE0, asD3D(Driver::environmentTextureMatrix()));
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

class Reflection2LayerRenderer : public FixedRenderer {
public:
    Reflection2LayerRenderer(Device* device, Driver* driver, bool transparent)
        : FixedRenderer(device, driver), m_transparent(transparent) {}
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        if (needsStates(material, last, reset)) {
            setStage(m_device, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            setStage(m_device, 1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
            m_device->SetTransform(D3DTS_TEXTURE1, asD3D(Driver::environmentTextureMatrix()));
            m_device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
            m_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX,
                                           D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
            if (m_transparent)
                setBlend(m_device, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            else
                setBlend(m_device, false);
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

class TransparentAddColorRenderer : public FixedRenderer {
public:
    using FixedRenderer::FixedRenderer;
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        if (needsStates(material, last, reset)) {
            setStage(m_device, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            setBlend(m_device, true, D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR);
        }
        const_cast<Material&>(material).m_depthWrite = false;
        services->setBasicRenderStates(material, last, reset);
    }
    bool isTransparent() const override { return true; }
};

class AlphaChannelRenderer : public FixedRenderer {
public:
    AlphaChannelRenderer(Device* device, Driver* driver, bool blend)
        : FixedRenderer(device, driver), m_blend(blend) {}
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        const bool parameterChanged =
            m_blend && material.m_materialTypeParam != last.m_materialTypeParam;
        if (needsStates(material, last, reset) || parameterChanged) {
            setStage(m_device, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
            setAlphaStage(m_device, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE);
            m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            m_device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            if (m_blend)
                setBlend(m_device, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            else
                setBlend(m_device, false);
            m_device->SetRenderState(
                D3DRS_ALPHAREF, m_blend ? d3d::alphaReference(material.m_materialTypeParam) : 127);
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

class VertexAlphaRenderer : public FixedRenderer {
public:
    using FixedRenderer::FixedRenderer;
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        if (needsStates(material, last, reset)) {
            setStage(m_device, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            setAlphaStage(m_device, 0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE);
            m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            m_device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            setBlend(m_device, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        }
        const_cast<Material&>(material).m_depthWrite = false;
        services->setBasicRenderStates(material, last, reset);
    }
    bool isTransparent() const override { return true; }
};

class OneTextureBlendRenderer : public FixedRenderer {
public:
    using FixedRenderer::FixedRenderer;
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        if (needsStates(material, last, reset) ||
            material.m_materialTypeParam != last.m_materialTypeParam) {
            const TextureBlendFunc blend = unpackTextureBlendFunc(material.m_materialTypeParam);
            if (blend.sourceFactor == kBlendSrcColor && blend.destinationFactor == kBlendZero)
                setBlend(m_device, false);
            else
                setBlend(m_device, true, d3d::toD3DBlend(blend.sourceFactor),
                         d3d::toD3DBlend(blend.destinationFactor));
            const D3DTEXTUREOP op = blend.colorScale == 2   ? D3DTOP_MODULATE2X
                                    : blend.colorScale == 4 ? D3DTOP_MODULATE4X
                                                            : D3DTOP_MODULATE;
            setStage(m_device, 0, op, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            if (isAlphaBlendFactor(blend.sourceFactor) ||
                isAlphaBlendFactor(blend.destinationFactor))
                setAlphaStage(m_device, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE);
            else
                m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        }
        services->setBasicRenderStates(material, last, reset);
    }
};

class SpriteRenderer : public FixedRenderer {
public:
    enum Kind { kModulate, kAdd, kTwoTextures };
    SpriteRenderer(Device* device, Driver* driver, Kind kind)
        : FixedRenderer(device, driver), m_kind(kind) {}
    void OnSetMaterial(const Material& material, const Material& last, bool reset,
                       IRendererServices* services) override {
        if (needsStates(material, last, reset) ||
            material.m_additiveBlending != last.m_additiveBlending) {
            setBlend(m_device, true, D3DBLEND_SRCALPHA,
                     material.m_additiveBlending ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
            if (m_kind == kTwoTextures) {
                m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
                setStage(m_device, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
                setAlphaStage(m_device, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
                m_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
                setStage(m_device, 1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
                setAlphaStage(m_device, 1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
                m_device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
                m_device->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            } else {
                setStage(m_device, 0, m_kind == kAdd ? D3DTOP_ADD : D3DTOP_MODULATE, D3DTA_TEXTURE,
                         D3DTA_DIFFUSE);
                setAlphaStage(m_device, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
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

void createFixedRenderers(Device* device, Driver* driver) {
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

}  // namespace
