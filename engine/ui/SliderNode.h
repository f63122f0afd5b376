#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "engine/scene/ControlNode.h"
#include "engine/ui/UiHelpers.h"

namespace vyk {

// A value between MinValue and MaxValue shown by a knob on a track. The template gives the
// track "SlidingArea", the "Knob" and two step buttons "PrevButton" and "NextButton". The mouse
// on the track, the arrow keys, Home, End and the step buttons change the value; each change by
// input posts event 67 to the parent. Horizontal unless the track is taller than wide.
class SliderNode : public ControlNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdSliderNode);

    static constexpr int32_t kKnobMoves = 0;
    static constexpr int32_t kKnobFills = 1;
    static constexpr int32_t kKnobStretched = 2;
    // KnobType 2 never makes the knob shorter than this.
    static constexpr float kMinStretchedKnob = 25.0f;

    SliderNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);
    ~SliderNode() override;

    const PropertyTable& getPropertyTable() const override;
    // Copies the values (not the knob size); the knob is placed at the next setter call.
    void copyFrom(const BaseNode* source, SceneManager* sceneManager) override;
    void instantiateTemplate() override;
    void saveProperties(PropertyCollection* collection) const override;
    // Stores the values as read, without range checks and without placing the knob.
    void loadProperties(PropertyCollection* collection) override;

    bool passToChildren(int32_t mode, CEvent* event) override;
    static const EventHandlerMap& getEventHandlerMap();

    bool onMouseMove(CEventMouseMove* event) override;
    bool onMouseDown(CEventMouseLeftDown* event) override;
    bool onKeyDown(CEventKeyDown* event) override;
    virtual bool onClickNotify(CEventNodeClickNotify* event);
    virtual bool onStepButton(CEventNodeControlSignal* event);

    // None of the setters posts an event. Refused unless below the maximum.
    void setMinValue(float value);
    // Refused unless above the minimum.
    void setMaxValue(float value);
    void setValue(float value);
    // The part of the range the knob covers (a list's page).
    void setKnobSize(float size);
    void setDeltaValue(float delta) { m_deltaValue = delta; }
    void setKnobType(int32_t type) { m_knobType = type; }
    float getMinValue() const { return m_range.minValue; }
    float getMaxValue() const { return m_range.maxValue; }
    float getValue() const { return m_range.value; }
    float getKnobSize() const { return m_knobSize; }
    float getDeltaValue() const { return m_deltaValue; }
    int32_t getKnobType() const { return m_knobType; }

    BaseNode* getSlidingArea() const { return m_slidingArea.get(); }
    BaseNode* getKnob() const { return m_knob.get(); }
    BaseNode* getPrevButton() const { return m_prevButton.get(); }
    BaseNode* getNextButton() const { return m_nextButton.get(); }

private:
    bool isHorizontal() const;
    float getKnobFraction() const;
    void placeKnob();
    // Sets the value under the pointer when it lies on the track.
    void valueAtPointer(const CEventMouse* event);
    // Posts event 67 when the value differs from before.
    void reportChange(float before);

    RefPtr<BaseNode> m_slidingArea;
    RefPtr<BaseNode> m_knob;
    RefPtr<BaseNode> m_nextButton;
    RefPtr<BaseNode> m_prevButton;
    ValueRange m_range;
    float m_knobSize = 0.0f;
    float m_deltaValue = 5.0f;
    int32_t m_knobType = kKnobMoves;
};

}  // namespace vyk
