// Feeds arbitrary bytes to the XML reader as a whole file, and the same bytes as UTF-16 text
// through the writer and back through the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/io/MemoryFile.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"

namespace {

void readDocument(const uint8_t* data, size_t size) {
    // A block of exactly the input's size, so that any over-read is reported.
    auto* block = new uint8_t[size == 0 ? 1 : size];
    if (size > 0) std::memcpy(block, data, size);
    auto* file = new vyk::CMemoryFile(block, static_cast<int32_t>(size), u"fuzz.xml", true);
    vyk::CXMLReader reader(file);
    file->drop();

    // Every node consumes at least one character, and no text grows beyond the input's length
    // (entities only shrink it).
    size_t nodes = 0;
    while (reader.read()) {
        if (++nodes > size) std::abort();
        if (reader.getNodeName().size() > size) std::abort();
        const uint32_t count = reader.getAttributeCount();
        for (uint32_t i = 0; i <= count; ++i) {
            const vyk::stringw& name = reader.getAttributeName(i);
            if (reader.getAttributeValue(i).size() > size) std::abort();
            if (i == count && !name.empty()) std::abort();
            reader.getAttributeValue(name);
            reader.getAttributeValueAsInt(i, 7);
            reader.getAttributeValueAsFloat(name, 1.0f);
        }
    }
    if (reader.read()) std::abort();
}

// Whatever text the writer is given comes back unchanged from the reader.
void roundTrip(const uint8_t* data, size_t size) {
    vyk::stringw text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const auto c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        text.appendChar(c == 0 ? u'x' : c);
    }
    // Short runs of plain whitespace between tags are skipped by design.
    if (text.size() < 3) text.append(vyk::stringw(u"end"));

    auto* file = new vyk::CVirtualFile(u"round.xml", 256);
    {
        vyk::CXMLWriter writer(file);
        writer.writeXMLHeader();
        writer.writeElement(u"a", false, u"v", text.c_str());
        writer.writeText(text.c_str());
        writer.writeClosingTag(u"a");
    }
    file->seek(0, false);
    vyk::CXMLReader reader(file);
    file->drop();

    if (!reader.read() || reader.getNodeType() != vyk::XmlNodeType::Other) std::abort();
    if (!reader.read() || reader.getNodeType() != vyk::XmlNodeType::Element) std::abort();
    if (!(reader.getAttributeValue(u"v") == text)) std::abort();
    if (!reader.read() || reader.getNodeType() != vyk::XmlNodeType::Text) std::abort();
    if (!(reader.getNodeData() == text)) std::abort();
    if (!reader.read() || reader.getNodeType() != vyk::XmlNodeType::ElementEnd) std::abort();
    if (reader.read()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    readDocument(data, size);
    roundTrip(data, size);
    return 0;
}
