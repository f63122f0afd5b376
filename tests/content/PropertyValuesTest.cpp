/*
 * Tests for the single value classes behind collection entries. They cover text conversion in
 * narrow and wide form, creation by type name through the shared factory, equality, cloning, the
 * null-tolerant handle helpers, linear and eased interpolation, and per-value XML. makeValue and
 * valueOf cover classes without a make helper, and read the value back once the class is known.
 * PropertyValueXmlTest writes one value after a header into an in-memory file. readBack then
 * recreates it through the factory from the element's name, so writing and reading meet only
 * through the XML text.
 */
#include "engine/content/PropertyValues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/content/PropertyDataFactory.h"
#include "engine/content/PropertyDataProperties.h"
#include "engine/core/EasingCurves.h"
#include "engine/core/EngineServices.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"

namespace vyk {
namespace {

// Keeps the low byte of each unit. It is used only on texts expected to be ASCII.
std::string narrowed(const stringw& text) {
    std::string out;
    for (uint32_t i = 0; i < text.size(); ++i)
        out.push_back(static_cast<char>(text[i]));
    return out;
}

// Builds a handle for classes that have no make helper here, such as rect and colorf.
template <class Value>
RefPtr<IPropertyData> makeValue(const typename Value::ValueType& value) {
    return RefPtr<IPropertyData>::adopt(new Value(value));
}

// The cast is unchecked, so the handle must hold exactly class Value. The tests call it only on
// outputs whose class they created.
template <class Value>
const typename Value::ValueType& valueOf(const RefPtr<IPropertyData>& handle) {
    return static_cast<const Value*>(handle.get())->getValue();
}

// --- text --------------------------------------------------------------------------------------

TEST(PropertyValuesTest, FloatTextDropsTrailingZerosAndThePoint) {
    struct Case {
        float value;
        const char* text;
    };
    // The text behaves like six fixed decimals with trailing zeros and the point removed. 1e-7
    // gives 0.000000, which trims to "0", and the sign survives as "-0". -0.000001 keeps its last
    // digit.
    const Case cases[] = {
        {2.0f, "2"},
        {0.25f, "0.25"},
        {-3.5f, "-3.5"},
        {100.0f, "100"},
        {0.1f, "0.1"},
        {1e-7f, "0"},
        {-1e-7f, "-0"},
        {1234567.0f, "1234567"},
        {0.0f, "0"},
        {1.5f, "1.5"},
        {-0.000001f, "-0.000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CPropertyDataFloat value(c.value);
        EXPECT_STREQ(value.toString().c_str(), c.text);
        EXPECT_EQ(narrowed(value.toStringW()), c.text);
    }
}

TEST(PropertyValuesTest, CompositeTextsJoinFloatTextsWithSemicolons) {
    // Each component is formatted as a float would be and joined with ';'.
    EXPECT_STREQ(CPropertyDataVector2d(vector2d(1.5f, -2.0f)).toString().c_str(), "1.5;-2");
    EXPECT_STREQ(CPropertyDataVector3d(vector3d(0.1f, 0.0f, 100.0f)).toString().c_str(),
                 "0.1;0;100");
    EXPECT_STREQ(CPropertyDataRect(rectf(1.0f, 2.0f, 30.5f, 40.0f)).toString().c_str(),
                 "1;2;30.5;40");
    EXPECT_STREQ(CPropertyDataColorf(colorf(0.5f, 0.25f, 1.0f, 0.0f)).toString().c_str(),
                 "0.5;0.25;1;0");
    // The most negative int prints in full.
    EXPECT_STREQ(CPropertyDataInt(INT32_MIN).toString().c_str(), "-2147483648");
    EXPECT_STREQ(CPropertyDataInt(0).toString().c_str(), "0");
    EXPECT_STREQ(CPropertyDataBool(true).toString().c_str(), "true");
    EXPECT_STREQ(CPropertyDataBool(false).toString().c_str(), "false");
}

TEST(PropertyValuesTest, ColorTextIsEightLowerCaseDigits) {
    // Always eight lowercase hex digits, with leading zeros kept.
    EXPECT_STREQ(CPropertyDataColor(color(0x00FF0000u)).toString().c_str(), "00ff0000");
    EXPECT_EQ(narrowed(CPropertyDataColor(color(0xABCDEF01u)).toStringW()), "abcdef01");

    struct Case {
        const char* text;
        uint32_t argb;
    };
    // Hex digits are read until the first character that is not one. '#' stops at once, and "0xff"
    // stops at 'x' after a single 0. Text after eight digits is ignored, and nine digits still
    // give 0xFFFFFFFF. Empty text gives 0.
    const Case cases[] = {
        {"FF00FF00", 0xFF00FF00u},
        {"ff", 0xFFu},
        {"#ff0000", 0u},
        {"0xff", 0u},
        {"1FFFFFFFF", 0xFFFFFFFFu},
        {"12345678zz", 0x12345678u},
        {"", 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CPropertyDataColor value;
        value.fromString(c.text);
        EXPECT_EQ(value.getValue().getArgb(), c.argb);
        // A non-zero start shows that a failed parse resets the colour to zero rather than keeping
        // the old value.
        CPropertyDataColor wide(color(0x5555u));
        wide.fromStringW(stringw(c.text));
        EXPECT_EQ(wide.getValue().getArgb(), c.argb);
    }
}

TEST(PropertyValuesTest, IntReadsLikeStrtolSaturatedTo32Bits) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // Leading whitespace and a sign are taken, digits stop at the first non-digit, and the result
    // is held within 32 bits. A space after '-' gives 0.
    const Case cases[] = {
        {" 42abc", 42},
        {"-7", -7},
        {"99999999999", 2147483647},
        {"-99999999999", INT32_MIN},
        {"abc", 0},
        {"", 0},
        {"+5", 5},
        {"\t\n 12", 12},
        {"3.9", 3},
        {"- 4", 0},
        {"-2147483648", INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting at 99 shows that unparseable text resets the value to 0.
        CPropertyDataInt value(99);
        value.fromString(c.text);
        EXPECT_EQ(value.getValue(), c.value);
        CPropertyDataInt wide(99);
        wide.fromStringW(stringw(c.text));
        EXPECT_EQ(wide.getValue(), c.value);
    }
}

TEST(PropertyValuesTest, BoolIsTrueOnlyForTheExactWord) {
    struct Case {
        const char* text;
        bool value;
    };
    // Only the exact lowercase word counts: a capital, a trailing space or "1" all give false.
    const Case cases[] = {{"true", true},   {"TRUE", false}, {"True", false}, {"1", false},
                          {"false", false}, {"", false},     {"true ", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CPropertyDataBool value(!c.value);
        value.fromString(c.text);
        EXPECT_EQ(value.getValue(), c.value);
        CPropertyDataBool wide(!c.value);
        wide.fromStringW(stringw(c.text));
        EXPECT_EQ(wide.getValue(), c.value);
    }
}

TEST(PropertyValuesTest, FloatReadingStopsAtTheFirstMisfit) {
    struct Case {
        const char* text;
        float value;
    };
    // Unlike int, a float refuses a leading space or '+' and gives 0. An exponent is accepted
    // ("2e3" is 2000), and text after the number is ignored.
    const Case cases[] = {{"1.5", 1.5f}, {"-2.25xyz", -2.25f}, {"+3", 0.0f},
                          {" 4", 0.0f},  {"2e3", 2000.0f},     {"abc", 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CPropertyDataFloat value(9.0f);
        value.fromString(c.text);
        EXPECT_EQ(value.getValue(), c.value);
        CPropertyDataFloat wide(9.0f);
        wide.fromStringW(stringw(c.text));
        EXPECT_EQ(wide.getValue(), c.value);
    }
}

TEST(PropertyValuesTest, FloatListsSkipAnythingBeforeEachNumber) {
    struct Case {
        const char* text;
        vector3d value;
    };
    // Before each number, characters that cannot start one are skipped, while '-' stays with its
    // number. ".5" reads as 5 because the point is skipped, and '+' is skipped too. Surplus
    // numbers are ignored and missing ones become 0.
    const Case cases[] = {
        {"1;2", {1, 2, 0}},
        {"x=1 y=-2 z=3", {1, -2, 3}},
        {"", {0, 0, 0}},
        {".5;2", {5, 2, 0}},
        {"+3,4", {3, 4, 0}},
        {"1 2 3 4", {1, 2, 3}},
        {"1.5, -0.25;8", {1.5f, -0.25f, 8}},
        {"none", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CPropertyDataVector3d narrow;
        narrow.fromString(c.text);
        EXPECT_EQ(narrow.getValue(), c.value);
        // The 7s show that missing components are set to 0, not left alone.
        CPropertyDataVector3d wide(vector3d(7, 7, 7));
        wide.fromStringW(stringw(c.text));
        EXPECT_EQ(wide.getValue(), c.value);
    }

    EXPECT_EQ(parseVector2d("5 6 7"), vector2d(5, 6));
    EXPECT_EQ(parseVector2dW(u"-1;"), vector2d(-1, 0));
    float four[4];
    parseFloatValues4W(u"1;2;3;4;5", four);
    EXPECT_EQ(rectf(four[0], four[1], four[2], four[3]), rectf(1, 2, 3, 4));
    // A null text zeroes all four outputs.
    parseFloatValues4(nullptr, four);
    EXPECT_EQ(rectf(four[0], four[1], four[2], four[3]), rectf());

    CPropertyDataRect rect;
    rect.fromString("10;20;30");
    // The missing fourth number leaves the rect's last field at 0.
    EXPECT_EQ(rect.getValue(), rectf(10, 20, 30, 0));
    CPropertyDataColorf colour;
    colour.fromStringW(stringw(u"0.5;1;0.25;1"));
    EXPECT_EQ(colour.getValue(), colorf(0.5f, 1, 0.25f, 1));
}

TEST(PropertyValuesTest, StringsConvertByteByByte) {
    // Narrow to wide sign-extends, wide to narrow keeps the low byte.
    const CPropertyDataString narrow(string("a\xE9"));
    const stringw wide = narrow.toStringW();
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[1], char16_t(0xFFE9));

    CPropertyDataString fromWide;
    fromWide.fromStringW(stringw(u"x\u4E2D"));
    // U+4E2D keeps only its low byte 0x2D, which is '-'.
    EXPECT_STREQ(fromWide.toString().c_str(), "x-");

    const CPropertyDataStringW wideValue(stringw(u"\u4E2Dz"));
    EXPECT_STREQ(wideValue.toString().c_str(), "-z");
    CPropertyDataStringW fromNarrow;
    fromNarrow.fromString(string("\xE9"));
    EXPECT_EQ(fromNarrow.getValue()[0], char16_t(0xFFE9));
    fromNarrow.fromStringW(stringw(u"\u4E2D"));
    EXPECT_EQ(fromNarrow.getValue()[0], char16_t(0x4E2D));
}

// --- identity, equality and cloning ------------------------------------------------------------

TEST(PropertyValuesTest, FactoryMakesZeroValuesOfEveryPlainType) {
    struct Case {
        const char16_t* typeName;
        int32_t typeId;
        const char* className;
        const char* zeroText;
    };
    // Each row gives the type name, type id, class name and the text of a freshly made value.
    const Case cases[] = {
        {u"int", 1, "CPropertyDataInt", "0"},
        {u"bool", 2, "CPropertyDataBool", "false"},
        {u"float", 3, "CPropertyDataFloat", "0"},
        {u"color", 4, "CPropertyDataColor", "00000000"},
        {u"colorf", 5, "CPropertyDataColorf", "0;0;0;0"},
        {u"vector2d", 6, "CPropertyDataVector2d", "0;0"},
        {u"vector3d", 7, "CPropertyDataVector3d", "0;0;0"},
        {u"rect", 8, "CPropertyDataRect", "0;0;0;0"},
        {u"string", 9, "CPropertyDataString", ""},
        {u"stringw", 10, "CPropertyDataStringW", ""},
        {u"properties", 12, "CPropertyDataProperties", ""},
    };
    CPropertyDataFactory* factory = getPropertyDataFactory();
    ASSERT_NE(factory, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        const RefPtr<IPropertyData> value = factory->create(stringw(c.typeName), nullptr);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->getReferenceCount(), 1);
        EXPECT_EQ(value->getTypeId(), c.typeId);
        EXPECT_TRUE(value->getTypeName().equalsChars(c.typeName));
        EXPECT_EQ(narrowed(value->getClassName()), c.className);
        EXPECT_STREQ(value->toString().c_str(), c.zeroText);
        // Kind 0 matches every created value, its own id matches, and another type's id does not.
        EXPECT_TRUE(value->isKindOf(0));
        EXPECT_TRUE(value->isKindOf(c.typeId));
        EXPECT_FALSE(value->isKindOf(c.typeId == 3 ? 1 : 3));
        // Names are shared statics, not rebuilt per call.
        EXPECT_EQ(&value->getTypeName(), &getPropertyTypeName(c.typeId));
    }
}

TEST(PropertyValuesTest, FactoryMatchesNamesExactlyAndKeepsTheFirstCallback) {
    // One factory is shared, reached both directly and through the engine services.
    CPropertyDataFactory* factory = getPropertyDataFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory, getPropertyDataFactory());
    EXPECT_EQ(factory, getEngineServices()->getPropertyDataFactory());
    // Type names must match exactly: case, an empty name and a trailing space all fail.
    EXPECT_FALSE(factory->create(stringw(u"Int"), nullptr));
    EXPECT_FALSE(factory->create(stringw(u""), nullptr));
    EXPECT_FALSE(factory->create(stringw(u"int "), nullptr));

    CPropertyDataFactory local;
    // Registering a name that is already known keeps the first callback, so "int" still makes an
    // int and not the float this lambda returns.
    local.registerType(stringw(u"int"), [](CContentManager*) { return makeFloatProperty(2.0f); });
    EXPECT_EQ(local.create(stringw(u"int"), nullptr)->getTypeId(), kPropertyTypeInt);
    local.registerType(stringw(u"speed"), [](CContentManager*) { return makeFloatProperty(2.0f); });
    const RefPtr<IPropertyData> speed = local.create(stringw(u"speed"), nullptr);
    ASSERT_TRUE(speed);
    EXPECT_STREQ(speed->toString().c_str(), "2");
    // A null callback is not registered.
    local.registerType(stringw(u"nothing"), nullptr);
    EXPECT_FALSE(local.isRegistered(stringw(u"nothing")));
}

TEST(PropertyValuesTest, EqualityIsExactExceptForVector3d) {
    // Vector3d compares within a small tolerance: a difference of 5e-7 is equal, 1e-5 is not.
    // Vector2d compares exactly.
    EXPECT_TRUE(makeVector3dProperty({1, 2, 3})->equals(*makeVector3dProperty({1.0000005f, 2, 3})));
    EXPECT_FALSE(makeVector3dProperty({1, 2, 3})->equals(*makeVector3dProperty({1.00001f, 2, 3})));
    EXPECT_FALSE(makeVector2dProperty({1, 2})->equals(*makeVector2dProperty({1.0000005f, 2})));
    EXPECT_TRUE(makeVector2dProperty({1, 2})->equals(*makeVector2dProperty({1, 2})));
    EXPECT_TRUE(makeStringProperty("ab")->equals(*makeStringProperty("ab")));
    EXPECT_FALSE(makeStringProperty("ab")->equals(*makeStringProperty("abc")));
    EXPECT_FALSE(makeStringWProperty(stringw(u"ab"))->equals(*makeStringWProperty(stringw(u"aB"))));
    EXPECT_TRUE(makeColorProperty(color(5))->equals(*makeColorProperty(color(5))));
    // Values of different classes never compare equal, even with the same text.
    EXPECT_FALSE(makeIntProperty(0)->equals(*makeFloatProperty(0.0f)));
    EXPECT_FALSE(makeStringProperty("x")->equals(*makeStringWProperty(stringw(u"x"))));
}

TEST(PropertyValuesTest, CloneCopiesTheValue) {
    const RefPtr<IPropertyData> original = makeStringWProperty(stringw(u"abc"));
    // The clone is a separate object with its own count of 1. Changing it leaves the original's
    // text untouched.
    const RefPtr<IPropertyData> copy = clonePropertyData(original);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), original.get());
    EXPECT_EQ(copy->getReferenceCount(), 1);
    EXPECT_TRUE(copy->equals(*original));
    static_cast<CPropertyDataStringW*>(copy.get())->setValue(stringw(u"changed"));
    EXPECT_TRUE(original->toStringW().equalsChars(u"abc"));
    // Cloning a null handle gives null.
    EXPECT_FALSE(clonePropertyData(RefPtr<IPropertyData>()));
}

TEST(PropertyValuesTest, HandleHelpersConvertAnyTypeAndToleratesNull) {
    const RefPtr<IPropertyData> none;
    // Each helper returns the empty or zero result on a null handle.
    EXPECT_STREQ(getPropertyString(none).c_str(), "");
    EXPECT_TRUE(getPropertyStringW(none).empty());
    EXPECT_TRUE(getPropertyNameId(none).isEmpty());
    EXPECT_STREQ(getPropertyString(makeFloatProperty(1.5f)).c_str(), "1.5");
    EXPECT_TRUE(getPropertyStringW(makeIntProperty(-3)).equalsChars(u"-3"));
    // A string value converts to a NameId.
    EXPECT_EQ(getPropertyNameId(makeStringProperty("Walker")), NameId("Walker"));

    const RefPtr<IPropertyData> name = makeStringPropertyFromNameId(NameId("Idle"));
    EXPECT_EQ(name->getTypeId(), kPropertyTypeString);
    EXPECT_STREQ(name->toString().c_str(), "Idle");

    EXPECT_EQ(getPropertyVector3d(makeVector3dProperty({1, 2, 3})), vector3d(1, 2, 3));
    // The typed helpers do not convert: a vector2d asked for as vector3d gives zero, and a float
    // asked for as int gives 0.
    EXPECT_EQ(getPropertyVector3d(makeVector2dProperty({1, 2})), vector3d());
    EXPECT_EQ(getPropertyVector3d(none), vector3d());
    EXPECT_EQ(getPropertyValue<CPropertyDataInt>(makeFloatProperty(4.0f)), 0);
}

// --- interpolation -----------------------------------------------------------------------------

TEST(PropertyValuesTest, IntInterpolationTruncatesTowardsZero) {
    const RefPtr<IPropertyData> out = makeIntProperty(77);
    // 0 to 10 at 0.55 gives 5.5, which truncates to 5. Toward -10 it gives -5.5, which truncates
    // to -5, toward zero rather than down.
    EXPECT_TRUE(lerpPropertyValue(makeIntProperty(0), makeIntProperty(10), out, 0.55f));
    EXPECT_EQ(valueOf<CPropertyDataInt>(out), 5);
    EXPECT_TRUE(lerpPropertyValue(makeIntProperty(0), makeIntProperty(-10), out, 0.55f));
    EXPECT_EQ(valueOf<CPropertyDataInt>(out), -5);
    // The change between the extremes does not fit 32 bits; the result still lies between them.
    EXPECT_TRUE(
        lerpPropertyValue(makeIntProperty(INT32_MIN), makeIntProperty(INT32_MAX), out, 0.5f));
    // -2147483648 + 0.5 * 4294967295 is -0.5, which truncates to 0.
    EXPECT_EQ(valueOf<CPropertyDataInt>(out), 0);
    EXPECT_TRUE(
        lerpPropertyValue(makeIntProperty(INT32_MIN), makeIntProperty(INT32_MAX), out, 2.0f));
    // At t = 2 the exact value, about 6.4e9, is out of range, and the result is INT32_MAX.
    EXPECT_EQ(valueOf<CPropertyDataInt>(out), INT32_MAX);
}

TEST(PropertyValuesTest, EasedNumbersFollowTheCurve) {
    const RefPtr<IPropertyData> intOut = makeIntProperty(0);
    // Quadratic in at 0.5 covers a quarter of the way: 10 + 15 * 0.25 = 13.75, truncated to 13.
    EXPECT_TRUE(easePropertyValue(makeIntProperty(10), makeIntProperty(25), intOut, 0.5f,
                                  EasingCurves::QuadraticIn, 0.0f, 0.0f));
    EXPECT_EQ(valueOf<CPropertyDataInt>(intOut), 13);
    // Back in dips below the start: 0 + 100 * -0.0802 = -8.02 -> -8.
    EXPECT_TRUE(easePropertyValue(makeIntProperty(0), makeIntProperty(100), intOut, 0.3f,
                                  EasingCurves::BackIn, 0.0f, 0.0f));
    EXPECT_EQ(valueOf<CPropertyDataInt>(intOut), -8);
    // A curve outside the table keeps the start, and still reports success.
    EXPECT_TRUE(easePropertyValue(makeIntProperty(4), makeIntProperty(9), intOut, 0.5f, 31, 0, 0));
    EXPECT_EQ(valueOf<CPropertyDataInt>(intOut), 4);

    const RefPtr<IPropertyData> floatOut = makeFloatProperty(0.0f);
    // BounceOut at 0.5 gives 0.765625, so 2 + 2 * 0.765625 = 3.53125.
    EXPECT_TRUE(easePropertyValue(makeFloatProperty(2.0f), makeFloatProperty(4.0f), floatOut, 0.5f,
                                  EasingCurves::BounceOut, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(valueOf<CPropertyDataFloat>(floatOut), 2.0f + 2.0f * 0.765625f);
    // Curve -1 lies outside the table: the float keeps the start value and success is still
    // reported.
    EXPECT_TRUE(easePropertyValue(makeFloatProperty(2.0f), makeFloatProperty(4.0f), floatOut, 0.5f,
                                  -1, 0.0f, 0.0f));
    EXPECT_EQ(valueOf<CPropertyDataFloat>(floatOut), 2.0f);
    EXPECT_TRUE(
        lerpPropertyValue(makeFloatProperty(1.0f), makeFloatProperty(3.0f), floatOut, 0.25f));
    EXPECT_EQ(valueOf<CPropertyDataFloat>(floatOut), 1.5f);
}

TEST(PropertyValuesTest, EasedVectorsRefuseCurvesOutsideTheTable) {
    const RefPtr<IPropertyData> from2 = makeVector2dProperty({0, 0});
    const RefPtr<IPropertyData> to2 = makeVector2dProperty({10, -20});
    const RefPtr<IPropertyData> out2 = makeVector2dProperty({1, 1});
    // QuadraticOut at 0.5 is 0.75: 10 * 0.75 = 7.5 and -20 * 0.75 = -15.
    EXPECT_TRUE(easePropertyValue(from2, to2, out2, 0.5f, EasingCurves::QuadraticOut, 0, 0));
    EXPECT_EQ(valueOf<CPropertyDataVector2d>(out2), vector2d(7.5f, -15.0f));
    // For vectors an unknown curve returns false and leaves the output as it was.
    EXPECT_FALSE(easePropertyValue(from2, to2, out2, 0.5f, 31, 0, 0));
    EXPECT_EQ(valueOf<CPropertyDataVector2d>(out2), vector2d(7.5f, -15.0f));

    const RefPtr<IPropertyData> from3 = makeVector3dProperty({1, 2, 3});
    const RefPtr<IPropertyData> to3 = makeVector3dProperty({3, 2, -1});
    const RefPtr<IPropertyData> out3 = makeVector3dProperty({});
    // CubicIn at 0.5 is 0.125: 1 + 2 * 0.125 = 1.25, y stays 2, and 3 - 4 * 0.125 = 2.5.
    EXPECT_TRUE(easePropertyValue(from3, to3, out3, 0.5f, EasingCurves::CubicIn, 0, 0));
    EXPECT_EQ(valueOf<CPropertyDataVector3d>(out3), vector3d(1.25f, 2.0f, 2.5f));
    EXPECT_FALSE(easePropertyValue(from3, to3, out3, 0.5f, -1, 0, 0));
    EXPECT_EQ(valueOf<CPropertyDataVector3d>(out3), vector3d(1.25f, 2.0f, 2.5f));
    // Plain lerp at 0.25: 1 + 0.5 = 1.5 and 3 - 1 = 2.
    EXPECT_TRUE(lerpPropertyValue(from3, to3, out3, 0.25f));
    EXPECT_EQ(valueOf<CPropertyDataVector3d>(out3), vector3d(1.5f, 2.0f, 2.0f));
}

TEST(PropertyValuesTest, LinearTypesIgnoreTheCurve) {
    // Colour, colorf and rect ease linearly whatever the curve, even one outside the table.
    const RefPtr<IPropertyData> black = makeColorProperty(color(0xFF000000u));
    const RefPtr<IPropertyData> white = makeColorProperty(color(0xFFFFFFFFu));
    const RefPtr<IPropertyData> colourOut = makeColorProperty(color());
    EXPECT_TRUE(lerpPropertyValue(black, white, colourOut, 0.5f));
    // Each channel goes from 0 to 255. At 0.5 that is 127.5, which truncates to 0x7F, while alpha
    // stays 0xFF.
    EXPECT_EQ(valueOf<CPropertyDataColor>(colourOut).getArgb(), 0xFF7F7F7Fu);
    EXPECT_TRUE(easePropertyValue(black, white, colourOut, 0.25f, EasingCurves::QuadraticIn, 0, 0));
    // QuadraticIn at 0.25 would give 0.0625, about 0x0F. The result 0x3F is 255 * 0.25 = 63.75
    // truncated, which is the linear amount.
    EXPECT_EQ(valueOf<CPropertyDataColor>(colourOut).getArgb(), 0xFF3F3F3Fu);

    const RefPtr<IPropertyData> rectOut = makeValue<CPropertyDataRect>(rectf());
    EXPECT_TRUE(easePropertyValue(makeValue<CPropertyDataRect>(rectf(0, 0, 10, 10)),
                                  makeValue<CPropertyDataRect>(rectf(10, 20, 30, 50)), rectOut,
                                  0.5f, 99, 0, 0));
    // Curve 99 is outside the table, yet the rect moves half way: (0,0,10,10) to (10,20,30,50)
    // gives (5,10,20,30).
    EXPECT_EQ(valueOf<CPropertyDataRect>(rectOut), rectf(5, 10, 20, 30));

    const RefPtr<IPropertyData> colorfOut = makeValue<CPropertyDataColorf>(colorf());
    EXPECT_TRUE(easePropertyValue(makeValue<CPropertyDataColorf>(colorf(0, 1, 0, 1)),
                                  makeValue<CPropertyDataColorf>(colorf(1, 0, 0.5f, 1)), colorfOut,
                                  0.25f, EasingCurves::BounceOut, 0, 0));
    // BounceOut is ignored: each channel moves a plain quarter of the way.
    EXPECT_EQ(valueOf<CPropertyDataColorf>(colorfOut), colorf(0.25f, 0.75f, 0.125f, 1));
}

TEST(PropertyValuesTest, StepTypesChangeOnlyAtTheEnd) {
    const RefPtr<IPropertyData> no = makeBoolProperty(false);
    const RefPtr<IPropertyData> yes = makeBoolProperty(true);
    const RefPtr<IPropertyData> boolOut = makeBoolProperty(false);
    // Before t reaches 1 the output is not written and the call returns false.
    EXPECT_FALSE(lerpPropertyValue(no, yes, boolOut, 0.999f));
    EXPECT_FALSE(valueOf<CPropertyDataBool>(boolOut));
    EXPECT_TRUE(lerpPropertyValue(no, yes, boolOut, 1.0f));
    EXPECT_TRUE(valueOf<CPropertyDataBool>(boolOut));
    // The repeat call at 1, with the output already true, returns false.
    EXPECT_FALSE(lerpPropertyValue(no, yes, boolOut, 1.0f));
    // Only exactly 1 steps; beyond it the start value comes back.
    EXPECT_TRUE(easePropertyValue(no, yes, boolOut, 1.5f, EasingCurves::Linear, 0, 0));
    EXPECT_FALSE(valueOf<CPropertyDataBool>(boolOut));

    const RefPtr<IPropertyData> stringOut = makeStringProperty("old");
    // The string output keeps "old" rather than taking the start value "a".
    EXPECT_FALSE(
        lerpPropertyValue(makeStringProperty("a"), makeStringProperty("b"), stringOut, 0.5f));
    EXPECT_STREQ(getPropertyString(stringOut).c_str(), "old");
    // Eased strings step at 1 even with a curve outside the table.
    EXPECT_TRUE(easePropertyValue(makeStringProperty("a"), makeStringProperty("b"), stringOut, 1.0f,
                                  99, 0, 0));
    EXPECT_STREQ(getPropertyString(stringOut).c_str(), "b");

    const RefPtr<IPropertyData> wideOut = makeStringWProperty(stringw(u"old"));
    EXPECT_FALSE(lerpPropertyValue(makeStringWProperty(stringw(u"a")),
                                   makeStringWProperty(stringw(u"b")), wideOut, 0.99f));
    // Plain lerp at 3 gives the end value for wide strings.
    EXPECT_TRUE(lerpPropertyValue(makeStringWProperty(stringw(u"a")),
                                  makeStringWProperty(stringw(u"b")), wideOut, 3.0f));
    EXPECT_TRUE(getPropertyStringW(wideOut).equalsChars(u"b"));
}

TEST(PropertyValuesTest, InterpolationNeedsThreeValuesOfOneClass) {
    const RefPtr<IPropertyData> from = makeIntProperty(0);
    const RefPtr<IPropertyData> to = makeIntProperty(10);
    const RefPtr<IPropertyData> none;
    // Each of the three handles being null makes the call fail, for lerp and ease alike.
    EXPECT_FALSE(lerpPropertyValue(none, to, from, 0.5f));
    EXPECT_FALSE(lerpPropertyValue(from, none, to, 0.5f));
    EXPECT_FALSE(lerpPropertyValue(from, to, none, 0.5f));
    EXPECT_FALSE(easePropertyValue(from, to, none, 0.5f, 0, 0, 0));
    const RefPtr<IPropertyData> floatOut = makeFloatProperty(3.0f);
    // All three values must share one class. The float output keeps its 3 when the call fails.
    EXPECT_FALSE(lerpPropertyValue(from, to, floatOut, 0.5f));
    EXPECT_FALSE(lerpPropertyValue(from, makeFloatProperty(1.0f), makeIntProperty(0), 0.5f));
    EXPECT_EQ(valueOf<CPropertyDataFloat>(floatOut), 3.0f);
}

// --- XML ---------------------------------------------------------------------------------------

class PropertyValueXmlTest : public ::testing::Test {
protected:
    // Writes the value as the only element of a document and returns the element's text.
    std::string write(const IPropertyData& value, const char* name) {
        // Each write replaces the fixture's file, so readBack always sees the latest document.
        m_file = RefPtr<CVirtualFile>::adopt(new CVirtualFile(stringw(u"value.xml"), 64));
        auto writer = RefPtr<CXMLWriter>::adopt(new CXMLWriter(m_file.get()));
        // The header's byte-order mark tells the reader the text is UTF-16.
        writer->writeXMLHeader();
        // The text is measured from after the header, so the result is the element alone, without
        // the mark or declaration.
        const int32_t start = m_file->getPos();
        value.writeXml(writer.get(), string(name));
        const int32_t size = m_file->getSize() - start;
        std::string bytes(static_cast<size_t>(size), '\0');
        m_file->seek(start);
        m_file->read(bytes.data(), size);
        std::string text;
        // Units are paired little-endian. The mark lies before `start`, so no unit needs skipping
        // here, and non-ASCII units show as '?'.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto unit = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                                    (static_cast<uint8_t>(bytes[i + 1]) << 8));
            text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        }
        return text;
    }

    // Reads back the document written last: the value is made from the element's name.
    RefPtr<IPropertyData> readBack() {
        // Rewinding lets the reader see the header's mark first.
        m_file->seek(0);
        auto reader = RefPtr<CXMLReader>::adopt(new CXMLReader(m_file.get()));
        while (reader->read()) {
            if (reader->getNodeType() != XmlNodeType::Element) continue;
            RefPtr<IPropertyData> value =
                getPropertyDataFactory()->create(reader->getNodeName(), nullptr);
            if (value) value->readXml(reader.get());
            return value;
        }
        return RefPtr<IPropertyData>();
    }

    RefPtr<CVirtualFile> m_file;
};

TEST_F(PropertyValueXmlTest, WritesOneEmptyElementNamedByTheType) {
    // The element is named by the type, with the name and text as attributes, and closes itself.
    EXPECT_EQ(write(CPropertyDataFloat(1.5f), "Speed"), "<float Name=\"Speed\" Value=\"1.5\" />");
    // <, & and quotes inside a value are written as entities.
    EXPECT_EQ(write(CPropertyDataString(string("a<b&\"c\"")), "Text"),
              "<string Name=\"Text\" Value=\"a&lt;b&amp;&quot;c&quot;\" />");
    EXPECT_EQ(write(CPropertyDataColor(color(0x80FF0000u)), "Tint"),
              "<color Name=\"Tint\" Value=\"80ff0000\" />");
}

TEST_F(PropertyValueXmlTest, EveryPlainTypeSurvivesAWriteAndRead) {
    // The values include extreme ints, escapes, a tab, CRLF and non-ASCII text, to check that the
    // XML escaping and the UTF-16 storage give the same values back.
    const RefPtr<IPropertyData> values[] = {
        makeIntProperty(-2147483647),
        makeBoolProperty(true),
        makeFloatProperty(-3.25f),
        makeColorProperty(color(0xDEADBEEFu)),
        makeValue<CPropertyDataColorf>(colorf(0.5f, 0.25f, 1.0f, 0.125f)),
        makeVector2dProperty({-1.5f, 2048.0f}),
        makeVector3dProperty({0.5f, -0.5f, 12.0f}),
        makeValue<CPropertyDataRect>(rectf(-10.0f, 4.5f, 300.0f, 0.0f)),
        makeStringProperty(string("tab\there <&> \xE9")),
        makeStringWProperty(stringw(u"\u4E2D\u00E9 \"quoted\"\r\nline")),
    };
    for (const RefPtr<IPropertyData>& value : values) {
        SCOPED_TRACE(value->toString().c_str());
        write(*value, "Item");
        const RefPtr<IPropertyData> back = readBack();
        ASSERT_TRUE(back);
        // The type and value read back must match the original.
        EXPECT_EQ(back->getTypeId(), value->getTypeId());
        EXPECT_TRUE(back->equals(*value));
    }
}

TEST_F(PropertyValueXmlTest, MissingValueAttributeReadsAsZero) {
    // A plain byte document without a mark, and an element with no Value attribute.
    const char document[] = "<vector3d Name=\"P\" />";
    auto file = RefPtr<CVirtualFile>::adopt(new CVirtualFile(stringw(u"doc.xml"), 64));
    file->write(document, static_cast<int32_t>(std::strlen(document)));
    file->seek(0);
    auto reader = RefPtr<CXMLReader>::adopt(new CXMLReader(file.get()));
    ASSERT_TRUE(reader->read());
    CPropertyDataVector3d value(vector3d(1, 2, 3));
    // The missing attribute sets the vector to zero rather than keeping (1,2,3).
    value.readXml(reader.get());
    EXPECT_EQ(value.getValue(), vector3d());
    // Both calls take null, and the test expects them to return without crashing.
    value.readXml(nullptr);
    value.writeXml(nullptr, string("P"));
}

}  // namespace
}  // namespace vyk
