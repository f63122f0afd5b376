// The tutorial scripts as the build installs them: each reads whole (no action of an unknown
// type dropped), shows texts the dictionary has and icons that exist, points at places the
// club has, and every object that act 1 brings in for free has its introduction.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Dictionary.h"
#include "engine/core/Utf.h"
#include "engine/io/FileSystem.h"
#include "engine/io/XMLReader.h"
#include "game/level/ConfigReading.h"
#include "game/level/LocationNode.h"
#include "game/screens/Tutorial.h"
#include "game/screens/TutorialActions.h"
#include "tools/headless/LevelOpener.h"

namespace velmora {
namespace {

using namespace vyk;

const std::filesystem::path kAssets(VYK_ASSETS_DIR);

std::string narrow(const stringw& text) {
    return std::string(toUtf8(text).c_str());
}

class TutorialContentTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(setup.open()) << setup.failure;
        for (GLocationNode* location : setup.level->getLocations())
            places.insert(location->getName().getString().c_str());
        dictionary = RefPtr<CDictionary>::adopt(new CDictionary());
        auto reader = RefPtr<CXMLReader>::adopt(
            setup.device->getFileSystem()->createXMLReader(stringw(u"strings/Dictionary.xml")));
        ASSERT_TRUE(dictionary->readXml(reader.get()));
    }
    void TearDown() override { setup.close(); }

    RefPtr<CXMLReader> open(const std::string& relative) {
        return RefPtr<CXMLReader>::adopt(
            setup.device->getFileSystem()->createXMLReader(stringw(relative.c_str())));
    }

    test::LevelOpener setup;
    std::set<std::string> places;
    RefPtr<CDictionary> dictionary;
};

TEST_F(TutorialContentTest, EveryScriptReadsWholeAndNamesWhatExists) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kAssets / "levels/tutorials"))
        files.push_back(entry.path().filename().string());
    ASSERT_GE(files.size(), 10u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string path = "levels/tutorials/" + file;
        auto script = RefPtr<GTutorialScript>::adopt(new GTutorialScript());
        auto reader = open(path);
        ASSERT_TRUE(reader);
        ASSERT_TRUE(script->load(reader.get(), setup.level.get()));
        ASSERT_GT(script->getHintCount(), 0u);

        // The document itself, element by element.
        uint32_t actions = 0;
        auto raw = open(path);
        while (raw->read()) {
            if (raw->getNodeType() != XmlNodeType::Element) continue;
            if (isElement(raw.get(), u"Action")) {
                ++actions;
                // The Name of ListItemPress names a list: the shop's list of offers is the one
                // whose presses a tutorial sees.
                const bool listPress =
                    raw->getAttributeValue(u"Type").equalsChars(u"ListItemPress");
                if (listPress) {
                    EXPECT_EQ(narrow(raw->getAttributeValue(u"Name")), "ItemsList");
                }
                for (const char16_t* attribute :
                     {u"Locations", u"DstLocations", u"Location", u"Name"}) {
                    // The Name of EnableLocation names a place.
                    if (listPress && std::u16string_view(attribute) == u"Name") continue;
                    for (const NameId& name : readNameListAttribute(raw.get(), attribute))
                        EXPECT_TRUE(places.count(name.getString().c_str()) == 1)
                            << narrow(raw->getAttributeValue(u"Type")) << " names "
                            << name.getString().c_str();
                }
            }
        }
        uint32_t loaded = 0;
        for (uint32_t i = 0; i < script->getHintCount(); ++i) {
            const GTutorialHint* hint = script->getHint(i);
            loaded += hint->getActions().size();
            // A hint without actions would never end.
            EXPECT_FALSE(hint->getActions().empty()) << "hint " << i;
            const std::string text = narrow(hint->getText());
            if (!text.empty()) {
                ASSERT_GE(text.size(), 3u);
                ASSERT_EQ(text.front(), '%') << text;
                const std::string key = text.substr(1, text.size() - 2);
                EXPECT_NE(narrow(dictionary->getText(string(key.c_str()))), text)
                    << "no text for " << key;
            }
            if (!hint->getImage().empty()) {
                EXPECT_TRUE(std::filesystem::exists(kAssets / "scenes/images/Tutorial" /
                                                    hint->getImage().c_str()))
                    << hint->getImage().c_str();
            }
        }
        EXPECT_EQ(loaded, actions) << "an action of an unknown type was dropped";
    }
}

TEST_F(TutorialContentTest, EveryObjectActOneBringsInForFreeHasItsIntroduction) {
    // The shop queues the type of each free step as an introduction, once per player: the
    // types of level 1 are met there, where the level's own tutorial covers them.
    auto reader = open("levels/setting1/Upgrades.xml");
    ASSERT_TRUE(reader);
    int32_t level = 0;
    bool inLocations = false;
    std::set<std::string> introduced;
    std::set<std::string> firstDay;
    while (reader->read()) {
        if (isElement(reader.get(), u"Level"))
            level = reader->getAttributeValueAsInt(u"Index", 0);
        else if (isElement(reader.get(), u"Locations"))
            inLocations = true;
        else if (isElementEnd(reader.get(), u"Locations"))
            inLocations = false;
        else if (inLocations && isElement(reader.get(), u"U") &&
                 reader->getAttributeValueAsInt(u"Price", -1) == 0) {
            const std::string type = narrow(reader->getAttributeValue(u"Type"));
            if (!type.empty()) (level == 1 ? firstDay : introduced).insert(type);
        }
    }
    for (const std::string& type : firstDay)
        introduced.erase(type);
    ASSERT_GE(introduced.size(), 6u);
    for (const std::string& type : introduced) {
        EXPECT_TRUE(std::filesystem::exists(kAssets / "levels/tutorials" / (type + ".xml")))
            << type;
    }
    EXPECT_TRUE(std::filesystem::exists(kAssets / "levels/tutorials/Level1.xml"));
}

}  // namespace
}  // namespace velmora
