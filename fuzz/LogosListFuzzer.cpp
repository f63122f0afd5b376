// Feeds arbitrary bytes to the logos list reader as a whole XML file and to the link-file
// parser; any over-read or crash is the finding.
//   logos_list_fuzzer fuzz/corpus/logos_list
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/RefCounted.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/XMLReader.h"
#include "game/base/LinkFile.h"
#include "game/base/LogosList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    auto* file = new vyk::CMemoryFile(bytes.data(), static_cast<int32_t>(bytes.size()),
                                      vyk::stringw(u"logos/Logos.xml"), false);
    auto reader = vyk::RefPtr<vyk::CXMLReader>::adopt(new vyk::CXMLReader(file));
    file->drop();
    auto list = vyk::RefPtr<velmora::GLogosList>::adopt(new velmora::GLogosList());
    list->load(reader.get());
    vyk::string text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0) text.appendChar(static_cast<char>(data[i]));
    }
    if (velmora::findLinkUrl(text).size() > text.size()) std::abort();
    return 0;
}
