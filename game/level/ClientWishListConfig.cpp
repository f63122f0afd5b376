/*
 * Reads, writes and copies a client's wish list tree: a ClientWishList root element holding nested
 * Resource elements, each with a Name and a Filter and an optional AdditionalItems block. read
 * walks the XML with a stack of open nodes and attaches each child through addChild, which sets
 * the child's parent pointer. The destructor clears those pointers in the children. write recurses
 * and picks the element name from whether the node has a parent. clone copies the fields and
 * rebuilds the children with the same addChild rule.
 */
#include "engine/core/Logger.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "game/level/ObjectConfigs.h"

namespace velmora {

namespace {

using vyk::CXMLReader;
using vyk::XmlNodeType;

// The position of each text is the WishListFilter value it stands for; both lookups below rely on
// this order and on the count of 5.
constexpr const char16_t* kFilterNames[] = {u"Sequental", u"Any", u"Any1", u"Any2", u"Any3"};

// A missing or unknown Filter attribute reads as Sequental.
void readNodeAttributes(const CXMLReader* reader, ClientWishListConfig& node) {
    node.Name = readNameAttribute(reader, u"Name");
    node.Filter = wishListFilterFromName(reader->getAttributeValue(u"Filter"));
}

void readItems(CXMLReader* reader, array<AdditionalItem>& out) {
    forEachChildElement(reader, u"AdditionalItems", [&] {
        if (!isElement(reader, u"I")) return;
        AdditionalItem item;
        item.name = readNameAttribute(reader, u"Name");
        item.modifications = readIntListAttribute(reader, u"Modifications");
        item.timeRange = readIntPairAttribute(reader, u"TimeRange");
        item.probability = reader->getAttributeValueAsFloat(u"Probability", 0.0f);
        out.push_back(item);
    });
}

}  // namespace

// Unknown text falls back to Sequental, the same value write leaves out, so it writes back without
// a Filter attribute.
WishListFilter wishListFilterFromName(const stringw& name) {
    for (int32_t i = 0; i < 5; ++i) {
        if (name.equalsChars(kFilterNames[i])) return static_cast<WishListFilter>(i);
    }
    return WishListFilter::Sequental;
}

// An out-of-range value writes the first name rather than indexing past the table.
const char16_t* wishListFilterName(WishListFilter filter) {
    const auto index = static_cast<int32_t>(filter);
    return index >= 0 && index < 5 ? kFilterNames[index] : kFilterNames[0];
}

// Other holders may keep a child alive after its parent is gone, so the back pointer is cleared to
// keep it from pointing at freed memory.
ClientWishListConfig::~ClientWishListConfig() {
    for (const RefPtr<ClientWishListConfig>& child : m_children)
        child->m_parent = nullptr;
}

// A null child or one that already has a parent is ignored, so a node never sits in two trees and
// the first parent keeps it.
void ClientWishListConfig::addChild(const RefPtr<ClientWishListConfig>& child) {
    if (!child || child->m_parent != nullptr) return;
    child->m_parent = this;
    m_children.push_back(child);
}

// Nesting is followed with a stack of open nodes rather than by recursion, and cut at kMaxDepth.
RefPtr<ClientWishListConfig> ClientWishListConfig::read(CXMLReader* reader) {
    // The root's attributes come from the element the reader is on. An empty element yields a root
    // with no children and reads nothing further.
    auto root = RefPtr<ClientWishListConfig>::adopt(new ClientWishListConfig());
    readNodeAttributes(reader, *root);
    if (reader->isEmptyElement()) return root;
    const stringw rootName = reader->getNodeName();
    array<ClientWishListConfig*> open;
    open.push_back(root.get());
    bool warned = false;
    while (reader->read()) {
        // The top of the stack receives new children. Only the root's own end tag stops the loop;
        // a Resource end tag pops one level, and other end tags are passed over.
        ClientWishListConfig* current = open[open.size() - 1];
        const bool atRoot = open.size() == 1;
        if (reader->getNodeType() == XmlNodeType::ElementEnd) {
            if (atRoot && reader->getNodeName() == rootName) break;
            if (!atRoot && reader->getNodeName().equalsChars(u"Resource"))
                open.erase(open.size() - 1);
            continue;
        }
        if (reader->getNodeType() != XmlNodeType::Element) continue;
        if (reader->getNodeName().equalsChars(u"AdditionalItems")) {
            readItems(reader, current->AdditionalItems);
        } else if (reader->getNodeName().equalsChars(u"Resource")) {
            // The stack size counts the root. Once it reaches kMaxDepth, the whole Resource
            // subtree is skipped, and the warning is logged only once per read.
            if (static_cast<int32_t>(open.size()) >= kMaxDepth) {
                if (!warned) {
                    string line("Wish list ");
                    line.append(root->Name.getString());
                    line.appendChars(" nests too deep; the deeper entries are skipped");
                    vyk::getLogger()->logNarrow(line, vyk::kLogWarning);
                    warned = true;
                }
                vyk::skipToElementEnd(reader);
                continue;
            }
            auto child = RefPtr<ClientWishListConfig>::adopt(new ClientWishListConfig());
            readNodeAttributes(reader, *child);
            current->addChild(child);
            // An empty Resource has no end tag to pop it, so it is attached but never opened.
            if (!reader->isEmptyElement()) open.push_back(child.get());
        }
    }
    return root;
}

void ClientWishListConfig::write(vyk::CXMLWriter* writer) const {
    if (writer == nullptr) return;
    // Only a root writes ClientWishList. Children write Resource, which is the element read
    // expects below the root.
    const char16_t* element = m_parent == nullptr ? u"ClientWishList" : u"Resource";
    const stringw name(Name.getString().c_str());
    // A node with no children and no items becomes one self-closing element and returns early.
    const bool empty = m_children.empty() && AdditionalItems.empty();
    writer->writeElement(
        element, empty, Name.isEmpty() ? nullptr : u"Name", Name.isEmpty() ? nullptr : name.c_str(),
        Filter == WishListFilter::Sequental ? nullptr : u"Filter", wishListFilterName(Filter));
    writer->writeLineBreak();
    if (empty) return;
    for (const RefPtr<ClientWishListConfig>& child : m_children)
        child->write(writer);
    if (!AdditionalItems.empty()) {
        writer->writeElement(u"AdditionalItems", false);
        writer->writeLineBreak();
        for (const AdditionalItem& item : AdditionalItems) {
            const stringw itemName(item.name.getString().c_str());
            stringw modifications;
            // Modifications are joined with ';', for example 1, 3 → "1;3", which the int-list
            // reader splits again.
            for (uint32_t i = 0; i < item.modifications.size(); ++i) {
                if (i > 0) modifications.appendChar(u';');
                modifications.appendInt(item.modifications[i]);
            }
            const stringw range = formatIntPair(item.timeRange.first, item.timeRange.second);
            const stringw probability = formatTrimmedFloat(item.probability);
            writer->writeElement(u"I", true, u"Name", itemName.c_str(), u"Modifications",
                                 modifications.c_str(), u"TimeRange", range.c_str(), u"Probability",
                                 probability.c_str());
            writer->writeLineBreak();
        }
        writer->writeClosingTag(u"AdditionalItems");
        writer->writeLineBreak();
    }
    writer->writeClosingTag(element);
    writer->writeLineBreak();
}

// A deep copy that also carries ServiceTime, so a copied order keeps its service progress. Fresh
// copies have no parent, so each one attaches.
RefPtr<ClientWishListConfig> ClientWishListConfig::clone() const {
    auto copy = RefPtr<ClientWishListConfig>::adopt(new ClientWishListConfig());
    copy->Name = Name;
    copy->Filter = Filter;
    copy->AdditionalItems = AdditionalItems;
    copy->ServiceTime = ServiceTime;
    for (const RefPtr<ClientWishListConfig>& child : m_children)
        copy->addChild(child->clone());
    return copy;
}

}  // namespace velmora
