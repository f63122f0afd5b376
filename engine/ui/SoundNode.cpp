/*
 * Keeps one sound instance per node in step with its Play flag, its cue and its visibility. The
 * setters and loadProperties record values and then call update. update starts the cue through the
 * device's sound manager when Play is on, the node is visible and nothing is held, and it stops
 * the held instance when Play is off. collectRenderables calls update on each visible pass, so a
 * start the manager refused is asked for again. A stopped instance stays held until setPlay
 * replaces it or a new cue releases it.
 */
#include "engine/ui/SoundNode.h"

#include "engine/audio/Sound.h"
#include "engine/audio/SoundManager.h"
#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/device/Device.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SceneManager.h"

namespace vyk {

namespace {

// Null when the node has no scene manager, the scene manager has no device, or the device has no
// sound manager.
CSoundManager* soundManagerOf(const BaseNode* node) {
    SceneManager* sceneManager = node->getSceneManager();
    CVYKDevice* device = sceneManager != nullptr ? sceneManager->getDevice() : nullptr;
    return device != nullptr ? device->getSoundManager() : nullptr;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(SoundNode)

SoundNode::SoundNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {}

// Stops with the fade-out time before letting go of the instance.
SoundNode::~SoundNode() {
    stopSound();
    m_sound.release();
}

// The cue is assigned directly, so the sound this node holds is not stopped here. The fade-out
// time is set before setPlay, so any stop that setPlay causes uses the copied time.
void SoundNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    if (source == nullptr || source == this) return;
    BaseNode::copyFrom(source, sceneManager);
    const SoundNode* other = kindCast<const SoundNode>(source);
    if (other == nullptr) return;
    m_soundCueName = other->m_soundCueName;
    setFadeOutTime(other->m_fadeOutTime);
    setPlay(other->m_play);
}

void SoundNode::setSoundCueName(NameId cue) {
    if (cue == m_soundCueName) return;
    if (m_sound) {
        stopSound();
        m_sound.release();
    }
    m_soundCueName = cue;
    update();
}

// update starts or stops first. The rest deals with an instance that is already held, which update
// leaves alone.
void SoundNode::setPlay(bool play) {
    m_play = play;
    update();
    if (!isVisible() || !m_sound) return;
    if (!play) {
        stopSound();
        return;
    }
    if (m_sound->getState() == 2) return;
    // An ended or stopped instance cannot start again: a fresh one of the same cue replaces it.
    CSoundManager* manager = soundManagerOf(this);
    Sound* definition =
        manager != nullptr ? manager->findDefinition(m_sound->getCueName()) : nullptr;
    // If the definition is not found, the node holds nothing, so the next update starts the cue
    // afresh through the manager.
    m_sound = RefPtr<Sound>::share(definition != nullptr ? definition->play(0) : nullptr);
}

void SoundNode::setFadeOutTime(int32_t milliseconds) {
    // For example, -20 and 0 give 0, and 250 stays 250.
    m_fadeOutTime = milliseconds < 1 ? 0 : milliseconds;
}

void SoundNode::update() {
    if (getSceneManager() == nullptr || !isVisible()) return;
    if (!m_play) {
        stopSound();
        return;
    }
    // A held instance, even a stopped one, is never restarted here; only setPlay replaces it.
    if (m_soundCueName.isEmpty() || m_sound) return;
    CSoundManager* manager = soundManagerOf(this);
    if (manager == nullptr) return;
    // A refused start holds nothing; the next update asks again.
    m_sound = RefPtr<Sound>::share(manager->play(m_soundCueName, false, 0));
}

// The instance stays held after stopping, so update will not start another.
void SoundNode::stopSound() {
    if (m_sound) m_sound->stop(m_fadeOutTime);
}

void SoundNode::collectRenderables(RenderList& list) {
    if (!isVisible()) return;
    if (isTransformDirty()) updateTransform();
    if (isColorDirty()) updateColor();
    // Runs on each visible pass, so the sound follows Play and the cue while the scene is drawn.
    // The node itself adds nothing, but its children are still visited.
    update();
    for (uint32_t i = 0; i < getChildren().size(); ++i)
        getChildren()[i]->collectRenderables(list);
}

// Built once and extends the base table. The names match the keys used by save and load.
const PropertyTable& SoundNode::getPropertyTable() const {
    static const PropertyTable table(
        BaseNode::getPropertyTable(),
        {
            makeNamePropertyAccessor<&SoundNode::getSoundCueName, &SoundNode::setSoundCueName>(
                "SoundCueName"),
            makePropertyAccessor<CPropertyDataBool, &SoundNode::getPlay, &SoundNode::setPlay>(
                "Play"),
            makePropertyAccessor<CPropertyDataInt, &SoundNode::getFadeOutTime,
                                 &SoundNode::setFadeOutTime>("FadeOutTime"),
        });
    return table;
}

void SoundNode::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    BaseNode::saveProperties(collection);
    // The cue and the fade-out time are written only when not empty or not zero.
    if (!m_soundCueName.isEmpty())
        collection->setString("SoundCueName", m_soundCueName.getString());
    if (m_fadeOutTime != 0) collection->setInt("FadeOutTime", m_fadeOutTime);
    // Always written, so a saved node says whether it plays.
    collection->setBool("Play", m_play);
}

void SoundNode::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    BaseNode::loadProperties(collection);
    // A key without a value counts as present and gives the zero value.
    const auto valueOf = [&](const char* key, RefPtr<IPropertyData>& out) {
        const int32_t index = collection->indexOf(string(key));
        if (index < 0) return false;
        out = collection->getAt(index);
        return true;
    };
    RefPtr<IPropertyData> value;
    // Play is applied before the cue, so setSoundCueName's update then starts the cue. The
    // fade-out time comes last, so a stop during loading uses the earlier time.
    if (valueOf("Play", value)) setPlay(getPropertyValue<CPropertyDataBool>(value));
    if (valueOf("SoundCueName", value)) setSoundCueName(readNamePropertyValue(value));
    if (valueOf("FadeOutTime", value)) setFadeOutTime(getPropertyValue<CPropertyDataInt>(value));
}

void registerSoundNode(NodeFactory* factory) {
    // A null factory is ignored.
    if (factory != nullptr)
        factory->registerClass(SoundNode::getStaticClassName(), &createNodeOfClass<SoundNode>);
}

}  // namespace vyk
