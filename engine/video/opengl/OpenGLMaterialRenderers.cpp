/*
 * Creates the fixed-function renderer for each built-in material type and defines their
 * texture-environment, blend, alpha-test and depth-write setups. Every renderer derives from
 * COpenGLFixedRenderer, whose OnSetMaterial fixes the order of steps. It binds the textures of
 * layers 0 and 1, runs a pre-hook, applies the basic states through the given services, applies
 * the type's own states when the type changed, a reset is pending or the subclass reports a
 * relevant parameter change, and runs the per-call states last. Subclasses that enable blending,
 * alpha testing, texture generation or depth-write changes undo them in OnUnsetMaterial.
 * Texture-environment calls act on the currently selected unit, so renderers that configure unit 1
 * select unit 0 again before returning.
 */
#include "engine/video/opengl/OpenGLMaterialRenderers.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "engine/video/ImageTexture.h"
#include "engine/video/Material.h"
#include "engine/video/opengl/OpenGLDriver.h"

namespace vyk {

namespace {

// Null past the active layer count or for an empty layer, so OnSetMaterial can hand layer 1 of a
// one-layer material to the driver as no texture.
ITexture* layerTexture(const Material& material, uint32_t layer) {
    if (layer >= material.getActiveLayerCount()) return nullptr;
    const CImageTexture* texture = material.m_textureLayers[layer].m_texture;
    return texture ? texture->m_texture.get() : nullptr;
}

void setTextureMode(GLint mode) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
}

// Sets the combine function and its first two RGB sources on the currently selected unit; operands
// are left as they were.
void setCombineRgb(GLint function, GLint source0, GLint source1) {
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, function);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, source0);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, source1);
}

void setCombineAlpha(GLint function, GLint source0, GLint source1) {
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, function);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, source0);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_ARB, source1);
}

// Works on the currently selected unit. Disabling turns generation off but leaves the generation
// mode set.
void enableSphereMapGeneration(bool enable) {
    if (enable) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    } else {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
}

// Maps engine blend factors to GL; any value not listed yields GL_ZERO.
GLenum toGLBlendFactor(uint32_t factor) {
    switch (factor) {
        case kBlendOne:
            return GL_ONE;
        case kBlendDstColor:
            return GL_DST_COLOR;
        case kBlendOneMinusDstColor:
            return GL_ONE_MINUS_DST_COLOR;
        case kBlendSrcColor:
            return GL_SRC_COLOR;
        case kBlendOneMinusSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case kBlendSrcAlpha:
            return GL_SRC_ALPHA;
        case kBlendOneMinusSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case kBlendDstAlpha:
            return GL_DST_ALPHA;
        case kBlendOneMinusDstAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case kBlendSrcAlphaSaturate:
            return GL_SRC_ALPHA_SATURATE;
        default:
            return GL_ZERO;
    }
}

// The steps every fixed-function renderer shares: bind the layers' textures, apply the basic
// states, then the type's own states when the type changed or a reset is pending.
class COpenGLFixedRenderer : public IMaterialRenderer {
public:
    COpenGLFixedRenderer(COpenGLDriver* driver, uint32_t textureCount)
        : m_driver(driver), m_textureCount(textureCount) {}

    void OnSetMaterial(const Material& material, const Material& lastMaterial,
                       bool resetAllRenderStates, IRendererServices* services) override {
        // The renderer's texture count goes to the driver before binding. Layer 1 is bound only by
        // two-texture renderers.
        m_driver->disableTextures(m_textureCount);
        m_driver->setActiveTexture(0, layerTexture(material, 0));
        if (m_textureCount > 1) m_driver->setActiveTexture(1, layerTexture(material, 1));
        beforeBasicStates();
        // Basic states come first, so the own and per-call states below override any GL setting
        // they share with them.
        services->setBasicRenderStates(material, lastMaterial, resetAllRenderStates);
        // Own states are skipped when the same type is set again with unchanged relevant
        // parameters, since the GL still holds them from the previous call.
        if (material.m_materialType != lastMaterial.m_materialType || resetAllRenderStates ||
            ownStatesChanged(material, lastMaterial)) {
            setOwnStates(material);
        }
        setStatesEveryCall(material);
    }

protected:
    virtual void beforeBasicStates() {}
    // Further reasons to apply the own states besides a type change or reset.
    virtual bool ownStatesChanged(const Material&, const Material&) const { return false; }
    virtual void setOwnStates(const Material& material) = 0;
    virtual void setStatesEveryCall(const Material&) {}

    // Whether the extension set reports multitexturing; without it, only unit 0 is configured.
    bool multiTexture() const { return m_driver->getExtensionSet().m_multiTexture; }

    COpenGLDriver* m_driver;
    uint32_t m_textureCount;
};

class CSolidRenderer : public COpenGLFixedRenderer {
public:
    explicit CSolidRenderer(COpenGLDriver* driver) : COpenGLFixedRenderer(driver, 1) {}

protected:
    void setOwnStates(const Material&) override { setTextureMode(GL_MODULATE); }
};

class CSolid2LayerRenderer : public COpenGLFixedRenderer {
public:
    explicit CSolid2LayerRenderer(COpenGLDriver* driver) : COpenGLFixedRenderer(driver, 2) {}

protected:
    // With multitexturing, unit 1 uses GL_REPLACE, so its texel is the output of the two-unit
    // chain. Without it, only layer 0 modulated by the incoming colour remains.
    void setOwnStates(const Material&) override {
        if (multiTexture()) {
            m_driver->selectTextureUnit(1);
            setTextureMode(GL_REPLACE);
            m_driver->selectTextureUnit(0);
        }
        setTextureMode(GL_MODULATE);
    }
};

class CDetailMapRenderer : public COpenGLFixedRenderer {
public:
    explicit CDetailMapRenderer(COpenGLDriver* driver) : COpenGLFixedRenderer(driver, 2) {}

protected:
    void setOwnStates(const Material&) override {
        // Unit 0 multiplies its texel by the incoming colour. Unit 1 adds the detail texel with a
        // bias of 0.5, so a detail texel of 0.5 leaves the colour unchanged and 0.75 brightens it
        // by 0.25, clamped at 1.
        setTextureMode(GL_COMBINE_ARB);
        setCombineRgb(GL_MODULATE, GL_TEXTURE, GL_PREVIOUS_ARB);
        if (multiTexture()) {
            m_driver->selectTextureUnit(1);
            setTextureMode(GL_COMBINE_ARB);
            setCombineRgb(GL_ADD_SIGNED_ARB, GL_PREVIOUS_ARB, GL_TEXTURE);
            m_driver->selectTextureUnit(0);
        }
    }
};

class CSphereMapRenderer : public COpenGLFixedRenderer {
public:
    explicit CSphereMapRenderer(COpenGLDriver* driver) : COpenGLFixedRenderer(driver, 1) {}

    void OnUnsetMaterial() override { enableSphereMapGeneration(false); }

protected:
    void beforeBasicStates() override {
        // Negates element 5 of the texture-0 transform, a diagonal entry in either storage order,
        // and writes it back before texture coordinates are generated. The last two lines leave
        // unit 0 selected and the modelview matrix current for the basic-state calls.
        Matrix4 matrix = m_driver->getTransform(kTransformTexture0);
        matrix[5] = -matrix[5];
        m_driver->setTransform(kTransformTexture0, matrix);
        m_driver->selectTextureUnit(0);
        glMatrixMode(GL_MODELVIEW);
    }
    void setOwnStates(const Material&) override {
        setTextureMode(GL_MODULATE);
        enableSphereMapGeneration(true);
    }
};

class CReflection2LayerRenderer : public COpenGLFixedRenderer {
public:
    explicit CReflection2LayerRenderer(COpenGLDriver* driver) : COpenGLFixedRenderer(driver, 2) {}

    // Generation was turned on for unit 1 when multitexturing, so it is turned off on that same
    // unit.
    void OnUnsetMaterial() override {
        if (multiTexture()) m_driver->selectTextureUnit(1);
        enableSphereMapGeneration(false);
        if (multiTexture()) m_driver->selectTextureUnit(0);
    }

protected:
    void setOwnStates(const Material&) override {
        if (multiTexture()) {
            setTextureMode(GL_COMBINE_ARB);
            // Unit 0 modulates layer 0 by the vertex colour, and unit 1 modulates that result by
            // the sphere-mapped layer 1.
            setCombineRgb(GL_MODULATE, GL_TEXTURE, GL_PRIMARY_COLOR_ARB);
            m_driver->selectTextureUnit(1);
            setTextureMode(GL_COMBINE_ARB);
            setCombineRgb(GL_MODULATE, GL_PREVIOUS_ARB, GL_TEXTURE);
        }
        // On unit 1 with multitexturing, else on unit 0.
        enableSphereMapGeneration(true);
        if (multiTexture()) m_driver->selectTextureUnit(0);
    }
};

class CTransparentReflection2LayerRenderer : public CReflection2LayerRenderer {
public:
    explicit CTransparentReflection2LayerRenderer(COpenGLDriver* driver)
        : CReflection2LayerRenderer(driver) {}

    void OnUnsetMaterial() override {
        CReflection2LayerRenderer::OnUnsetMaterial();
        glDisable(GL_BLEND);
    }
    bool isTransparent() const override { return true; }

protected:
    void setOwnStates(const Material& material) override {
        CReflection2LayerRenderer::setOwnStates(material);
        // Computes src + dst * (1 - src): a source of 0.5 over a destination of 0.8 gives 0.5 +
        // 0.4 = 0.9, so dark texels leave the background nearly unchanged.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
        glEnable(GL_BLEND);
    }
};

class CTransparentAddColorRenderer : public COpenGLFixedRenderer {
public:
    explicit CTransparentAddColorRenderer(COpenGLDriver* driver)
        : COpenGLFixedRenderer(driver, 1) {}

    void OnUnsetMaterial() override { glDisable(GL_BLEND); }
    bool isTransparent() const override { return true; }

protected:
    void setOwnStates(const Material&) override {
        // Uses the same additive blend as the transparent reflection type, applied to a single
        // modulated layer.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
        setTextureMode(GL_MODULATE);
        glEnable(GL_BLEND);
    }
};

class CTransparentAlphaChannelRenderer : public COpenGLFixedRenderer {
public:
    explicit CTransparentAlphaChannelRenderer(COpenGLDriver* driver)
        : COpenGLFixedRenderer(driver, 1) {}

    void OnUnsetMaterial() override {
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
    }
    bool isTransparent() const override { return true; }

protected:
    // The alpha reference comes from the type parameter, so a change in it alone must reapply the
    // own states.
    bool ownStatesChanged(const Material& material, const Material& last) const override {
        return material.m_materialTypeParam != last.m_materialTypeParam;
    }
    void setOwnStates(const Material& material) override {
        setTextureMode(GL_COMBINE_ARB);
        setCombineRgb(GL_MODULATE, GL_TEXTURE, GL_PREVIOUS_ARB);
        // Alpha comes from the texture alone, while RGB is the texel times the incoming colour.
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_TEXTURE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        glEnable(GL_ALPHA_TEST);
        const float reference = material.m_materialTypeParam;
        // Fragments with alpha at or below the reference are discarded. A parameter of 0.2 keeps
        // alpha above 0.2, and the parameter 0 means 0.5.
        glAlphaFunc(GL_GREATER, reference == 0.0f ? 0.5f : reference);
    }
};

class CTransparentAlphaChannelRefRenderer : public COpenGLFixedRenderer {
public:
    explicit CTransparentAlphaChannelRefRenderer(COpenGLDriver* driver)
        : COpenGLFixedRenderer(driver, 1) {}

    void OnUnsetMaterial() override { glDisable(GL_ALPHA_TEST); }

protected:
    // Alpha test with no blending: texels with alpha above 0.5 are drawn opaque and the rest are
    // discarded. GL_REPLACE takes the texel colour without the incoming colour.
    void setOwnStates(const Material&) override {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.5f);
        setTextureMode(GL_REPLACE);
    }
};

// Renderers that turn depth writes off in every call put back the flag of the material they
// applied, so the driver's record of the last material matches the GL again.
class CDepthWriteOffRenderer : public COpenGLFixedRenderer {
public:
    using COpenGLFixedRenderer::COpenGLFixedRenderer;

    void OnUnsetMaterial() override {
        glDepthMask(m_driver->getLastMaterial().m_depthWrite ? GL_TRUE : GL_FALSE);
    }

protected:
    void setStatesEveryCall(const Material&) override { glDepthMask(GL_FALSE); }
};

class CTransparentVertexAlphaRenderer : public CDepthWriteOffRenderer {
public:
    explicit CTransparentVertexAlphaRenderer(COpenGLDriver* driver)
        : CDepthWriteOffRenderer(driver, 1) {}

    // Restores depth writes, then sets both combine channels back to texel times previous on the
    // current unit and turns blending off.
    void OnUnsetMaterial() override {
        CDepthWriteOffRenderer::OnUnsetMaterial();
        setCombineAlpha(GL_MODULATE, GL_TEXTURE, GL_PREVIOUS_ARB);
        setCombineRgb(GL_MODULATE, GL_TEXTURE, GL_PREVIOUS_ARB);
        glDisable(GL_BLEND);
    }
    bool isTransparent() const override { return true; }

protected:
    void setOwnStates(const Material&) override {
        setTextureMode(GL_COMBINE_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_REPLACE);
        // Alpha comes from the vertex colour, not the texture, so per-vertex alpha drives the
        // blend while RGB stays vertex colour times texel.
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_PRIMARY_COLOR_ARB);
        setCombineRgb(GL_MODULATE, GL_PRIMARY_COLOR_ARB, GL_TEXTURE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
    }
};

class COneTextureBlendRenderer : public COpenGLFixedRenderer {
public:
    explicit COneTextureBlendRenderer(COpenGLDriver* driver) : COpenGLFixedRenderer(driver, 1) {}

    void OnUnsetMaterial() override {
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, 1.0f);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PREVIOUS_ARB);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
    }

protected:
    // Nothing is applied once per type change. The blend factors and scale come from the type
    // parameter, which may differ between materials of this type, so all of it is set in
    // setStatesEveryCall.
    void setOwnStates(const Material&) override {}
    void setStatesEveryCall(const Material& material) override {
        const TextureBlendFunc blend = unpackTextureBlendFunc(material.m_materialTypeParam);
        // The GL accepts only these scales.
        const bool validScale =
            blend.colorScale == 1 || blend.colorScale == 2 || blend.colorScale == 4;
        setTextureMode(GL_COMBINE_ARB);
        setCombineRgb(GL_MODULATE, GL_TEXTURE, GL_PREVIOUS_ARB);
        // Any other scale falls back to 1, so a packed scale of 3 draws unscaled.
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB,
                  validScale ? static_cast<float>(blend.colorScale) : 1.0f);
        glBlendFunc(toGLBlendFactor(blend.sourceFactor), toGLBlendFactor(blend.destinationFactor));
        glEnable(GL_ALPHA_TEST);
        // Discards fully transparent fragments whatever the blend factors are.
        glAlphaFunc(GL_GREATER, 0.0f);
        glEnable(GL_BLEND);
        // When isAlphaBlendFactor reports either factor, alpha is taken from the texture and the
        // second RGB source switches to the vertex colour. OnUnsetMaterial puts that source back
        // to GL_PREVIOUS_ARB and the scale back to 1.
        if (isAlphaBlendFactor(blend.sourceFactor) || isAlphaBlendFactor(blend.destinationFactor)) {
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_REPLACE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PRIMARY_COLOR_ARB);
        }
    }
};

class CSpriteRenderer : public CDepthWriteOffRenderer {
public:
    CSpriteRenderer(COpenGLDriver* driver, uint32_t textureCount, GLint colorFunction)
        : CDepthWriteOffRenderer(driver, textureCount), m_colorFunction(colorFunction) {}

    void OnUnsetMaterial() override {
        CDepthWriteOffRenderer::OnUnsetMaterial();
        glDisable(GL_BLEND);
    }
    bool isTransparent() const override { return true; }

protected:
    // Switching between additive and normal blending needs the own states again, even for the same
    // type.
    bool ownStatesChanged(const Material& material, const Material& last) const override {
        return material.m_additiveBlending != last.m_additiveBlending;
    }
    void setOwnStates(const Material& material) override {
        glEnable(GL_BLEND);
        // Additive gives dst + src * srcAlpha; otherwise normal alpha blending gives dst * (1 -
        // srcAlpha) + src * srcAlpha.
        glBlendFunc(GL_SRC_ALPHA, material.m_additiveBlending ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        setTextureMode(GL_COMBINE_ARB);
        // RGB combines texel and vertex colour with the function chosen at creation. Alpha is
        // always texel alpha times vertex alpha.
        setCombineRgb(m_colorFunction, GL_TEXTURE, GL_PRIMARY_COLOR_ARB);
        setCombineAlpha(GL_MODULATE, GL_TEXTURE, GL_PRIMARY_COLOR_ARB);
    }

private:
    GLint m_colorFunction;
};

}  // namespace

// Types without a case return null. The three sprite types share CSpriteRenderer and differ only
// in bound layer count and colour function.
IMaterialRenderer* createOpenGLMaterialRenderer(COpenGLDriver* driver, uint32_t materialType) {
    switch (materialType) {
        case kMaterialSolid:
            return new CSolidRenderer(driver);
        case kMaterialSolid2Layer:
            return new CSolid2LayerRenderer(driver);
        case kMaterialDetailMap:
            return new CDetailMapRenderer(driver);
        case kMaterialSphereMap:
            return new CSphereMapRenderer(driver);
        case kMaterialReflection2Layer:
            return new CReflection2LayerRenderer(driver);
        case kMaterialTransparentAddColor:
            return new CTransparentAddColorRenderer(driver);
        case kMaterialTransparentAlphaChannel:
            return new CTransparentAlphaChannelRenderer(driver);
        case kMaterialTransparentAlphaChannelRef:
            return new CTransparentAlphaChannelRefRenderer(driver);
        case kMaterialTransparentVertexAlpha:
            return new CTransparentVertexAlphaRenderer(driver);
        case kMaterialTransparentReflection2Layer:
            return new CTransparentReflection2LayerRenderer(driver);
        case kMaterialOneTextureBlend:
            return new COneTextureBlendRenderer(driver);
        case kMaterialSpriteColorModulate:
            return new CSpriteRenderer(driver, 1, GL_MODULATE);
        case kMaterialSpriteColorAdd:
            return new CSpriteRenderer(driver, 1, GL_ADD);
        case kMaterialSprite2TAlphaModulateColorModulate:
            return new CSpriteRenderer(driver, 2, GL_MODULATE);
        default:
            return nullptr;
    }
}

}  // namespace vyk
