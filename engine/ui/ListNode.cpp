/*
 * Implements a scrolling list or grid of items, each item holding texts, images, a data id, and
 * checked and enabled flags. BaseListNode keeps the items and an unlisted container child that
 * holds clones of the template's "Element" node. It also routes events to the prev and next
 * buttons, the slider and the clones. ListNode sizes the grid from its own bounds and the template
 * cell, then maps item m_topItem+i onto clone i in refreshElements. Button presses, slider moves,
 * hover and arrow keys change m_topItem and m_selectedItem and post list events to the parent.
 * instantiateTemplate must run findElementParts before rebuildElements, because the clones reuse
 * the part indices it records.
 */
#include "engine/ui/ListNode.h"

#include <cmath>
#include <cstdio>

#include "engine/content/PropertyDataStringWArray.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/InputEvents.h"
#include "engine/core/NodeEvents.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/CheckBoxNode.h"
#include "engine/ui/SliderNode.h"
#include "engine/ui/UiHelpers.h"
#include "engine/video/AtlasTexture.h"

namespace vyk {

namespace {

// How many template-sized cells fit into extent: 0 for a template without size (which would
// divide by zero) and at most the element limit, whatever the numbers read from the file.
int32_t cellsThatFit(float extent, float cell) {
    // Written as a negated comparison so that a NaN cell fails the test, just like a zero or
    // negative one, and never reaches the division.
    if (!(cell > 0.0f)) return 0;
    // For example, an extent of 250 with a cell of 60 gives 4.16, which truncates to 4 cells.
    const float cells = std::trunc(extent / cell);
    // A negative extent, or a NaN quotient such as infinity over infinity, fails this test and
    // yields no cells.
    if (!(cells >= 0.0f)) return 0;
    // The clamp runs before the cast, because converting a float outside int32_t's range is
    // undefined behaviour in C++.
    if (cells > static_cast<float>(kMaxListElements)) return kMaxListElements;
    return static_cast<int32_t>(cells);
}

// Names the clones "Element0", "Element1" and so on in their order inside the container. The
// 32-byte buffer holds any int value.
NameId elementName(int32_t index) {
    char text[32];
    std::snprintf(text, sizeof(text), "Element%d", static_cast<int>(index));
    return NameId(text);
}

}  // namespace

// Registers each node class with the type ids it counts as, so isKindOf and kindCast accept a
// ListNode wherever a BaseListNode or a ControlNode is asked for.
VYK_DEFINE_NODE_CLASS(BaseListNode, kNodeTypeIdControlNode)
VYK_DEFINE_NODE_CLASS(ListNode, kNodeTypeIdBaseListNode, kNodeTypeIdControlNode)

// ---- BaseListNode -----------------------------------------------------------------------------

BaseListNode::BaseListNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : ControlNode(key, parent, sceneManager) {
    // The list takes the focus when the pointer hovers over it.
    setFocusOnHover(true);
    // The container is created without a parent and added through addChild. The drop then gives up
    // the creation reference, so the list's child reference is the only one left.
    // m_elementContainer is a plain pointer that relies on that reference.
    auto* container = new BaseNode(NameKey(), nullptr, sceneManager);
    container->setUnlisted(true);
    addChild(container);
    container->drop();
    m_elementContainer = container;
}

// Releases the template parts and the items first, then empties and detaches the container.
// Detaching drops the container's last reference, so the container must not be used after that.
BaseListNode::~BaseListNode() {
    m_elementTemplate.release();
    m_prevButton.release();
    m_nextButton.release();
    m_slider.release();
    m_items.clear();
    BaseNode* container = m_elementContainer;
    m_elementContainer = nullptr;
    container->removeAllChildren();
    // Leaving the parent drops the parent's reference, the only one the container has.
    container->setParent(nullptr);
}

void BaseListNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    // Copying from itself would reset the fields from themselves mid-copy, so a self-copy is
    // ignored.
    if (source == nullptr || source == this) return;
    ControlNode::copyFrom(source, sceneManager);
    // A source that is only a ControlNode leaves the list fields unchanged after the base copy.
    const BaseListNode* list = kindCast<const BaseListNode>(source);
    if (list == nullptr) return;
    m_selectedItem = list->m_selectedItem;
    m_circular = list->m_circular;
    m_orientation = list->m_orientation;
    m_selectWhileListing = list->m_selectWhileListing;
    // Texts are copied, images and user objects shared.
    m_items = list->m_items;
}

void BaseListNode::instantiateTemplate() {
    // Without a scene manager nothing is instantiated, and the parts found earlier stay in place.
    if (getSceneManager() == nullptr) return;
    ControlNode::instantiateTemplate();
    // The old part references are released before the lookup, so parts from a previous template
    // never survive into a template that lacks them.
    m_elementTemplate.release();
    m_prevButton.release();
    m_nextButton.release();
    m_slider.release();
    ControlNode* root = getTemplateRoot();
    if (root == nullptr) return;
    const UiNames& names = uiNames();
    m_elementTemplate = RefPtr<BaseNode>::share(root->findChild(names.element, 1));
    m_prevButton = RefPtr<BaseNode>::share(root->findChild(names.prevButton, 1));
    m_nextButton = RefPtr<BaseNode>::share(root->findChild(names.nextButton, 1));
    // The slider is only accepted as a direct child of the template root that really is a
    // SliderNode.
    m_slider = RefPtr<SliderNode>::share(findDirectChild<SliderNode>(root, names.slider));
    // The template element itself stays hidden and cannot be hit; only its clones in the container
    // are shown and take input.
    if (m_elementTemplate) {
        m_elementTemplate->setVisible(false);
        m_elementTemplate->setCanBeHit(false);
    }
}

// BaseListNode has no layout of its own; ListNode overrides this to size, clone and place the
// elements.
void BaseListNode::rebuildElements() {}

void BaseListNode::setOrientation(int32_t orientation) {
    // Any value outside the kVertical..kGridByRows range falls back to 0. The elements are then
    // rebuilt, because both the grid shape and the positions depend on the orientation.
    m_orientation = orientation >= kVertical && orientation <= kGridByRows ? orientation : 0;
    rebuildElements();
}

ListItem* BaseListNode::getItem(int32_t index) {
    // A negative index or one at or past the item count yields null, and the lookups below build
    // on that.
    if (index < 0 || index >= getItemCount()) return nullptr;
    return &m_items[static_cast<size_t>(index)];
}

const ListItem* BaseListNode::getItem(int32_t index) const {
    if (index < 0 || index >= getItemCount()) return nullptr;
    return &m_items[static_cast<size_t>(index)];
}

int32_t BaseListNode::getItemData(int32_t index) const {
    const ListItem* item = getItem(index);
    // -1 stands for "no such item", so callers can tell a missing item from a real data value.
    return item != nullptr ? item->data : -1;
}

bool BaseListNode::getItemChecked(int32_t index) const {
    const ListItem* item = getItem(index);
    return item != nullptr && item->checked;
}

bool BaseListNode::getItemEnabled(int32_t index) const {
    const ListItem* item = getItem(index);
    return item != nullptr && item->enabled;
}

int32_t BaseListNode::getElementCount() const {
    // Elements are exactly the container's children, so this count follows every cloneElements
    // call.
    return static_cast<int32_t>(m_elementContainer->getChildren().size());
}

BaseNode* BaseListNode::getElement(int32_t index) const {
    if (index < 0 || index >= getElementCount()) return nullptr;
    return m_elementContainer->getChildren()[static_cast<uint32_t>(index)];
}

// Linear search by identity. It returns -1 for null and for any node that is not a direct child of
// the container, such as a button or a node nested inside an element.
int32_t BaseListNode::elementIndexOf(const BaseNode* node) const {
    if (node == nullptr) return -1;
    const array<BaseNode*>& elements = m_elementContainer->getChildren();
    for (uint32_t i = 0; i < elements.size(); ++i) {
        if (elements[i] == node) return static_cast<int32_t>(i);
    }
    return -1;
}

void BaseListNode::postListEvent(CEvent* event) {
    // The list's own handlers see the event first, then the parent.
    postEventToParent(kDispatchOwnThenParent, event);
}

void BaseListNode::collectRenderables(RenderList& list) {
    ControlNode::collectRenderables(list);
    // The element container is collected here, and only while the list is visible and its children
    // are not clipped.
    if (isVisible() && !isChildrenClipped()) m_elementContainer->collectRenderables(list);
}

void BaseListNode::updateTransform() {
    // The container's transform is updated explicitly after the list's own transform, so the
    // elements follow the list.
    ControlNode::updateTransform();
    if (m_elementContainer != nullptr) m_elementContainer->updateTransform();
}

void BaseListNode::updateColor() {
    // The same applies to colour, so the elements take on the list's colour changes.
    ControlNode::updateColor();
    if (m_elementContainer != nullptr) m_elementContainer->updateColor();
}

const EventHandlerMap& BaseListNode::getEventHandlerMap() {
    // Built once, on first use: ControlNode's handlers plus the five list handlers, which the
    // subclasses override.
    static const EventHandlerMap handlers = extendEventHandlerMap(
        ControlNode::getEventHandlerMap(), {eventHandlerRow<&BaseListNode::OnPressAccepted>(),
                                            eventHandlerRow<&BaseListNode::OnButtonPressed>(),
                                            eventHandlerRow<&BaseListNode::OnElementHovered>(),
                                            eventHandlerRow<&BaseListNode::OnElementUnhovered>(),
                                            eventHandlerRow<&BaseListNode::OnValueChanged>()});
    return handlers;
}

bool BaseListNode::passToChildren(int32_t mode, CEvent* event) {
    // Regular children get the first chance; the parts below see the event only if none of them
    // handled it.
    if (ControlNode::passToChildren(mode, event)) return true;
    // A disabled or hidden list passes no input events to its parts.
    if ((!isEnabled() || !isVisible()) && event->isKindOf(kEventIdInput)) return false;
    // The list rebuilds its parts itself when the scene or the templates change; passing those
    // events on would instantiate the elements again and wipe the selection's look.
    if (event->isKindOf(CEventNodeSceneChanged::kTypeId) ||
        event->isKindOf(CEventNodeTemplateCollectionChanged::kTypeId))
        return false;
    // Holds a reference to the list while the parts dispatch, so a handler that releases the list
    // cannot destroy it mid-loop.
    const RefPtr<BaseListNode> self = RefPtr<BaseListNode>::share(this);
    array<BaseNode*> order;
    if (m_prevButton) order.push_back(m_prevButton.get());
    if (m_nextButton) order.push_back(m_nextButton.get());
    // Keyboard events skip the slider, so arrow keys reach the buttons and elements and not the
    // slider.
    if (m_slider && !event->isKindOf(kEventIdKeyboard)) order.push_back(m_slider.get());
    for (BaseNode* element : m_elementContainer->getChildren())
        order.push_back(element);
    // Each node is grabbed before dispatching, so a handler that rebuilds the container does not
    // free a node that is still in this list.
    for (BaseNode* node : order)
        node->grab();
    bool handled = false;
    for (BaseNode* node : order) {
        // Dispatch stops at the first node that handles the event; the later nodes in the order
        // are skipped.
        if (handled || !node->acceptsCategoryOf(event)) continue;
        handled = node->dispatch(mode, event);
    }
    for (BaseNode* node : order)
        node->drop();
    return handled;
}

// The base handlers claim nothing; ListNode overrides the ones it reacts to.
bool BaseListNode::OnPressAccepted(CEventNodeClickNotify*) {
    return false;
}

bool BaseListNode::OnButtonPressed(CEventNodeControlSignal*) {
    return false;
}

bool BaseListNode::OnElementHovered(CEventNodeHoverEnterNotify*) {
    return false;
}

bool BaseListNode::OnElementUnhovered(CEventNodeHoverLeaveNotify*) {
    return false;
}

bool BaseListNode::OnValueChanged(CEventNodeValueChanged*) {
    return false;
}

const PropertyTable& BaseListNode::getPropertyTable() const {
    // Adds Circular, Orientation and IsSelectWhileListingOn to the control's properties.
    // Orientation goes through setOrientation, so a write also rebuilds the elements.
    static const PropertyTable table(
        ControlNode::getPropertyTable(),
        {
            makePropertyAccessor<CPropertyDataBool, &BaseListNode::isCircular,
                                 &BaseListNode::setCircular>("Circular"),
            makePropertyAccessor<CPropertyDataInt, &BaseListNode::getOrientation,
                                 &BaseListNode::setOrientation>("Orientation"),
            makePropertyAccessor<CPropertyDataBool, &BaseListNode::isSelectWhileListing,
                                 &BaseListNode::setSelectWhileListing>("IsSelectWhileListingOn"),
        });
    return table;
}

void BaseListNode::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    ControlNode::saveProperties(collection);
    // Only values that differ from the defaults are written: selection 0, circular true,
    // orientation 0 and select-while-listing off.
    if (m_selectedItem != 0) collection->setInt("SelectedItem", m_selectedItem);
    if (!m_circular) collection->setBool("Circular", false);
    if (m_orientation != 0) collection->setInt("Orientation", m_orientation);
    if (m_selectWhileListing) collection->setBool("IsSelectWhileListingOn", true);
}

void BaseListNode::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    ControlNode::loadProperties(collection);
    RefPtr<IPropertyData> value;
    // Circular and select-while-listing are assigned directly. Orientation uses its setter, so
    // loading it also rebuilds the elements.
    if (findKey(*collection, "Circular", value))
        m_circular = getPropertyValue<CPropertyDataBool>(value);
    if (findKey(*collection, "Orientation", value))
        setOrientation(getPropertyValue<CPropertyDataInt>(value));
    if (findKey(*collection, "IsSelectWhileListingOn", value))
        m_selectWhileListing = getPropertyValue<CPropertyDataBool>(value);
}

void BaseListNode::setItemText(int32_t item, int32_t textNumber, const stringw& text) {
    ListItem* entry = getItem(item);
    // textNumber is bounded by kMaxListItems. Missing slots are padded with empty strings: with
    // one text and textNumber 2, two empties are pushed, then slot 2 is set.
    if (entry == nullptr || textNumber < 0 || textNumber >= kMaxListItems) return;
    while (entry->texts.size() <= static_cast<uint32_t>(textNumber))
        entry->texts.push_back(stringw());
    entry->texts[static_cast<uint32_t>(textNumber)] = text;
}

array<stringw> BaseListNode::getStrings() const {
    // Returns one string per item: its first text, or an empty string when the item has none.
    array<stringw> strings;
    for (const ListItem& item : m_items)
        strings.push_back(item.texts.empty() ? stringw() : item.texts[0]);
    return strings;
}

vector3d BaseListNode::getElementPosition(int32_t element) const {
    const BaseNode* node = getElement(element);
    // Returns a zero vector when no element has that index.
    return node != nullptr ? node->getPosition() : vector3d();
}

vector2d BaseListNode::getElementSize() const {
    const BaseNode* element = getElementTemplate();
    if (element == nullptr) return vector2d();
    const vector3d bounds = element->getBounds();
    // Gives the template cell's width and height, or zero when there is no template.
    return vector2d(bounds.x, bounds.y);
}

// Records which children of the template are the "text" TextNodes and the "image" SpriteNodes, by
// child index. Every clone has the same child order, so showItemParts can reuse these indices on
// each clone. The j-th text slot shows item text j.
void BaseListNode::findElementParts() {
    m_imageChildIndices.clear();
    m_textChildIndices.clear();
    const BaseNode* element = getElementTemplate();
    if (element == nullptr) return;
    const array<BaseNode*>& children = element->getChildren();
    for (uint32_t i = 0; i < children.size(); ++i) {
        const BaseNode* child = children[i];
        if (child->getName() == uiNames().text && child->isKindOf(kNodeTypeIdTextNode))
            m_textChildIndices.push_back(static_cast<int32_t>(i));
        if (child->getName() == uiNames().image && child->isKindOf(kNodeTypeIdSpriteNode))
            m_imageChildIndices.push_back(static_cast<int32_t>(i));
    }
}

// Replaces every element with count fresh clones of the template, each cloned with the container
// as its parent. The container is given the list's owner before cloning. The clones are renamed in
// order and made visible and hittable, undoing the template's hidden state.
void BaseListNode::cloneElements(int32_t count) {
    BaseNode* container = m_elementContainer;
    const BaseNode* element = getElementTemplate();
    container->removeAllChildren();
    container->setOwner(getSceneManager(), getScene());
    if (element == nullptr) return;
    for (int32_t i = 0; i < count; ++i) {
        BaseNode* copy = element->clone(container, getSceneManager());
        if (copy == nullptr) continue;
        copy->setName(elementName(i));
        copy->setVisible(true);
        copy->setCanBeHit(true);
    }
}

// Fills a clone's text and image slots from the item. A null item, or one with fewer texts or
// images than slots, leaves the extra slots empty. Indices past the clone's child count are
// skipped.
void BaseListNode::showItemParts(BaseNode* element, const ListItem* item) const {
    const array<BaseNode*>& children = element->getChildren();
    for (uint32_t j = 0; j < m_textChildIndices.size(); ++j) {
        const auto at = static_cast<uint32_t>(m_textChildIndices[j]);
        if (at >= children.size()) continue;
        if (auto* text = kindCast<TextNode>(children[at]))
            text->setText(item != nullptr && j < item->texts.size() ? item->texts[j] : stringw());
    }
    for (uint32_t j = 0; j < m_imageChildIndices.size(); ++j) {
        const auto at = static_cast<uint32_t>(m_imageChildIndices[j]);
        if (at >= children.size()) continue;
        if (auto* sprite = kindCast<SpriteNode>(children[at]))
            sprite->setImage(item != nullptr && j < item->images.size() ? item->images[j].get()
                                                                        : nullptr);
    }
}

// ---- ListNode: indices --------------------------------------------------------------------------

ListNode::ListNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : BaseListNode(key, parent, sceneManager) {}

// Base list fields come first; the top item and the separator settings are copied only from
// another ListNode.
void ListNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    if (source == nullptr || source == this) return;
    BaseListNode::copyFrom(source, sceneManager);
    const ListNode* list = kindCast<const ListNode>(source);
    if (list == nullptr) return;
    m_topItem = list->m_topItem;
    m_separationItemIndex = list->m_separationItemIndex;
    m_separatorWidth = list->m_separatorWidth;
}

// A circular list wraps: with 5 items, -1 becomes 4 and 7 becomes 2. The % result is negative for
// negative input, so count is added back. A non-circular list clamps to 0..count-1. An empty list
// always yields 0.
int32_t ListNode::normalizeIndex(int32_t index) const {
    const int32_t count = getItemCount();
    if (count <= 0) return 0;
    if (m_circular) {
        const int32_t wrapped = index % count;
        return wrapped < 0 ? wrapped + count : wrapped;
    }
    return clampInt(index, 0, count - 1);
}

// A line is a row or column in the scroll direction. For example, grid-by-rows with 3 columns, 2
// rows and 10 items gives step 3, linesShown 2 and totalLines (10+2)/3 = 4.
ListNode::PageMetrics ListNode::getPageMetrics() const {
    PageMetrics metrics;
    switch (m_orientation) {
        case kVertical:
            metrics.linesShown = m_rows;
            metrics.step = 1;
            break;
        case kHorizontal:
            metrics.linesShown = m_columns;
            metrics.step = 1;
            break;
        case kGridByColumns:
            metrics.linesShown = m_columns;
            metrics.step = m_rows;
            break;
        default:
            metrics.linesShown = m_rows;
            metrics.step = m_columns;
            break;
    }
    // A grid smaller than one element in its scroll direction has no lines: nothing scrolls.
    if (metrics.step > 0) metrics.totalLines = (getItemCount() + metrics.step - 1) / metrics.step;
    return metrics;
}

// Returns the number of items that one line holds, which is the step a prev or next press scrolls
// by.
int32_t ListNode::getScrollStep() const {
    if (m_orientation == kGridByColumns) return m_rows;
    if (m_orientation == kGridByRows) return m_columns;
    return 1;
}

// The largest top index shows the last full page: with totalLines 4, linesShown 2 and step 3,
// lastStart is 6, so index 8 becomes 6. The product is computed in 64 bits so it cannot overflow.
// A circular list wraps the index instead.
int32_t ListNode::clampTopItem(int32_t index) const {
    if (m_circular) return normalizeIndex(index);
    const PageMetrics metrics = getPageMetrics();
    const int64_t lastStart = static_cast<int64_t>(metrics.totalLines - metrics.linesShown) *
                              static_cast<int64_t>(metrics.step);
    if (getItemCount() <= 0 || m_rows * m_columns <= 0 || index < 0) return 0;
    return lastStart <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(index, lastStart));
}

// Maps an item to the element slot that shows it. Without wrap the result is item - top, and it
// may fall outside 0..n-1, so callers check the range. With wrap, for example count 5, top 3 and n
// 4, r is 2: item 1 lands in slot 4-2+1 = 3. That is the slot refreshElements fills with (3+3)%5 =
// 1.
int32_t ListNode::getElementIndex(int32_t item) const {
    const int32_t count = getItemCount();
    if (count == 0) return -1;
    const int32_t n = getElementCount();
    if (m_topItem + n < count || (m_topItem <= item && item < count)) return item - m_topItem;
    const int32_t r = (m_topItem + n) % count;
    if (item >= 0 && item < r) return n - r + item;
    return -1;
}

// ---- ListNode: elements -------------------------------------------------------------------------

void ListNode::instantiateTemplate() {
    // Order matters: the parts must be found before the rebuild, and the rebuild must exist before
    // refreshElements fills it with items.
    if (getSceneManager() == nullptr) return;
    BaseListNode::instantiateTemplate();
    findElementParts();
    rebuildElements();
    refreshElements();
}

// Sizes the grid from the list's bounds and the template cell. For example, 300x200 bounds with a
// 100x50 cell give 3 columns and 4 rows. A vertical list forces 1 column, giving 4 elements; a
// horizontal list forces 1 row.
void ListNode::rebuildElements() {
    const BaseNode* element = getElementTemplate();
    m_columns = 0;
    m_rows = 0;
    if (element != nullptr) {
        const vector3d bounds = getBounds();
        const vector3d cell = element->getBounds();
        m_columns = cellsThatFit(bounds.x, cell.x);
        m_rows = cellsThatFit(bounds.y, cell.y);
        if (m_orientation == kVertical) m_columns = m_columns > 0 ? 1 : 0;
        if (m_orientation == kHorizontal) m_rows = m_rows > 0 ? 1 : 0;
        // Wide and tall at once: keep the grid within the element limit.
        if (m_columns > 0 && m_rows > kMaxListElements / m_columns)
            m_rows = kMaxListElements / m_columns;
    }
    cloneElements(element != nullptr ? m_rows * m_columns : 0);
    layoutElements();
}

// Places element i on the grid in cell units. Grid-by-columns fills downward: with 4 rows, element
// 5 goes to column 1, row 1. The default fills across.
void ListNode::layoutElements() {
    const vector2d size = getElementSize();
    const int32_t count = getElementCount();
    for (int32_t i = 0; i < count; ++i) {
        int32_t column = 0;
        int32_t row = 0;
        switch (m_orientation) {
            case kVertical:
                row = i;
                break;
            case kHorizontal:
                column = i;
                break;
            case kGridByColumns:
                column = m_rows > 0 ? i / m_rows : 0;
                row = m_rows > 0 ? i % m_rows : 0;
                break;
            default:
                row = m_columns > 0 ? i / m_columns : 0;
                column = m_columns > 0 ? i % m_columns : 0;
                break;
        }
        float x = static_cast<float>(column) * size.x;
        float y = static_cast<float>(row) * size.y;
        // Elements after the separation index are pushed one gap further; the test uses the
        // element index, not the item index. For example, a separation index of 2, a width of 0.5
        // and a cell height of 50 put vertical element 3 at y = 150 + 25 = 175.
        if (m_separationItemIndex >= 0 && i > m_separationItemIndex) {
            if (m_orientation == kVertical) y += m_separatorWidth * size.y;
            if (m_orientation == kHorizontal) x += m_separatorWidth * size.x;
        }
        getElement(i)->setPosition(vector3d(x, y, 0.0f));
    }
}

// Element i shows item m_topItem+i. Past the end, the index wraps only in a circular list with
// more items than elements; otherwise the element is hidden. For example, with 5 items, 3 elements
// and top 4 in a circular list, the elements show items 4, 0 and 1.
void ListNode::refreshElements() {
    const int32_t count = getItemCount();
    const int32_t n = getElementCount();
    const int32_t selectedElement = getElementIndex(m_selectedItem);
    for (int32_t i = 0; i < n; ++i) {
        BaseNode* element = getElement(i);
        int32_t b = m_topItem + i;
        if (b >= count) {
            if (m_circular && count > n) {
                b %= count;
            } else {
                element->setVisible(false);
                continue;
            }
        }
        element->setVisible(true);
        const ListItem& item = m_items[static_cast<size_t>(b)];
        ControlNode* control = kindCast<ControlNode>(element);
        // The item's data id is applied as the element's template name.
        if (control != nullptr) control->setTemplateName(NameId::fromId(item.data));
        showItemParts(element, &item);
        if (control != nullptr) control->setEnabled(item.enabled);
        // Only the element that shows the selected item is given the focus state here.
        if (i == selectedElement) element->setTreeState(uiNames().focus, nullptr);
        if (auto* box = findDirectChild<CheckBoxNode>(element, uiNames().checkBox))
            box->setChecked(item.checked);
    }
    // Relayout, slider and buttons follow every refresh, because the top item or the element count
    // may have changed.
    layoutElements();
    syncSlider();
    updateButtons();
}

// Clears the focus on every other element, then focuses the target. An index of -1 finds no
// target, so it only clears.
void ListNode::focusElement(int32_t index) {
    for (int32_t i = 0; i < getElementCount(); ++i) {
        auto* control = kindCast<ControlNode>(getElement(i));
        if (control != nullptr && i != index && control->isFocused()) control->setFocused(false);
    }
    auto* target = kindCast<ControlNode>(getElement(index));
    if (target != nullptr && !target->isFocused()) target->setFocused(true);
}

// The slider measures in lines: its range is 0..totalLines and its step is one page. For example,
// top 6 with step 3 gives value 2. Any zero metric leaves the slider untouched.
void ListNode::syncSlider() {
    SliderNode* slider = getSlider();
    if (slider == nullptr) return;
    const PageMetrics metrics = getPageMetrics();
    if (metrics.linesShown == 0 || metrics.step == 0 || metrics.totalLines == 0) return;
    slider->setMinValue(0.0f);
    slider->setMaxValue(static_cast<float>(metrics.totalLines));
    slider->setValue(static_cast<float>(m_topItem / metrics.step));
    slider->setDeltaValue(static_cast<float>(metrics.linesShown));
}

// A circular list leaves its buttons unchanged. Otherwise, next is enabled only if clampTopItem
// lets the top move forward by one.
void ListNode::updateButtons() {
    if (m_circular) return;
    if (auto* prev = kindCast<ControlNode>(getPrevButton())) prev->setEnabled(m_topItem != 0);
    if (auto* next = kindCast<ControlNode>(getNextButton()))
        next->setEnabled(clampTopItem(m_topItem + 1) != m_topItem);
}

// ---- ListNode: items and selection --------------------------------------------------------------

void ListNode::setItemsCountRaw(int32_t count) {
    // The count is clamped to 0..kMaxListItems before resizing; new items take ListItem's
    // defaults.
    m_items.resize(static_cast<size_t>(clampInt(count, 0, kMaxListItems)));
}

// When every item fits in the elements, the top resets to 0; otherwise it is re-clamped. The
// selection is then clamped without scrolling, which may post a selection-changed event.
void ListNode::setItemsCount(int32_t count) {
    setItemsCountRaw(count);
    m_topItem = getElementCount() >= getItemCount() ? 0 : clampTopItem(m_topItem);
    refreshElements();
    setSelectedItem(m_selectedItem, false);
    syncSlider();
}

void ListNode::setStrings(const array<stringw>& strings) {
    // The count is capped before the cast. The texts are set after setItemsCount has already
    // refreshed, so a second refresh is needed to show them.
    setItemsCount(static_cast<int32_t>(std::min<uint32_t>(strings.size(), kMaxListItems)));
    for (int32_t i = 0; i < getItemCount(); ++i)
        setItemText(i, 0, strings[static_cast<uint32_t>(i)]);
    refreshElements();
}

// Wraps or clamps the index first. The list keeps a reference to itself while the focus changes
// and the event is posted. A selection outside the visible window clears the element focus and,
// when scroll is set, scrolls it to the top. Inside the window, the element gets focus only while
// the list is focused.
void ListNode::setSelectedItem(int32_t index, bool scroll) {
    const int32_t selection = selectableIndex(index);
    const int32_t previous = m_selectedItem;
    m_selectedItem = selection;
    const RefPtr<ListNode> self = RefPtr<ListNode>::share(this);
    const int32_t element = getElementIndex(selection);
    if (element < 0 || element >= getElementCount()) {
        focusElement(-1);
        if (scroll) scrollTo(selection);
    } else if (isFocused()) {
        focusElement(element);
    }
    // The event is posted only on a real change, so re-applying the same selection is silent.
    if (selection != previous) {
        const auto changed = adoptEvent(new CEventNodeListSelectionChanged(this, selection));
        postListEvent(changed.get());
    }
}

void ListNode::scrollTo(int32_t index) {
    // Same top rule as setItemsCount. The nested setSelectedItem passes false, so it never scrolls
    // back into scrollTo.
    m_topItem = getElementCount() >= getItemCount() ? 0 : clampTopItem(index);
    refreshElements();
    setSelectedItem(m_selectedItem, false);
    syncSlider();
}

// ---- ListNode: input ----------------------------------------------------------------------------

bool ListNode::OnButtonPressed(CEventNodeControlSignal* event) {
    // Handles three senders in turn: prev and next buttons, element clones, and checkboxes inside
    // clones. A value-changed event is posted at the end if the selection or the top moved.
    BaseNode* sender = event->getSender();
    if (sender == nullptr) return false;
    const int32_t selectedBefore = m_selectedItem;
    const int32_t topBefore = m_topItem;
    const int32_t step = getScrollStep();
    bool handled = false;
    if (sender == getPrevButton() || sender == getNextButton()) {
        // Prev and next move by one line of items; with select-while-listing on, the new top item
        // also becomes the selection.
        const int32_t move = sender == getPrevButton() ? -step : step;
        const int32_t top = clampTopItem(m_topItem + move);
        scrollTo(top);
        if (m_selectWhileListing) setSelectedItem(top, false);
        handled = true;
    } else if (const int32_t element = elementIndexOf(sender); element >= 0) {
        // A pressed element selects its item directly, without setSelectedItem, so only the
        // item-pressed event is posted, not a selection change.
        const int32_t item = normalizeIndex(element + m_topItem);
        if (item < getItemCount()) {
            m_selectedItem = item;
            const auto pressed = adoptEvent(new CEventNodeListItemPressed(this, item));
            postListEvent(pressed.get());
        }
        handled = true;
    } else if (sender->getName() == uiNames().checkBox &&
               sender->isKindOf(kNodeTypeIdCheckBoxNode)) {
        // The checkbox must be a direct child of an element. The item's checked flag is updated
        // from the box before the event is posted.
        const int32_t owner = elementIndexOf(sender->getParent());
        if (owner >= 0) {
            const int32_t item = normalizeIndex(owner + m_topItem);
            const bool checked = static_cast<CheckBoxNode*>(sender)->isChecked();
            if (ListItem* entry = getItem(item)) entry->checked = checked;
            const auto changed =
                adoptEvent(new CEventNodeListItemCheckChanged(this, item, checked));
            postListEvent(changed.get());
            handled = true;
        }
    }
    if (m_selectedItem != selectedBefore || m_topItem != topBefore) postValueChanged(this);
    return handled;
}

// Claims the click notifications sent by element clones.
bool ListNode::OnPressAccepted(CEventNodeClickNotify* event) {
    const BaseNode* sender = event->getSender();
    return elementIndexOf(sender) >= 0 && sender != getPrevButton() && sender != getNextButton();
}

// An empty list yields 0; otherwise it wraps or clamps like normalizeIndex.
int32_t ListNode::selectableIndex(int32_t index) const {
    const int32_t count = getItemCount();
    if (count <= 0) return 0;
    return m_circular ? normalizeIndex(index) : clampInt(index, 0, count - 1);
}

bool ListNode::OnElementHovered(CEventNodeHoverEnterNotify* event) {
    // The hovered element is mapped to its item. The event returns true even in an empty list, so
    // the hover is consumed either way.
    const int32_t element = elementIndexOf(event->getTo());
    if (element < 0) return false;
    const int32_t item = selectableIndex(m_topItem + element);
    if (getItem(item) != nullptr) {
        const auto hovered = adoptEvent(new CEventNodeListItemHovered(this, item));
        postListEvent(hovered.get());
    }
    return true;
}

bool ListNode::OnElementUnhovered(CEventNodeHoverLeaveNotify* event) {
    // Mirrors the hover-enter handler for the element that the pointer left.
    const int32_t element = elementIndexOf(event->getFrom());
    if (element < 0) return false;
    const int32_t item = selectableIndex(m_topItem + element);
    if (getItem(item) != nullptr) {
        const auto left = adoptEvent(new CEventNodeListItemUnhovered(this, item));
        postListEvent(left.get());
    }
    return true;
}

bool ListNode::OnValueChanged(CEventNodeValueChanged* event) {
    SliderNode* slider = getSlider();
    if (slider == nullptr || event->getSender() != slider) return false;
    const int32_t selectedBefore = m_selectedItem;
    const int32_t topBefore = m_topItem;
    const float lines = std::trunc(slider->getValue());
    const int32_t line = lines >= 0.0f && lines <= static_cast<float>(kMaxListItems)
                             ? static_cast<int32_t>(lines)
                             : 0;
    const int32_t top = line * getScrollStep();
    scrollTo(top);
    if (m_selectWhileListing) setSelectedItem(top, false);
    if (m_selectedItem != selectedBefore || m_topItem != topBefore) postValueChanged(this);
    return true;
}

// Arrow keys move the selection along the layout. In grid-by-columns, Left and Right jump a whole
// column of m_rows items: with 4 rows, Left from item 5 selects item 1.
bool ListNode::onKeyDown(CEventKeyDown* event) {
    int32_t move = 0;
    const int32_t key = event->getVirtualKey();
    switch (m_orientation) {
        case kVertical:
            move = key == kVkUp ? -1 : key == kVkDown ? 1 : 0;
            break;
        case kHorizontal:
            move = key == kVkLeft ? -1 : key == kVkRight ? 1 : 0;
            break;
        case kGridByColumns:
            move = key == kVkLeft    ? -m_rows
                   : key == kVkRight ? m_rows
                   : key == kVkUp    ? -1
                   : key == kVkDown  ? 1
                                     : 0;
            break;
        default:
            move = key == kVkLeft    ? -1
                   : key == kVkRight ? 1
                   : key == kVkUp    ? -m_columns
                   : key == kVkDown  ? m_columns
                                     : 0;
            break;
    }
    // A non-circular list at its edge clamps back to the same item, so the key falls through to
    // ControlNode instead of being swallowed.
    if (move != 0 && normalizeIndex(m_selectedItem + move) != m_selectedItem) {
        setSelectedItem(normalizeIndex(m_selectedItem + move), true);
        return true;
    }
    return ControlNode::onKeyDown(event);
}

// Reacts only when the focus goes to the list itself (or to no node) and the list was not focused
// before. The selection is then re-applied with scrolling, which brings it into view and focuses
// its element.
bool ListNode::onFocusGained(CEventNodeFocusGained* event) {
    const bool own = event->getTo() == nullptr || event->getTo() == this;
    const bool wasFocused = isFocused();
    const bool handled = ControlNode::onFocusGained(event);
    if (own && !wasFocused && isFocused()) setSelectedItem(m_selectedItem, true);
    return handled;
}

// ---- ListNode: properties -----------------------------------------------------------------------

const PropertyTable& ListNode::getPropertyTable() const {
    // "Strings" uses lambdas because it converts between the items' first texts and a wide-string
    // array property.
    static const PropertyTable table(
        ControlNode::getPropertyTable(),
        {
            makePropertyAccessor<CPropertyDataInt, &ListNode::getSelectedIndex,
                                 &ListNode::setSelectedItemScrolling>("SelectedItem"),
            makePropertyAccessor<CPropertyDataInt, &ListNode::getTopItem, &ListNode::scrollTo>(
                "TopItem"),
            makePropertyAccessor<CPropertyDataInt, &ListNode::getItemCount,
                                 &ListNode::setItemsCount>("ItemsCount"),
            PropertyAccessor{
                string("Strings"),
                [](BaseNode* node, const RefPtr<IPropertyData>& value) {
                    static_cast<ListNode*>(node)->setStrings(getPropertyStringWArray(value));
                },
                [](RefPtr<IPropertyData>& out, const BaseNode* node) {
                    out =
                        makeStringWArrayProperty(static_cast<const ListNode*>(node)->getStrings());
                }},
            makePropertyAccessor<CPropertyDataInt, &ListNode::getSeparationItemIndex,
                                 &ListNode::setSeparationItemIndex>("SeparationItemIndex"),
            makePropertyAccessor<CPropertyDataFloat, &ListNode::getSeparatorWidth,
                                 &ListNode::setSeparatorWidth>("SeparatorWidth"),
        });
    return table;
}

// Calls ControlNode directly and writes the base list keys itself, each only when it differs from
// its default. The strings are written whenever any item exists, and the separator width only when
// it differs from zero by more than a tiny tolerance.
void ListNode::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    ControlNode::saveProperties(collection);
    if (m_selectedItem != 0) collection->setInt("SelectedItem", m_selectedItem);
    if (m_topItem != 0) collection->setInt("TopItem", m_topItem);
    if (getItemCount() != 0) collection->setInt("ItemsCount", getItemCount());
    if (!m_circular) collection->setBool("Circular", false);
    if (m_orientation != 0) collection->setInt("Orientation", m_orientation);
    if (m_selectWhileListing) collection->setBool("IsSelectWhileListingOn", true);
    if (getItemCount() > 0) collection->setStringWArray("Strings", getStrings());
    if (m_separationItemIndex >= 0)
        collection->setInt("SeparationItemIndex", m_separationItemIndex);
    if (std::fabs(m_separatorWidth) > 0.000001f)
        collection->setFloat("SeparatorWidth", m_separatorWidth);
}

void ListNode::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    BaseListNode::loadProperties(collection);
    RefPtr<IPropertyData> value;
    // The count is loaded before the selection and the top, so both are clamped against the loaded
    // count. The later "Strings" key may resize the items again through setItemsCount.
    if (findKey(*collection, "ItemsCount", value))
        setItemsCount(getPropertyValue<CPropertyDataInt>(value));
    if (findKey(*collection, "SelectedItem", value))
        setSelectedItem(getPropertyValue<CPropertyDataInt>(value), true);
    if (findKey(*collection, "TopItem", value)) scrollTo(getPropertyValue<CPropertyDataInt>(value));
    if (findKey(*collection, "Strings", value)) setStrings(getPropertyStringWArray(value));
    // The separator fields are assigned directly; they take effect at the next layoutElements.
    if (findKey(*collection, "SeparationItemIndex", value))
        m_separationItemIndex = getPropertyValue<CPropertyDataInt>(value);
    if (findKey(*collection, "SeparatorWidth", value))
        m_separatorWidth = getPropertyValue<CPropertyDataFloat>(value);
}

}  // namespace vyk
