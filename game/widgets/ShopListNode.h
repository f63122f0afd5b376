#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "engine/device/Updatable.h"
#include "engine/ui/ListNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/NodeProperties.h"
#include "game/widgets/WidgetMath.h"

namespace velmora {

// An item of the shop list: texts and images for its element, the element's template name,
// whether the offer can be taken, and the shop's offer behind it.
using ShopListItem = vyk::ListItem;

// The upgrade shop's carousel: one row of element clones showing a ring of items, turned by one
// item with the previous and next buttons, always wrapping. Presses and hovers of its items go
// to the parent as game messages 4101 and 4102. It shares the engine list's element container
// and template binding, but none of its selection, keys, slider or orientation.
class GShopListNode : public vyk::BaseListNode, public vyk::GUpdatable {
public:
    VYK_NODE_CLASS(kNodeTypeIdShopListNode);

    GShopListNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GShopListNode() override;

    VELMORA_DECLARED_NODE_PROPERTIES();
    void instantiateTemplate() override;
    // Also keeps the update hook on the updater of the scene the list is in.
    void collectRenderables(vyk::RenderList& list) override;
    bool onFocusGained(vyk::CEventNodeFocusGained* event) override;
    bool OnUpdate(int32_t elapsed) override;

    bool OnPressAccepted(vyk::CEventNodeClickNotify* event) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;
    bool OnElementHovered(vyk::CEventNodeHoverEnterNotify* event) override;

    void setItemsCount(int32_t count);
    int32_t getItemsCount() const { return getItemCount(); }
    void setItemImage(int32_t item, int32_t imageNumber, vyk::CAtlasTexture* image);
    void setItemData(int32_t item, int32_t data);
    void setItemEnabled(int32_t item, bool enabled);
    void setItemObject(int32_t item, vyk::IRefCounted* object);
    vyk::IRefCounted* getItemObject(int32_t item) const;

    // Wraps the index into the items (0 without items) and refreshes the elements.
    void setTopItem(int32_t index);
    int32_t getTopItem() const { return m_topItem; }
    // The element showing the item, or -1.
    int32_t getElementIndex(int32_t item) const;
    // Holds the element clones; its states (SlideL, SlideR) are the template's "Elements" node's.
    vyk::BaseNode* getElementsContainer() const { return getElementContainer(); }

    void setStrings(const vyk::array<vyk::stringw>& strings);

    void rebuildElements() override;
    void refreshElements();

private:
    void layoutElements();
    void copyContainerStates();
    int32_t wrap(int32_t index) const;

    int32_t m_topItem = 0;
};

}  // namespace velmora
