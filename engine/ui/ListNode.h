#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/scene/ControlNode.h"

namespace vyk {

class CAtlasTexture;
class SliderNode;

// One entry of a list: what its element shows and what its owner keeps with it.
struct ListItem {
    // Text j goes to the element's j-th "Text" node, image j to its j-th "Image" node.
    array<stringw> texts;
    std::vector<RefPtr<CAtlasTexture>> images;
    // The element's TemplateName (a name id) while it shows the item.
    int32_t data = -1;
    bool checked = false;
    bool enabled = true;
    RefPtr<IRefCounted> userObject;
};

// The items, the settings and the bound sub-controls of a list; ListNode adds the behaviour.
// The template gives "Element" (cloned for every cell of the grid), optional "PrevButton",
// "NextButton" and a "Slider" scroll bar.
class BaseListNode : public ControlNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdBaseListNode);

    // Layout and scroll direction: a column, a row, a grid filled by columns, by rows.
    static constexpr int32_t kVertical = 0;
    static constexpr int32_t kHorizontal = 1;
    static constexpr int32_t kGridByColumns = 2;
    static constexpr int32_t kGridByRows = 3;

    BaseListNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);
    ~BaseListNode() override;

    const PropertyTable& getPropertyTable() const override;
    void copyFrom(const BaseNode* source, SceneManager* sceneManager) override;
    void instantiateTemplate() override;
    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;
    void collectRenderables(RenderList& list) override;
    void updateTransform() override;
    void updateColor() override;

    // After the control's children: the buttons, the slider (not for keys), then the elements.
    bool passToChildren(int32_t mode, CEvent* event) override;
    static const EventHandlerMap& getEventHandlerMap();

    virtual void rebuildElements();
    virtual bool OnPressAccepted(CEventNodeClickNotify* event);
    virtual bool OnButtonPressed(CEventNodeControlSignal* event);
    virtual bool OnElementHovered(CEventNodeHoverEnterNotify* event);
    virtual bool OnElementUnhovered(CEventNodeHoverLeaveNotify* event);
    virtual bool OnValueChanged(CEventNodeValueChanged* event);

    // Values outside 0 to 3 are stored as 0; rebuilds the elements.
    void setOrientation(int32_t orientation);
    int32_t getOrientation() const { return m_orientation; }
    void setCircular(bool circular) { m_circular = circular; }
    bool isCircular() const { return m_circular; }
    void setSelectWhileListing(bool on) { m_selectWhileListing = on; }
    bool isSelectWhileListing() const { return m_selectWhileListing; }
    int32_t getSelectedItem() const { return m_selectedItem; }

    int32_t getItemCount() const { return static_cast<int32_t>(m_items.size()); }
    // Null outside the items.
    ListItem* getItem(int32_t index);
    const ListItem* getItem(int32_t index) const;
    // -1, false and false outside the items.
    int32_t getItemData(int32_t index) const;
    bool getItemChecked(int32_t index) const;
    bool getItemEnabled(int32_t index) const;

    // The item's texts grow with empty texts until the number exists; nothing outside the items.
    void setItemText(int32_t item, int32_t textNumber, const stringw& text);
    // The first text of every item (empty for an item without texts).
    array<stringw> getStrings() const;
    // Zeros for an element outside the elements or without a template.
    vector3d getElementPosition(int32_t element) const;
    vector2d getElementSize() const;

    int32_t getColumns() const { return m_columns; }
    int32_t getRows() const { return m_rows; }
    int32_t getElementCount() const;
    BaseNode* getElement(int32_t index) const;
    BaseNode* getElementTemplate() const { return m_elementTemplate.get(); }
    BaseNode* getPrevButton() const { return m_prevButton.get(); }
    BaseNode* getNextButton() const { return m_nextButton.get(); }
    SliderNode* getSlider() const { return m_slider.get(); }

protected:
    // Index of the element that is node, or -1.
    int32_t elementIndexOf(const BaseNode* node) const;
    // Notes where the element template keeps its "Text" text nodes and "Image" sprites.
    void findElementParts();
    // Replaces the elements by count clones of the template, "Element0" on, visible and hittable.
    void cloneElements(int32_t count);
    // Texts and images of item (none: empty texts, no images) into the element's parts.
    void showItemParts(BaseNode* element, const ListItem* item) const;
    BaseNode* getElementContainer() const { return m_elementContainer; }
    void postListEvent(CEvent* event);

    std::vector<ListItem> m_items;
    int32_t m_orientation = kVertical;
    bool m_circular = true;
    int32_t m_selectedItem = 0;
    bool m_selectWhileListing = false;
    int32_t m_columns = 0;
    int32_t m_rows = 0;

private:
    // Holds the element clones: an unlisted child, neither saved nor copied.
    BaseNode* m_elementContainer = nullptr;
    RefPtr<BaseNode> m_elementTemplate;
    RefPtr<BaseNode> m_prevButton;
    RefPtr<BaseNode> m_nextButton;
    RefPtr<SliderNode> m_slider;
    array<int32_t> m_imageChildIndices;
    array<int32_t> m_textChildIndices;
};

// A list showing its items on a grid of element clones from TopItem on, scrolling by its
// buttons, slider and the arrow keys, wrapping around with Circular, and reporting selection
// (68), presses (69), check changes (70), hovers (71, 72) and value changes (67).
class ListNode : public BaseListNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdListNode);

    ListNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);

    const PropertyTable& getPropertyTable() const override;
    void copyFrom(const BaseNode* source, SceneManager* sceneManager) override;
    void instantiateTemplate() override;
    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;

    bool onKeyDown(CEventKeyDown* event) override;
    bool onFocusGained(CEventNodeFocusGained* event) override;

    void rebuildElements() override;
    bool OnPressAccepted(CEventNodeClickNotify* event) override;
    bool OnButtonPressed(CEventNodeControlSignal* event) override;
    bool OnElementHovered(CEventNodeHoverEnterNotify* event) override;
    bool OnElementUnhovered(CEventNodeHoverLeaveNotify* event) override;
    bool OnValueChanged(CEventNodeValueChanged* event) override;
    virtual void updateButtons();

    // Counts from files are kept within a sane range.
    void setItemsCount(int32_t count);
    void refreshElements();
    void setSelectedItem(int32_t index, bool scroll);
    int32_t getSelectedIndex() const { return m_selectedItem; }
    void scrollTo(int32_t index);
    int32_t getTopItem() const { return m_topItem; }
    // The element showing the item; outside 0 .. elements - 1 when it is not shown.
    int32_t getElementIndex(int32_t item) const;
    void setStrings(const array<stringw>& strings);
    void setSeparationItemIndex(int32_t index) { m_separationItemIndex = index; }
    int32_t getSeparationItemIndex() const { return m_separationItemIndex; }
    void setSeparatorWidth(float width) { m_separatorWidth = width; }
    float getSeparatorWidth() const { return m_separatorWidth; }

    int32_t normalizeIndex(int32_t index) const;
    // An index brought into the items: wrapped when circular, else clamped; 0 without items.
    int32_t selectableIndex(int32_t index) const;
    int32_t clampTopItem(int32_t index) const;

private:
    struct PageMetrics {
        int32_t linesShown = 0;
        int32_t step = 0;
        int32_t totalLines = 0;
    };

    PageMetrics getPageMetrics() const;
    int32_t getScrollStep() const;
    void layoutElements();
    void syncSlider();
    // Focus for the element at index, taken from every other element; -1 takes it from all.
    void focusElement(int32_t index);
    void setItemsCountRaw(int32_t count);
    // Setter forms of the property table.
    void setSelectedItemScrolling(int32_t index) { setSelectedItem(index, true); }

    int32_t m_topItem = 0;
    int32_t m_separationItemIndex = -1;
    float m_separatorWidth = 0.0f;
};

}  // namespace vyk
