/*
 * Implements text conversion and interpolation for the plain value types: int, bool, float, both
 * colors, vectors, rect, and narrow and wide strings. It also provides free helpers that build,
 * read and blend values through RefPtr handles. Text is read leniently: readFloatValues skips
 * whatever cannot start a number and fills missing values with zero. readsTextWhole instead checks
 * strictly whether a whole text is a valid bool, int or float. Each interpolation first matches
 * target and out through asThisClass, then writes into out. Numbers blend linearly or through
 * EasingCurves, while bool and strings switch at the end. Integer math runs in 64 bits and double,
 * so extreme values saturate instead of wrapping.
 */
#include "engine/content/PropertyValues.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/core/EasingCurves.h"
#include "engine/core/MathUtil.h"
#include "engine/core/NumberText.h"

namespace vyk {

namespace {

// --- reading numbers ---------------------------------------------------------------------------

// strtol in base 10 brought into 32 bits: long is 64 bits here, so saturate by hand.
int32_t readInteger(const char* text) {
    // Leading blanks are skipped and text without digits gives 0. For example, "3000000000" reads
    // as INT32_MAX and "12abc" as 12.
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Narrow characters count as signed bytes, so 0x80 to 0xFF are never digits.
bool startsNumber(char c) {
    return c == '-' || (c >= '0' && c <= '9');
}
bool startsNumber(char16_t c) {
    return c == u'-' || (c >= u'0' && c <= u'9');
}

// Overloads on the character type let the readFloatValues template pick the narrow or wide parser.
const char* readFloat(const char* text, float& out) {
    return parseFloat(text, out);
}
const char16_t* readFloat(const char16_t* text, float& out) {
    return parseFloatW(text, out);
}

template <class C>
void readFloatValues(const C* text, float* out, int count) {
    // Zero-filling first means a short text yields zeros for the rest. For example, "1;2" read as
    // three values gives 1, 2, 0.
    for (int i = 0; i < count; ++i)
        out[i] = 0.0f;
    if (text == nullptr) return;
    const C* p = text;
    for (int i = 0; i < count; ++i) {
        // Separators of any kind are skipped. Because '+' and '.' cannot start a number here, "+5"
        // and ".5" both read as 5.
        while (*p != 0 && !startsNumber(*p))
            ++p;
        if (*p == 0) return;
        // A number starts here, so the reader always moves on.
        p = readFloat(p, out[i]);
    }
}

// --- interpolation -----------------------------------------------------------------------------

float lerp(float from, float to, float t) {
    // A t outside 0 to 1 extrapolates past the endpoints and is not clamped.
    return from + (to - from) * t;
}

// base + trunc(step), saturated to 32 bits; a NaN step leaves base. Summed in double, which
// holds every such sum exactly, so distant values neither overflow nor wrap.
int32_t addTruncated(int32_t base, float step) {
    if (std::isnan(step)) return base;
    // trunc rounds toward zero, so a step of -2.9 adds -2. Example: base 2147483000 plus step
    // 1000.7 gives 2147484000, which saturates to INT32_MAX.
    const double sum = static_cast<double>(base) + std::trunc(static_cast<double>(step));
    if (sum >= 2147483647.0) return INT32_MAX;
    if (sum <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(sum);
}

// The change between two integers, taken in 64 bits so that distant values do not overflow.
float integerChange(int32_t from, int32_t to) {
    // From INT32_MIN to INT32_MAX the change is 4294967295, which fits in 64 bits. The float
    // conversion then rounds it to 4294967296.
    return static_cast<float>(static_cast<int64_t>(to) - static_cast<int64_t>(from));
}

// Out takes the target's value once t reaches 1; true only when it did.
template <class Value>
bool stepAtEnd(const IPropertyData& to, IPropertyData& out, float t) {
    const Value* target = Value::asThisClass(to);
    Value* result = Value::asThisClass(out);
    // A NaN t fails the t >= 1 test, so out is left untouched and false is returned.
    if (target == nullptr || result == nullptr || !(t >= 1.0f)) return false;
    result->setValue(target->getValue());
    return true;
}

string joinFloats(const float* values, int count) {
    string text;
    for (int i = 0; i < count; ++i) {
        // Values are separated by ';'. Since readFloatValues skips any non-number characters, the
        // text reads back through the parsers below.
        if (i != 0) text.appendChar(';');
        text.append(string::fromDouble(values[i]));
    }
    return text;
}

}  // namespace

// True when text would be read as a whole by the given type. Every type other than bool, int and
// float passes any text.
bool readsTextWhole(int32_t typeId, const stringw& text) {
    // Only the exact lowercase words pass. "True" or "1" fail, though fromString would quietly
    // read them as false.
    if (typeId == kPropertyTypeBool) return text.equalsChars(u"true") || text.equalsChars(u"false");
    if (typeId == kPropertyTypeInt) {
        // The narrow text, as the value reads it; strtol would also pass leading blanks.
        const string narrow = narrowPropertyText(text);
        const char* start = narrow.c_str();
        // An optional sign must be followed directly by a digit. This rejects " 5" and "-", while
        // "+5" passes.
        const char* digits = start + ((*start == '-' || *start == '+') ? 1 : 0);
        if (*digits < '0' || *digits > '9') return false;
        char* end = nullptr;
        // strtoll is used so that values beyond 32 bits are caught by the range test instead of
        // being saturated the way readInteger does. end must reach the terminator, so "5 " fails.
        const long long value = std::strtoll(start, &end, 10);
        return *end == 0 && value >= INT32_MIN && value <= INT32_MAX;
    }
    if (typeId == kPropertyTypeFloat) {
        const char16_t* start = text.c_str();
        bool digit = false;
        // At least one digit must appear anywhere in the text, so a text with none fails whatever
        // parseFloatW makes of it.
        for (const char16_t* p = start; *p != 0; ++p)
            digit = digit || (*p >= u'0' && *p <= u'9');
        float value = 0.0f;
        const char16_t* end = parseFloatW(start, value);
        return digit && end != nullptr && *end == 0 && std::isfinite(value);
    }
    return true;
}

// --- int ---------------------------------------------------------------------------------------

string CPropertyDataInt::toString() const {
    return string::fromInt(m_value);
}

void CPropertyDataInt::fromString(const string& text) {
    // Out-of-range text saturates and text without digits gives 0. The value never keeps its old
    // number.
    m_value = readInteger(text.c_str());
}

bool CPropertyDataInt::interpolate(const IPropertyData& to, IPropertyData& out, float t) const {
    const CPropertyDataInt* target = asThisClass(to);
    CPropertyDataInt* result = asThisClass(out);
    if (target == nullptr || result == nullptr) return false;
    // The change is scaled by t, truncated and added to the start. Example: from 10 to 20 at t
    // 0.55 gives a change of 5.5, truncated to 5, so the result is 15.
    result->m_value = addTruncated(m_value, integerChange(m_value, target->m_value) * t);
    return true;
}

bool CPropertyDataInt::interpolateEased(const IPropertyData& to, IPropertyData& out, float t,
                                        int32_t curve, float /*p1*/, float /*p2*/) const {
    const CPropertyDataInt* target = asThisClass(to);
    CPropertyDataInt* result = asThisClass(out);
    if (target == nullptr || result == nullptr) return false;
    // The curve works in float on the start and the 64-bit change, and p1 and p2 are ignored.
    const float value = EasingCurves::evaluate(curve, t, static_cast<float>(m_value),
                                               integerChange(m_value, target->m_value));
    // Adding to 0 truncates the eased position itself toward zero and saturates it. A NaN result
    // gives 0.
    result->m_value = addTruncated(0, value);
    return true;
}

// --- bool --------------------------------------------------------------------------------------

string CPropertyDataBool::toString() const {
    return string(m_value ? "true" : "false");
}

void CPropertyDataBool::fromString(const string& text) {
    // Any text other than the exact "true" reads as false.
    m_value = text.equalsChars("true");
}

bool CPropertyDataBool::interpolate(const IPropertyData& to, IPropertyData& out, float t) const {
    const CPropertyDataBool* target = asThisClass(to);
    CPropertyDataBool* result = asThisClass(out);
    if (target == nullptr || result == nullptr) return false;
    // The switch happens only at t exactly 1, so t 1.5 keeps this value, unlike the string steps.
    // False is returned when out already held the chosen value.
    const bool value = t == 1.0f ? target->m_value : m_value;
    if (result->m_value == value) return false;
    result->m_value = value;
    return true;
}

// --- float -------------------------------------------------------------------------------------

stringw CPropertyDataFloat::toStringW() const {
    return stringw::fromDouble(m_value);
}

string CPropertyDataFloat::toString() const {
    return string::fromDouble(m_value);
}

void CPropertyDataFloat::fromString(const string& text) {
    // Whatever parseFloat makes of m_value decides the result, and its return value is ignored.
    parseFloat(text.c_str(), m_value);
}

void CPropertyDataFloat::fromStringW(const stringw& text) {
    parseFloatW(text.c_str(), m_value);
}

bool CPropertyDataFloat::interpolate(const IPropertyData& to, IPropertyData& out, float t) const {
    const CPropertyDataFloat* target = asThisClass(to);
    CPropertyDataFloat* result = asThisClass(out);
    if (target == nullptr || result == nullptr) return false;
    // Plain lerp, so a t beyond 1 overshoots the target.
    result->m_value = lerp(m_value, target->m_value, t);
    return true;
}

bool CPropertyDataFloat::interpolateEased(const IPropertyData& to, IPropertyData& out, float t,
                                          int32_t curve, float /*p1*/, float /*p2*/) const {
    const CPropertyDataFloat* target = asThisClass(to);
    CPropertyDataFloat* result = asThisClass(out);
    if (target == nullptr || result == nullptr) return false;
    // The third and fourth arguments are the start and the total change. Unlike the vector
    // versions, there is no check of the curve here.
    result->m_value = EasingCurves::evaluate(curve, t, m_value, target->m_value - m_value);
    return true;
}

// --- color -------------------------------------------------------------------------------------

stringw CPropertyDataColor::toStringW() const {
    // The color's ARGB integer is written in hex. fromString reads it back through parseHex.
    return toHexStringW(m_value.getArgb());
}

string CPropertyDataColor::toString() const {
    return toHexString(m_value.getArgb());
}

void CPropertyDataColor::fromString(const string& text) {
    m_value = color(parseHex(text.c_str()));
}

void CPropertyDataColor::fromStringW(const stringw& text) {
    m_value = color(parseHexW(text.c_str()));
}

bool CPropertyDataColor::interpolate(const IPropertyData& to, IPropertyData& out, float t) const {
    const CPropertyDataColor* target = asThisClass(to);
    CPropertyDataColor* result = asThisClass(out);
    if (target == nullptr || result == nullptr) return false;
    // to * t + from * (1 - t) per channel, truncated: the same sum as from * (1 - t) + to * t.
    result->m_value = target->m_value.getInterpolated(m_value, t);
    return true;
}

// --- colorf ------------------------------------------------------------------------------------

string CPropertyDataColorf::toString() const {
    // Written in r, g, b, a order. fromString reads the same order, and a missing alpha becomes 0.
    const float values[4] = {m_value.r, m_value.g, m_value.b, m_value.a};
    return joinFloats(values, 4);
}

void CPropertyDataColorf::fromString(const string& text) {
    float values[4];
    // Values missing from the text become 0. For example, "1;0.5" gives r 1, g 0.5, b 0 and a 0.
    parseFloatValues4(text.c_str(), values);
    m_value = colorf(values[0], values[1], values[2], values[3]);
}

void CPropertyDataColorf::fromStringW(const stringw& text) {
    float values[4];
    parseFloatValues4W(text.c_str(), values);
    m_value = colorf(values[0], values[1], values[2], values[3]);
}

bool CPropertyDataColorf::interpolate(const IPropertyData& to, IPropertyData& out, float t) const {
    const CPropertyDataColorf* target = asThisClass(to);
    CPropertyDataColorf* result = asThisClass(out);
    if (target == nullptr || result == nullptr) return false;
    const colorf& b = target->m_value;
    // Each channel is blended separately with the same t.
    result->m_value = colorf(lerp(m_value.r, b.r, t), lerp(m_value.g, b.g, t),
                             lerp(m_value.b, b.b, t), lerp(m_value.a, b.a, t));
    return true;
}

// --- vector2d ----------------------------------------------------------------------------------

string CPropertyDataVector2d::toString() const {
    // Written as x;y, the order parseVector2d reads back.
    const float values[2] = {m_value.x, m_value.y};
    return joinFloats(values, 2);
}

void CPropertyDataVector2d::fromString(const string& text) {
    m_value = parseVector2d(text.c_str());
}

void CPropertyDataVector2d::fromStringW(const stringw& text) {
    m_value = parseVector2dW(text.c_str());
}

bool CPropertyDataVector2d::interpolate(const IPropertyData& to, IPropertyData& out,
                                        float t) const {
    const CPropertyDataVector2d* target = asThisClass(to);
    CPropertyDataVector2d* result = asThisClass(out);
    if (target == nullptr || result == nullptr) return false;
    const vector2d& b = target->m_value;
    result->m_value = vector2d(lerp(m_value.x, b.x, t), lerp(m_value.y, b.y, t));
    return true;
}

bool CPropertyDataVector2d::interpolateEased(const IPropertyData& to, IPropertyData& out, float t,
                                             int32_t curve, float /*p1*/, float /*p2*/) const {
    const CPropertyDataVector2d* target = asThisClass(to);
    CPropertyDataVector2d* result = asThisClass(out);
    // The curve is looked up once and used for every component. A null function fails the call and
    // leaves out untouched.
    const EasingFunction ease = EasingCurves::get(static_cast<uint32_t>(curve));
    if (target == nullptr || result == nullptr || ease == nullptr) return false;
    const vector2d& b = target->m_value;
    result->m_value =
        vector2d(ease(t, m_value.x, b.x - m_value.x), ease(t, m_value.y, b.y - m_value.y));
    return true;
}

// --- vector3d ----------------------------------------------------------------------------------

string CPropertyDataVector3d::toString() const {
    // Written as x;y;z, the order parseVector3d reads back.
    const float values[3] = {m_value.x, m_value.y, m_value.z};
    return joinFloats(values, 3);
}

void CPropertyDataVector3d::fromString(const string& text) {
    m_value = parseVector3d(text.c_str());
}

void CPropertyDataVector3d::fromStringW(const stringw& text) {
    m_value = parseVector3dW(text.c_str());
}

bool CPropertyDataVector3d::equals(const IPropertyData& other) const {
    const CPropertyDataVector3d* typed = asThisClass(other);
    // Of the types in this file, only vector3d defines equals here, and it compares through
    // vector3d's own equals.
    return typed != nullptr && m_value.equals(typed->m_value);
}

bool CPropertyDataVector3d::interpolate(const IPropertyData& to, IPropertyData& out,
                                        float t) const {
    const CPropertyDataVector3d* target = asThisClass(to);
    CPropertyDataVector3d* result = asThisClass(out);
    if (target == nullptr || result == nullptr) return false;
    const vector3d& b = target->m_value;
    result->m_value =
        vector3d(lerp(m_value.x, b.x, t), lerp(m_value.y, b.y, t), lerp(m_value.z, b.z, t));
    return true;
}

bool CPropertyDataVector3d::interpolateEased(const IPropertyData& to, IPropertyData& out, float t,
                                             int32_t curve, float /*p1*/, float /*p2*/) const {
    const CPropertyDataVector3d* target = asThisClass(to);
    CPropertyDataVector3d* result = asThisClass(out);
    // The lookup is the same as for vector2d, and a null function fails before anything is
    // written.
    const EasingFunction ease = EasingCurves::get(static_cast<uint32_t>(curve));
    if (target == nullptr || result == nullptr || ease == nullptr) return false;
    const vector3d& b = target->m_value;
    result->m_value =
        vector3d(ease(t, m_value.x, b.x - m_value.x), ease(t, m_value.y, b.y - m_value.y),
                 ease(t, m_value.z, b.z - m_value.z));
    return true;
}

// --- rect --------------------------------------------------------------------------------------

string CPropertyDataRect::toString() const {
    // Written as the corners x1;y1;x2;y2, the same order fromString passes to the rectf
    // constructor.
    const float values[4] = {m_value.x1, m_value.y1, m_value.x2, m_value.y2};
    return joinFloats(values, 4);
}

void CPropertyDataRect::fromString(const string& text) {
    float values[4];
    // Missing corners become 0.
    parseFloatValues4(text.c_str(), values);
    m_value = rectf(values[0], values[1], values[2], values[3]);
}

void CPropertyDataRect::fromStringW(const stringw& text) {
    float values[4];
    parseFloatValues4W(text.c_str(), values);
    m_value = rectf(values[0], values[1], values[2], values[3]);
}

bool CPropertyDataRect::interpolate(const IPropertyData& to, IPropertyData& out, float t) const {
    const CPropertyDataRect* target = asThisClass(to);
    CPropertyDataRect* result = asThisClass(out);
    if (target == nullptr || result == nullptr) return false;
    const rectf& b = target->m_value;
    result->m_value = rectf(lerp(m_value.x1, b.x1, t), lerp(m_value.y1, b.y1, t),
                            lerp(m_value.x2, b.x2, t), lerp(m_value.y2, b.y2, t));
    return true;
}

// --- string ------------------------------------------------------------------------------------

string CPropertyDataString::toString() const {
    return m_value;
}

void CPropertyDataString::fromString(const string& text) {
    m_value = text;
}

bool CPropertyDataString::interpolate(const IPropertyData& to, IPropertyData& out, float t) const {
    // Out takes the target's string only once t reaches 1. Before that, out is unchanged and the
    // result is false.
    return stepAtEnd<CPropertyDataString>(to, out, t);
}

// --- stringw -----------------------------------------------------------------------------------

stringw CPropertyDataStringW::toStringW() const {
    return m_value;
}

string CPropertyDataStringW::toString() const {
    // The conversion goes through string's constructor from wide characters, not through
    // narrowPropertyText.
    return string(m_value.c_str());
}

void CPropertyDataStringW::fromString(const string& text) {
    // Wide text is built from the narrow bytes through stringw's constructor.
    m_value = stringw(text.c_str());
}

void CPropertyDataStringW::fromStringW(const stringw& text) {
    m_value = text;
}

bool CPropertyDataStringW::interpolate(const IPropertyData& to, IPropertyData& out, float t) const {
    return stepAtEnd<CPropertyDataStringW>(to, out, t);
}

// --- handle helpers ----------------------------------------------------------------------------

RefPtr<IPropertyData> makeIntProperty(int32_t value) {
    // adopt takes the single reference from new, so the handle is the value's only owner.
    return RefPtr<IPropertyData>::adopt(new CPropertyDataInt(value));
}

RefPtr<IPropertyData> makeBoolProperty(bool value) {
    return RefPtr<IPropertyData>::adopt(new CPropertyDataBool(value));
}

RefPtr<IPropertyData> makeFloatProperty(float value) {
    return RefPtr<IPropertyData>::adopt(new CPropertyDataFloat(value));
}

RefPtr<IPropertyData> makeColorProperty(const color& value) {
    return RefPtr<IPropertyData>::adopt(new CPropertyDataColor(value));
}

RefPtr<IPropertyData> makeVector2dProperty(const vector2d& value) {
    return RefPtr<IPropertyData>::adopt(new CPropertyDataVector2d(value));
}

RefPtr<IPropertyData> makeVector3dProperty(const vector3d& value) {
    return RefPtr<IPropertyData>::adopt(new CPropertyDataVector3d(value));
}

RefPtr<IPropertyData> makeStringProperty(const string& value) {
    return RefPtr<IPropertyData>::adopt(new CPropertyDataString(value));
}

RefPtr<IPropertyData> makeStringWProperty(const stringw& value) {
    return RefPtr<IPropertyData>::adopt(new CPropertyDataStringW(value));
}

RefPtr<IPropertyData> makeStringPropertyFromNameId(NameId name) {
    // The text of the NameId is stored, not the NameId itself.
    return makeStringProperty(name.getString());
}

string getPropertyString(const RefPtr<IPropertyData>& handle) {
    // Any value type gives its text here. A null handle gives the empty string.
    return handle ? handle->toString() : emptyString();
}

stringw getPropertyStringW(const RefPtr<IPropertyData>& handle) {
    return handle ? handle->toStringW() : emptyStringW();
}

NameId getPropertyNameId(const RefPtr<IPropertyData>& handle) {
    // The name comes from any value's text, so an int 5 becomes the name "5".
    return NameId(getPropertyString(handle));
}

vector3d getPropertyVector3d(const RefPtr<IPropertyData>& handle) {
    return getPropertyValue<CPropertyDataVector3d>(handle);
}

RefPtr<IPropertyData> clonePropertyData(const RefPtr<IPropertyData>& handle) {
    // A null handle clones to a null handle.
    return handle ? handle->clone() : RefPtr<IPropertyData>();
}

bool lerpPropertyValue(const RefPtr<IPropertyData>& from, const RefPtr<IPropertyData>& to,
                       const RefPtr<IPropertyData>& out, float t) {
    // If any handle is null, nothing is computed and false is returned.
    if (!from || !to || !out) return false;
    return from->interpolate(*to, *out, t);
}

bool easePropertyValue(const RefPtr<IPropertyData>& from, const RefPtr<IPropertyData>& to,
                       const RefPtr<IPropertyData>& out, float t, int32_t curve, float p1,
                       float p2) {
    if (!from || !to || !out) return false;
    // p1 and p2 are forwarded unchanged, although the eased versions in this file ignore them.
    return from->interpolateEased(*to, *out, t, curve, p1, p2);
}

// --- n-float texts -----------------------------------------------------------------------------

vector2d parseVector2d(const char* text) {
    float values[2];
    // Shares the lenient reader, so for example "3, -4" gives (3, -4).
    readFloatValues(text, values, 2);
    return vector2d(values[0], values[1]);
}

vector2d parseVector2dW(const char16_t* text) {
    float values[2];
    readFloatValues(text, values, 2);
    return vector2d(values[0], values[1]);
}

vector3d parseVector3d(const char* text) {
    float values[3];
    readFloatValues(text, values, 3);
    return vector3d(values[0], values[1], values[2]);
}

vector3d parseVector3dW(const char16_t* text) {
    // The wide text is read the same way as the narrow one, with missing values as 0.
    float values[3];
    readFloatValues(text, values, 3);
    return vector3d(values[0], values[1], values[2]);
}

void parseFloatValues4(const char* text, float out[4]) {
    // out must hold at least four floats. All four are written even when the text is null.
    readFloatValues(text, out, 4);
}

void parseFloatValues4W(const char16_t* text, float out[4]) {
    readFloatValues(text, out, 4);
}

}  // namespace vyk
