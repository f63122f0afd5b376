/*
 * Measures the engine's XML reader over a generated document of about four million characters. The
 * document is stored either one byte per character or as UTF-16 with a byte-order mark. Each
 * iteration wraps the bytes in a memory file and reads every node. Throughput is reported in
 * encoded bytes, so the UTF-16 case counts about twice the bytes for the same text.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/io/MemoryFile.h"
#include "engine/io/XMLReader.h"

namespace {

// A scene-like document of about targetBytes characters: nested elements with attributes, text
// with entities, comments, and tab-indented lines.
std::u16string makeDocument(size_t targetBytes) {
    std::u16string doc = u"<?xml version=\"1.0\"?>\r\n<Scene Name=\"Bench\">\r\n";
    // Stops at the first block that reaches targetBytes, so the size is counted in UTF-16 units
    // and overshoots by less than one block.
    for (int i = 0; doc.size() < targetBytes; ++i) {
        // Element names cycle from NodeA to NodeZ.
        const std::u16string n = std::u16string(u"Node") + char16_t(u'A' + i % 26);
        doc += u"\t<" + n + u" Position=\"12.5, 40\" Color=\"ff8040c0\" Visible=\"1\">\r\n";
        doc += u"\t\t<Label Text=\"Caf\u00e9 &amp; \u20ac &lt;5&gt;\" Size=\"24\" />\r\n";
        doc += u"\t\t<!-- comment " + n + u" -->\r\n";
        doc += u"\t\t<Text>Some text &quot;quoted&quot; here</Text>\r\n";
        doc += u"\t</" + n + u">\r\n";
    }
    doc += u"</Scene>\r\n";
    return doc;
}

std::vector<uint8_t> encode(const std::u16string& doc, bool utf16) {
    std::vector<uint8_t> out;
    if (utf16) {
        // FF FE marks little-endian UTF-16, matching the low-then-high byte order written below.
        out = {0xFF, 0xFE};
        for (char16_t c : doc) {
            out.push_back(static_cast<uint8_t>(c & 0xFF));
            out.push_back(static_cast<uint8_t>(c >> 8));
        }
    } else {
        // Writes one byte per unit, its low byte, with no byte-order mark.
        for (char16_t c : doc)
            out.push_back(static_cast<uint8_t>(c));
    }
    return out;
}

// A full walk touches every node's name or data and every attribute's name and value, as the
// scene and property readers do; the plain walk only counts.
void readAll(benchmark::State& state, bool utf16, bool fullWalk = false) {
    std::vector<uint8_t> bytes = encode(makeDocument(4u << 20), utf16);
    for (auto _ : state) {
        auto* file = new vyk::CMemoryFile(bytes.data(), static_cast<int32_t>(bytes.size()),
                                          u"bench.xml", false);
        vyk::CXMLReader reader(file);
        // The local reference is given up once the reader has the file.
        file->drop();
        int64_t nodes = 0;
        while (reader.read()) {
            const uint32_t count = reader.getAttributeCount();
            // The plain walk counts each node plus its attributes, enough to force every read.
            nodes += count + 1;
            if (!fullWalk) continue;
            nodes += reader.getNodeName().size();
            for (uint32_t i = 0; i < count; ++i)
                nodes += reader.getAttributeName(i).size() + reader.getAttributeValue(i).size();
        }
        benchmark::DoNotOptimize(nodes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}

void BM_XMLReader8Bit(benchmark::State& state) {
    readAll(state, false);
}
BENCHMARK(BM_XMLReader8Bit)->Unit(benchmark::kMillisecond);

void BM_XMLReaderUtf16(benchmark::State& state) {
    readAll(state, true);
}
BENCHMARK(BM_XMLReaderUtf16)->Unit(benchmark::kMillisecond);

void BM_XMLReaderFullWalk8Bit(benchmark::State& state) {
    readAll(state, false, true);
}
BENCHMARK(BM_XMLReaderFullWalk8Bit)->Unit(benchmark::kMillisecond);

}  // namespace
