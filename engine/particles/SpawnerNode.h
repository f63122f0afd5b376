#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Vector.h"
#include "engine/device/Updatable.h"
#include "engine/scene/BaseNode.h"

namespace vyk {

class TemplateCollectionNode;

// Makes short-lived nodes out of templates: after a random start delay it clones, at a random
// rate, a template picked at random, places the copy at a random offset and rotation under
// itself and hands it a random "LifeTime" (plus the configured object properties). Spawned
// objects end themselves; the spawner never removes them. Its tick is the engine's timer-
// manager hook (GUpdatable) on the timer manager of its scene.
class SpawnerNode : public BaseNode, public GUpdatable {
public:
    VYK_NODE_CLASS(kNodeTypeIdSpawnerNode);

    // A long frame or a huge rate from a file spawns at most this many objects in one tick; the
    // time of the rest is dropped rather than carried into the next ticks.
    static constexpr uint32_t kMaxSpawnsPerTick = 64;

    SpawnerNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);
    ~SpawnerNode() override;

    const PropertyTable& getPropertyTable() const override;
    // The children, then the hook when enabled and not registered (visibility plays no part).
    void collectRenderables(RenderList& list) override;
    void copyFrom(const BaseNode* source, SceneManager* sceneManager) override;
    bool onSceneChanged(CEventNodeSceneChanged* event) override;
    bool onTemplateCollectionChanged(CEventNodeTemplateCollectionChanged* event) override;

    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;

    // Counts the start delay down, then spawns the whole periods that fit. Always true.
    bool OnUpdate(int32_t elapsed) override;

    // ";"-separated template names (trimmed, empty parts skipped); resolved at once when the
    // node has a scene manager, else later.
    void setObjTemplate(const string& names);
    string getObjTemplate() const;
    // Looks every name up in collection (null: nothing changes); names without a template
    // are left out.
    void resolveTemplates(TemplateCollectionNode* collection);
    // On draws a new start delay and registers the hook; off unregisters it.
    void setEnabled(bool enabled);
    bool getEnabled() const { return m_enabled; }
    void setSpawnedObjectGhost(bool ghost) { m_spawnedObjectGhost = ghost; }
    bool getSpawnedObjectGhost() const { return m_spawnedObjectGhost; }

    // Spawns count objects now (nothing without templates).
    void spawn(uint32_t count);

    const array<NameId>& getTemplateNames() const { return m_templateNames; }
    const array<RefPtr<BaseNode>>& getTemplates() const { return m_templates; }
    float getSpawnAccumulator() const { return m_spawnAccumulator; }
    PropertyCollection* getObjectsProperties() const { return m_objectsProperties.get(); }
    void setObjectsProperties(PropertyCollection* properties);

    // Ranges are (min, max).
    vector2d m_spawnStartDelayRange;
    vector2d m_objectsPerSecRange{1.0f, 1.0f};
    vector2d m_objectsLifeTimeRange{1000.0f, 1000.0f};
    vector2d m_objectsXDeltaRange;
    vector2d m_objectsYDeltaRange;
    vector2d m_objectsRotationDeltaRange;

private:
    void drawStartDelay();
    TemplateCollectionNode* getSceneTemplates() const;

    array<NameId> m_templateNames;
    array<RefPtr<BaseNode>> m_templates;
    float m_spawnAccumulator = 0.0f;
    bool m_enabled = true;
    bool m_spawnedObjectGhost = true;
    RefPtr<PropertyCollection> m_objectsProperties;
};

}  // namespace vyk
