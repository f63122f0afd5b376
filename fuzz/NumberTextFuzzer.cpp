// Feeds arbitrary bytes to the number readers as narrow and as wide zero-terminated text and
// checks that no reader reports an end outside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/NumberText.h"

namespace {

template <class C>
void checkEnd(const C* text, size_t length, const C* end) {
    if (end < text || end > text + length) std::abort();
}

void fuzzNarrow(const uint8_t* data, size_t size) {
    std::vector<char> buffer(data, data + size);
    buffer.push_back(0);
    const char* text = buffer.data();
    const size_t length = std::strlen(text);

    const char* end = nullptr;
    vyk::parseHex(text, &end);
    checkEnd(text, length, end);
    vyk::parseInt(text, &end);
    checkEnd(text, length, end);
    vyk::parseDigitsAsFloat(text, &end);
    checkEnd(text, length, end);
    float value = 0.0f;
    checkEnd(text, length, vyk::parseFloat(text, value));

    const vyk::array<int32_t> numbers = vyk::parseIntList(text);
    // Every number needs at least one character of its own.
    if (numbers.size() > length) std::abort();
}

void fuzzWide(const std::vector<char16_t>& buffer) {
    const char16_t* text = buffer.data();
    size_t length = 0;
    while (text[length] != 0)
        ++length;

    const char16_t* end = nullptr;
    vyk::parseHexW(text, &end);
    checkEnd(text, length, end);
    vyk::parseIntW(text, &end);
    checkEnd(text, length, end);
    vyk::parseDigitsAsFloatW(text, &end);
    checkEnd(text, length, end);
    float value = 0.0f;
    checkEnd(text, length, vyk::parseFloatW(text, value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzNarrow(data, size);
    // Each byte widened, so the narrow seeds read the same way as wide text...
    std::vector<char16_t> widened(data, data + size);
    widened.push_back(0);
    fuzzWide(widened);
    // ...and byte pairs as little-endian code units, to reach characters above 0xFF.
    std::vector<char16_t> units(size / 2 + 1, 0);
    for (size_t i = 0; i + 1 < size; i += 2) {
        units[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    }
    fuzzWide(units);
    return 0;
}
