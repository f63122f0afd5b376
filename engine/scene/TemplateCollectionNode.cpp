#include "engine/scene/TemplateCollectionNode.h"

#include <utility>

namespace vyk {

VYK_DEFINE_NODE_CLASS(TemplateCollectionNode)

TemplateCollectionNode::TemplateCollectionNode(const NameKey& key, BaseNode* parent,
                                               SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {
    // One collection serves every scene that asks for its file.
    setContentFlags(kContentFlagShared);
}

TemplateCollectionNode::~TemplateCollectionNode() {
    dropTemplates();
}

void TemplateCollectionNode::dropTemplates() {
    // Emptied before the drops: a template's destruction must not find itself indexed.
    map<NameId, BaseNode*> templates(std::move(m_templates));
    m_templates.clear();
    for (auto& entry : templates)
        entry.value->drop();
}

BaseNode* TemplateCollectionNode::findTemplate(NameId name) const {
    const auto found = m_templates.find(name);
    return found.atEnd() ? nullptr : found.getValue();
}

bool TemplateCollectionNode::applyTemplate(NameId templateName, BaseNode* target) {
    if (target == nullptr) return false;

    // Held across the changes below: the target may be a template of this collection or sit in
    // a subtree that they release.
    target->grab();
    // State ends reach handlers that may change the list: walk a held copy.
    const array<BaseNode*> children(target->getChildren());
    for (BaseNode* child : children)
        child->grab();
    for (BaseNode* child : children)
        child->stopAllStates(false);
    for (BaseNode* child : children)
        child->drop();
    target->stopAllStates(false);
    target->removeAllChildren();
    target->releaseStates();

    bool applied = templateName.isEmpty();
    if (!applied) {
        if (BaseNode* source = findTemplate(templateName)) {
            source->grab();
            copyChildrenAndStates(source, target);
            target->setBounds(source->getBounds());
            source->drop();
            applied = true;
        }
    }
    target->drop();
    return applied;
}

bool TemplateCollectionNode::onLoaded() {
    for (BaseNode* child : getChildren()) {
        if (m_templates.insert(child->getName(), child).inserted) child->grab();
    }
    return true;
}

}  // namespace vyk
