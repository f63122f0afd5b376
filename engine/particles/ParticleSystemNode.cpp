/*
 * Simulates and draws the particles of one emitter as a single quad mesh. The emitter, a clone of
 * a cached one or a fresh load by name, writes into the node's fixed-capacity particle array. The
 * node's OnUpdate, run by the scene's timer manager, ages, moves, colours and scales each
 * particle, removes the dead, then sizes and rewrites the mesh with four vertices and six indices
 * per particle. collectRenderables starts both timers once the node is visible, places the
 * emitter, runs pregeneration and queues the node; render draws the mesh in one call, in world or
 * global-parent space for a global system, otherwise in the node's own.
 */
#include "engine/particles/ParticleSystemNode.h"

#include <cmath>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/MathUtil.h"
#include "engine/device/TimerManager.h"
#include "engine/particles/BaseEmitter.h"
#include "engine/particles/ParticleMath.h"
#include "engine/particles/QuadMesh.h"
#include "engine/scene/PropertyTable.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/PropertyDataAtlasTexture.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/Texture.h"
#include "engine/video/VideoDriver.h"

namespace vyk {

namespace {

// Ages stop at the largest value instead of wrapping, e.g. 4294967000 + 1000 gives 4294967295, so
// a long-lived particle is still removed once its age reaches its lifetime.
uint32_t addSaturated(uint32_t a, uint32_t b) {
    return a > UINT32_MAX - b ? UINT32_MAX : a + b;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(ParticleSystemNode)

ParticleSystemNode::ParticleSystemNode(const NameKey& key, BaseNode* parent,
                                       SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager), m_mesh(RefPtr<CQuadMesh>::adopt(new CQuadMesh())) {
    // Particles are flat sprites: the vertex colour modulates the texture, with no lighting, depth
    // test or depth write.
    m_material.m_materialType = kMaterialSpriteColorModulate;
    m_material.m_layerCount = 1;
    m_material.m_textureLayers[0].m_trilinearFilter = true;
    m_material.m_lighting = false;
    m_material.m_gouraudShading = false;
    m_material.m_depthTest = kDepthTestOff;
    m_material.m_depthWrite = false;
    m_material.m_additiveBlending = false;
    // Emitters write into this storage and never grow it.
    m_particles.reallocate(kCapacity);
}

ParticleSystemNode::~ParticleSystemNode() {
    // The emitter is detached and loses its pointer to this node's particle array before the array
    // is destroyed, since other references may keep the emitter alive.
    m_mesh.release();
    releaseEmitter();
    // The material's texture is the atlas's image, so the raw pointer is cleared before the atlas
    // reference goes.
    m_material.m_textureLayers[0].m_texture = nullptr;
    m_texture.release();
    GUpdatable::setUpdater(nullptr);
}

// ---- emitter ----------------------------------------------------------------------------------

void ParticleSystemNode::releaseEmitter() {
    if (!m_emitter) return;
    // The emitter is held by reference and may outlive this node, so it must stop updating and
    // stop writing into m_particles.
    m_emitter->detachUpdater();
    m_emitter->setParticles(nullptr);
    m_emitter.release();
}

void ParticleSystemNode::adoptEmitter(BaseEmitter* emitter) {
    // Takes over the caller's reference; null leaves the node without an emitter.
    m_emitter = RefPtr<BaseEmitter>::adopt(emitter);
    if (!m_emitter) return;
    m_emitter->setParticles(&m_particles);
    // The node keeps its own copy of the emitter's colour list for the gradient in OnUpdate.
    m_colors = m_emitter->getColors();
}

void ParticleSystemNode::setEmitterName(const stringw& name) {
    // The old emitter goes even when the name finds nothing.
    releaseEmitter();
    CContentManager* manager = getNameKey().getOwner();
    if (manager == nullptr) return;
    ContentObject* found =
        manager->findInCache(kContentTypeParticleEmitter, NameKey(manager, name));
    // A cached emitter is cloned so that each node has its own position and particle array; an
    // uncached name is loaded instead.
    ContentObject* made = found != nullptr ? found->cloneContent()
                                           : manager->load(kContentTypeParticleEmitter, name, true);
    auto* emitter = dynamic_cast<BaseEmitter*>(made);
    // Anything made that is not an emitter has its reference dropped.
    if (emitter == nullptr) {
        if (made != nullptr) made->drop();
        return;
    }
    adoptEmitter(emitter);
    // Placed now; the emitter's timer is started later by setEmitterEnabled or collectRenderables.
    const vector3d origin = getEmitterPosition();
    m_emitter->setPosition(vector2d(origin.x, origin.y));
}

stringw ParticleSystemNode::getEmitterName() const {
    if (!m_emitter) return stringw();
    const NameKey& key = m_emitter->getNameKey();
    // For a key with a negative name id the emitter's own name is returned instead.
    if (key.getNameId() < 0) return stringw::fromChars(m_emitter->getName().c_str());
    return key.getName();
}

// ---- settings ---------------------------------------------------------------------------------

void ParticleSystemNode::setTexture(CAtlasTexture* texture) {
    // The new reference comes first: texture may be the one held.
    m_texture = RefPtr<CAtlasTexture>::share(texture);
    if (m_material.m_layerCount > 0) {
        m_material.m_textureLayers[0].m_texture =
            texture != nullptr ? texture->m_imageTexture.get() : nullptr;
    }
    // Existing vertices take the new region's corners at once; vertices added later get them in
    // resizeMesh.
    updateQuadUVs();
}

void ParticleSystemNode::setEnabled(bool enabled) {
    m_enabled = enabled;
    // Without a scene the timer manager is null, so the node gets no updates until
    // collectRenderables sets one.
    GUpdatable::setUpdater(enabled ? getSceneTimerManager(this) : nullptr);
}

void ParticleSystemNode::setEmitterEnabled(bool enabled) {
    m_emitterEnabled = enabled;
    // Without an emitter only the flag is kept; collectRenderables reads it once an emitter
    // exists.
    if (!m_emitter) return;
    const vector3d origin = getEmitterPosition();
    m_emitter->setPosition(vector2d(origin.x, origin.y));
    if (enabled) {
        m_emitter->setUpdater(getSceneTimerManager(this));
    } else {
        m_emitter->detachUpdater();
    }
}

void ParticleSystemNode::setPregenTime(int32_t milliseconds) {
    m_pregenTime = milliseconds;
    m_pregenLeft = milliseconds;
}

void ParticleSystemNode::setGlobalParentName(NameId name) {
    m_globalParentName = name;
    // The remembered ancestor is dropped; getEmitterPosition searches again by the new name.
    m_globalParent = nullptr;
}

vector3d ParticleSystemNode::getEmitterPosition() {
    // Not global: the emitter sits at the origin of the node's own space, which render draws in.
    if (!m_global) return {};
    // The nearest ancestor with that name is found once and remembered; while none matches, each
    // call searches again.
    if (!m_globalParentName.isEmpty() && m_globalParent == nullptr) {
        for (BaseNode* node = getParent(); node != nullptr; node = node->getParent()) {
            if (node->getName() == m_globalParentName) {
                m_globalParent = node;
                break;
            }
        }
    }
    vector3d origin = getAbsoluteTransform().getTranslation();
    if (m_globalParent == nullptr) return origin;
    Matrix4 inverse;
    // A global parent whose transform has no inverse puts the emitter at the origin.
    if (!m_globalParent->getAbsoluteTransform().getInverse(inverse)) return {};
    // Into the global parent's space, the transform render draws a global system with; e.g.
    // without rotation or scale, node at (130, 20) and parent at (100, 0) give (30, 20).
    inverse.transformVector(origin);
    return origin;
}

// ---- simulation -------------------------------------------------------------------------------

bool ParticleSystemNode::OnUpdate(int32_t elapsed) {
    // False with nothing to move or no texture to size quads by.
    if (m_particles.empty() || !m_texture) return false;
    if (m_emitter) {
        const vector3d origin = getEmitterPosition();
        m_emitter->setPosition(vector2d(origin.x, origin.y));
    }
    // A clock that ran backwards ages nothing.
    const uint32_t dt = elapsed > 0 ? static_cast<uint32_t>(elapsed) : 0u;
    const float seconds = static_cast<float>(dt) * 0.001f;
    // Colour gradient: n colours split the life into n - 1 equal segments; e.g. 3 colours give
    // lastColor 2 and segment 0.5.
    const auto lastColor = static_cast<int32_t>(m_colors.size()) - 1;
    const float segment = lastColor > 0 ? 1.0f / static_cast<float>(lastColor) : 1.0f;

    for (uint32_t i = 0; i < m_particles.size();) {
        Particle& p = m_particles[i];
        p.age = addSaturated(p.age, dt);
        // A zero lifetime is removed on the first update, so past this point lifeTime is above age
        // and never 0, which the division below needs.
        if (p.age >= p.lifeTime) {
            // The last particle takes the place and is handled next, not yet updated.
            const uint32_t last = m_particles.size() - 1;
            if (i != last) m_particles[i] = m_particles[last];
            m_particles.erase(last);
            continue;
        }
        // Velocity changes before position, so this step already moves with the new velocity.
        p.velocity += p.acceleration * seconds;
        p.position += p.velocity * seconds;
        p.angularVelocity = p.angularAcceleration * seconds + p.angularVelocity;
        p.angle += p.angularVelocity * seconds;

        if (lastColor > 0) {
            const float t = static_cast<float>(p.age) / static_cast<float>(p.lifeTime);
            const auto k = static_cast<int32_t>(std::floor(t / segment));
            // With t = 0.75 and 3 colours, k = 1 and f = (0.75 - 0.5) x 2 = 0.5, mixing colours 1
            // and 2 by 0.5; a k rounded up to lastColor leaves the colour as it was.
            if (k < lastColor) {
                const float f =
                    (t - static_cast<float>(k) * segment) * static_cast<float>(lastColor);
                const color mixed = m_colors[static_cast<uint32_t>(k) + 1].getInterpolated(
                    m_colors[static_cast<uint32_t>(k)], f);
                p.currentColor.fromArgb(mixed);
            }
        } else {
            // With fewer than two colours the channels move by their per-second velocities
            // instead.
            p.currentColor.r += p.colorVelocity.r * seconds;
            p.currentColor.g += p.colorVelocity.g * seconds;
            p.currentColor.b += p.colorVelocity.b * seconds;
            p.currentColor.a += p.colorVelocity.a * seconds;
        }

        if (p.startScaleLeft > 0.0f && p.startScaleTotal > 0.0f) {
            // Grows from 0 to the target scale: e.g. total 200 and 150 left give 0.25 x
            // targetScale; scaleVelocity is not applied until growth ends.
            p.scale = (1.0f - p.startScaleLeft / p.startScaleTotal) * p.targetScale;
            p.startScaleLeft -= static_cast<float>(dt);
            // Once the time runs out the scale snaps to the target, whatever the last step left.
            if (p.startScaleLeft <= 0.0f) p.scale = p.targetScale;
        } else {
            p.scale += p.scaleVelocity * seconds;
        }
        ++i;
    }

    resizeMesh();
    buildQuads();
    return true;
}

void ParticleSystemNode::getRegion(vector2d& topLeft, vector2d& bottomRight) const {
    if (!m_texture) {
        topLeft = bottomRight = vector2d();
        return;
    }
    const rectf& rect = m_texture->m_textureRect;
    topLeft = vector2d(rect.x1, rect.y1);
    bottomRight = vector2d(rect.x2, rect.y2);
}

void ParticleSystemNode::resizeMesh() {
    if (!m_texture) return;
    const uint32_t count = m_particles.size();
    // Two triangles per particle; the primitive count, not the buffer sizes, limits what is drawn.
    m_mesh->setPrimitiveCount(2 * count);
    array<Vertex2D>& vertices = m_mesh->getVertexArray();
    array<uint16_t>& indices = m_mesh->getIndexArray();
    // Buffers only grow: when particles die, the spare vertices stay and are left out by the
    // primitive count.
    if (vertices.size() >= 4 * count && indices.size() >= 6 * count) return;

    vector2d uv0;
    vector2d uv1;
    getRegion(uv0, uv1);
    const vector2d corners[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
    if (vertices.getAllocated() < 4 * count) vertices.reallocate(4 * count);
    while (vertices.size() < 4 * count) {
        // Each vertex takes the UV corner of its place in the quad, in the same corner order
        // buildQuads writes positions in.
        const vector2d& uv = corners[vertices.size() % 4];
        vertices.push_back(Vertex2D(0.0f, 0.0f, 0.0f, color(0xFFFFFFFFu), uv.x, uv.y));
    }
    if (indices.getAllocated() < 6 * count) indices.reallocate(6 * count);
    while (indices.size() < 6 * count) {
        // 4 x 500 vertices stay far below the 16-bit index range.
        const auto first = static_cast<uint16_t>(indices.size() / 6 * 4);
        // E.g. quad 2 starts at vertex 8 and gives 8, 9, 10 and 8, 10, 11.
        const uint16_t pattern[6] = {
            first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
            first, static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)};
        for (uint16_t index : pattern)
            indices.push_back(index);
    }
}

void ParticleSystemNode::updateQuadUVs() {
    vector2d uv0;
    vector2d uv1;
    getRegion(uv0, uv1);
    const vector2d corners[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
    array<Vertex2D>& vertices = m_mesh->getVertexArray();
    const uint32_t quadVertices = vertices.size() / 4 * 4;
    for (uint32_t i = 0; i < quadVertices; ++i)
        vertices[i].texCoord = corners[i % 4];
}

void ParticleSystemNode::buildQuads() {
    float width = 0.0f;
    float height = 0.0f;
    // m_texture is not null here: OnUpdate returns before buildQuads without one.
    CImageTexture* imageTexture = m_texture->m_imageTexture.get();
    // An image that cannot be drawn yet gives zero-sized quads.
    if (imageTexture != nullptr && imageTexture->canDraw()) {
        const dimension2du& size = imageTexture->getImageSize();
        width = static_cast<float>(size.width);
        height = static_cast<float>(size.height);
    }
    const rectf& rect = m_texture->m_textureRect;
    // The region is in texture coordinates, so a quad has the region's pixel size: 0.25 of a
    // 512-pixel image gives 128 at scale 1.
    const float quadWidth = (rect.x2 - rect.x1) * width;
    const float quadHeight = (rect.y2 - rect.y1) * height;
    const color tint = getAbsoluteTint();

    array<Vertex2D>& vertices = m_mesh->getVertexArray();
    for (uint32_t i = 0; i < m_particles.size(); ++i) {
        const Particle& p = m_particles[i];
        const float halfWidth = quadWidth * p.scale * 0.5f;
        const float halfHeight = quadHeight * p.scale * 0.5f;
        const int32_t degrees = truncToInt(p.angle);
        vector2d a(-halfWidth, -halfHeight);
        vector2d b(halfWidth, -halfHeight);
        // Only two corners are turned: a rectangle's other two corners are their negatives about
        // its centre.
        a.rotateBy(degrees);
        b.rotateBy(degrees);
        // The particle's colour is modulated by the node's absolute tint.
        const color shade = p.currentColor.toArgb().modulate(tint);
        Vertex2D* quad = &vertices[4 * i];
        const vector2d corners[4] = {p.position + a, p.position + b, p.position - a,
                                     p.position - b};
        for (int corner = 0; corner < 4; ++corner) {
            quad[corner].position.x = corners[corner].x;
            quad[corner].position.y = corners[corner].y;
            quad[corner].vertexColor = shade;
        }
    }
}

// ---- drawing ----------------------------------------------------------------------------------

void ParticleSystemNode::runPregeneration() {
    // Fast-forwards emitter and node together in kPregenStep steps, at most kMaxPregenSteps of
    // them; the caller has checked that an emitter exists.
    int32_t steps = 0;
    while (m_pregenLeft > 0 && steps < kMaxPregenSteps) {
        m_emitter->OnUpdate(kPregenStep);
        // The emitter emits first, so the node's step ages and moves the new particles too.
        OnUpdate(kPregenStep);
        m_pregenLeft -= kPregenStep;
        ++steps;
    }
    // Time beyond the step cap is dropped, and pregeneration runs only once until setPregenTime or
    // copyFrom resets the countdown.
    m_pregenLeft = 0;
}

void ParticleSystemNode::collectRenderables(RenderList& list) {
    // An invisible node neither starts its timers nor pregenerates nor is queued.
    if (!isVisible()) return;
    BaseNode::collectRenderables(list);
    // An enabled node still without a timer manager, e.g. because setEnabled ran before it had a
    // scene, takes the scene's now.
    if (m_enabled && getUpdater() == nullptr) GUpdatable::setUpdater(getSceneTimerManager(this));
    if (m_emitterEnabled && m_emitter) {
        if (m_emitter->getUpdater() == nullptr) {
            // The node's own update places the emitter only while it has particles: without
            // this the first particles of a global system would start where the emitter was
            // when it was set, before the node's transform was known.
            const vector3d origin = getEmitterPosition();
            m_emitter->setPosition(vector2d(origin.x, origin.y));
            m_emitter->setUpdater(getSceneTimerManager(this));
        }
        // Only after the emitter has been placed, so pregenerated particles start at the node's
        // position.
        if (m_pregenTime > 0 && m_pregenLeft > 0) runPregeneration();
    }
    // A texture made on use gets its pixels now, before the frame draws with it.
    if (m_texture && m_texture->m_imageTexture && !m_particles.empty() &&
        m_texture->m_imageTexture->getTextureForDrawing() != nullptr)
        list.push_back({this, 0, getAbsoluteTransform()[14]});
}

void ParticleSystemNode::render(IVideoDriver* driver, const recti*) {
    if (driver == nullptr) return;
    // Everything batched so far lies below the particles.
    if (CQuadBatch2D* batch = driver->getQuadBatch2D()) batch->flush();
    if (m_mesh->getPrimitiveCount() == 0) return;
    if (m_global) {
        // Global particle positions are in the global parent's space, or in world space without
        // one.
        driver->setTransform(kTransformWorld, m_globalParent != nullptr
                                                  ? m_globalParent->getAbsoluteTransform()
                                                  : Matrix4::identity());
    } else {
        Matrix4 world = getAbsoluteTransform();
        // Element 14, the value collectRenderables queues the node by, is zeroed in the drawing
        // transform.
        world[14] = 0.0f;
        driver->setTransform(kTransformWorld, world);
    }
    driver->setMaterial(m_material);
    driver->drawMeshBuffer(m_mesh.get());
    driver->setTransform(kTransformWorld, Matrix4::identity());
}

bool ParticleSystemNode::hitTest(const vector3d&) {
    return false;
}

// ---- copies and properties --------------------------------------------------------------------

void ParticleSystemNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    // Copying from itself would release the emitter it is about to clone.
    if (source == nullptr || source == this) return;
    BaseNode::copyFrom(source, sceneManager);
    // The base part is copied whatever the source; the rest only from another particle system
    // node.
    const ParticleSystemNode* other = kindCast<const ParticleSystemNode>(source);
    if (other == nullptr) return;
    releaseEmitter();
    if (other->m_emitter) {
        // Each copy gets its own emitter writing into its own array; the particles themselves are
        // not copied.
        m_emitter = RefPtr<BaseEmitter>::adopt(other->m_emitter->clone());
        m_emitter->setParticles(&m_particles);
    }
    m_material = other->m_material;
    // Sets layer 0 of the copied material to this atlas's image.
    setTexture(other->m_texture.get());
    m_material.m_additiveBlending = other->m_material.m_additiveBlending;
    // Through the setters, so the node and emitter timers follow the copied flags; the emitter
    // must exist before setEmitterEnabled runs.
    setEnabled(other->m_enabled);
    setEmitterEnabled(other->m_emitterEnabled);
    m_pregenTime = other->m_pregenTime;
    m_pregenLeft = other->m_pregenTime;
    m_global = other->m_global;
    setGlobalParentName(other->m_globalParentName);
    m_colors = other->m_colors;
}

const PropertyTable& ParticleSystemNode::getPropertyTable() const {
    // Built once on first use, on top of the base node's table.
    static const PropertyTable table(
        BaseNode::getPropertyTable(),
        {
            PropertyAccessor{
                string("EmitterName"),
                [](BaseNode* node, const RefPtr<IPropertyData>& value) {
                    static_cast<ParticleSystemNode*>(node)->setEmitterName(
                        getPropertyStringW(value));
                },
                [](RefPtr<IPropertyData>& out, const BaseNode* node) {
                    out = makeStringWProperty(
                        static_cast<const ParticleSystemNode*>(node)->getEmitterName());
                }},
            PropertyAccessor{string("AtlasTexture"),
                             [](BaseNode* node, const RefPtr<IPropertyData>& value) {
                                 static_cast<ParticleSystemNode*>(node)->setTexture(
                                     getPropertyAtlasTexture(value));
                             },
                             [](RefPtr<IPropertyData>& out, const BaseNode* node) {
                                 out = makeAtlasTextureProperty(
                                     static_cast<const ParticleSystemNode*>(node)->getTexture());
                             }},
            makePropertyAccessor<CPropertyDataBool, &ParticleSystemNode::getAdditiveBlending,
                                 &ParticleSystemNode::setAdditiveBlending>("AdditiveBlending"),
            makePropertyAccessor<CPropertyDataBool, &ParticleSystemNode::getEnabled,
                                 &ParticleSystemNode::setEnabled>("Enabled"),
            makePropertyAccessor<CPropertyDataBool, &ParticleSystemNode::getEmitterEnabled,
                                 &ParticleSystemNode::setEmitterEnabled>("EmitterEnabled"),
            makePropertyAccessor<CPropertyDataInt, &ParticleSystemNode::getPregenTime,
                                 &ParticleSystemNode::setPregenTime>("PregenTime"),
            makePropertyAccessor<CPropertyDataBool, &ParticleSystemNode::getGlobal,
                                 &ParticleSystemNode::setGlobal>("Global"),
            makeNamePropertyAccessor<&ParticleSystemNode::getGlobalParentName,
                                     &ParticleSystemNode::setGlobalParentName>("GlobalParentName"),
        });
    return table;
}

void ParticleSystemNode::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    BaseNode::saveProperties(collection);
    // Only values other than the defaults are written; the texture goes under ParticleTexture.
    if (m_emitter) collection->setStringW("EmitterName", getEmitterName());
    if (m_texture)
        collection->setProperty("ParticleTexture", makeAtlasTextureProperty(m_texture.get()));
    if (getAdditiveBlending()) collection->setBool("AdditiveBlending", true);
    if (!m_enabled) collection->setBool("Enabled", false);
    if (!m_emitterEnabled) collection->setBool("EmitterEnabled", false);
    if (m_pregenTime != 0) collection->setInt("PregenTime", m_pregenTime);
    if (m_global) collection->setBool("Global", true);
    if (!m_globalParentName.isEmpty())
        collection->setString("GlobalParentName", m_globalParentName.getString());
}

void ParticleSystemNode::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    BaseNode::loadProperties(collection);
    RefPtr<IPropertyData> value;
    // Read from the key saveProperties writes; each key is applied only when present, through its
    // setter.
    if (findPropertyKey(*collection, "ParticleTexture", value))
        setTexture(getPropertyAtlasTexture(value));
    if (findPropertyKey(*collection, "AdditiveBlending", value))
        setAdditiveBlending(getPropertyValue<CPropertyDataBool>(value));
    if (findPropertyKey(*collection, "Enabled", value))
        setEnabled(getPropertyValue<CPropertyDataBool>(value));
    if (findPropertyKey(*collection, "EmitterEnabled", value))
        setEmitterEnabled(getPropertyValue<CPropertyDataBool>(value));
    if (findPropertyKey(*collection, "PregenTime", value))
        setPregenTime(getPropertyValue<CPropertyDataInt>(value));
    if (findPropertyKey(*collection, "Global", value))
        setGlobal(getPropertyValue<CPropertyDataBool>(value));
    if (findPropertyKey(*collection, "GlobalParentName", value))
        setGlobalParentName(readNamePropertyValue(value));
    // Last, so that the emitter starts from the final global settings.
    if (findPropertyKey(*collection, "EmitterName", value))
        setEmitterName(getPropertyStringW(value));
}

}  // namespace vyk
