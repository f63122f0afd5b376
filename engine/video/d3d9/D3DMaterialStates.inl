// The material states both Direct3D drivers set alike (colours, fill, shading, lighting, depth,
// culling, fog, normals, colour mask). Included by D3D9Driver.cpp and D3D8Driver.cpp after
// their Direct3D header, inside namespace vyk.

namespace {

template <typename DeviceMaterial, typename Device>
void applyCommonMaterialStates(Device* device, const Material& material, const Material& last,
                               bool reset, bool colorMaskSupported) {
    if (reset || material.m_ambientColor != last.m_ambientColor ||
        material.m_diffuseColor != last.m_diffuseColor ||
        material.m_specularColor != last.m_specularColor ||
        material.m_emissiveColor != last.m_emissiveColor ||
        material.m_shininess != last.m_shininess) {
        auto toValue = [](color c) {
            return D3DCOLORVALUE{c.getRed() / 255.0f, c.getGreen() / 255.0f, c.getBlue() / 255.0f,
                                 c.getAlpha() / 255.0f};
        };
        DeviceMaterial deviceMaterial;
        deviceMaterial.Diffuse = toValue(material.m_diffuseColor);
        deviceMaterial.Ambient = toValue(material.m_ambientColor);
        deviceMaterial.Specular = toValue(material.m_specularColor);
        deviceMaterial.Emissive = toValue(material.m_emissiveColor);
        deviceMaterial.Power = material.m_shininess;
        device->SetMaterial(&deviceMaterial);
    }
    if (material.m_colorMaterial != last.m_colorMaterial) {
        const uint8_t mode = material.m_colorMaterial;
        device->SetRenderState(D3DRS_COLORVERTEX, mode != kColorMaterialNone);
        device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE,
                               mode == 1 || mode == 5 ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
        device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE,
                               mode == 2 || mode == 5 ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
        device->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE,
                               mode == 3 ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
        device->SetRenderState(D3DRS_SPECULARMATERIALSOURCE,
                               mode == 4 ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
    }
    if (reset || material.m_wireframe != last.m_wireframe ||
        material.m_pointCloud != last.m_pointCloud) {
        device->SetRenderState(D3DRS_FILLMODE, material.m_wireframe    ? D3DFILL_WIREFRAME
                                               : material.m_pointCloud ? D3DFILL_POINT
                                                                       : D3DFILL_SOLID);
    }
    if (reset || material.m_gouraudShading != last.m_gouraudShading)
        device->SetRenderState(D3DRS_SHADEMODE,
                               material.m_gouraudShading ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
    if (reset || material.m_lighting != last.m_lighting)
        device->SetRenderState(D3DRS_LIGHTING, material.m_lighting);
    if (reset || material.m_depthTest != last.m_depthTest) {
        static constexpr D3DCMPFUNC kFunctions[] = {
            D3DCMP_ALWAYS,   D3DCMP_LESSEQUAL,    D3DCMP_EQUAL,   D3DCMP_LESS,
            D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_GREATER, D3DCMP_ALWAYS};
        if (material.m_depthTest == kDepthTestOff) {
            device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        } else if (material.m_depthTest <= kDepthTestAlways) {
            device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
            device->SetRenderState(D3DRS_ZFUNC, kFunctions[material.m_depthTest]);
        }
    }
    if (reset || material.m_depthWrite != last.m_depthWrite)
        device->SetRenderState(D3DRS_ZWRITEENABLE, material.m_depthWrite);
    if (reset || material.m_frontfaceCulling != last.m_frontfaceCulling ||
        material.m_backfaceCulling != last.m_backfaceCulling) {
        device->SetRenderState(D3DRS_CULLMODE, material.m_frontfaceCulling  ? D3DCULL_CW
                                               : material.m_backfaceCulling ? D3DCULL_CCW
                                                                            : D3DCULL_NONE);
    }
    if (reset || material.m_fogEnable != last.m_fogEnable)
        device->SetRenderState(D3DRS_FOGENABLE, material.m_fogEnable);
    if (reset || material.m_normalizeNormals != last.m_normalizeNormals)
        device->SetRenderState(D3DRS_NORMALIZENORMALS, material.m_normalizeNormals);
    if (colorMaskSupported && (reset || material.m_colorMask != last.m_colorMask))
        device->SetRenderState(D3DRS_COLORWRITEENABLE, d3d::colorWriteMask(material.m_colorMask));
}

}  // namespace
