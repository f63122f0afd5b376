#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyDataStringWArray.h"
#include "engine/content/PropertyValues.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/PropertyTable.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/PropertyDataAtlasTexture.h"
#include "game/base/NodeProperties.h"
#include "tests/game/widgets/WidgetTestSupport.h"

namespace velmora::test {

// A value of the default's type that differs from it; image rows get image.
inline vyk::RefPtr<vyk::IPropertyData> otherValueThan(const vyk::RefPtr<vyk::IPropertyData>& value,
                                                      vyk::CAtlasTexture* image) {
    using namespace vyk;
    auto adopt = [](IPropertyData* made) { return RefPtr<IPropertyData>::adopt(made); };
    switch (value->getTypeId()) {
        case kPropertyTypeInt:
            return adopt(new CPropertyDataInt(getPropertyValue<CPropertyDataInt>(value) + 1));
        case kPropertyTypeFloat:
            return adopt(
                new CPropertyDataFloat(getPropertyValue<CPropertyDataFloat>(value) + 1.5f));
        case kPropertyTypeBool:
            return adopt(new CPropertyDataBool(!getPropertyValue<CPropertyDataBool>(value)));
        case kPropertyTypeColor:
            return adopt(new CPropertyDataColor(
                color(getPropertyValue<CPropertyDataColor>(value).getArgb() ^ 0x00FF00FFu)));
        case kPropertyTypeVector2d: {
            const vector2d v = getPropertyValue<CPropertyDataVector2d>(value);
            return adopt(new CPropertyDataVector2d(vector2d(v.x + 1.0f, v.y - 2.0f)));
        }
        case kPropertyTypeVector3d: {
            const vector3d v = getPropertyValue<CPropertyDataVector3d>(value);
            return adopt(new CPropertyDataVector3d(vector3d(v.x + 1.0f, v.y - 2.0f, v.z + 0.5f)));
        }
        case kPropertyTypeString:
            return makeStringProperty(string::plusChars(value->toString(), "Other"));
        case kPropertyTypeStringWArray: {
            array<stringw> strings;
            for (const char16_t* text : {u"one", u"two", u"three"})
                strings.push_back(stringw(text));
            return makeStringWArrayProperty(strings);
        }
        case kPropertyTypeAtlasTexture:
            return makeAtlasTextureProperty(image);
        default:
            ADD_FAILURE() << "no other value for type " << value->getTypeId();
            return value;
    }
}

inline bool sameValue(const vyk::RefPtr<vyk::IPropertyData>& a,
                      const vyk::RefPtr<vyk::IPropertyData>& b) {
    return a && b && a->getTypeId() == b->getTypeId() && a->equals(*b);
}

inline vyk::RefPtr<vyk::IPropertyData> savedValue(vyk::BaseNode* node, const char* key) {
    vyk::PropertyCollection saved;
    node->saveProperties(&saved);
    vyk::RefPtr<vyk::IPropertyData> value;
    vyk::findPropertyKey(saved, key, value);
    return value;
}

// Every declared row of a node class, each with a value other than its default: loaded from a
// collection it is saved again and read by name; set by name it reads back; a copy of the loaded
// node saves it too when the row is copied. make gives a fresh node of the class each time.
inline void checkDeclaredRows(const std::vector<GNodePropertyRow>& rows,
                              const std::function<vyk::BaseNode*()>& make,
                              vyk::CAtlasTexture* image) {
    using namespace vyk;
    ASSERT_FALSE(rows.empty());
    for (const GNodePropertyRow& row : rows) {
        SCOPED_TRACE(row.key);
        const RefPtr<IPropertyData> changed = otherValueThan(row.defaultValue, image);
        ASSERT_FALSE(sameValue(changed, row.defaultValue));

        PropertyCollection file;
        file.setProperty(string(row.key), changed);
        BaseNode* loaded = make();
        loaded->loadProperties(&file);
        EXPECT_TRUE(sameValue(savedValue(loaded, row.key), changed)) << "saved after loading";
        if (row.tableKey != nullptr) {
            EXPECT_GE(loaded->getPropertyTable().indexOf(string(row.tableKey)), 0);
            EXPECT_TRUE(sameValue(getPropertyByName(loaded, string(row.tableKey)), changed))
                << "read by name after loading";

            BaseNode* named = make();
            setPropertyByName(named, string(row.tableKey), changed);
            EXPECT_TRUE(sameValue(getPropertyByName(named, string(row.tableKey)), changed))
                << "read by name after setting by name";
            EXPECT_TRUE(sameValue(savedValue(named, row.key), changed))
                << "saved after setting by name";
        }
        if (row.copied) {
            BaseNode* copy = make();
            copy->copyFrom(loaded, nullptr);
            EXPECT_TRUE(sameValue(savedValue(copy, row.key), changed)) << "saved after copying";
        }
        // At its default a row writes nothing.
        BaseNode* plain = make();
        PropertyCollection defaults;
        defaults.setProperty(string(row.key), row.defaultValue);
        plain->loadProperties(&defaults);
        EXPECT_FALSE(savedValue(plain, row.key)) << "saved at the default";
    }
}

// One node class with declared rows (with those of a declaring base class) and how a fresh node
// of it is made in the world.
struct DeclaredClass {
    const char* name;
    std::function<std::vector<GNodePropertyRow>()> rows;
    std::function<vyk::BaseNode*(WidgetWorld&)> make;
};

template <class Node>
DeclaredClass declaredClass(const char* name) {
    return {name, [] { return Node::describeDeclaredProperties(); },
            [](WidgetWorld& world) -> vyk::BaseNode* { return world.make<Node>(); }};
}

// checkDeclaredRows for the class in a world of its own.
inline void checkDeclaredClass(const DeclaredClass& declared) {
    WidgetWorld world;
    const vyk::RefPtr<vyk::CAtlasTexture> image = vyk::test::makeRegion(40, 20);
    checkDeclaredRows(
        declared.rows(), [&] { return declared.make(world); }, image.get());
}

inline std::string declaredClassName(const testing::TestParamInfo<DeclaredClass>& info) {
    return info.param.name;
}

}  // namespace velmora::test
