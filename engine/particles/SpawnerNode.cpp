/*
 * Spawns clones of scene templates as children of this node at a random rate. OnUpdate runs on the
 * scene's timer manager. It adds the elapsed milliseconds to an accumulator and takes whole spawn
 * periods off it. spawn then sets up a randomly picked template with the shared property
 * overrides, a random lifetime, offset and rotation, and clones it under this node. The template
 * names are resolved against the scene's template collection whenever the names, the scene or the
 * collection change. Each range holds its two bounds in x and y.
 */
#include "engine/particles/SpawnerNode.h"

#include <cmath>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyDataProperties.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/Random.h"
#include "engine/core/TextHelpers.h"
#include "engine/device/TimerManager.h"
#include "engine/particles/ParticleMath.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"

namespace vyk {

namespace {

// Builds a property-table row for a vector2d member; the setter writes the field directly, so
// unlike loadProperties it draws no new start delay.
template <auto Member>
PropertyAccessor makeRangeRow(const char* name) {
    return PropertyAccessor{
        string(name),
        [](BaseNode* node, const RefPtr<IPropertyData>& value) {
            static_cast<SpawnerNode*>(node)->*Member =
                getPropertyValue<CPropertyDataVector2d>(value);
        },
        [](RefPtr<IPropertyData>& out, const BaseNode* node) {
            out = makeVector2dProperty(static_cast<const SpawnerNode*>(node)->*Member);
        }};
}

// Leaves the field unchanged when the key is absent.
void loadRange(const PropertyCollection& collection, const char* key, vector2d& field) {
    RefPtr<IPropertyData> value;
    if (findPropertyKey(collection, key, value))
        field = getPropertyValue<CPropertyDataVector2d>(value);
}

// Writes only ranges that differ from the given initial value, so files carry only changed ranges.
void saveRange(PropertyCollection& collection, const char* key, const vector2d& range,
               const vector2d& initial) {
    if (!(range == initial)) collection.setVector2d(key, range);
}

}  // namespace

VYK_DEFINE_NODE_CLASS(SpawnerNode)

SpawnerNode::SpawnerNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {}

// Detaching from the timer manager stops OnUpdate from being called on a destroyed node.
SpawnerNode::~SpawnerNode() {
    m_templates.clear();
    m_objectsProperties.release();
    m_templateNames.clear();
    GUpdatable::setUpdater(nullptr);
}

// ---- templates --------------------------------------------------------------------------------

TemplateCollectionNode* SpawnerNode::getSceneTemplates() const {
    SceneManager* manager = getSceneManager();
    return manager != nullptr ? manager->getTemplateCollection() : nullptr;
}

void SpawnerNode::setObjTemplate(const string& names) {
    // Resolves at once only when attached to a scene; otherwise onSceneChanged resolves the names
    // later.
    m_templateNames = splitNameIds(names, true);
    if (getSceneManager() != nullptr) resolveTemplates(getSceneTemplates());
}

string SpawnerNode::getObjTemplate() const {
    return string::fromWide(joinNameIds(m_templateNames).c_str());
}

// A null collection keeps the old list. Names with no template are skipped, so m_templates keeps
// the name order but can be shorter than m_templateNames.
void SpawnerNode::resolveTemplates(TemplateCollectionNode* collection) {
    if (collection == nullptr) return;
    m_templates.clear();
    for (const NameId& name : m_templateNames) {
        if (BaseNode* found = collection->findTemplate(name))
            m_templates.push_back(RefPtr<BaseNode>::share(found));
    }
}

bool SpawnerNode::onSceneChanged(CEventNodeSceneChanged* event) {
    // Re-resolves against the template collection of the scene the node moved to.
    if (event != nullptr && event->getSceneManager() != nullptr)
        resolveTemplates(event->getSceneManager()->getTemplateCollection());
    return false;
}

bool SpawnerNode::onTemplateCollectionChanged(CEventNodeTemplateCollectionChanged* event) {
    if (event != nullptr) resolveTemplates(event->getTemplateCollection());
    return false;
}

void SpawnerNode::setObjectsProperties(PropertyCollection* properties) {
    // Shares the caller's collection, so later changes to it reach future spawns.
    m_objectsProperties = RefPtr<PropertyCollection>::share(properties);
}

// ---- ticking ----------------------------------------------------------------------------------

void SpawnerNode::drawStartDelay() {
    // The delay is stored as a negative accumulator, which OnUpdate must pay off before any spawn:
    // a range of (500, 1500) drawing 800 gives -800.
    m_spawnAccumulator =
        -drawInRange(getSharedRandom(), m_spawnStartDelayRange.x, m_spawnStartDelayRange.y);
}

// Disabling clears any pending delay or partial period and unregisters the hook; enabling draws a
// fresh delay and registers again.
void SpawnerNode::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (enabled) {
        drawStartDelay();
        GUpdatable::setUpdater(getSceneTimerManager(this));
    } else {
        m_spawnAccumulator = 0.0f;
        GUpdatable::setUpdater(nullptr);
    }
}

bool SpawnerNode::OnUpdate(int32_t elapsed) {
    // A clock that ran backwards does not shorten the delay.
    if (elapsed > 0) m_spawnAccumulator += static_cast<float>(elapsed);
    // A NaN or infinite delay from a file would otherwise stall or flood the spawner for good.
    if (!std::isfinite(m_spawnAccumulator)) m_spawnAccumulator = 0.0f;
    // Still inside the start delay, or no time gathered yet.
    if (m_spawnAccumulator <= 0.0f) return true;

    // The rate is drawn anew on every tick; 4 objects per second gives a period of 250 ms.
    const float rate =
        drawInRange(getSharedRandom(), m_objectsPerSecRange.x, m_objectsPerSecRange.y);
    const float period = 1000.0f / rate;
    // If countPeriods yields 2 for 600 ms at 250 ms, the accumulator keeps 100 ms for the next
    // tick.
    const double count = countPeriods(m_spawnAccumulator, period);
    // Less than one period gathered: keep accumulating, with a new rate drawn next tick.
    if (count < 1.0) return true;
    m_spawnAccumulator =
        static_cast<float>(m_spawnAccumulator - static_cast<double>(period) * count);
    // The negated test also catches NaN.
    if (!(m_spawnAccumulator >= 0.0f)) m_spawnAccumulator = 0.0f;
    // The full count was already taken off the accumulator, so spawns above the cap are dropped,
    // not carried over.
    spawn(capCount(count, kMaxSpawnsPerTick));
    return true;
}

void SpawnerNode::spawn(uint32_t count) {
    if (m_templates.empty()) return;
    CRandom* random = getSharedRandom();
    // The list may change under the clones (a spawned object's loaded hook); the picks keep
    // their templates alive.
    const array<RefPtr<BaseNode>> templates(m_templates);
    for (uint32_t n = 0; n < count; ++n) {
        // Without a random source the first template is always used.
        const uint32_t pick = random != nullptr ? random->randMwc() % templates.size() : 0u;
        BaseNode* source = templates[pick].get();
        // The overrides, lifetime, offset and rotation are set on the template itself and then
        // cloned, so they stay on the template after this spawn.
        if (m_objectsProperties) {
            const PropertyCollection& properties = *m_objectsProperties;
            for (int32_t i = 0; i < properties.getCount(); ++i)
                setPropertyByName(source, properties.getNameAt(i), properties.getAt(i));
        }
        const float lifeTime =
            drawInRange(random, m_objectsLifeTimeRange.x, m_objectsLifeTimeRange.y);
        // Lifetime is drawn in the same units as the range and truncated to an integer.
        setPropertyByName(source, string("LifeTime"), makeIntProperty(truncateToInt(lifeTime)));
        // y is drawn before x; swapping these draws changes which values a given random sequence
        // produces.
        const float dy = drawInRange(random, m_objectsYDeltaRange.x, m_objectsYDeltaRange.y);
        const float dx = drawInRange(random, m_objectsXDeltaRange.x, m_objectsXDeltaRange.y);
        // Only x and y are replaced; the template's z is kept.
        source->setPosition(vector3d(dx, dy, source->getPosition().z));
        const float rotation =
            drawInRange(random, m_objectsRotationDeltaRange.x, m_objectsRotationDeltaRange.y);
        // Rotation is set about z alone, replacing any x and y rotation the template had.
        source->setRotation(vector3d(0.0f, 0.0f, rotation));

        // The clone is parented to this spawner; a failed clone is skipped and the loop goes on.
        BaseNode* copy = source->clone(this, source->getSceneManager());
        if (copy == nullptr) continue;
        if (m_spawnedObjectGhost) copy->setGhost(true);
        // Clones are made visible whatever the template's own visibility.
        copy->setVisible(true);
    }
}

// ---- drawing ----------------------------------------------------------------------------------

void SpawnerNode::collectRenderables(RenderList& list) {
    BaseNode::collectRenderables(list);
    // Registers the hook when enabled but not yet registered, such as after construction or after
    // the timer manager dropped it; OnUpdate itself always returns true.
    if (m_enabled && getUpdater() == nullptr) GUpdatable::setUpdater(getSceneTimerManager(this));
}

// ---- copies and properties --------------------------------------------------------------------

void SpawnerNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    // A null source or a copy onto itself does nothing.
    if (source == nullptr || source == this) return;
    BaseNode::copyFrom(source, sceneManager);
    const SpawnerNode* other = kindCast<const SpawnerNode>(source);
    // A source of another kind copies only the base node state.
    if (other == nullptr) return;
    m_spawnedObjectGhost = other->m_spawnedObjectGhost;
    m_spawnStartDelayRange = other->m_spawnStartDelayRange;
    // The start delay is drawn from the copied range, not taken from the source's accumulator.
    drawStartDelay();
    m_objectsPerSecRange = other->m_objectsPerSecRange;
    m_objectsLifeTimeRange = other->m_objectsLifeTimeRange;
    m_objectsXDeltaRange = other->m_objectsXDeltaRange;
    m_objectsYDeltaRange = other->m_objectsYDeltaRange;
    m_objectsRotationDeltaRange = other->m_objectsRotationDeltaRange;
    m_templateNames = other->m_templateNames;
    // Templates are resolved against this node's own scene, not the source's.
    if (getSceneManager() != nullptr) resolveTemplates(getSceneTemplates());
    // When enabled, setEnabled draws the start delay once more and registers the hook.
    setEnabled(other->m_enabled);
    // Shared, not copied.
    m_objectsProperties = other->m_objectsProperties;
}

const PropertyTable& SpawnerNode::getPropertyTable() const {
    // Built once and shared by every spawner: the base node rows followed by these.
    static const PropertyTable table(
        BaseNode::getPropertyTable(),
        {
            makePropertyAccessor<CPropertyDataString, &SpawnerNode::getObjTemplate,
                                 &SpawnerNode::setObjTemplate>("ObjTemplate"),
            makePropertyAccessor<CPropertyDataBool, &SpawnerNode::getEnabled,
                                 &SpawnerNode::setEnabled>("Enabled"),
            makePropertyAccessor<CPropertyDataBool, &SpawnerNode::getSpawnedObjectGhost,
                                 &SpawnerNode::setSpawnedObjectGhost>("IsSpawnedObjectGhost"),
            makeRangeRow<&SpawnerNode::m_spawnStartDelayRange>("ObjectsSpawnStartDelayRange"),
            makeRangeRow<&SpawnerNode::m_objectsPerSecRange>("ObjectsPerSecRange"),
            makeRangeRow<&SpawnerNode::m_objectsLifeTimeRange>("ObjectsLifeTimeRange"),
            makeRangeRow<&SpawnerNode::m_objectsXDeltaRange>("ObjectsXDeltaRange"),
            makeRangeRow<&SpawnerNode::m_objectsYDeltaRange>("ObjectsYDeltaRange"),
            makeRangeRow<&SpawnerNode::m_objectsRotationDeltaRange>("ObjectsRotationDeltaRange"),
        });
    return table;
}

void SpawnerNode::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    BaseNode::saveProperties(collection);
    if (!m_templateNames.empty()) collection->setString("ObjTemplate", getObjTemplate());
    // Booleans are written only when false.
    if (!m_spawnedObjectGhost) collection->setBool("IsSpawnedObjectGhost", false);
    if (!m_enabled) collection->setBool("Enabled", false);
    PropertyCollection& c = *collection;
    saveRange(c, "ObjectsSpawnStartDelayRange", m_spawnStartDelayRange, vector2d());
    saveRange(c, "ObjectsPerSecRange", m_objectsPerSecRange, vector2d(1.0f, 1.0f));
    saveRange(c, "ObjectsLifeTimeRange", m_objectsLifeTimeRange, vector2d(1000.0f, 1000.0f));
    saveRange(c, "ObjectsXDeltaRange", m_objectsXDeltaRange, vector2d());
    saveRange(c, "ObjectsYDeltaRange", m_objectsYDeltaRange, vector2d());
    saveRange(c, "ObjectsRotationDeltaRange", m_objectsRotationDeltaRange, vector2d());
    // The overrides are saved as a nested property collection.
    if (m_objectsProperties)
        c.setProperty("ObjectsProperties", makePropertiesProperty(m_objectsProperties.get()));
}

void SpawnerNode::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    BaseNode::loadProperties(collection);
    const PropertyCollection& c = *collection;
    RefPtr<IPropertyData> value;
    loadRange(c, "ObjectsSpawnStartDelayRange", m_spawnStartDelayRange);
    // Drawn right after its range loads; a later Enabled value of true draws it again.
    drawStartDelay();
    loadRange(c, "ObjectsPerSecRange", m_objectsPerSecRange);
    loadRange(c, "ObjectsLifeTimeRange", m_objectsLifeTimeRange);
    loadRange(c, "ObjectsXDeltaRange", m_objectsXDeltaRange);
    loadRange(c, "ObjectsYDeltaRange", m_objectsYDeltaRange);
    loadRange(c, "ObjectsRotationDeltaRange", m_objectsRotationDeltaRange);
    if (findPropertyKey(c, "ObjectsProperties", value))
        m_objectsProperties = getPropertyCollection(value);
    // Goes through setObjTemplate so the names resolve at once when a scene is attached.
    if (findPropertyKey(c, "ObjTemplate", value)) setObjTemplate(getPropertyString(value));
    if (findPropertyKey(c, "Enabled", value))
        setEnabled(getPropertyValue<CPropertyDataBool>(value));
    if (findPropertyKey(c, "IsSpawnedObjectGhost", value))
        m_spawnedObjectGhost = getPropertyValue<CPropertyDataBool>(value);
}

}  // namespace vyk
