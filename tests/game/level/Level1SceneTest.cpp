// The setting-1 level scene as the build installs it: it loads through the content manager,
// binds every named child the level needs, and every location finds its look and its
// configuration.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/device/Device.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLWriter.h"
#include "engine/platform/fake/FakePlatformBackend.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"
#include "engine/video/VideoTypes.h"
#include "game/level/ClientNode.h"
#include "game/level/ConfigReading.h"
#include "game/level/DeviceNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelNodeClasses.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/SandwichMachineNode.h"
#include "game/level/StaffNode.h"
#include "tests/support/InlineDocument.h"
#include "tools/headless/NullLevelDevice.h"

namespace velmora {
namespace {

using vyk::test::str;
using namespace vyk;

// Takes over the reference that the content manager's load hands back. When the object is not a T,
// that reference is dropped here so nothing is left holding it, and a null RefPtr comes back.
// Otherwise the RefPtr adopts the pointer as it stands.
template <class T>
RefPtr<T> adoptLoaded(ContentObject* object) {
    T* typed = dynamic_cast<T*>(object);
    if (typed == nullptr && object != nullptr) object->drop();
    return RefPtr<T>::adopt(typed);
}

// Loads the setting-1 template collection and level through a content manager on a null device,
// then shows the level on a scene manager of its own, as the build installs it.
class Level1SceneTest : public testing::Test {
protected:
    void SetUp() override {
        // The node factory must know the level's node classes before any scene file is loaded,
        // because the loaded level is cast to GGameLevelScene below.
        registerLevelNodeClasses(getNodeFactory());
        m_device = test::makeNullDevice();
        ASSERT_TRUE(m_device);
        ASSERT_TRUE(registerSceneContentProcessors(m_device->getContentProcessorsManager()));
        // The content paths below are looked up under the assets folder. A null archive means the
        // folder could not be added.
        ASSERT_NE(m_device->getFileSystem()->addArchive(stringw(VYK_ASSETS_DIR), nullptr), nullptr);
        m_content = RefPtr<CContentManager>::adopt(m_device->createContentManager());
        m_configs = RefPtr<ObjectConfigurations>::adopt(new ObjectConfigurations());
        ASSERT_TRUE(m_configs->load(m_device->getFileSystem()));

        // The templates are loaded first because the scene manager is handed them before it shows
        // the level.
        m_templates = adoptLoaded<TemplateCollectionNode>(m_content->load(
            kContentTypeSceneNode, stringw(u"levels/setting1/TemplateCollection.vscn"), false));
        ASSERT_TRUE(m_templates);
        m_level = adoptLoaded<GGameLevelScene>(
            m_content->load(kContentTypeSceneNode, stringw(u"levels/setting1/Level.vscn"), false));
        ASSERT_TRUE(m_level);
        m_layer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        m_layer->setDevice(m_device.get());
        m_layer->setTemplateCollection(m_templates.get());
        m_level->setObjectConfigurations(m_configs.get());
        // Every test relies on the level's named children being bound, so a failed show stops the
        // test here.
        ASSERT_TRUE(m_layer->showScene(m_level.get()));
    }

    // Hides the level and runs one 0 ms update before the template collection is detached. Only
    // then are the references let go, layer first and device last.
    void TearDown() override {
        if (m_layer) {
            m_layer->showScene(nullptr);
            m_layer->OnUpdate(0);
            m_layer->setTemplateCollection(nullptr);
        }
        m_layer.release();
        m_level.release();
        m_templates.release();
        m_content.release();
        m_device.release();
    }

    RefPtr<CVYKDevice> m_device;
    RefPtr<CContentManager> m_content;
    RefPtr<ObjectConfigurations> m_configs;
    RefPtr<TemplateCollectionNode> m_templates;
    RefPtr<GGameLevelScene> m_level;
    RefPtr<SceneManager> m_layer;
};

// Each getter must find its child in the shipped scene. The level has one masseur appear place
// (also found through the lookup by the "Masseur" name) and two client appear places.
TEST_F(Level1SceneTest, BindsEveryNamedChild) {
    EXPECT_NE(m_level->getBg(), nullptr);
    EXPECT_NE(m_level->getCharactersNode(), nullptr);
    EXPECT_NE(m_level->getLocationsNode(), nullptr);
    EXPECT_NE(m_level->getEnvUpgradeButtons(), nullptr);
    EXPECT_NE(m_level->getEffectsHolder(), nullptr);
    ASSERT_NE(m_level->getHeroAppearLocation(), nullptr);
    EXPECT_NE(m_level->getFitnessAppearLocation(), nullptr);
    EXPECT_EQ(m_level->getMasseurAppearLocations().size(), 1u);
    EXPECT_EQ(m_level->getClientAppearLocations().size(), 2u);
    EXPECT_EQ(m_level->getAppearLocations(NameId("Masseur")).size(), 1u);

    // A set makes the check ignore order. Two locations with the same name would collapse into one
    // entry and miss the 13 names expected.
    std::set<std::string> names;
    for (GLocationNode* location : m_level->getLocations())
        names.insert(str(location->getName()));
    const std::set<std::string> expected = {
        "DancePad1",     "DancePad2",     "DancePad3",       "DancePad4",          "FitnessPlace1",
        "MassageTable1", "DrinksMachine", "SandwichMachine", "EnergyDrinkMachine", "TowelShelf",
        "CheckOutDesk",  "SuperPad",      "RecycleBin"};
    EXPECT_EQ(names, expected);
    EXPECT_NE(m_level->findLocation(NameId("DrinksMachine")), nullptr);
}

TEST_F(Level1SceneTest, EveryLocationFindsItsLookAndConfiguration) {
    for (GLocationNode* location : m_level->getLocations()) {
        SCOPED_TRACE(str(location->getName()));
        // The configuration is found by the location's template name, not by its node name.
        LocationConfig* config = m_configs->findLocation(location->getTemplateName());
        ASSERT_NE(config, nullptr) << str(location->getTemplateName());
        ASSERT_NE(location->getTemplateRoot(), nullptr);
        EXPECT_NE(location->getTemplateRoot()->findChild(NameId("Body"), 0), nullptr);
        location->setLocationConfig(config);
        location->setLevelScene(m_level.get());
        // The sandwich machine waits for the player's choice; every other place is ready.
        EXPECT_EQ(location->getState(), location->isKindOf(kNodeTypeIdSandwichMachineNode)
                                            ? kLocationWantsRecharge
                                            : kLocationReady);
        // A location counts as stocked when its first resource holds more than one. For example, a
        // max of 4 expects capacity icons, while 1, or -1 for an endless service, expects none.
        const bool stocked =
            !config->ProvidedResources.empty() && config->ProvidedResources[0].maxAmount > 1;
        // Machines with a stock show it; places with an endless service have no pips.
        EXPECT_EQ(location->getCapacityIcons() != nullptr, stocked);
    }
    // The drinks machine swaps its parts by state. In the ready state its buttons show. Wanting a
    // recharge hides the buttons and shows the selector part. The staff recharge state keeps the
    // buttons hidden.
    auto* machine = m_level->findLocation(NameId("DrinksMachine"));
    ASSERT_TRUE(machine->isKindOf(kNodeTypeIdDrinksMachineNode));
    auto* drinks = static_cast<GDrinksMachineNode*>(machine);
    ASSERT_NE(drinks->getButtons(), nullptr);
    EXPECT_TRUE(drinks->getButtons()->isVisible());
    drinks->setState(kLocationWantsRecharge);
    EXPECT_FALSE(drinks->getButtons()->isVisible());
    ASSERT_NE(drinks->getSelectorPart(), nullptr);
    EXPECT_TRUE(drinks->getSelectorPart()->isVisible());
    drinks->setState(kLocationRechargeStaff);  // leaves both
    EXPECT_FALSE(drinks->getButtons()->isVisible());

    // The streak counts repeated colours: two 1s give 2 and show the "x2" match indicator. A
    // different colour resets the streak to 1 and hides the indicator. Colour 0 leaves the count
    // where it is.
    GLocationNode* pad = m_level->findLocation(NameId("DancePad1"));
    ASSERT_NE(pad->getColorPart(), nullptr);
    pad->setColor(1);
    pad->setColor(1);
    EXPECT_EQ(pad->getColorStreak(), 2);
    BaseNode* match = pad->getIndicators()->findChild(NameId("ColorMatch"), 0);
    ASSERT_NE(match, nullptr);
    EXPECT_TRUE(match->isVisible());
    BaseNode* text = match->findChild(NameId("Text"), 1);
    ASSERT_TRUE(text != nullptr && text->isKindOf(kNodeTypeIdTextNode));
    EXPECT_EQ(str(narrowText(static_cast<TextNode*>(text)->getText())), "x2");
    pad->setColor(3);  // another colour ends the streak
    EXPECT_EQ(pad->getColorStreak(), 1);
    EXPECT_FALSE(match->isVisible());
    pad->setColor(0);
    pad->setColor(0);  // neutral never builds a streak
    EXPECT_EQ(pad->getColorStreak(), 1);
    // Five queue icons are requested, numbered 1 to 5, but only four Img badges may end up under
    // QueueIndex.
    pad->addHeroQueueIcon(1);
    for (int32_t i = 2; i <= 5; ++i)
        pad->addHeroQueueIcon(i);
    // At most four badges are ever made.
    int32_t badges = 0;
    // If QueueIndex is missing, the count stays 0 and the check below fails.
    if (BaseNode* queue = pad->getTemplateRoot()->findChild(NameId("QueueIndex"), 0))
        for (BaseNode* child : queue->getChildren())
            if (child->getName() == NameId("Img")) ++badges;
    EXPECT_EQ(badges, 4);
}

// Saves the node's state into an in-memory file and returns it as narrow text. The writer lives in
// its own block, so it is released before the file is read back.
std::string written(GObjectNode* node) {
    auto file = RefPtr<CVirtualFile>::adopt(new CVirtualFile(stringw(u"s.xml"), 256));
    {
        auto writer = RefPtr<CXMLWriter>::adopt(new CXMLWriter(file.get()));
        node->saveState(writer.get());
    }
    std::string bytes(static_cast<size_t>(file->getSize()), '\0');
    file->seek(0);
    file->read(bytes.data(), file->getSize());
    std::string text;
    // Keeps the first byte of each two-byte unit whose second byte is zero, and skips carriage
    // returns. For example, the bytes 'A',0,'\r',0 give "A". Units with a nonzero second byte are
    // skipped, and a trailing odd byte is ignored.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        if (bytes[i + 1] == 0 && bytes[i] != '\r') text.push_back(bytes[i]);
    return text;
}

// Saves a pad that holds a client and its staff, cuts those links, then loads the saved state
// back. The pad must relink both by name through the level's characters node.
TEST_F(Level1SceneTest, LoadedLocationTakesBackItsClientsAndStaff) {
    GLocationNode* pad = m_level->findLocation(NameId("DancePad1"));
    ASSERT_NE(pad, nullptr);
    pad->setLocationConfig(m_configs->findLocation(NameId("DancePad1")));
    pad->setLevelScene(m_level.get());
    BaseNode* characters = m_level->getCharactersNode();
    // Each node's creation reference is dropped at once. The node is then held under the
    // characters node, where the loading looks up names.
    auto* client = new GClientNode(NameKey(), characters, nullptr);
    client->drop();
    client->setName(NameId("Client7"));
    auto* staff = new GStaffNode(NameKey(), characters, nullptr);
    staff->drop();
    staff->setName(NameId("Masseur"));
    pad->addClient(client);
    staff->setCurrentLocation(pad);
    const std::string saved = written(pad);
    EXPECT_NE(saved.find("<Clients Value=\"Client7\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Staff Value=\"Masseur\""), std::string::npos) << saved;

    // Undoes every link the save recorded. The queued entry names DancePad1 but has no location
    // pointer, so loading must fill it in.
    pad->removeClient(client);
    staff->setCurrentLocation(nullptr);
    QueueEntry entry;
    entry.locationName = NameId("DancePad1");
    staff->locationsQueue().push_back(entry);

    auto reader = vyk::test::readerOver(saved);
    // Skips to the first element, so loadState starts on the location's own element.
    while (reader->read() && reader->getNodeType() != XmlNodeType::Element) {
    }
    pad->loadState(reader.get());
    ASSERT_EQ(pad->getClients().size(), 1u);
    EXPECT_EQ(pad->getClients()[0], client);
    EXPECT_EQ(client->getLocation(), pad);
    EXPECT_EQ(staff->getCurrentLocation(), pad);
    EXPECT_EQ(pad->getStaff(), staff);
    // The staff is placed at the pad plus its mount point, one unit deeper in z. For example, a
    // pad at (x, y) with mount (mx, my) puts the staff at x + mx with z = y + my + 1.
    const vector2d mount = pad->getStaffMountPoint();
    EXPECT_FLOAT_EQ(staff->getPosition().x, pad->getPosition().x + mount.x);
    EXPECT_FLOAT_EQ(staff->getPosition().z, pad->getPosition().y + mount.y + 1.0f);
    EXPECT_EQ(staff->getLocationsQueue()[0].location, pad);
}

}  // namespace
}  // namespace velmora
