/*
 * Plays a list of key frames onto a target node's property table. Each record's t is the length of
 * the segment that ends at it, its i shapes that segment, and its g redirects playback once that
 * frame is reached. m_index and m_time hold the start frame of the current segment and the time
 * into it. OnUpdate adds scaled time, advance walks past finished segments and follows jumps, and
 * showFrame or showPoint write values through m_properties into the bound table rows. Rows must be
 * bound by bindProperties (through setTarget, setProperties or loading) before anything shows.
 */
#include "engine/scene/KeyFrameAnimator.h"

#include <cmath>
#include <limits>

#include "engine/content/PropertyValues.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "engine/scene/PropertyTable.h"

namespace vyk {

namespace {

// Names the per-property attribute of a key frame element; property 3 gives "Value3". readFrame
// and saveXml both build names here, so the two stay in step.
stringw valueAttributeName(uint32_t property) {
    stringw name(u"Value");
    name.appendUnsigned(property);
    return name;
}

}  // namespace

KeyFrame::KeyFrame() = default;

KeyFrame::~KeyFrame() = default;

const stringw& KeyFrame::getStaticClassName() {
    static const stringw name(u"KeyFrame");
    return name;
}

const stringw& KeyFrame::getTypeName() const {
    return getStaticClassName();
}

const stringw& KeyFrame::getClassName() const {
    return getStaticClassName();
}

int32_t KeyFrame::getTypeId() const {
    return kTypeId;
}

// Answers for its own type id and also for the shared animator base id, so a test for any animator
// matches too.
bool KeyFrame::isKindOf(int32_t id) const {
    return id == kTypeId || id == kAnimatorTypeIdBase;
}

// ---- binding and content ----------------------------------------------------------------------

void KeyFrame::setTarget(BaseNode* node) {
    // The base call comes first so bindProperties sees the new target; the position then returns
    // to the start of frame 0 without showing anything.
    CAnimator::setTarget(node);
    bindProperties();
    m_index = 0;
    m_time = 0.0f;
}

void KeyFrame::bindProperties() {
    // Recomputed whenever the target or the property list changes, since showFrame and showPoint
    // reach the target's table only through these rows.
    m_propertyIndex = bindPropertyRows(getTarget(), m_properties.get());
}

void KeyFrame::setProperties(const RefPtr<PropertyCollection>& properties) {
    m_properties = properties;
    bindProperties();
}

void KeyFrame::addFrame(const KeyFrameRecord& frame) {
    m_frames.push_back(frame);
}

bool KeyFrame::setFrameValue(uint32_t index, uint32_t property,
                             const RefPtr<IPropertyData>& value) {
    // Both the frame and the property slot must already exist; the values array is never grown
    // here.
    if (index >= m_frames.size() || property >= m_frames[index].values.size()) return false;
    m_frames[index].values[property] = value;
    return true;
}

void KeyFrame::setSpeed(float speed) {
    // Zero is accepted and freezes playback, since OnUpdate multiplies each step by this factor.
    if (std::isfinite(speed) && speed >= 0.0f) m_speed = speed;
}

void KeyFrame::clearFrames() {
    // Only the frames go; the property list and its bindings stay.
    m_frames.clear();
    m_index = 0;
    m_time = 0.0f;
}

// ---- time -------------------------------------------------------------------------------------

uint64_t KeyFrame::getTotalTime() const {
    // Summed in 64 bits so that many large uint32 segment times cannot wrap.
    uint64_t total = 0;
    for (const KeyFrameRecord& frame : m_frames)
        total += frame.t;
    return total;
}

int32_t KeyFrame::getDuration() const {
    const uint64_t total = getTotalTime();
    constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    // Clamps rather than wraps; a total of 3,000,000,000 reports 2,147,483,647.
    return static_cast<int32_t>(total < kMax ? total : kMax);
}

float KeyFrame::getElapsed() const {
    // Adds every t up to and including the current index, straight down the list without following
    // jumps, then the time into the segment. For example, t values 0, 100 and 200 with m_index 2
    // and m_time 40 give 340.
    double elapsed = m_time;
    for (int32_t k = 0; k <= m_index && k < static_cast<int32_t>(m_frames.size()); ++k)
        elapsed += m_frames[static_cast<uint32_t>(k)].t;
    return static_cast<float>(elapsed);
}

int32_t KeyFrame::successorOf(int32_t k) const {
    // k + 1 must be below the frame count, since it is read unchecked; a valid g on that frame
    // wins over plain succession.
    const int32_t next = k + 1;
    const int32_t g = m_frames[static_cast<uint32_t>(next)].g;
    const int32_t count = static_cast<int32_t>(m_frames.size());
    return g >= 0 && g < count ? g : next;
}

uint64_t KeyFrame::cycleTimeFrom(int32_t k) const {
    const int32_t count = static_cast<int32_t>(m_frames.size());
    uint64_t total = 0;
    int32_t at = k;
    // At most one step per frame. Reaching the last frame, or not coming back to k within that
    // many steps, means k is on no cycle and gives 0. For example, with frame 3 jumping to 1 and t
    // 50 on frame 2 and 70 on frame 3, the walk from 1 adds 50, then 70, and returns 120 at 1.
    for (int32_t steps = 0; steps < count; ++steps) {
        if (at + 1 >= count) return 0;
        total += m_frames[static_cast<uint32_t>(at + 1)].t;
        at = successorOf(at);
        if (at == k) return total;
    }
    return 0;
}

bool KeyFrame::advance(int32_t& index, float& time) const {
    const int32_t count = static_cast<int32_t>(m_frames.size());
    bool looped = false;
    int32_t hops = 0;
    bool wrapped = false;
    // A segment is finished once time reaches its length, so a time exactly equal to t already
    // moves on. The loop stops at the last frame and leaves any surplus in time. With t 0, 100,
    // 200 and 300, index 0 and time 250, the walk passes 100 to reach index 1 with time 150, which
    // is short of 200.
    while (index + 1 < count &&
           !(time < static_cast<float>(m_frames[static_cast<uint32_t>(index + 1)].t))) {
        time -= static_cast<float>(m_frames[static_cast<uint32_t>(index + 1)].t);
        ++index;
        const int32_t g = m_frames[static_cast<uint32_t>(index)].g;
        if (g >= 0 && g < count) {
            // Only a jump to a frame before the one just reached counts as a loop; a forward jump
            // or a jump to itself does not.
            if (g < index) looped = true;
            index = g;
        }
        if (++hops <= count) continue;
        // More steps than frames: the walk is going round a cycle of jumps. Take whole trips off
        // at once; a cycle that takes no time at all would never let go, so it ends the
        // animation instead.
        const uint64_t cycle = cycleTimeFrom(index);
        // A second overrun after trimming also ends the walk, so the loop cannot go on without
        // end.
        if (cycle == 0 || wrapped) {
            index = count - 1;
            time = 0.0f;
            return false;
        }
        // Keeps only the remainder of whole trips; 1050 ms on a 300 ms cycle leaves 150 ms to
        // walk.
        time = static_cast<float>(std::fmod(static_cast<double>(time), static_cast<double>(cycle)));
        wrapped = true;
        hops = 0;
    }
    return looped;
}

// ---- showing ----------------------------------------------------------------------------------

void KeyFrame::applyRow(uint32_t property, const RefPtr<IPropertyData>& value) const {
    BaseNode* target = getTarget();
    // Without a target there is no table to write, though the caller has already updated the
    // collection's value.
    if (target == nullptr) return;
    // Both callers skip properties whose row is -1, so the row read here is always a bound one.
    target->getPropertyTable().setAt(m_propertyIndex[property], target, value);
}

void KeyFrame::showFrame(int32_t k) {
    // Nothing shows for an index outside the list or before any properties exist.
    if (k < 0 || k >= static_cast<int32_t>(m_frames.size()) || !m_properties) return;
    const KeyFrameRecord& frame = m_frames[static_cast<uint32_t>(k)];
    const uint32_t bound = m_propertyIndex.size();
    for (uint32_t p = 0; p < bound && p < frame.values.size(); ++p) {
        if (m_propertyIndex[p] == -1 || !frame.values[p]) continue;
        // The collection gets a copy because showPoint later interpolates into whatever the
        // collection holds for p, and that must not alter the key frame's own value.
        const RefPtr<IPropertyData> value = frame.values[p]->clone();
        m_properties->setAt(static_cast<int32_t>(p), value);
        applyRow(p, value);
    }
}

void KeyFrame::showPoint(int32_t k, int32_t ms) {
    const int32_t count = static_cast<int32_t>(m_frames.size());
    if (k < 0 || k >= count) return;
    // At the last frame there is no segment to blend, and at 0 ms the start frame is exact.
    if (k + 1 >= count || ms == 0) {
        showFrame(k);
        return;
    }
    const KeyFrameRecord& from = m_frames[static_cast<uint32_t>(k)];
    const KeyFrameRecord& to = m_frames[static_cast<uint32_t>(k + 1)];
    const uint32_t d = to.t;
    const uint32_t e = static_cast<uint32_t>(ms) < d ? static_cast<uint32_t>(ms) : d;
    // A segment that has run its full length shows its end frame. This also covers a zero-length
    // segment, where d 0 makes e 0, so the division below never sees zero.
    if (e == d) {
        showFrame(k + 1);
        return;
    }
    const int32_t curve = to.i;
    // A held segment keeps what was shown when it was entered.
    if (curve < 0 || curve > kMaxCurve || !m_properties) return;
    // For example, 50 ms into a 200 ms segment gives 0.25.
    const float fraction = static_cast<float>(e) / static_cast<float>(d);
    for (uint32_t p = 0; p < m_propertyIndex.size(); ++p) {
        // Properties with no row, or missing from either frame, are left as they are.
        if (m_propertyIndex[p] == -1 || p >= from.values.size() || p >= to.values.size()) continue;
        const RefPtr<IPropertyData> out = m_properties->getAt(static_cast<int32_t>(p));
        const bool changed =
            curve == 0
                ? lerpPropertyValue(from.values[p], to.values[p], out, fraction)
                : easePropertyValue(from.values[p], to.values[p], out, fraction, curve, 0.0f, 0.0f);
        // Only values the helper reports as changed are written to the target.
        if (changed) applyRow(p, out);
    }
}

// ---- running ----------------------------------------------------------------------------------

void KeyFrame::reset(float time, bool apply) {
    float x = time;
    // Only a zero time falls back to the stored shift.
    if (x == 0.0f) {
        x = static_cast<float>(m_timeShift);
        const uint64_t total = getTotalTime();
        if (m_timeShift < 0 && total > 0) {
            CRandom* random = getEngineServices()->getRandom();
            const uint64_t draw = random != nullptr ? random->randMwc() : 0;
            // Picks a random phase from 1 to the total; a 300 ms total and a draw of 1000 give
            // 101.
            x = static_cast<float>(1 + draw % total);
        }
    }
    // A negative time (a negative shift with no duration) has no frame to stand on.
    if (x < 0.0f) x = 0.0f;
    m_time = x;
    m_index = 0;
    // Walks from frame 0 as if that much time had passed; a backward jump found here is not
    // reported.
    advance(m_index, m_time);

    if (!m_properties || !apply) return;
    const int32_t count = static_cast<int32_t>(m_frames.size());
    // Inside a held segment showPoint would show nothing, so the segment's start frame is shown
    // instead. At time 0 showPoint already shows the start frame.
    if (m_time > 0.0f && m_index + 1 < count &&
        m_frames[static_cast<uint32_t>(m_index + 1)].i == KeyFrameRecord::kHold) {
        showFrame(m_index);
    } else {
        showPoint(m_index, static_cast<int32_t>(m_time));
    }
}

bool KeyFrame::OnUpdate(int32_t elapsed) {
    // A manager whose clock runs backwards gives negative steps; a key-frame walk only goes on.
    if (getTarget() == nullptr || getUpdater() == nullptr || elapsed <= 0) return true;
    // Reporting may release the state that holds this animator.
    const RefPtr<CAnimator> self = RefPtr<CAnimator>::share(this);

    const int32_t count = static_cast<int32_t>(m_frames.size());
    // Kept to tell whether this step entered a new segment.
    const int32_t previous = m_index;
    m_time += static_cast<float>(elapsed) * m_speed;
    const bool looped = advance(m_index, m_time);

    bool keep;
    if (m_index + 1 < count) {
        // A held segment is shown once, on entry; while the index stays the same, showPoint
        // returns without changes for it.
        if (m_frames[static_cast<uint32_t>(m_index + 1)].i != KeyFrameRecord::kHold ||
            m_index == previous) {
            showPoint(m_index, static_cast<int32_t>(m_time));
        } else {
            // Entering a held segment shows its first frame.
            showFrame(m_index);
        }
        keep = true;
    } else {
        // At the last frame the end values are shown and the animator unregisters itself, which
        // ends its updates.
        showFrame(count - 1);
        setUpdater(nullptr);
        keep = false;
    }
    // Reports each backward jump, and the end once, with the leftover time in milliseconds;
    // nothing is reported unless isRunning holds.
    if (isRunning() && (looped || !keep)) notifyFinished(static_cast<int32_t>(m_time), looped);
    // The report may have started this animator again (a state that follows itself): it is then
    // registered anew and must not be dropped by the manager.
    return keep || getUpdater() != nullptr;
}

void KeyFrame::stop(bool jumpToEnd, bool notify) {
    const int32_t count = static_cast<int32_t>(m_frames.size());
    // Shows the last frame only when not already standing on it; the base stop then does the rest.
    if (jumpToEnd && m_index + 1 < count) showFrame(count - 1);
    CAnimator::stop(jumpToEnd, notify);
}

// ---- files ------------------------------------------------------------------------------------

bool KeyFrame::loadXml(CXMLReader* reader, SceneManager*, CContentManager* nameOwner,
                       const stringw& closingName) {
    if (reader == nullptr) return false;
    // Earlier content is dropped first so a reload neither appends to old frames nor keeps old
    // bindings.
    m_frames.clear();
    m_properties.release();
    m_propertyIndex.clear();
    m_index = 0;
    m_time = 0.0f;
    // Absent attributes take the same defaults that saveXml leaves out.
    setPeriod(reader->getAttributeValueAsInt(u"Period", kDefaultPeriod));
    m_timeShift = reader->getAttributeValueAsInt(u"TimeShift", 0);

    // An empty element has no children, so reading on would consume the elements that follow it.
    if (!reader->isEmptyElement()) {
        while (reader->read()) {
            const XmlNodeType type = reader->getNodeType();
            // Only the end of the element named closingName stops the read; ends of other elements
            // are passed over.
            if (type == XmlNodeType::ElementEnd && reader->getNodeName() == closingName) break;
            if (type != XmlNodeType::Element) continue;
            if (reader->getNodeName().equalsChars(u"Properties")) {
                // A Properties element replaces any collection read earlier. Key frames read
                // before it got no values, so Properties must come first.
                m_properties = RefPtr<PropertyCollection>::adopt(new PropertyCollection(nameOwner));
                m_properties->readXml(reader, false, stringw(u"Properties"));
            } else if (reader->getNodeName().equalsChars(u"KeyFrame")) {
                readFrame(reader);
            }
        }
    }
    // Runs even when no children were read, so jumps are still checked and rows rebound.
    finishLoading();
    return true;
}

void KeyFrame::readFrame(CXMLReader* reader) {
    KeyFrameRecord frame;
    // Missing attributes give t 0, no jump and a held segment.
    frame.t = static_cast<uint32_t>(reader->getAttributeValueAsInt(u"t", 0));
    frame.g = reader->getAttributeValueAsInt(u"g", KeyFrameRecord::kNoJump);
    frame.i = reader->getAttributeValueAsInt(u"i", KeyFrameRecord::kHold);
    // A curve outside -1 to kMaxCurve is read as a hold.
    if (frame.i < KeyFrameRecord::kHold || frame.i > kMaxCurve) frame.i = KeyFrameRecord::kHold;
    const int32_t count = m_properties ? m_properties->getCount() : 0;
    for (int32_t p = 0; p < count; ++p) {
        // Each value starts as a copy of the collection's current value, which gives it the right
        // type, and then parses its ValueN attribute. A failed copy leaves the slot null.
        RefPtr<IPropertyData> value = clonePropertyData(m_properties->getAt(p));
        if (value) value->fromStringW(reader->getAttributeValue(valueAttributeName(p)));
        frame.values.push_back(value);
    }
    m_frames.push_back(frame);
}

void KeyFrame::finishLoading() {
    const int32_t count = static_cast<int32_t>(m_frames.size());
    for (KeyFrameRecord& frame : m_frames) {
        // A jump to a frame that is not there would index past the list.
        if (frame.g < 0 || frame.g >= count) frame.g = KeyFrameRecord::kNoJump;
    }
    // Each value is prepared against its counterpart in the next frame, the one it blends toward
    // in showPoint; pairs with a null on either side are skipped.
    for (uint32_t k = 1; k < m_frames.size(); ++k) {
        const KeyFrameRecord& before = m_frames[k - 1];
        const KeyFrameRecord& after = m_frames[k];
        for (uint32_t p = 0; p < before.values.size() && p < after.values.size(); ++p) {
            if (before.values[p] && after.values[p])
                before.values[p]->prepareInterpolation(*after.values[p]);
        }
    }
    // Binding comes last so that a loaded animator already attached to a node is ready to show.
    bindProperties();
}

bool KeyFrame::saveXml(CXMLWriter* writer, SceneManager*, const stringw& elementName) const {
    if (writer == nullptr) return false;
    array<stringw> names;
    array<stringw> values;
    // Period and TimeShift are written only when they differ from the defaults loadXml falls back
    // to.
    if (getPeriod() != kDefaultPeriod) {
        names.push_back(stringw(u"Period"));
        values.push_back(stringw::fromInt(getPeriod()));
    }
    if (m_timeShift != 0) {
        names.push_back(stringw(u"TimeShift"));
        values.push_back(stringw::fromInt(m_timeShift));
    }
    writeStartTag(writer, elementName, names, values);

    if (m_properties && m_properties->getCount() > 0)
        m_properties->writeXml(writer, false, stringw(u"Properties"), true);
    for (const KeyFrameRecord& frame : m_frames) {
        // Frames with no values at all, such as ones read before any Properties, are not written.
        if (frame.values.empty()) continue;
        array<stringw> frameNames;
        array<stringw> frameValues;
        frameNames.push_back(stringw(u"t"));
        frameValues.push_back(stringw::fromUnsigned(frame.t));
        // g and i are written only when they differ from readFrame's defaults.
        if (frame.g != KeyFrameRecord::kNoJump) {
            frameNames.push_back(stringw(u"g"));
            frameValues.push_back(stringw::fromInt(frame.g));
        }
        if (frame.i != KeyFrameRecord::kHold) {
            frameNames.push_back(stringw(u"i"));
            frameValues.push_back(stringw::fromInt(frame.i));
        }
        for (uint32_t p = 0; p < frame.values.size(); ++p) {
            // An absent attribute reads back as the empty text, as a missing value would.
            if (!frame.values[p]) continue;
            frameNames.push_back(valueAttributeName(p));
            frameValues.push_back(frame.values[p]->toStringW());
        }
        writer->writeElement(u"KeyFrame", true, frameNames, frameValues);
        writer->writeLineBreak();
    }
    writeEndTag(writer, elementName);
    return true;
}

CAnimator* KeyFrame::clone() const {
    auto* copy = new KeyFrame();
    // No bindProperties call follows the copied properties here, so the copy needs setTarget or
    // setProperties before its rows match them.
    copyBaseTo(*copy);
    copy->setPeriod(getPeriod());
    copy->m_timeShift = m_timeShift;
    if (m_properties) copy->m_properties = m_properties->clone();
    copy->m_frames = m_frames;
    return copy;
}

}  // namespace vyk
