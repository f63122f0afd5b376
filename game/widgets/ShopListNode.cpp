/*
 * Runs the shop carousel on top of the engine list. Items live in m_items, and a row of element
 * clones, as many as template widths fit, shows the items from m_topItem onward, wrapping round
 * the ring. refreshElements pushes each item's template name, parts and enabled state into its
 * element. The previous and next buttons turn the ring by one item, and presses or hovers on
 * elements are posted upward as messages carrying the wrapped item index.
 */
#include "game/widgets/ShopListNode.h"

#include <algorithm>
#include <cmath>

#include "engine/core/NodeEvents.h"
#include "engine/scene/NodeState.h"
#include "engine/ui/UiHelpers.h"
#include "engine/video/AtlasTexture.h"
#include "game/widgets/ShopListMessages.h"
#include "game/widgets/WidgetProperties.h"

namespace velmora {

using namespace vyk;

namespace {

// How many template widths fit into the list: at least one, so that a template without width
// (which would divide by zero) still shows an offer, and at most the element limit.
int32_t elementsThatFit(float extent, float cell) {
    if (!(cell > 0.0f)) return 1;
    // A list 500 wide with 120-wide elements gets trunc(4.17) = 4 elements. A NaN extent fails the
    // next check and gives 1.
    const float cells = std::trunc(extent / cell);
    if (!(cells >= 1.0f)) return 1;
    if (cells > static_cast<float>(kMaxListElements)) return kMaxListElements;
    return static_cast<int32_t>(cells);
}

void postItemMessage(BaseNode* list, CEvent* message) {
    // Adopting takes over the reference the new message was created with, so the message is
    // released when keep goes out of scope after posting.
    const RefPtr<CEvent> keep = RefPtr<CEvent>::adopt(message);
    list->postEventToParent(kDispatchOwnThenParent, message);
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GShopListNode, kNodeTypeIdControlNode)

GShopListNode::GShopListNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : BaseListNode(key, parent, sceneManager) {}

GShopListNode::~GShopListNode() {
    // Detaches the update hook that collectRenderables attaches.
    GUpdatable::setUpdater(nullptr);
}

int32_t GShopListNode::wrap(int32_t index) const {
    const int32_t count = getItemCount();
    if (count <= 0) return 0;
    // In C++ the remainder of a negative index is negative, so -1 with 5 items gives -1 and then
    // 4. Without items, every index maps to 0.
    const int32_t wrapped = index % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}

// ---- items ------------------------------------------------------------------------------------

void GShopListNode::setItemsCount(int32_t count) {
    // A negative count gives no items, and larger counts stop at kMaxListItems. The top item is
    // wrapped again, so a top item of 6 with a new count of 4 becomes 2.
    m_items.resize(static_cast<size_t>(std::clamp(count, 0, kMaxListItems)));
    m_topItem = wrap(m_topItem);
    refreshElements();
}

void GShopListNode::setItemImage(int32_t item, int32_t imageNumber, CAtlasTexture* image) {
    ListItem* entry = getItem(item);
    // The image slot is bounded by kMaxListItems as well. The slot array grows to reach the slot,
    // and any slots added before it are default-constructed.
    if (entry == nullptr || imageNumber < 0 || imageNumber >= kMaxListItems) return;
    if (entry->images.size() <= static_cast<size_t>(imageNumber))
        entry->images.resize(static_cast<size_t>(imageNumber) + 1);
    entry->images[static_cast<size_t>(imageNumber)] = RefPtr<CAtlasTexture>::share(image);
}

void GShopListNode::setItemData(int32_t item, int32_t data) {
    if (ListItem* entry = getItem(item)) entry->data = data;
}

void GShopListNode::setItemEnabled(int32_t item, bool enabled) {
    if (ListItem* entry = getItem(item)) entry->enabled = enabled;
}

void GShopListNode::setItemObject(int32_t item, IRefCounted* object) {
    if (ListItem* entry = getItem(item)) entry->userObject = RefPtr<IRefCounted>::share(object);
}

IRefCounted* GShopListNode::getItemObject(int32_t item) const {
    const ListItem* entry = getItem(item);
    return entry != nullptr ? entry->userObject.get() : nullptr;
}

void GShopListNode::setTopItem(int32_t index) {
    m_topItem = wrap(index);
    refreshElements();
}

void GShopListNode::setStrings(const array<stringw>& strings) {
    setItemsCount(static_cast<int32_t>(std::min<uint32_t>(strings.size(), kMaxListItems)));
    for (int32_t i = 0; i < getItemCount(); ++i)
        setItemText(i, 0, strings[static_cast<uint32_t>(i)]);
    // setItemsCount already refreshed, but before the texts were set; this refresh shows them.
    refreshElements();
}

// ---- elements ---------------------------------------------------------------------------------

int32_t GShopListNode::getElementIndex(int32_t item) const {
    int32_t index = item - m_topItem;
    // With 10 items and top item 8, item 1 gives 1 - 8 + 10 = 3. An index past the last element
    // gives -1.
    if (index < 0) index += getItemCount();
    return index < getElementCount() ? index : -1;
}

void GShopListNode::instantiateTemplate() {
    // Without a scene manager nothing is built. Otherwise the steps run in order: the base builds
    // the template, the container takes the template's states, the element parts are found, and
    // then clones are made and filled.
    if (getSceneManager() == nullptr) return;
    BaseListNode::instantiateTemplate();
    copyContainerStates();
    findElementParts();
    rebuildElements();
    refreshElements();
}

void GShopListNode::copyContainerStates() {
    BaseNode* container = getElementContainer();
    // Old states are released first, so a template without an "Elements" node leaves the container
    // with no states.
    container->releaseStates();
    const ControlNode* root = getTemplateRoot();
    const BaseNode* pattern = root != nullptr ? root->findChild(NameId("Elements"), 1) : nullptr;
    if (pattern == nullptr) return;
    for (const auto& entry : pattern->getStates()) {
        NodeState* copy = entry.value->clone();
        container->addState(copy);
        copy->drop();
    }
}

void GShopListNode::rebuildElements() {
    const BaseNode* element = getElementTemplate();
    cloneElements(element != nullptr ? elementsThatFit(getBounds().x, element->getBounds().x) : 0);
    layoutElements();
}

void GShopListNode::layoutElements() {
    const BaseNode* element = getElementTemplate();
    if (element == nullptr) return;
    const vector3d origin = element->getPosition();
    const float width = element->getBounds().x;
    for (int32_t i = 0; i < getElementCount(); ++i)
        getElement(i)->setPosition(origin + vector3d(static_cast<float>(i) * width, 0.0f, 0.0f));
}

void GShopListNode::refreshElements() {
    const int32_t count = getItemCount();
    const int32_t n = getElementCount();
    for (int32_t i = 0; i < n; ++i) {
        BaseNode* element = getElement(i);
        // Elements past the item count are hidden. For the rest, i < count keeps top + i below
        // twice the count, so one subtraction wraps it: 5 items, top item 3 and 4 elements show
        // items 3, 4, 0 and 1.
        element->setVisible(i < count);
        if (i >= count) continue;
        int32_t b = m_topItem + i;
        if (b >= count) b -= count;
        const ListItem* item = getItem(b);
        ControlNode* control = kindCast<ControlNode>(element);
        if (control != nullptr) control->setTemplateName(NameId::fromId(item ? item->data : -1));
        showItemParts(element, item);
        if (control != nullptr) control->setEnabled(item != nullptr && item->enabled);
    }
    layoutElements();
}

// ---- input ------------------------------------------------------------------------------------

bool GShopListNode::OnButtonPressed(CEventNodeControlSignal* event) {
    BaseNode* sender = event->getSender();
    if (sender == nullptr) return false;
    if (sender == getPrevButton() || sender == getNextButton()) {
        // The buttons turn the ring by one item in either direction, wrapping through setTopItem,
        // and the event is consumed.
        setTopItem(sender == getPrevButton() ? m_topItem - 1 : m_topItem + 1);
        return true;
    }
    const int32_t element = elementIndexOf(sender);
    if (element < 0) return false;
    // An element press is consumed even without items. The message carries the element index plus
    // the top item, wrapped.
    if (getItemCount() > 0)
        postItemMessage(this, new GShopItemPressedMessage(wrap(element + m_topItem)));
    return true;
}

bool GShopListNode::OnElementHovered(CEventNodeHoverEnterNotify* event) {
    const int32_t element = elementIndexOf(event->getTo());
    if (element < 0) return false;
    if (getItemCount() > 0)
        postItemMessage(this, new GShopItemHoveredMessage(wrap(element + m_topItem)));
    return true;
}

bool GShopListNode::OnPressAccepted(CEventNodeClickNotify* event) {
    const BaseNode* sender = event->getSender();
    // Only presses on elements count; the previous and next buttons are excluded even if
    // elementIndexOf matches them.
    return elementIndexOf(sender) >= 0 && sender != getPrevButton() && sender != getNextButton();
}

bool GShopListNode::onFocusGained(CEventNodeFocusGained*) {
    return false;
}

bool GShopListNode::OnUpdate(int32_t) {
    return true;
}

void GShopListNode::collectRenderables(RenderList& list) {
    BaseListNode::collectRenderables(list);
    CTimerManager* updater = sceneUpdater(this);
    if (updater != getUpdater()) GUpdatable::setUpdater(updater);
}

// ---- copies and properties --------------------------------------------------------------------

const auto& GShopListNode::properties() {
    using Self = GShopListNode;
    static const auto declared = declareNodeProperties(
        nodeProperty<CPropertyDataInt, &Self::getTopItem, &Self::setTopItem>("TopItem", 0)
            .notCopied(),
        // Written when there are items.
        nodeProperty<StringWArrayPropertyValue, &Self::getStrings, &Self::setStrings>(
            "Strings", array<stringw>())
            .notCopied(),
        // Texts are copied, images and offers shared; the top item is taken as it is.
        copyStep<Self>([](Self& node, const Self& source) {
            node.m_topItem = source.m_topItem;
            node.m_items = source.m_items;
        }));
    return declared;
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GShopListNode, ControlNode)

}  // namespace velmora
