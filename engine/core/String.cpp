/*
 * Implements the shared string template for narrow char (string) and char16_t (stringw), plus the
 * conversions between the two. Each string owns a heap buffer of m_allocated characters, of which
 * m_used are in use; the last one in use is the terminator, so the text length is m_used - 1.
 * Writes whose source may be the string's own buffer keep that source readable until copying ends:
 * they move with memmove and free any old buffer last. Converting narrow to wide sign-extends
 * bytes, converting wide to narrow keeps the low byte, and ordering reads narrow characters as
 * signed.
 */
#include "engine/core/String.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <type_traits>

namespace vyk {

namespace {

// Stops at the first zero and does no null check, so callers test for null first.
template <class T>
uint32_t textLength(const T* text) {
    uint32_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// Narrow characters order as signed bytes, wide ones as unsigned 16-bit values.
int charOrder(char c) {
    // A byte 0xE9 orders as -23, so it sorts before every ASCII character.
    return static_cast<signed char>(c);
}
int charOrder(char16_t c) {
    return c;
}

template <class T>
T foldAscii(T c) {
    // Only A to Z fold; every other character, including non-ASCII letters, is returned unchanged.
    return (c >= T('A') && c <= T('Z')) ? static_cast<T>(c + ('a' - 'A')) : c;
}

template <class T>
bool isTrimSpace(T c) {
    // Only these four count as space; vertical tab and form feed are kept.
    return c == T(' ') || c == T('\t') || c == T('\n') || c == T('\r');
}

template <class T>
T* allocateChars(uint32_t n) {
    return new T[n];
}

template <class T>
void freeChars(T* data) {
    delete[] data;
}

template <class T>
bool pointsInto(const T* ptr, const T* buffer, uint32_t count) {
    // std::less gives a total order even for pointers into unrelated arrays, where the built-in
    // comparison is unspecified.
    std::less_equal<const T*> lessEqual;
    std::less<const T*> lessThan;
    return buffer != nullptr && lessEqual(buffer, ptr) && lessThan(ptr, buffer + count);
}

char narrowChar(char16_t c) {
    // Keeps the low byte: 0x263A becomes 0x3A.
    return static_cast<char>(c & 0xFF);
}
char16_t widenSigned(char c) {
    // Sign-extends: byte 0xE9 becomes 0xFFE9.
    return static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(c)));
}
char16_t widenUnsigned(unsigned char c) {
    // Zero-extends: byte 0xE9 becomes 0x00E9.
    return c;
}

}  // namespace

// --- construction ----------------------------------------------------------------------------

template <class D, class C>
BasicString<D, C>::BasicString() : m_data(allocateChars<C>(1)), m_allocated(1), m_used(1) {
    // Even an empty string owns a one-character buffer, so m_data is never null after this
    // constructor.
    m_data[0] = 0;
}

template <class D, class C>
BasicString<D, C>::BasicString(const C* text) {
    assign(text);
}

template <class D, class C>
BasicString<D, C>::BasicString(const BasicString& other) {
    *this = other;
}

template <class D, class C>
BasicString<D, C>::BasicString(BasicString&& other) : BasicString() {
    swap(other);
}

template <class D, class C>
BasicString<D, C>::~BasicString() {
    freeChars(m_data);
}

template <class D, class C>
BasicString<D, C>& BasicString<D, C>::operator=(const BasicString& other) {
    if (this == &other) return *this;
    // Grows to the exact size only when too small; a larger buffer is reused and never shrinks.
    if (m_allocated < other.m_used) {
        C* fresh = allocateChars<C>(other.m_used);
        freeChars(m_data);
        m_data = fresh;
        m_allocated = other.m_used;
    }
    m_used = other.m_used;
    std::memcpy(m_data, other.m_data, m_used * sizeof(C));
    return *this;
}

template <class D, class C>
BasicString<D, C>& BasicString<D, C>::operator=(BasicString&& other) noexcept {
    // Swaps, so other receives this string's old text and buffer, and nothing is allocated.
    swap(other);
    return *this;
}

template <class D, class C>
void BasicString<D, C>::swap(BasicString& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_allocated, other.m_allocated);
    std::swap(m_used, other.m_used);
}

// --- assignment ------------------------------------------------------------------------------

template <class D, class C>
template <class SrcT, class Convert>
void BasicString<D, C>::assignConverted(const SrcT* text, int32_t length, Convert convert) {
    // A null text gives an empty string; a buffer is allocated only if there is none yet.
    if (text == nullptr) {
        if (m_data == nullptr) {
            m_data = allocateChars<C>(1);
            m_allocated = 1;
        }
        m_used = 1;
        m_data[0] = 0;
        return;
    }
    if constexpr (std::is_same_v<SrcT, C>) {
        // An explicit shorter length still truncates; only the identical text is a no-op.
        if (text == m_data && (length < 0 || static_cast<uint32_t>(length) + 1 == m_used)) return;
    }
    // A negative length reads up to the terminator; an explicit length copies exactly that many
    // characters, so the text must hold them.
    const uint32_t len = length < 0 ? textLength(text) : static_cast<uint32_t>(length);
    const uint32_t newUsed = len + 1;
    C* old = m_data;
    C* dest = m_data;
    // Allocates exactly the needed size with no slack, so every later growth reallocates.
    if (m_allocated < newUsed) {
        dest = allocateChars<C>(newUsed);
        m_allocated = newUsed;
    }
    if constexpr (std::is_same_v<SrcT, C>) {
        // The text may be a tail of our own buffer.
        if (len > 0) std::memmove(dest, text, len * sizeof(C));
    } else {
        for (uint32_t i = 0; i < len; ++i)
            dest[i] = convert(text[i]);
    }
    dest[len] = 0;
    m_used = newUsed;
    // Freed only now: the text may have pointed into the old buffer.
    if (dest != old) {
        m_data = dest;
        freeChars(old);
    }
}

template <class D, class C>
void BasicString<D, C>::assign(const C* text, int32_t length) {
    assignConverted(text, length, [](C c) { return c; });
}

template <class D, class C>
void BasicString<D, C>::reallocate(uint32_t n) {
    // A buffer must hold at least the terminator, and a cut text must stay terminated.
    if (n == 0) n = 1;
    C* fresh = allocateChars<C>(n);
    // Example: m_used 10 cut to n 4 copies four characters, then the terminator lands at index 3,
    // leaving a three-character text.
    const uint32_t keep = std::min(m_used, n);
    if (keep > 0) std::memcpy(fresh, m_data, keep * sizeof(C));
    freeChars(m_data);
    m_data = fresh;
    m_allocated = n;
    if (m_used > n) {
        m_used = n;
        m_data[n - 1] = 0;
    }
}

// --- appending -------------------------------------------------------------------------------

template <class D, class C>
void BasicString<D, C>::append(const D& other) {
    // other may be this string: read its count before anything changes and its buffer after.
    const uint32_t otherUsed = other.m_used;
    // Minus one because this string's terminator is overwritten by other's first character, and
    // other's terminator comes along in the copy: "ab" (3) plus "cd" (3) needs 5.
    const uint32_t needed = m_used + otherUsed - 1;
    if (m_allocated < needed) reallocate(needed);
    // memmove, because appending a string to itself overlaps at the old terminator's slot.
    std::memmove(m_data + m_used - 1, other.m_data, otherUsed * sizeof(C));
    m_used = needed;
}

template <class D, class C>
void BasicString<D, C>::appendText(const C* text) {
    if (text == nullptr) return;
    const uint32_t n = textLength(text);
    if (m_allocated < m_used + n) {
        // The text may lie inside our own buffer, which reallocating frees.
        if (pointsInto(text, m_data, m_allocated)) {
            const uint32_t offset = static_cast<uint32_t>(text - m_data);
            reallocate(m_used + n);
            text = m_data + offset;
        } else {
            reallocate(m_used + n);
        }
    }
    // Copies n + 1 characters so the text's own terminator ends the result.
    std::memmove(m_data + m_used - 1, text, (n + 1) * sizeof(C));
    m_used += n;
}

template <class D, class C>
template <class SrcT, class Convert>
void BasicString<D, C>::appendConverted(const SrcT* text, Convert convert) {
    if (text == nullptr) return;
    const uint32_t n = textLength(text);
    // In the shown callers the source has the other character type, so it cannot lie in this
    // buffer and needs no offset fix-up.
    if (m_allocated < m_used + n) reallocate(m_used + n);
    C* dest = m_data + m_used - 1;
    for (uint32_t i = 0; i < n; ++i)
        dest[i] = convert(text[i]);
    dest[n] = 0;
    m_used += n;
}

template <class D, class C>
void BasicString<D, C>::appendChar(C c) {
    // Grows to twice the used size plus one, so repeated single appends reallocate rarely: m_used
    // 5 grows to 11.
    if (m_allocated < m_used + 1) reallocate(2 * m_used + 1);
    m_data[m_used - 1] = c;
    m_data[m_used] = 0;
    ++m_used;
}

template <class D, class C>
void BasicString<D, C>::insertChar(C c, int32_t index) {
    // Out-of-range positions are pinned to the text so the move stays inside the buffer.
    uint32_t at = index < 0 ? 0 : static_cast<uint32_t>(index);
    // An index past the end is pinned to the terminator's slot, which turns the insert into an
    // append; the move count includes the terminator.
    if (at > m_used - 1) at = m_used - 1;
    if (m_allocated < m_used + 1) reallocate(2 * m_used + 1);
    std::memmove(m_data + at + 1, m_data + at, (m_used - at) * sizeof(C));
    m_data[at] = c;
    ++m_used;
}

template <class D, class C>
void BasicString<D, C>::appendPart(const D& other, int32_t index, int32_t count) {
    // Example: other "hello", index 3, count 10 clips n to 2 and appends "lo".
    if (index < 0 || count <= 0) return;
    const uint32_t otherLength = other.m_used - 1;
    const uint32_t from = static_cast<uint32_t>(index);
    if (from >= otherLength) return;
    const uint32_t n = std::min(static_cast<uint32_t>(count), otherLength - from);
    if (m_allocated < m_used + n) reallocate(m_used + n);
    // Read other's buffer only now: other may be this string.
    std::memmove(m_data + m_used - 1, other.m_data + from, n * sizeof(C));
    // Written explicitly because the copied range never includes other's terminator.
    m_data[m_used - 1 + n] = 0;
    m_used += n;
}

template <class D, class C>
void BasicString<D, C>::appendInt(int32_t value) {
    // Builds a temporary text through the derived type and appends it.
    append(D::fromInt(value));
}

template <class D, class C>
void BasicString<D, C>::appendUnsigned(uint32_t value) {
    append(D::fromUnsigned(value));
}

template <class D, class C>
void BasicString<D, C>::appendFloat(float value) {
    append(D::fromDouble(value));
}

// --- comparison ------------------------------------------------------------------------------

template <class D, class C>
bool BasicString<D, C>::equalsString(const BasicString& other) const {
    // The used counts must match first; characters after an embedded zero are never compared.
    if (m_used != other.m_used) return false;
    for (uint32_t i = 0; i < m_used; ++i) {
        if (m_data[i] != other.m_data[i]) return false;
        if (m_data[i] == 0) return true;
    }
    return true;
}

template <class D, class C>
bool BasicString<D, C>::equalsChars(const C* text) const {
    // A null text is unequal even to an empty string.
    if (text == nullptr) return false;
    uint32_t i = 0;
    for (; m_data[i] != 0 && text[i] != 0; ++i) {
        if (m_data[i] != text[i]) return false;
    }
    // One side has ended here, so the two are equal only if both ended at the same index.
    return m_data[i] == text[i];
}

template <class D, class C>
bool BasicString<D, C>::equalsIgnoreCase(const D& other) const {
    for (uint32_t i = 0; m_data[i] != 0 && other.m_data[i] != 0; ++i) {
        if (foldAscii(m_data[i]) != foldAscii(other.m_data[i])) return false;
    }
    // Folded characters matched up to the shorter text, so equal length decides: "AB" equals "ab"
    // but not "abc".
    return m_used == other.m_used;
}

template <class D, class C>
bool BasicString<D, C>::less(const D& other) const {
    // Compares characters up to the shorter length; if they all match, the shorter string is less,
    // so "ab" < "abc".
    for (uint32_t i = 0; i + 1 < m_used && i + 1 < other.m_used; ++i) {
        const int mine = charOrder(m_data[i]);
        const int theirs = charOrder(other.m_data[i]);
        if (mine != theirs) return mine < theirs;
    }
    return m_used < other.m_used;
}

// --- searching -------------------------------------------------------------------------------

template <class D, class C>
int32_t BasicString<D, C>::findChar(C c) const {
    // The scan includes the terminator, so findChar(0) returns the length.
    for (uint32_t i = 0; i < m_used; ++i) {
        if (m_data[i] == c) return static_cast<int32_t>(i);
    }
    return -1;
}

template <class D, class C>
int32_t BasicString<D, C>::findLastChar(C c, int32_t start) const {
    const int32_t last = static_cast<int32_t>(m_used) - 1;
    // A start out of range becomes the terminator's index, which the search also checks.
    if (start < 0 || start > last) start = last;
    for (int32_t i = start; i >= 0; --i) {
        if (m_data[i] == c) return i;
    }
    return -1;
}

template <class D, class C>
int32_t BasicString<D, C>::findLastOfAny(const C* set, int32_t count) const {
    // The set is read by count and need not be terminated; the scan starts at this string's
    // terminator.
    if (set == nullptr) return -1;
    for (int32_t i = static_cast<int32_t>(m_used) - 1; i >= 0; --i) {
        for (int32_t j = 0; j < count; ++j) {
            if (m_data[i] == set[j]) return i;
        }
    }
    return -1;
}

// --- sub-strings and editing -----------------------------------------------------------------

template <class D, class C>
D BasicString<D, C>::subString(int32_t index, int32_t count) const {
    D result;
    if (count <= 0 || index < 0) return result;
    const uint32_t from = static_cast<uint32_t>(index);
    // An index at or past the length gives an empty result; count is clipped, so "hello" from 1
    // with count 10 gives "ello".
    if (from >= m_used - 1) return result;
    const uint32_t n = std::min(static_cast<uint32_t>(count), m_used - 1 - from);
    result.assign(m_data + from, static_cast<int32_t>(n));
    return result;
}

template <class D, class C>
D BasicString<D, C>::substrFrom(int32_t index) const {
    if (index < 0) return D();
    // An index past the end makes the count zero or negative, and subString then returns empty.
    return subString(index, static_cast<int32_t>(m_used) - 1 - index);
}

template <class D, class C>
void BasicString<D, C>::erase(int32_t index, int32_t count) {
    // Clipping alone would let a start at or past the terminator grow the count instead.
    if (index < 0 || count <= 0) return;
    const uint32_t from = static_cast<uint32_t>(index);
    if (from >= m_used - 1) return;
    const uint32_t n = std::min(static_cast<uint32_t>(count), m_used - 1 - from);
    // Moves the tail including the terminator: "hello" erased at 1 with count 2 moves "lo" plus
    // the terminator to index 1, giving "hlo".
    std::memmove(m_data + from, m_data + from + n, (m_used - from - n) * sizeof(C));
    m_used -= n;
}

template <class D, class C>
void BasicString<D, C>::trim() {
    const int32_t length = static_cast<int32_t>(m_used) - 1;
    int32_t first = 0;
    while (first < length && isTrimSpace(m_data[first]))
        ++first;
    int32_t last = length - 1;
    while (last >= first && isTrimSpace(m_data[last]))
        --last;
    // An all-space text leaves last at first - 1, so the count is 0 and the result is empty; "
    // ab\t" keeps "ab".
    const D kept = subString(first, last - first + 1);
    // Copy assignment, so the larger buffer stays.
    BasicString::operator=(kept);
}

template <class D, class C>
void BasicString<D, C>::makeLower() {
    // The terminator passes through unchanged, since folding only touches A to Z.
    for (uint32_t i = 0; i < m_used; ++i)
        m_data[i] = foldAscii(m_data[i]);
}

// The templates are defined in this file, so only these two instantiations exist for other files
// to link against.
template class BasicString<string, char>;
template class BasicString<stringw, char16_t>;

// --- string ----------------------------------------------------------------------------------

string::string(const char16_t* text) : BasicString(NoBuffer{}) {
    // Each wide character keeps only its low byte.
    assignFromWide(text);
}

string string::fromChars(const char* text) {
    return string(text);
}

string string::fromWide(const char16_t* text) {
    return string(text);
}

void string::assignFromWide(const char16_t* text, int32_t length) {
    assignConverted(text, length, narrowChar);
}

void string::appendChars(const char* text) {
    appendText(text);
}

string string::plus(const string& a, const string& b) {
    string result(a);
    result.append(b);
    return result;
}

string string::plusChars(const string& a, const char* text) {
    string result(a);
    result.appendText(text);
    return result;
}

string string::plusWide(const string& a, const char16_t* text) {
    string result(a);
    // The wide text is narrowed character by character, as in assignFromWide.
    result.appendConverted(text, narrowChar);
    return result;
}

string string::concatChars(const char* text, const string& b) {
    string result(text);
    result.append(b);
    return result;
}

// --- stringw ---------------------------------------------------------------------------------

stringw::stringw(const char* text) : BasicString(NoBuffer{}) {
    assignFromNarrow(text);
}

stringw stringw::fromWide(const char16_t* text) {
    return stringw(text);
}

stringw stringw::fromChars(const char* text) {
    return stringw(text);
}

void stringw::assignFromNarrow(const char* text, int32_t length) {
    // Sign-extends, so bytes above 0x7F become values from 0xFF80 up.
    assignConverted(text, length, widenSigned);
}

void stringw::assignFromBytes(const unsigned char* text, int32_t length) {
    // Zero-extends instead, so bytes above 0x7F become values from 0x0080 to 0x00FF.
    assignConverted(text, length, widenUnsigned);
}

void stringw::appendWide(const char16_t* text) {
    appendText(text);
}

int32_t stringw::findAscii(const char* text) const {
    // A null or empty pattern is never found.
    if (text == nullptr || text[0] == 0) return -1;
    const uint32_t n = textLength(text);
    const uint32_t length = m_used - 1;
    if (n > length) return -1;
    for (uint32_t start = 0; start + n <= length; ++start) {
        uint32_t j = 0;
        // The pattern's bytes are sign-extended like widenSigned, so a byte above 0x7F matches
        // only the sign-extended wide value.
        while (j < n && static_cast<int>(static_cast<signed char>(text[j])) ==
                            static_cast<int>(m_data[start + j])) {
            ++j;
        }
        if (j == n) return static_cast<int32_t>(start);
    }
    return -1;
}

stringw stringw::plus(const stringw& a, const stringw& b) {
    stringw result(a);
    result.append(b);
    return result;
}

stringw stringw::plusChars(const stringw& a, const char* text) {
    stringw result(a);
    result.appendConverted(text, widenSigned);
    return result;
}

stringw stringw::concatChars(const char* text, const stringw& b) {
    stringw result(text);
    result.append(b);
    return result;
}

stringw stringw::concat(const char16_t* text, const stringw& b) {
    stringw result(text);
    result.append(b);
    return result;
}

// --- shared empty strings --------------------------------------------------------------------

const string& emptyString() {
    // Created on first call and shared by every caller that needs a reference to an empty text.
    static const string kEmpty;
    return kEmpty;
}

const stringw& emptyStringW() {
    static const stringw kEmpty;
    return kEmpty;
}

}  // namespace vyk
