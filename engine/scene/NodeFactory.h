#pragma once

#include <cstdint>
#include <new>
#include <span>

#include "engine/core/EventListener.h"
#include "engine/core/Map.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/String.h"

namespace vyk {

class BaseNode;
class CAnimator;

// A new node of one class (one reference for the caller) made with key, no parent and no scene
// manager; null when it could not be allocated.
using NodeCreator = BaseNode* (*)(const NameKey& key);
// A new animator of one class (one reference for the caller), or null.
using AnimatorCreator = CAnimator* (*)();

template <class Node>
BaseNode* createNodeOfClass(const NameKey& key) {
    return new (std::nothrow) Node(key, nullptr, nullptr);
}

template <class Animator>
CAnimator* createAnimatorOfClass() {
    return new (std::nothrow) Animator();
}

// One line of a registration table; a library registers its classes as one table.
struct NodeClassRegistration {
    const char16_t* className;
    NodeCreator creator;
};

struct AnimatorClassRegistration {
    const char16_t* className;
    AnimatorCreator creator;
};

// Creates nodes and animators from their class names, as scene files and state definitions
// name them. Names match exactly (case-sensitive); the two name spaces are separate.
class NodeFactory : public CEventListener {
public:
    // Registers the scene graph's own node and animator classes.
    NodeFactory();
    ~NodeFactory() override;
    NodeFactory(const NodeFactory&) = delete;
    NodeFactory& operator=(const NodeFactory&) = delete;

    // A name already registered keeps its first creator (another creator for it is logged as a
    // warning); a null creator is not registered.
    void registerClass(const stringw& className, NodeCreator creator);
    void registerAnimator(const stringw& className, AnimatorCreator creator);
    void registerClasses(std::span<const NodeClassRegistration> classes);
    void registerAnimators(std::span<const AnimatorClassRegistration> animators);

    // A new detached node (one reference for the caller) in its initial state, or null for a
    // name that is not registered.
    BaseNode* create(const stringw& className, const NameKey& key) const;
    // A new animator (one reference for the caller), or null for a name that is not registered.
    CAnimator* createAnimator(const stringw& className) const;

    bool isClassRegistered(const stringw& className) const;
    bool isAnimatorRegistered(const stringw& className) const;
    uint32_t getClassCount() const { return m_nodeCreators.size(); }
    uint32_t getAnimatorCount() const { return m_animatorCreators.size(); }

private:
    map<stringw, NodeCreator> m_nodeCreators;
    map<stringw, AnimatorCreator> m_animatorCreators;
};

// The factory of the process-wide engine services, created and installed there on the first
// call; null only when it could not be allocated. Main thread only.
NodeFactory* getNodeFactory();

}  // namespace vyk
