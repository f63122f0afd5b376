#pragma once

#include <cstdint>

namespace vyk {

class string;
class stringw;

// The design both text widths share. Derived is the concrete string type, so that operations
// building a new string hand back that type. Every string owns a buffer at all times and keeps a
// terminating zero at m_used - 1; capacity grows to exactly the size needed, except when a single
// character is added (2 * used + 1), and never shrinks.
template <class Derived, class CharT>
class BasicString {
public:
    using char_type = CharT;

    BasicString();
    BasicString(const CharT* text);  // NOLINT(google-explicit-constructor): texts read naturally
    BasicString(const BasicString& other);
    // The moved-from string is left empty, owning a fresh one-character buffer.
    BasicString(BasicString&& other);
    ~BasicString();

    BasicString& operator=(const BasicString& other);
    BasicString& operator=(BasicString&& other) noexcept;
    void swap(BasicString& other) noexcept;

    const CharT* c_str() const { return m_data; }
    // Length of the text (the terminator not counted).
    uint32_t size() const { return m_used - 1; }
    bool empty() const { return m_used <= 1; }
    CharT& operator[](uint32_t index) { return m_data[index]; }
    const CharT& operator[](uint32_t index) const { return m_data[index]; }
    uint32_t getAllocated() const { return m_allocated; }
    uint32_t getUsed() const { return m_used; }

    // length -1 (any negative value): up to the terminating zero. A null text gives the empty
    // string; the text may lie inside this string's own buffer.
    void assign(const CharT* text, int32_t length = -1);
    void reallocate(uint32_t n);

    void append(const Derived& other);
    void appendChar(CharT c);
    void insertChar(CharT c, int32_t index);
    void appendPart(const Derived& other, int32_t index, int32_t count);
    void appendInt(int32_t value);
    void appendUnsigned(uint32_t value);
    void appendFloat(float value);

    bool equalsChars(const CharT* text) const;
    // Folds only A to Z.
    bool equalsIgnoreCase(const Derived& other) const;
    // Narrow characters order as signed bytes, wide ones as unsigned 16-bit values; a proper
    // prefix is less.
    bool less(const Derived& other) const;

    // Character indices, -1 when nothing is found. The terminator takes part in the searches.
    int32_t findChar(CharT c) const;
    int32_t findLastChar(CharT c, int32_t start = -1) const;
    int32_t findLastOfAny(const CharT* set, int32_t count) const;

    Derived subString(int32_t index, int32_t count) const;
    Derived substrFrom(int32_t index) const;
    void erase(int32_t index, int32_t count);
    // Removes leading and trailing space, tab, line feed and carriage return.
    void trim();
    void makeLower();

    friend bool operator==(const Derived& a, const Derived& b) { return a.equalsString(b); }
    friend bool operator<(const Derived& a, const Derived& b) { return a.less(b); }
    friend void swap(Derived& a, Derived& b) noexcept { a.swap(b); }

protected:
    // Leaves the fields at null / 0 / 0 for a constructor that assigns right away.
    struct NoBuffer {};
    explicit BasicString(NoBuffer) {}

    bool equalsString(const BasicString& other) const;
    template <class SrcT, class Convert>
    void assignConverted(const SrcT* text, int32_t length, Convert convert);
    template <class SrcT, class Convert>
    void appendConverted(const SrcT* text, Convert convert);
    void appendText(const CharT* text);

    CharT* m_data = nullptr;
    uint32_t m_allocated = 0;
    uint32_t m_used = 0;
};

// 8-bit text: names, keys, log texts, narrow file names.
class string : public BasicString<string, char> {
public:
    using BasicString::BasicString;
    string() = default;
    // Keeps the low byte of each character.
    explicit string(const char16_t* text);

    static string fromChars(const char* text);
    static string fromWide(const char16_t* text);
    static string fromInt(int32_t value);
    static string fromUnsigned(uint32_t value);
    static string fromDouble(double value);

    void assignFromWide(const char16_t* text, int32_t length = -1);
    void appendChars(const char* text);

    static string plus(const string& a, const string& b);
    static string plusChars(const string& a, const char* text);
    static string plusWide(const string& a, const char16_t* text);
    static string concatChars(const char* text, const string& b);
};

// 16-bit text (UTF-16 code units): user-visible texts, XML content, wide file paths.
class stringw : public BasicString<stringw, char16_t> {
public:
    using BasicString::BasicString;
    stringw() = default;
    // Sign-extends each byte (0xE9 becomes 0xFFE9).
    explicit stringw(const char* text);

    static stringw fromWide(const char16_t* text);
    static stringw fromChars(const char* text);
    static stringw fromInt(int32_t value);
    static stringw fromUnsigned(uint32_t value);
    static stringw fromDouble(double value);

    void assignFromNarrow(const char* text, int32_t length = -1);
    // Zero-extends each byte (0xE9 becomes 0x00E9).
    void assignFromBytes(const unsigned char* text, int32_t length = -1);
    void appendWide(const char16_t* text);

    // Bytes 0x80 to 0xFF never match.
    int32_t findAscii(const char* text) const;

    static stringw plus(const stringw& a, const stringw& b);
    static stringw plusChars(const stringw& a, const char* text);
    static stringw concatChars(const char* text, const stringw& b);
    static stringw concat(const char16_t* text, const stringw& b);
};

// Shared empty strings for getters that must return a reference and have nothing to give.
const string& emptyString();
const stringw& emptyStringW();

}  // namespace vyk
