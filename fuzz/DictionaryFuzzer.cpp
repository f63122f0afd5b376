// Feeds arbitrary bytes to the dictionary reader as a whole XML file, then expands and formats
// texts made from the same bytes (so that the keys the file names get looked up) and checks that
// no result outgrows one level of replacement.
//   python3 fuzz/corpus/make_dictionary_seeds.py
//   dictionary_fuzzer fuzz/corpus/dictionary
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/content/Dictionary.h"
#include "engine/core/RefCounted.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/XMLReader.h"

namespace {

using vyk::stringw;

// Keys and arguments looked at per input; enough to reach every seed's entries.
constexpr size_t kMaxPieces = 16;

void check(bool condition) {
    if (!condition) std::abort();
}

// Each byte as one character, zeros left out (texts end at a zero).
stringw widened(const uint8_t* data, size_t size) {
    stringw text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0) text.appendChar(static_cast<char16_t>(data[i]));
    }
    return text;
}

// The runs between '"' signs: the attribute values of the document, keys among them.
std::vector<stringw> quotedPieces(const stringw& text) {
    std::vector<stringw> pieces;
    int32_t start = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(text.size()) && pieces.size() < kMaxPieces; ++i) {
        if (text[i] != u'"') continue;
        if (start >= 0) {
            pieces.push_back(text.subString(start, i - start));
            start = -1;
        } else {
            start = i + 1;
        }
    }
    return pieces;
}

// One level of replacement: each reference (two characters at least) gives at most the longest
// text of the dictionary, and every text came from the input.
void checkExpanded(const vyk::CDictionary& dictionary, const stringw& text, size_t inputSize) {
    const stringw result = dictionary.expandText(text);
    const uint64_t references = text.size() / 2;
    check(result.size() <= text.size() + references * inputSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;

    // A block of exactly the input's size, so that any over-read is reported.
    auto* block = new uint8_t[size == 0 ? 1 : size];
    if (size > 0) std::memcpy(block, data, size);
    auto* file = new vyk::CMemoryFile(block, static_cast<int32_t>(size), u"fuzz.xml", true);
    auto reader = vyk::RefPtr<vyk::CXMLReader>::adopt(new vyk::CXMLReader(file));
    file->drop();

    auto dictionary = vyk::RefPtr<vyk::CDictionary>::adopt(new vyk::CDictionary());
    check(dictionary->readXml(reader.get()));
    // Every entry takes at least one element of the input.
    check(dictionary->getEntryCount() <= size);

    const stringw text = widened(data, size);
    checkExpanded(*dictionary, text, size);
    // The tail alone, so that short references are not lost behind an unclosed '%' early on.
    const int32_t tail = std::min<int32_t>(64, static_cast<int32_t>(text.size()));
    checkExpanded(*dictionary, text.subString(static_cast<int32_t>(text.size()) - tail, tail),
                  size);

    const std::vector<stringw> pieces = quotedPieces(text);
    const stringw none;
    for (size_t i = 0; i < pieces.size(); ++i) {
        checkExpanded(*dictionary, pieces[i], size);
        const vyk::string key(pieces[i].c_str());
        const stringw& arg = pieces[(i + 1) % pieces.size()];
        const stringw stored = dictionary->getText(key);
        const stringw formatted = dictionary->formatText(key, arg, none, arg, text);
        // At most four placeholders are replaced.
        check(formatted.size() <= stored.size() + 2 * arg.size() + text.size());
        // A missing key shows as itself between '%' signs, so it never reads as longer.
        check(stored.size() <= size + 2);
    }
    return 0;
}
