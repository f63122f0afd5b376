#pragma once

#include <cstdint>

#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/scene/BaseNode.h"

namespace vyk {

class NodeFactory;
class Sound;

// Plays a named sound cue from a scene file. While Play is on and the node is visible in a
// scene being drawn, it keeps its cue started through the device's sound manager; Play off, a
// new cue or the node's end stop the sound with the node's fade-out time. Draws nothing.
class SoundNode : public BaseNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdSoundNode);

    SoundNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);
    ~SoundNode() override;

    const PropertyTable& getPropertyTable() const override;
    void collectRenderables(RenderList& list) override;
    void copyFrom(const BaseNode* source, SceneManager* sceneManager) override;
    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;

    // A new cue stops the held sound (with the fade-out time) before it is started.
    void setSoundCueName(NameId cue);
    NameId getSoundCueName() const { return m_soundCueName; }
    void setPlay(bool play);
    bool getPlay() const { return m_play; }
    // Values below 1 are stored as 0.
    void setFadeOutTime(int32_t milliseconds);
    int32_t getFadeOutTime() const { return m_fadeOutTime; }

    // The instance the node started, or null.
    Sound* getSound() const { return m_sound.get(); }

    // Keeps the sound in step with Play and the cue.
    void update();

private:
    void stopSound();

    NameId m_soundCueName;
    RefPtr<Sound> m_sound;
    bool m_play = false;
    int32_t m_fadeOutTime = 0;
};

// Lets scene files and templates create "SoundNode".
void registerSoundNode(NodeFactory* factory);

}  // namespace vyk
