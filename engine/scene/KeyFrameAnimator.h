#pragma once

#include <cstdint>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyData.h"
#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/scene/Animator.h"

namespace vyk {

// One key frame: the values of the animated properties (in the order of the animator's
// Properties, null where a value is missing), the time from the previous key frame, the key
// frame to continue from once this one is reached, and how the segment ending here is shaped.
struct KeyFrameRecord {
    static constexpr int32_t kNoJump = -1;
    static constexpr int32_t kHold = -1;

    array<RefPtr<IPropertyData>> values;
    uint32_t t = 0;
    // Index of the key frame to continue from; -1 none. An index outside the frames counts as
    // none.
    int32_t g = kNoJump;
    // -1 holds the start frame until the segment ends, 0 is linear, 1 to 30 an easing curve.
    int32_t i = kHold;
};

// Moves node properties through a list of key frames over time. Reports (event 74) each time it
// jumps back to an earlier frame and once when it reaches its last frame.
class KeyFrame : public CAnimator {
public:
    static constexpr int32_t kTypeId = kAnimatorTypeIdKeyFrame;
    static constexpr int32_t kMaxCurve = 30;

    KeyFrame();
    ~KeyFrame() override;

    static const stringw& getStaticClassName();
    const stringw& getTypeName() const override;
    const stringw& getClassName() const override;
    int32_t getTypeId() const override;
    bool isKindOf(int32_t id) const override;

    // Binds the property keys to the target's table rows and rewinds to the first frame.
    void setTarget(BaseNode* node) override;
    // time 0 starts at TimeShift; a negative TimeShift starts at a random phase.
    void reset(float time, bool apply) override;
    // Milliseconds since the first frame.
    float getElapsed() const override;
    // Sum of the frame times in milliseconds (at most the int32 maximum).
    int32_t getDuration() const override;
    // With jumpToEnd the last frame is shown first.
    void stop(bool jumpToEnd, bool notify) override;
    bool loadXml(CXMLReader* reader, SceneManager* context, CContentManager* nameOwner,
                 const stringw& closingName) override;
    bool saveXml(CXMLWriter* writer, SceneManager* context,
                 const stringw& elementName) const override;
    CAnimator* clone() const override;

    bool OnUpdate(int32_t elapsed) override;

    // ---- content -----------------------------------------------------------------------------

    // The animated keys and their current values; null until loaded or set.
    PropertyCollection* getProperties() const { return m_properties.get(); }
    // Rebinds to the target when there is one.
    void setProperties(const RefPtr<PropertyCollection>& properties);
    uint32_t getFrameCount() const { return m_frames.size(); }
    // index must be below getFrameCount().
    const KeyFrameRecord& getFrame(uint32_t index) const { return m_frames[index]; }
    void addFrame(const KeyFrameRecord& frame);
    // Replaces the value of one property in one key frame (a move whose start is known only at
    // run time); false when the frame or the property is not there.
    bool setFrameValue(uint32_t index, uint32_t property, const RefPtr<IPropertyData>& value);
    void clearFrames();

    int32_t getPeriod() const { return getUpdateInterval(); }
    void setPeriod(int32_t period) { setUpdateInterval(period); }
    int32_t getTimeShift() const { return m_timeShift; }
    void setTimeShift(int32_t timeShift) { m_timeShift = timeShift; }
    // Factor on the time each update adds (1.0 when made; a clone starts at 1.0 too): a client
    // served faster plays its service look faster. A negative or non-finite factor is ignored.
    float getSpeed() const { return m_speed; }
    void setSpeed(float speed);

    // The key frame at the start of the current segment and the time into that segment.
    int32_t getIndex() const { return m_index; }
    float getTime() const { return m_time; }
    // Row of the target's table for each property (-1: not in the table).
    const array<int32_t>& getPropertyIndex() const { return m_propertyIndex; }

private:
    // Steps over the key frames that time has passed, following jumps; true when a jump went
    // back to an earlier frame. A cycle of jumps that takes no time ends at the last frame.
    bool advance(int32_t& index, float& time) const;
    // The frame that follows key frame k once its next segment has run out.
    int32_t successorOf(int32_t k) const;
    // The time of one trip round the jump cycle through k; 0 for a cycle of zero-time segments.
    uint64_t cycleTimeFrom(int32_t k) const;
    uint64_t getTotalTime() const;
    void showFrame(int32_t k);
    void showPoint(int32_t k, int32_t ms);
    void applyRow(uint32_t property, const RefPtr<IPropertyData>& value) const;
    void bindProperties();
    void readFrame(CXMLReader* reader);
    void finishLoading();

    array<int32_t> m_propertyIndex;
    array<KeyFrameRecord> m_frames;
    int32_t m_index = 0;
    float m_time = 0.0f;
    RefPtr<PropertyCollection> m_properties;
    int32_t m_timeShift = 0;
    float m_speed = 1.0f;
};

}  // namespace vyk
