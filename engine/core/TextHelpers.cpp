/*
 * Converts between numbers or NameId lists and display text: durations become two-digit minutes
 * and seconds, integers get grouped digits, and name lists are joined or split on ';'. Each
 * function builds its result in a fresh stringw or array and keeps no state between calls.
 */
#include "engine/core/TextHelpers.h"

namespace vyk {

namespace {

// Always writes exactly two digits, so value must be 0 to 99; both callers reduce it modulo 60
// first.
void appendTwoDigits(stringw& text, uint32_t value) {
    text.appendChar(static_cast<char16_t>(u'0' + value / 10));
    text.appendChar(static_cast<char16_t>(u'0' + value % 10));
}

}  // namespace

stringw formatTimeMinSec(uint32_t milliseconds) {
    stringw text;
    appendTwoDigits(text, (milliseconds / 60000) % 60);
    text.appendChar(u':');
    appendTwoDigits(text, (milliseconds / 1000) % 60);
    return text;
}

stringw formatIntGrouped(int32_t value, char16_t separator) {
    if (separator == 0 || (value >= -999 && value <= 999)) return stringw::fromInt(value);

    // Unsigned negation also gives the magnitude of the most negative value.
    const bool negative = value < 0;
    const uint32_t magnitude =
        negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    const stringw digits = stringw::fromUnsigned(magnitude);
    const uint32_t digitCount = digits.size();

    char16_t buffer[16];  // at most 10 digits, 3 separators and a sign
    // Example: 1234567 has 7 digits and (7 - 1) / 3 = 2 separators, so the length is 9; -1000
    // gives 4 + 1 + 1 = 6, as in "-1 000".
    const uint32_t length = digitCount + (digitCount - 1) / 3 + (negative ? 1 : 0);
    uint32_t out = length;
    // Fills the buffer from its end with the least significant digit first, putting a separator
    // before every third digit; when the loop ends, out sits on the sign slot or at 0.
    for (uint32_t i = 0; i < digitCount; ++i) {
        if (i != 0 && i % 3 == 0) buffer[--out] = separator;
        buffer[--out] = digits[digitCount - 1 - i];
    }
    if (negative) buffer[--out] = u'-';

    stringw text;
    text.assign(buffer, static_cast<int32_t>(length));
    return text;
}

stringw joinNameIds(const array<NameId>& names) {
    stringw text;
    for (uint32_t i = 0; i < names.size(); ++i) {
        if (i != 0) text.appendChar(u';');
        // The narrow name text is widened through the stringw constructor, which sign-extends each
        // byte.
        text.append(stringw(names[i].getString().c_str()));
    }
    return text;
}

array<NameId> splitNameIds(const string& text, bool skipEmpty) {
    array<NameId> names;
    const uint32_t length = text.size();
    uint32_t start = 0;
    // Runs one index past the end so that the last part is also cut: the text after the final ';',
    // or the whole text when there is no ';'.
    for (uint32_t i = 0; i <= length; ++i) {
        if (i < length && text[i] != ';') continue;
        string part = text.subString(static_cast<int32_t>(start), static_cast<int32_t>(i - start));
        part.trim();
        start = i + 1;
        if (part.empty() && skipEmpty) continue;
        names.push_back(NameId(part));
    }
    return names;
}

}  // namespace vyk
