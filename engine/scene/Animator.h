#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/EventListener.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/String.h"
#include "engine/device/Updatable.h"
#include "engine/scene/BaseNode.h"

namespace vyk {

class CContentManager;
class CTimerManager;
class CXMLReader;
class CXMLWriter;
class NodeState;
class PropertyTable;
class SceneManager;

// Animator type ids: a space of their own, apart from node and event ids. Every animator is
// a kind of its own id and of 0.
inline constexpr int32_t kAnimatorTypeIdBase = 0;
inline constexpr int32_t kAnimatorTypeIdKeyFrame = 1;
inline constexpr int32_t kAnimatorTypeIdSetProps = 2;
inline constexpr int32_t kAnimatorTypeIdSetStates = 3;

// What a node state runs: something that changes its target node's properties or states,
// driven by the timer manager of the node's scene, and that reports its end (event 74) to
// the state that owns it. Properties are reached through the target class's property table, so
// one animator class serves every node class.
class CAnimator : public CEventListener, public IPropertyHolder, public GUpdatable {
public:
    static constexpr int32_t kTypeId = kAnimatorTypeIdBase;
    static constexpr int32_t kDefaultPeriod = 20;

    CAnimator();
    // Leaves its timer manager (through GUpdatable).
    ~CAnimator() override;
    CAnimator(const CAnimator&) = delete;
    CAnimator& operator=(const CAnimator&) = delete;

    // ---- virtual operations, in table order --------------------------------------------------

    static const stringw& getStaticClassName();
    virtual const stringw& getTypeName() const;
    virtual const stringw& getClassName() const;
    virtual int32_t getTypeId() const;
    virtual bool isKindOf(int32_t id) const;

    virtual void setTarget(BaseNode* node);
    // Moves to time ms (0: the animator's own start time) and, when apply, shows the pose there.
    virtual void reset(float time, bool apply) = 0;
    virtual float getElapsed() const = 0;
    virtual int32_t getDuration() const = 0;
    // Registers with updater (moving away from another manager; null only unregisters) and
    // marks the animator running. Starting again with the same manager keeps its firing phase.
    virtual bool start(CTimerManager* updater);
    // Unregisters; with notify the end is reported (time 0, not looped).
    virtual void stop(bool jumpToEnd, bool notify);
    // The reader stands on the animator's start tag, whose Type and Name the caller has read;
    // reads up to and including the end tag named closingName (nothing more for an empty
    // element). context is not used by the engine's animators.
    virtual bool loadXml(CXMLReader* reader, SceneManager* context, CContentManager* nameOwner,
                         const stringw& closingName) = 0;
    // One element named elementName with Type, Name and the class's own content.
    virtual bool saveXml(CXMLWriter* writer, SceneManager* context,
                         const stringw& elementName) const = 0;
    // Same class, name and content; no owner state, no target, not running.
    virtual CAnimator* clone() const = 0;

    // ---- timer and property holder -----------------------------------------------------------

    // The base does nothing over time.
    bool OnUpdate(int32_t elapsed) override;

    // An animator has no properties of its own.
    virtual const PropertyTable& getPropertyTable() const;
    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;

    // ---- reporting ---------------------------------------------------------------------------

    // Ends the run and tells the owner state (event 74) when it listens to node events.
    void notifyFinished(int32_t time, bool looped);

    // ---- plain fields ------------------------------------------------------------------------

    NameId getName() const { return m_name; }
    void setName(NameId name) { m_name = name; }
    NodeState* getOwnerState() const { return m_ownerState; }
    // Not held: the state holds its animators.
    void setOwnerState(NodeState* state) { m_ownerState = state; }
    BaseNode* getTarget() const { return m_target; }
    bool isRunning() const { return m_running; }

protected:
    // The start tag of saveXml: Type, Name when set, then the given extra attributes; a line
    // break follows.
    void writeStartTag(CXMLWriter* writer, const stringw& elementName,
                       const array<stringw>& extraNames, const array<stringw>& extraValues) const;
    // The end tag and a line break.
    static void writeEndTag(CXMLWriter* writer, const stringw& elementName);
    // Reads on to the end tag named closingName; returns at once for an empty element.
    static void skipToEndTag(CXMLReader* reader, const stringw& closingName);
    // Copies the name for a clone.
    void copyBaseTo(CAnimator& copy) const;

private:
    NameId m_name;
    NodeState* m_ownerState = nullptr;
    BaseNode* m_target = nullptr;
    bool m_running = false;
};

// Binds each key of properties to the first row of node's property table with that exact key
// (-1 where there is none). Empty for a null node or collection.
array<int32_t> bindPropertyRows(const BaseNode* node, const PropertyCollection* properties);

// The narrow text of a wide attribute or name: each character keeps its low byte.
NameId nameIdFromWide(const stringw& text);
stringw wideFromNameId(NameId name);

}  // namespace vyk
