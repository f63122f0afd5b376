#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "engine/scene/ControlNode.h"
#include "engine/ui/UiHelpers.h"

namespace vyk {

// The base of every progress display: a value between a minimum and a maximum and one hook,
// called whenever a setter runs, through which derived classes draw it. Takes no input.
class BaseProgressBarNode : public ControlNode {
public:
    VYK_NODE_CLASS_OWN_CLONE(kNodeTypeIdBaseProgressBarNode);

    BaseProgressBarNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);

    const PropertyTable& getPropertyTable() const override;
    // Null: only derived classes can be cloned.
    BaseNode* clone(BaseNode* parent, SceneManager* sceneManager) const override;
    void copyFrom(const BaseNode* source, SceneManager* sceneManager) override;
    void saveProperties(PropertyCollection* collection) const override;
    // Stores the values as read, without range checks and without the hook.
    void loadProperties(PropertyCollection* collection) override;

    // Called by every setter, also when the value did not change.
    virtual void onValueChanged();

    // Refused unless below the maximum.
    void setMinValue(float value);
    // Refused unless above the minimum.
    void setMaxValue(float value);
    void setValue(float value);
    float getMinValue() const { return m_range.minValue; }
    float getMaxValue() const { return m_range.maxValue; }
    float getValue() const { return m_range.value; }

protected:
    // (Value - MinValue) / (MaxValue - MinValue), 0 for an empty range.
    float getFraction() const { return m_range.fraction(); }

private:
    ValueRange m_range;
};

// Shows the value with a track "SlidingArea" and a "Knob", found among its own children first,
// then in its template: the knob moves along the track, or with KnobType 1 is stretched from
// the track's start up to the value.
class ProgressBarNode : public BaseProgressBarNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdProgressBarNode);

    ProgressBarNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);

    const PropertyTable& getPropertyTable() const override;
    void copyFrom(const BaseNode* source, SceneManager* sceneManager) override;
    bool onLoaded() override;
    void instantiateTemplate() override;
    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;
    void onValueChanged() override;

    void setKnobType(int32_t type) { m_knobType = type; }
    int32_t getKnobType() const { return m_knobType; }
    BaseNode* getSlidingArea() const { return m_slidingArea.get(); }
    BaseNode* getKnob() const { return m_knob.get(); }

private:
    void bindOwnParts();
    void placeKnob();

    // Looked up again at every instantiation; held, so that a part removed from the tree in
    // between is not reached through a stale pointer.
    RefPtr<BaseNode> m_slidingArea;
    RefPtr<BaseNode> m_knob;
    int32_t m_knobType = 0;
};

}  // namespace vyk
