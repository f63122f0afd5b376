#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/device/Updatable.h"
#include "engine/particles/Particle.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/Material.h"

namespace vyk {

class BaseEmitter;
class CAtlasTexture;
class CQuadMesh;

// Shows particles: an emitter (a clone of the named "pemt" content) fills the node's particle
// array, and the node's own update hook ages, moves, colours and scales them, removes the dead
// ones and rebuilds one textured quad per particle in a mesh drawn with one call. Both hooks
// run on the timer manager of the node's scene (the engine's GUpdatable hook) and are
// registered again at every render collection while they are wanted.
//
// Particles live in the node's own space, or with Global in the space of the ancestor named
// GlobalParentName (the screen when there is none), so that they stay behind when the node
// moves.
class ParticleSystemNode : public BaseNode, public GUpdatable {
public:
    VYK_NODE_CLASS(kNodeTypeIdParticleSystemNode);

    static constexpr uint32_t kCapacity = 500;
    // Pre-generation runs in steps of this many milliseconds.
    static constexpr int32_t kPregenStep = 200;
    // At most this many steps (two minutes of simulation) per setting: a huge PregenTime from
    // a file must not stall the frame that first shows the node.
    static constexpr int32_t kMaxPregenSteps = 600;

    ParticleSystemNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);
    ~ParticleSystemNode() override;

    const PropertyTable& getPropertyTable() const override;
    // Nothing when hidden. Otherwise the children, the hooks (and the pending pre-generation),
    // then the node itself when it has a texture and particles.
    void collectRenderables(RenderList& list) override;
    // Flushes the driver's quad batch, then draws the mesh in the particles' space.
    void render(IVideoDriver* driver, const recti* clipRect) override;
    // Particles never take the mouse.
    bool hitTest(const vector3d& point) override;
    // Settings, the emitter (cloned) and the colour list; no particles.
    void copyFrom(const BaseNode* source, SceneManager* sceneManager) override;

    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;

    // Ages, moves, colours and scales the particles and rebuilds the quads; false (the hook
    // drops out) without particles or without a texture.
    bool OnUpdate(int32_t elapsed) override;

    // Replaces the emitter by a clone of the cached "pemt" content of that name (or by the
    // content loaded under it when none is cached). Nothing without a content manager.
    void setEmitterName(const stringw& name);
    stringw getEmitterName() const;
    void setTexture(CAtlasTexture* texture);
    CAtlasTexture* getTexture() const { return m_texture.get(); }
    void setAdditiveBlending(bool additive) { m_material.m_additiveBlending = additive; }
    bool getAdditiveBlending() const { return m_material.m_additiveBlending; }
    // Off freezes the particles (still drawn).
    void setEnabled(bool enabled);
    bool getEnabled() const { return m_enabled; }
    void setEmitterEnabled(bool enabled);
    bool getEmitterEnabled() const { return m_emitterEnabled; }
    // Also arms the pre-generation that the next render collection runs.
    void setPregenTime(int32_t milliseconds);
    int32_t getPregenTime() const { return m_pregenTime; }
    int32_t getPregenLeft() const { return m_pregenLeft; }
    void setGlobal(bool global) { m_global = global; }
    bool getGlobal() const { return m_global; }
    void setGlobalParentName(NameId name);
    NameId getGlobalParentName() const { return m_globalParentName; }

    // The emitter's origin: (0, 0, 0) in local space; with Global the node's origin in the
    // global parent's space, or on the screen without one.
    vector3d getEmitterPosition();

    BaseEmitter* getEmitter() const { return m_emitter.get(); }
    const array<Particle>& getParticles() const { return m_particles; }
    array<Particle>& getParticles() { return m_particles; }
    const array<color>& getColors() const { return m_colors; }
    const Material& getMaterial() const { return m_material; }
    CQuadMesh* getMesh() const { return m_mesh.get(); }
    BaseNode* getGlobalParent() const { return m_globalParent; }

    // Grows the mesh to the particle count (it never shrinks).
    void resizeMesh();
    // Gives every quad the texture coordinates of the current texture region.
    void updateQuadUVs();

private:
    void releaseEmitter();
    // Attaches a new emitter to the particle array and takes over its colour list.
    void adoptEmitter(BaseEmitter* emitter);
    void buildQuads();
    // The four texture coordinates of the current region, or zeros without a texture.
    void getRegion(vector2d& topLeft, vector2d& bottomRight) const;
    void runPregeneration();

    RefPtr<CAtlasTexture> m_texture;
    Material m_material;
    RefPtr<BaseEmitter> m_emitter;
    BaseNode* m_globalParent = nullptr;
    array<color> m_colors;
    bool m_enabled = true;
    bool m_emitterEnabled = true;
    int32_t m_pregenTime = 0;
    int32_t m_pregenLeft = 0;
    bool m_global = false;
    NameId m_globalParentName;
    array<Particle> m_particles;
    RefPtr<CQuadMesh> m_mesh;
};

}  // namespace vyk
