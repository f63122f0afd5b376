// Feeds arbitrary bytes to the property collection reader as a whole XML file, writes what it
// read back with the XML writer and reads that again: the second read must hold one entry for
// every entry of the first that has a value, under the same name and type, nested collections
// included (entries of unknown types have no value and nothing to write), and the same value
// wherever the value's text is exact.
//   python3 fuzz/corpus/make_property_collection_seeds.py
//   property_collection_fuzzer -close_fd_mask=1 fuzz/corpus/property_collection
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyDataProperties.h"
#include "engine/core/RefCounted.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"

namespace {

using vyk::PropertyCollection;
using vyk::RefPtr;

void check(bool condition) {
    if (!condition) std::abort();
}

// Moves the reader onto the first element; false when the document has none.
bool toFirstElement(vyk::CXMLReader& reader) {
    while (reader.read()) {
        if (reader.getNodeType() == vyk::XmlNodeType::Element) return true;
    }
    return false;
}

// The indices of the entries that hold a value, in order.
std::vector<int32_t> entriesWithValue(const PropertyCollection& collection) {
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < collection.getCount(); ++i) {
        if (collection.getAt(i)) indices.push_back(i);
    }
    return indices;
}

// Values whose text holds them exactly (floats are written with fewer digits than they carry).
bool hasExactText(int32_t typeId) {
    switch (typeId) {
        case vyk::kPropertyTypeInt:
        case vyk::kPropertyTypeBool:
        case vyk::kPropertyTypeColor:
        case vyk::kPropertyTypeString:
        case vyk::kPropertyTypeStringW:
            return true;
        default:
            return false;
    }
}

// Read holds the entries of original that have a value, in order, with the same names and
// types, down through nested collections.
void checkSameEntries(const PropertyCollection& original, const PropertyCollection& read) {
    const std::vector<int32_t> kept = entriesWithValue(original);
    check(static_cast<size_t>(read.getCount()) == kept.size());
    for (int32_t i = 0; i < read.getCount(); ++i) {
        const int32_t from = kept[static_cast<size_t>(i)];
        check(read.getNameAt(i) == original.getNameAt(from));
        const RefPtr<vyk::IPropertyData> value = read.getAt(i);
        check(value && value->getTypeId() == original.getAt(from)->getTypeId());
        if (hasExactText(value->getTypeId())) check(value->equals(*original.getAt(from)));
        const RefPtr<PropertyCollection> nested = vyk::getPropertyCollection(value);
        if (nested) checkSameEntries(*vyk::getPropertyCollection(original.getAt(from)), *nested);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;

    // A block of exactly the input's size, so that any over-read is reported.
    auto* block = new uint8_t[size == 0 ? 1 : size];
    if (size > 0) std::memcpy(block, data, size);
    auto* file = new vyk::CMemoryFile(block, static_cast<int32_t>(size), u"fuzz.xml", true);
    auto reader = RefPtr<vyk::CXMLReader>::adopt(new vyk::CXMLReader(file));
    file->drop();
    if (!toFirstElement(*reader)) return 0;

    auto first = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    first->readXml(reader.get(), false, vyk::stringw());
    // Every entry takes at least one element of the input.
    check(static_cast<size_t>(first->getCount()) <= size);
    for (int32_t i = 0; i < first->getCount(); ++i) {
        check(!first->getNameAt(i).empty());
        check(first->indexOf(first->getNameAt(i)) >= 0);
    }

    auto written = RefPtr<vyk::CVirtualFile>::adopt(new vyk::CVirtualFile(u"round.xml", 4096));
    {
        auto writer = RefPtr<vyk::CXMLWriter>::adopt(new vyk::CXMLWriter(written.get()));
        check(first->writeXml(writer.get(), true, vyk::stringw(), true));
    }
    written->seek(0);
    auto again = RefPtr<vyk::CXMLReader>::adopt(new vyk::CXMLReader(written.get()));
    check(toFirstElement(*again));
    auto second = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    check(second->readXml(again.get(), true, vyk::stringw()));
    checkSameEntries(*first, *second);
    return 0;
}
