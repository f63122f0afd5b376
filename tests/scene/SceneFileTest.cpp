// Scene files read and written through a content manager over a temporary folder mounted in the
// file system: trees, sub-scenes, the class rule, the element shapes that must not swallow their
// siblings, and the bounds that keep hostile files from looping or growing without end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentObject.h"
#include "engine/content/ContentProcessor.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Utf.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/ReadFile.h"
#include "engine/io/XMLReader.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using NodeRef = RefPtr<BaseNode>;

std::string utf8(const stringw& text) {
    const string narrow = toUtf8(text);
    return std::string(narrow.c_str(), narrow.size());
}

stringw wide(const std::string& text) {
    return fromUtf8(text.c_str(), static_cast<uint32_t>(text.size()));
}

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Opens the file in binary mode so the CR LF pairs and the UTF-16 byte-order mark come back
    // exactly as they were written, and reads it to the end into one string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The UTF-16LE text of a file written by the engine, its byte-order mark left out; characters
// above 0x7F become '?'.
std::string asciiOfUtf16(const std::string& bytes) {
    // Starts at byte 2 to skip the FF FE mark and reads two bytes at a time, low byte first; the i
    // + 1 bound drops an odd trailing byte. For example, the bytes FF FE 3C 00 give "<".
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const unsigned c = static_cast<unsigned char>(bytes[i]) |
                           static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return text;
}

// Records the order in which nodes finish loading, by name.
std::vector<std::string> g_loadOrder;

// A node class that the fixture registers under the name "ProbeNode". Files can therefore name it
// in Type or ClassOverride, and a test can see which class a file produced.
class ProbeNode : public BaseNode {
public:
    VYK_NODE_IDENTITY(kNodeTypeIdFirstGameClass + 77);

    ProbeNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
        : BaseNode(key, parent, sceneManager) {}

    // Records the node's name when loading finishes and returns true so the load goes on. The
    // order of these entries is what OnLoadedRunsForChildrenBeforeTheirParent checks.
    bool onLoaded() override {
        g_loadOrder.push_back(std::string("loaded:") + getName().getString().c_str());
        return true;
    }
    // Copies are made as ProbeNodes too, through finishClone. That keeps copies handed out from
    // the cache recording into g_loadOrder and reporting "ProbeNode" as their class.
    BaseNode* clone(BaseNode* parent, SceneManager* sceneManager) const override {
        return finishClone(new ProbeNode(getNameKey(), parent, cloneSceneManager(sceneManager)),
                           parent, sceneManager);
    }
};

VYK_DEFINE_NODE_IDENTITY(ProbeNode)

// "atxc" without atlas files: each load is recorded in the load order.
class RecordingCollection : public ContentObject {
public:
    // Built with kContentFlagNeverCached, so the content manager does not keep it and asks the
    // processor again each time it is needed.
    explicit RecordingCollection(const NameKey& key)
        : ContentObject(kContentFlagNeverCached, key) {}
    uint32_t getContentType() const override { return kContentTypeAtlasTextureCollection; }
};

class RecordingCollectionProcessor : public IContentProcessor {
public:
    uint32_t getContentType() const override { return kContentTypeAtlasTextureCollection; }
    // Ignores the file and records only the key name. The test therefore sees the path that the
    // scene's Uses entry resolved to, and needs no real atlas parsing.
    ContentObject* loadContent(CContentManager*, IReadFile*, const NameKey& key) override {
        g_loadOrder.push_back("atxc:" + utf8(key.getName()));
        return new RecordingCollection(key);
    }
};

// Counts the opening of every name asked for by the content manager.
class CountingFileSystem : public CLinuxFileSystem {
public:
    // Counts the name before delegating, so names that fail to open, such as a missing sub-scene,
    // are counted as well. The count is keyed by the UTF-8 name exactly as the content manager
    // asked for it.
    IReadFile* createAndOpenFile(const stringw& name) override {
        ++m_opens[utf8(name)];
        return CLinuxFileSystem::createAndOpenFile(name);
    }
    // Maps each requested name to how often it was opened; operator[] starts an absent name at 0.
    std::map<std::string, int> m_opens;
};

// One line per node: class, name, the values files carry, states; children indented below.
void describeInto(std::ostringstream& out, const BaseNode* node, int depth) {
    // Writes one text line per node so that two trees can be compared as strings. Children follow
    // depth-first with two spaces of indent per level, and states are listed in the order
    // getStates yields them.
    const vector3d& p = node->getPosition();
    const vector3d b = node->getBounds();
    // The tint is printed in hex, and std::dec is restored right after so the visibility flag and
    // the animator counts that follow stay decimal.
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << utf8(node->getClassName()) << " '"
        << node->getName().getString().c_str() << "' pos=" << p.x << ',' << p.y << ',' << p.z
        << " bounds=" << b.x << ',' << b.y << ',' << b.z << " tint=" << std::hex
        << node->getTintColor().getArgb() << std::dec << " visible=" << node->isVisible()
        << " default='" << node->getDefaultState().getString().c_str() << "'";
    for (const auto& entry : node->getStates()) {
        const NodeState* state = entry.value;
        out << " [" << state->getName().getString().c_str() << "->"
            << state->getNextState().getString().c_str() << " " << state->getAnimatorCount() << '/'
            << state->getStartAnimatorCount() << '/' << state->getEndAnimatorCount() << ']';
    }
    out << '\n';
    for (const BaseNode* child : node->getChildren())
        describeInto(out, child, depth + 1);
}

// Returns "(null)" for a failed load, so an EXPECT_EQ against a missing tree fails with readable
// text instead of dereferencing null.
std::string describe(const BaseNode* node) {
    if (node == nullptr) return "(null)";
    std::ostringstream out;
    describeInto(out, node, 0);
    return out.str();
}

// Collects direct children only, in their stored order; grandchildren are checked through the
// child node itself.
std::vector<std::string> childNames(const BaseNode* node) {
    std::vector<std::string> names;
    for (const BaseNode* child : node->getChildren())
        names.emplace_back(child->getName().getString().c_str());
    return names;
}

// A scene element with a name and the given content.
std::string named(const std::string& type, const std::string& name,
                  const std::string& content = "") {
    // Builds an element that sets only the Name property and puts the content after the Properties
    // block. For example, named("BaseNode", "a") gives <SceneNode
    // Type="BaseNode"><Properties><string Name="Name" Value="a"/></Properties></SceneNode>.
    return "<SceneNode Type=\"" + type + "\"><Properties><string Name=\"Name\" Value=\"" + name +
           "\"/></Properties>" + content + "</SceneNode>";
}

// A self-closing element that names a sub-scene file; the tests expect the name to be resolved
// against the folder of the file that contains it.
std::string include(const std::string& file) {
    return "<SceneNode File=\"" + file + "\"/>";
}

class SceneFileTest : public ::testing::Test {
protected:
    // The order matters. The factory must know ProbeNode and the temporary folder must be mounted
    // before the processors manager is built over them, and the scene processors must be
    // registered before the content manager that uses them exists. Mounting the folder is what
    // lets tests load by names relative to it.
    SceneFileTest() {
        g_loadOrder.clear();
        m_factory = RefPtr<NodeFactory>::adopt(new NodeFactory());
        m_factory->registerClass(stringw(u"ProbeNode"), &createNodeOfClass<ProbeNode>);
        m_fileSystem = RefPtr<CountingFileSystem>::adopt(new CountingFileSystem());
        EXPECT_NE(m_fileSystem->addArchive(wide(m_dir.path().string()), nullptr), nullptr);
        m_processors = RefPtr<CContentProcessorsManager>::adopt(
            new CContentProcessorsManager(nullptr, nullptr, m_fileSystem.get(), m_factory.get()));
        EXPECT_TRUE(registerSceneContentProcessors(m_processors.get()));
        m_manager = RefPtr<CContentManager>::adopt(
            new CContentManager(nullptr, m_fileSystem.get(), m_processors.get()));
    }

    // Creates missing folders first and writes the text unchanged in binary mode, so CR LF line
    // ends and cut-off text reach the file as given.
    void write(const std::string& relative, const std::string& text) {
        const std::filesystem::path path = m_dir / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // Loads by a name relative to the mounted folder. The dynamic_cast gives an empty reference
    // when the load fails or the result is not a node.
    NodeRef load(const std::string& name) {
        return NodeRef::adopt(
            dynamic_cast<BaseNode*>(m_manager->load(kContentTypeSceneNode, wide(name), false)));
    }

    // As load, with what was logged meanwhile.
    NodeRef loadLogged(const std::string& name, std::string& log) {
        // Warnings go to standard output, as the log checks in these tests show, so output is
        // captured only around the load itself.
        testing::internal::CaptureStdout();
        NodeRef node = load(name);
        log = testing::internal::GetCapturedStdout();
        return node;
    }

    // Unlike load, save takes the full path under the temporary folder. Folders are created first
    // because the written file may sit in a new subfolder.
    bool save(BaseNode* node, const std::string& relative) {
        std::filesystem::create_directories((m_dir / relative).parent_path());
        return m_manager->save(kContentTypeSceneNode, node, wide((m_dir / relative).string()),
                               nullptr);
    }

    // Builds a key owned by the content manager from the relative name. The root of a loaded scene
    // carries a key of this same form, as ReadsPropertiesStatesAndChildrenInDocumentOrder shows.
    bool isCached(const std::string& name) const {
        return m_manager->findInCache(kContentTypeSceneNode,
                                      NameKey(m_manager.get(), wide(name))) != nullptr;
    }

    // Gives null if the processor registered for scene nodes is of another type; the bound tests
    // use it to read getOpenFileCount.
    CSceneNodeProcessor* processor() const {
        return dynamic_cast<CSceneNodeProcessor*>(
            m_processors->findProcessor(kContentTypeSceneNode));
    }

    // Declared first, so the temporary folder is created before the file system mounts it and is
    // removed only after every member below has been destroyed.
    test::TempDir m_dir;
    RefPtr<NodeFactory> m_factory;
    RefPtr<CountingFileSystem> m_fileSystem;
    RefPtr<CContentProcessorsManager> m_processors;
    RefPtr<CContentManager> m_manager;
};

// Has CR LF line ends, a comment, a States block whose own Properties set the default state,
// nested SceneNode children, and an element the reader does not know that wraps a SceneNode named
// Quit.
const char kMenuScene[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<SceneNode Type=\"BaseNode\">\r\n"
    "  <Properties>\r\n"
    "    <string Name=\"Name\" Value=\"MainMenu\"/>\r\n"
    "    <vector3d Name=\"Bounds\" Value=\"1024, 768, 0\"/>\r\n"
    "  </Properties>\r\n"
    "  <!-- comments and text are passed over -->\r\n"
    "  <States>\r\n"
    "    <Properties><string Name=\"DefaultState\" Value=\"Idle\"/></Properties>\r\n"
    "    <State Name=\"NavTo\" NextState=\"Idle\">\r\n"
    "      <Animator Type=\"SetProps\"><vector3d Name=\"Position\" Value=\"1,2,0\"/></Animator>\r\n"
    "      <EndAnimator Type=\"SetProps\"><bool Name=\"Visible\" Value=\"true\"/></EndAnimator>\r\n"
    "    </State>\r\n"
    "    <State Name=\"Idle\"></State>\r\n"
    "  </States>\r\n"
    "  <SceneNode Type=\"ControlNode\">\r\n"
    "    <Properties>\r\n"
    "      <string Name=\"Name\" Value=\"Play\"/>\r\n"
    "      <vector3d Name=\"Position\" Value=\"10, 20, 0\"/>\r\n"
    "      <color Name=\"TintColor\" Value=\"80FF0000\"/>\r\n"
    "    </Properties>\r\n"
    "    <SceneNode Type=\"BaseNode\">\r\n"
    "      <Properties><string Name=\"Name\" Value=\"Label\"/>"
    "<bool Name=\"Visible\" Value=\"false\"/></Properties>\r\n"
    "    </SceneNode>\r\n"
    "  </SceneNode>\r\n"
    "  <Unknown><SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Quit\"/>"
    "</Properties></SceneNode></Unknown>\r\n"
    "</SceneNode>\r\n";

// ---------------------------------------------------------------------------------------------
// Reading and writing.

TEST_F(SceneFileTest, ReadsPropertiesStatesAndChildrenInDocumentOrder) {
    write("scenes/Menu.vscn", kMenuScene);
    // The scene is loaded by its relative name, and that name becomes the root's key.
    const NodeRef root = load("scenes/Menu.vscn");
    ASSERT_TRUE(root);

    EXPECT_EQ(utf8(root->getClassName()), "BaseNode");
    EXPECT_EQ(root->getNameKey().getOwner(), m_manager.get());
    EXPECT_EQ(utf8(root->getNameKey().getName()), "scenes/Menu.vscn");
    // DefaultState comes from the Properties inside States, not from the node's own Properties.
    EXPECT_EQ(root->getDefaultState(), NameId("Idle"));
    const NodeState* navTo = root->findState(NameId("NavTo"));
    ASSERT_NE(navTo, nullptr);
    EXPECT_EQ(navTo->getNextState(), NameId("Idle"));
    EXPECT_EQ(navTo->getAnimatorCount(), 1u);
    EXPECT_EQ(navTo->getEndAnimatorCount(), 1u);
    const NodeState* idle = root->findState(NameId("Idle"));
    ASSERT_NE(idle, nullptr);
    EXPECT_TRUE(idle->getNextState().isEmpty());

    // The child of an element that is not read stays in the loop: it joins the root.
    EXPECT_THAT(childNames(root.get()), ElementsAre("Play", "Quit"));
    // Play is the ControlNode child; Quit sat inside the Unknown element but still became a direct
    // child of the root.
    const BaseNode* play = root->getChildren()[0];
    EXPECT_EQ(utf8(play->getClassName()), "ControlNode");
    EXPECT_EQ(play->getNameKey().getOwner(), m_manager.get());
    // Only the root is keyed by its file. A child's key is owned by the manager too, but its id is
    // -1.
    EXPECT_EQ(play->getNameKey().getNameId(), -1);
    // The color text 80FF0000 is read as a hex ARGB value.
    EXPECT_EQ(play->getTintColor().getArgb(), 0x80FF0000u);
    ASSERT_EQ(play->getChildren().size(), 1u);
    EXPECT_FALSE(play->getChildren()[0]->isVisible());
}

TEST_F(SceneFileTest, SavedSceneLoadsAsTheSameTree) {
    write("scenes/Menu.vscn", kMenuScene);
    const NodeRef first = load("scenes/Menu.vscn");
    ASSERT_TRUE(first);

    // Writing a loaded tree back must give a file that reads as the same tree.
    ASSERT_TRUE(save(first.get(), "out/Menu.vscn"));
    const std::string bytes = readBytes(m_dir / "out/Menu.vscn");
    ASSERT_GE(bytes.size(), 2u);
    // The file starts with the UTF-16LE byte-order mark.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    const std::string text = asciiOfUtf16(bytes);
    EXPECT_THAT(text, HasSubstr("<SceneNode Type=\"BaseNode\">\r\n"));
    EXPECT_THAT(text, HasSubstr("<SceneNode Type=\"ControlNode\">\r\n"));
    EXPECT_THAT(text, HasSubstr("<States>"));
    // Sub-scene references and Uses lists are not written back, so a written scene carries its
    // whole tree inline.
    EXPECT_THAT(text, Not(HasSubstr("File=")));
    EXPECT_THAT(text, Not(HasSubstr("Uses")));

    const NodeRef second = load("out/Menu.vscn");
    ASSERT_TRUE(second);
    // Compared with a fresh load of the source file, because the cached tree hands out new copies
    // on every load.
    EXPECT_EQ(describe(second.get()), describe(load("scenes/Menu.vscn").get()));
    // And once more: what was written from a written file is the same text.
    ASSERT_TRUE(save(second.get(), "out/Again.vscn"));
    // Saving the reloaded tree must give byte-for-byte the same file as the first save.
    EXPECT_EQ(readBytes(m_dir / "out/Again.vscn"), bytes);
}

TEST_F(SceneFileTest, NodeWithOnlyDefaultsIsWrittenAsItsTwoTags) {
    // A node built directly with an empty key and no parent or scene manager, so it keeps every
    // default.
    const NodeRef node = NodeRef::adopt(new BaseNode(NameKey(), nullptr, nullptr));
    ASSERT_TRUE(save(node.get(), "plain.vscn"));
    const std::string text = asciiOfUtf16(readBytes(m_dir / "plain.vscn"));
    const size_t start = text.find("<SceneNode");
    ASSERT_NE(start, std::string::npos);
    // With every value at its default, neither Properties nor States is written, only the start
    // and end tags.
    EXPECT_EQ(text.substr(start), "<SceneNode Type=\"BaseNode\">\r\n</SceneNode>\r\n");

    // An unlisted node (a control's template root) is no part of any file.
    node->setUnlisted(true);
    // Saving still succeeds, but the file contains no SceneNode element.
    ASSERT_TRUE(save(node.get(), "unlisted.vscn"));
    EXPECT_THAT(asciiOfUtf16(readBytes(m_dir / "unlisted.vscn")), Not(HasSubstr("<SceneNode")));

    // Only nodes can be written.
    auto other = RefPtr<ContentObject>::adopt(new RecordingCollection(NameKey()));
    // The scene processor rejects an object that is not a node, so save returns false.
    EXPECT_FALSE(m_manager->save(kContentTypeSceneNode, other.get(),
                                 wide((m_dir / "other.vscn").string()), nullptr));
}

TEST_F(SceneFileTest, EveryRequestGetsAFreshCopyOfTheCachedTree) {
    write("scenes/Menu.vscn", kMenuScene);
    const NodeRef first = load("scenes/Menu.vscn");
    const NodeRef second = load("scenes/Menu.vscn");
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    // Each load returns a separate copy, down to the children, while the file itself was opened
    // only once.
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first->getChildren()[0], second->getChildren()[0]);
    EXPECT_EQ(m_fileSystem->m_opens["scenes/Menu.vscn"], 1);

    // Changing and stripping one copy must leave the cached tree and later copies untouched.
    first->getChildren()[0]->setPosition(vector3d(99.0f, 0.0f, 0.0f));
    first->removeAllChildren();
    EXPECT_EQ(describe(second.get()), describe(load("scenes/Menu.vscn").get()));
    EXPECT_TRUE(isCached("scenes/Menu.vscn"));
}

TEST_F(SceneFileTest, OnLoadedRunsForChildrenBeforeTheirParent) {
    write("order.vscn",
          named("ProbeNode", "root",
                named("ProbeNode", "a", named("ProbeNode", "a1")) + named("ProbeNode", "b")));
    // The tree nests a1 in a, and a and b in root, so post-order completion gives a1, a, b, root.
    ASSERT_TRUE(load("order.vscn"));
    // The cached tree is read once; the copy handed out runs onLoaded again, parents last.
    const std::vector<std::string> read = {"loaded:a1", "loaded:a", "loaded:b", "loaded:root"};
    // Only the first four entries are compared, because the copy handed out records its own
    // onLoaded calls after them.
    ASSERT_GE(g_loadOrder.size(), read.size());
    EXPECT_EQ(std::vector<std::string>(g_loadOrder.begin(), g_loadOrder.begin() + 4), read);
}

TEST_F(SceneFileTest, LaterElementsOfANodeReplaceStatesAndAddProperties) {
    // Properties blocks add to each other, while a later States block replaces the earlier one,
    // which is why Old disappears.
    write("later.vscn",
          "<SceneNode Type=\"BaseNode\">"
          "<Properties><string Name=\"Name\" Value=\"n\"/>"
          "<vector3d Name=\"Position\" Value=\"1,2,3\"/></Properties>"
          "<States><State Name=\"Old\"/></States>"
          "<Properties><vector3d Name=\"Bounds\" Value=\"5,6,0\"/></Properties>"
          "<States><State Name=\"New\"/><State Name=\"New\" NextState=\"Old\"/></States>"
          "</SceneNode>");
    const NodeRef node = load("later.vscn");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->getName(), NameId("n"));
    // Position comes from the first Properties block and Bounds from the second, so both blocks
    // take effect.
    EXPECT_EQ(node->getPosition().y, 2.0f);
    EXPECT_EQ(node->getBounds().x, 5.0f);
    EXPECT_EQ(node->findState(NameId("Old")), nullptr);
    ASSERT_NE(node->findState(NameId("New")), nullptr);
    // Of two states with one name the first stays.
    EXPECT_TRUE(node->findState(NameId("New"))->getNextState().isEmpty());
    // The second State named New, which has NextState Old, is dropped and only the first remains.
    EXPECT_EQ(node->getStates().size(), 1u);
}

TEST_F(SceneFileTest, UsesLoadsAtlasCollectionsBeforeTheRestIsRead) {
    // Registered only for this test, so atlas collections named in Uses are recorded instead of
    // being read.
    auto collections = RefPtr<IContentProcessor>::adopt(new RecordingCollectionProcessor());
    ASSERT_TRUE(m_processors->registerProcessor(collections.get()));
    write("scenes/menu/Main.vscn",
          "<SceneNode Type=\"ProbeNode\"><Uses>"
          "<AtlasTextureCollection Value=\"../atlases/Menu.xml\"/>"
          "<Other Value=\"x.xml\"/><AtlasTextureCollection/>"
          "</Uses>" +
              named("ProbeNode", "child") + "</SceneNode>");
    write("scenes/atlases/Menu.xml", "<AtlasTextureCollection/>");
    // The path ../atlases/Menu.xml, resolved from scenes/menu, becomes scenes/atlases/Menu.xml.
    ASSERT_TRUE(load("scenes/menu/Main.vscn"));
    ASSERT_GE(g_loadOrder.size(), 3u);
    // The collection loads before any child finishes loading, and the Other entry and the
    // AtlasTextureCollection entry without a Value add no record ahead of the child.
    EXPECT_EQ(g_loadOrder[0], "atxc:scenes/atlases/Menu.xml");
    EXPECT_EQ(g_loadOrder[1], "loaded:child");
}

// ---------------------------------------------------------------------------------------------
// Sub-scenes.

TEST_F(SceneFileTest, SubScenesResolveAgainstTheirFileAndAreIndependentCopies) {
    write("scenes/parts/Panel.vscn",
          named("BaseNode", "Panel", named("BaseNode", "Inner") + include("Leaf.vscn")));
    write("scenes/parts/Leaf.vscn", named("BaseNode", "Leaf"));
    write("scenes/Main.vscn", named("BaseNode", "Main",
                                    named("BaseNode", "First") + include("parts/Panel.vscn") +
                                        include("./parts/Panel.vscn") +
                                        include("parts/Missing.vscn") + named("BaseNode", "Last")));
    const NodeRef main = load("scenes/Main.vscn");
    ASSERT_TRUE(main);
    // The missing sub-scene is left out without failing the load, and the nodes on either side of
    // it keep their order.
    EXPECT_THAT(childNames(main.get()), ElementsAre("First", "Panel", "Panel", "Last"));
    BaseNode* panel1 = main->getChildren()[1];
    BaseNode* panel2 = main->getChildren()[2];
    EXPECT_NE(panel1, panel2);
    EXPECT_THAT(childNames(panel1), ElementsAre("Inner", "Leaf"));
    EXPECT_EQ(describe(panel1), describe(panel2));
    // Renaming a node in one panel must not rename it in the other, which shows that each
    // inclusion is a separate copy.
    panel1->getChildren()[0]->setName(NameId("Changed"));
    EXPECT_THAT(childNames(panel2), ElementsAre("Inner", "Leaf"));
    // parts/Panel.vscn and ./parts/Panel.vscn resolve to one name, so the file is opened once and
    // served from the cache the second time. The missing file is tried once.
    EXPECT_EQ(m_fileSystem->m_opens["scenes/parts/Panel.vscn"], 1);
    EXPECT_EQ(m_fileSystem->m_opens["scenes/parts/Missing.vscn"], 1);
}

TEST_F(SceneFileTest, FileElementWithContentKeepsItsSiblingsInPlace) {
    write("Sub.vscn", named("BaseNode", "Sub"));
    // The content of a File element is no part of the tree, and its end tag must not end the
    // parent's reading.
    write("Main.vscn",
          named("BaseNode", "Main",
                "<SceneNode File=\"Sub.vscn\">" + named("BaseNode", "Stray") +
                    "<Properties><string Name=\"Name\" Value=\"Renamed\"/></Properties>"
                    "</SceneNode>" +
                    named("BaseNode", "After")));
    const NodeRef main = load("Main.vscn");
    ASSERT_TRUE(main);
    // The Properties inside the File element would rename a node to Renamed, but the parent keeps
    // the name Main.
    EXPECT_EQ(main->getName(), NameId("Main"));
    EXPECT_THAT(childNames(main.get()), ElementsAre("Sub", "After"));
}

TEST(SceneFileDirectTest, FileChildOfANodeWithoutContentManagerIsSkipped) {
    // Read directly through loadXml with no content manager, so there is nothing that could
    // resolve a sub-scene file.
    std::string xml = named("BaseNode", "Root", include("Sub.vscn") + named("BaseNode", "Next"));
    auto* file =
        new CMemoryFile(xml.data(), static_cast<int32_t>(xml.size()), u"direct.vscn", false);
    auto reader = RefPtr<CXMLReader>::adopt(new CXMLReader(file));
    file->drop();
    // Moves the reader onto the root element before the node reads itself from it.
    ASSERT_TRUE(reader->read());
    const NodeRef root = NodeRef::adopt(new BaseNode(NameKey(), nullptr, nullptr));
    testing::internal::CaptureStdout();
    // The load still succeeds; the File element is only passed over with a warning that names the
    // file.
    EXPECT_TRUE(root->loadXml(reader.get(), getNodeFactory()));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("Sub.vscn"));
    EXPECT_THAT(childNames(root.get()), ElementsAre("Next"));
}

// ---------------------------------------------------------------------------------------------
// Classes and element shapes.

TEST_F(SceneFileTest, ClassOverrideIsTriedBeforeType) {
    struct Case {
        const char* attributes;
        const char* expectedClass;
    };
    // An unknown ClassOverride falls back to Type, a known one wins over Type, and an empty
    // override is ignored. In the last case the Type "basenode" is not matched but the override
    // BaseNode is, and attribute order does not matter.
    const Case cases[] = {
        {"ClassOverride=\"NoSuchNode\" Type=\"ControlNode\"", "ControlNode"},
        {"ClassOverride=\"ProbeNode\" Type=\"ControlNode\"", "ProbeNode"},
        {"ClassOverride=\"\" Type=\"ProbeNode\"", "ProbeNode"},
        {"Type=\"basenode\" ClassOverride=\"BaseNode\"", "BaseNode"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::string element = std::string("<SceneNode ") + c.attributes + "></SceneNode>";
        // Each case uses new file names, so the cache cannot return a tree from an earlier case.
        const std::string rootName = "root" + std::to_string(index) + ".vscn";
        const std::string childName = "child" + std::to_string(index) + ".vscn";
        ++index;
        write(rootName, element);
        // The same element is checked both as a root and as a child, since the two are read on
        // different paths.
        write(childName, named("BaseNode", "parent", element));
        const NodeRef root = load(rootName);
        ASSERT_TRUE(root);
        EXPECT_EQ(utf8(root->getClassName()), c.expectedClass);
        const NodeRef parent = load(childName);
        ASSERT_TRUE(parent);
        ASSERT_EQ(parent->getChildren().size(), 1u);
        EXPECT_EQ(utf8(parent->getChildren()[0]->getClassName()), c.expectedClass);
    }
}

TEST_F(SceneFileTest, ElementOfAnUnknownClassIsSkippedWholeWithAWarning) {
    struct Case {
        const char* name;
        std::string element;
        const char* className;
    };
    // Unlike the Unknown element in kMenuScene, whose SceneNode child joined the root, a SceneNode
    // of an unknown class drops everything inside it. Its name, states and children must not reach
    // the parent.
    const Case cases[] = {
        {"with content",
         "<SceneNode Type=\"NoSuchNode\"><Properties><string Name=\"Name\" Value=\"Hijacked\"/>"
         "</Properties><States><State Name=\"Stolen\"/></States>" +
             named("BaseNode", "Grandchild") + "</SceneNode>",
         "NoSuchNode"},
        {"with an unknown override",
         "<SceneNode ClassOverride=\"Nope\" Type=\"Gone\">" + named("BaseNode", "Grandchild") +
             "</SceneNode>",
         "Gone"},
        {"empty", "<SceneNode Type=\"Missing\"/>", "Missing"},
        {"nested unknown",
         "<SceneNode Type=\"Outer\"><SceneNode Type=\"Inner\"></SceneNode>" +
             named("BaseNode", "Deep") + "</SceneNode>",
         "Outer"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = "unknown" + std::to_string(index++) + ".vscn";
        write(file, named("BaseNode", "Parent",
                          named("BaseNode", "Before") + c.element + named("BaseNode", "After")));
        std::string log;
        const NodeRef parent = loadLogged(file, log);
        ASSERT_TRUE(parent);
        EXPECT_EQ(parent->getName(), NameId("Parent"));
        EXPECT_TRUE(parent->getStates().empty());
        EXPECT_THAT(childNames(parent.get()), ElementsAre("Before", "After"));
        // The warning names the Type that was tried last, so the override case reports Gone and
        // not Nope.
        EXPECT_THAT(log, HasSubstr(std::string("Scene node class not found: ") + c.className));
    }

    // An unknown root: its content does not turn into roots of its own.
    write("unknown-root.vscn",
          "<SceneNode Type=\"NoSuchRoot\">" + named("BaseNode", "Inner") + "</SceneNode>");
    std::string log;
    // A root of an unknown class fails the whole load; Inner is not promoted to a root of its own.
    EXPECT_FALSE(loadLogged("unknown-root.vscn", log));
    EXPECT_THAT(log, HasSubstr("NoSuchRoot"));
}

TEST_F(SceneFileTest, EmptyElementsTakeInNothingThatFollows) {
    struct Case {
        const char* name;
        std::string element;
    };
    // Each self-closing form must close at once. If one were read as an open element, After and
    // the parent's last Properties would be taken in as its content.
    const Case cases[] = {
        {"empty child", "<SceneNode Type=\"BaseNode\"/>"},
        {"empty States", "<States/>"},
        {"empty Uses", "<Uses/>"},
        {"empty Properties", "<Properties/>"},
        {"empty State", "<States><State Name=\"S\"/></States>"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = "empty" + std::to_string(index++) + ".vscn";
        write(file, named("BaseNode", "Parent",
                          c.element + named("BaseNode", "After") +
                              "<Properties><bool Name=\"Visible\" Value=\"false\"/></Properties>"));
        const NodeRef parent = load(file);
        ASSERT_TRUE(parent);
        const array<BaseNode*>& children = parent->getChildren();
        ASSERT_FALSE(children.empty());
        // After must be the last child, with its own visibility left untouched.
        EXPECT_EQ(children[children.size() - 1]->getName(), NameId("After"));
        // Visible=false is applied to the parent, which proves the trailing Properties block was
        // read at the parent's level.
        EXPECT_FALSE(parent->isVisible());
        EXPECT_TRUE(children[children.size() - 1]->isVisible());
    }

    // An empty root is a node without content.
    write("empty-root.vscn", "<SceneNode Type=\"ControlNode\"/>");
    const NodeRef root = load("empty-root.vscn");
    ASSERT_TRUE(root);
    EXPECT_EQ(utf8(root->getClassName()), "ControlNode");
}

TEST_F(SceneFileTest, LastOfSeveralRootsIsTheScene) {
    // Two top-level elements: the second replaces the first, so the scene is the ProbeNode.
    write("two.vscn", named("BaseNode", "first") + named("ProbeNode", "second"));
    const NodeRef root = load("two.vscn");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getName(), NameId("second"));
    EXPECT_EQ(utf8(root->getClassName()), "ProbeNode");
}

// ---------------------------------------------------------------------------------------------
// Files that include themselves, and the bounds of a read.

TEST_F(SceneFileTest, FileThatIncludesItselfIsRefused) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        std::vector<std::string> refused;
    };
    // Self-inclusion must be caught by the name itself, through "./", and around a three-file
    // cycle that goes through a subfolder and back with "..".
    const Case cases[] = {
        {"directly",
         {{"loop/self.vscn", named("BaseNode", "self", include("self.vscn"))}},
         {"loop/self.vscn"}},
        {"through its own folder",
         {{"loop/dot.vscn", named("BaseNode", "dot", include("./dot.vscn"))}},
         {"loop/dot.vscn"}},
        {"through others",
         {{"loop/a.vscn", named("BaseNode", "a", include("b.vscn"))},
          {"loop/b.vscn", named("BaseNode", "b", include("sub/c.vscn"))},
          {"loop/sub/c.vscn", named("BaseNode", "c", include("../a.vscn"))}},
         {"loop/a.vscn", "loop/b.vscn", "loop/sub/c.vscn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's files so that only this case's files exist under loop.
        std::filesystem::remove_all(m_dir / "loop");
        for (const auto& [name, text] : c.files)
            write(name, text);
        // Every file of a cycle is refused when loaded on its own, not just the file that starts
        // it.
        for (const std::string& name : c.refused) {
            std::string log;
            EXPECT_FALSE(loadLogged(name, log)) << name;
            EXPECT_THAT(log, HasSubstr("Scene file includes itself: loop/")) << name;
            EXPECT_FALSE(isCached(name)) << name;
        }
        // No file may stay open after a refused load.
        EXPECT_EQ(processor()->getOpenFileCount(), 0u);
    }
}

TEST_F(SceneFileTest, FileThatIncludesALoopLoadsWithoutIt) {
    write("a.vscn", named("BaseNode", "a", include("b.vscn")));
    write("b.vscn", named("BaseNode", "b", include("a.vscn")));
    write("main.vscn",
          named("BaseNode", "main",
                named("BaseNode", "before") + include("a.vscn") + named("BaseNode", "after")));
    std::string log;
    const NodeRef main = loadLogged("main.vscn", log);
    ASSERT_TRUE(main);
    // The refusal drops only the inclusion of a.vscn. The including scene keeps its other children
    // and is cached, while neither file of the cycle is cached.
    EXPECT_THAT(childNames(main.get()), ElementsAre("before", "after"));
    EXPECT_THAT(log, HasSubstr("Scene file includes itself: a.vscn"));
    EXPECT_TRUE(isCached("main.vscn"));
    EXPECT_FALSE(isCached("a.vscn"));
    EXPECT_FALSE(isCached("b.vscn"));
}

// A file cut short anywhere inside its SceneNode elements gives no scene, with one warning that
// names it; the file of a scene that includes it loads without that child. Whole files load.
TEST_F(SceneFileTest, FileCutShortGivesNothingAndSaysSo) {
    const std::string whole = kMenuScene;
    struct Case {
        const char* where;
        std::string text;
    };
    // Cut points: inside the root's Properties, inside a State, at the start of a grandchild, in
    // the middle of the Quit attribute value, and just before the root's end tag.
    const Case cases[] = {
        {"in the root's properties", whole.substr(0, whole.find("<vector3d"))},
        {"inside a state", whole.substr(0, whole.find("<EndAnimator"))},
        {"inside a child", whole.substr(0, whole.find("<SceneNode Type=\"BaseNode\">\r\n      <"))},
        {"in a tag", whole.substr(0, whole.find("Quit") + 2)},
        {"before the root's end tag", whole.substr(0, whole.rfind("</SceneNode>"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        write("cut/Menu.vscn", c.text);
        write("cut/Holder.vscn", named("BaseNode", "Holder",
                                       named("BaseNode", "before") + include("Menu.vscn") +
                                           named("BaseNode", "after")));
        std::string log;
        EXPECT_FALSE(loadLogged("cut/Menu.vscn", log));
        EXPECT_THAT(log, HasSubstr("WRN: cut/Menu.vscn: ends inside a SceneNode element (cut "
                                   "short); the scene is not used"));
        // The file name appears only once in the log, so a cut file gives exactly one warning.
        EXPECT_EQ(log.find("cut/Menu.vscn"), log.rfind("cut/Menu.vscn")) << log;
        EXPECT_FALSE(isCached("cut/Menu.vscn"));

        // Cleared so that the holder's load must read Menu.vscn again instead of hitting the
        // cache.
        m_manager->clearCache();
        const NodeRef holder = loadLogged("cut/Holder.vscn", log);
        ASSERT_TRUE(holder);
        EXPECT_THAT(childNames(holder.get()), ElementsAre("before", "after"));
        EXPECT_THAT(log, HasSubstr("cut/Menu.vscn: ends inside a SceneNode element"));
        // The holder itself is complete, so the failure of its sub-scene must not be reported as
        // the holder being cut.
        EXPECT_THAT(log, Not(HasSubstr("Holder.vscn: ends")));
        m_manager->clearCache();
    }
    // The same text uncut loads with both children and no cut-short warning.
    write("cut/Menu.vscn", whole);
    std::string log;
    const NodeRef menu = loadLogged("cut/Menu.vscn", log);
    ASSERT_TRUE(menu);
    EXPECT_THAT(childNames(menu.get()), ElementsAre("Play", "Quit"));
    EXPECT_THAT(log, Not(HasSubstr("cut short")));
}

TEST_F(SceneFileTest, FilesOfALoopAreEnteredOncePerLoad) {
    // Eight files, each including all eight: without remembering the refusals every order of
    // them would be read (more than 8! opens). Each file is read once and asks for the eight.
    std::string includes;
    for (int i = 0; i < 8; ++i)
        includes += include("m" + std::to_string(i) + ".vscn");
    for (int i = 0; i < 8; ++i)
        write("m" + std::to_string(i) + ".vscn", named("BaseNode", "m", includes));
    std::string log;
    // Every inclusion of m0 leads back into the cycle, so the load fails.
    EXPECT_FALSE(loadLogged("m0.vscn", log));
    int opens = 0;
    for (const auto& [name, count] : m_fileSystem->m_opens)
        opens += count;
    // At most one open for m0 plus eight requests from each of the eight files.
    EXPECT_LE(opens, 1 + 8 * 8);
}

TEST_F(SceneFileTest, ChainOfFilesIsCutAtTheFileDepthBound) {
    // Four files longer than the depth bound allows, each including the next, with the last one
    // including nothing.
    const int files = kMaxSceneFileDepth + 4;
    for (int i = 0; i < files; ++i) {
        const std::string next =
            i + 1 < files ? include("c" + std::to_string(i + 1) + ".vscn") : std::string();
        write("c" + std::to_string(i) + ".vscn", named("BaseNode", "c", next));
    }
    std::string log;
    EXPECT_FALSE(loadLogged("c0.vscn", log));
    EXPECT_THAT(log, HasSubstr("Scene files nested too deeply"));
    EXPECT_FALSE(isCached("c0.vscn"));
    // The depth failure must close every file that was opened along the chain.
    EXPECT_EQ(processor()->getOpenFileCount(), 0u);
    // A chain within the bound loads.
    EXPECT_TRUE(load("c" + std::to_string(files - kMaxSceneFileDepth) + ".vscn"));
}

TEST_F(SceneFileTest, FilesReadByOneLoadAreBoundedInNumber) {
    // Without caching every inclusion is read anew: twelve levels of two inclusions each would
    // read 8191 files.
    m_manager->setCachingEnabled(false);
    for (int level = 0; level < 12; ++level) {
        const std::string next = "d" + std::to_string(level + 1) + ".vscn";
        write("d" + std::to_string(level) + ".vscn",
              named("BaseNode", "d", include(next) + include(next)));
    }
    write("d12.vscn", named("BaseNode", "leaf"));
    // d4 through d12 are nine levels, so this load reads 1 + 2 + ... + 256 = 511 files, and those
    // opens stay in the count below.
    ASSERT_TRUE(load("d4.vscn"));
    std::string log;
    EXPECT_FALSE(loadLogged("d0.vscn", log));
    EXPECT_THAT(log, HasSubstr("Scene includes too many files"));
    int opens = 0;
    for (const auto& [name, count] : m_fileSystem->m_opens)
        opens += count;
    // The load of d0 may add at most about kMaxSceneReadFiles opens on top of the 511 before it is
    // stopped.
    EXPECT_LE(opens, 511 + static_cast<int>(kMaxSceneReadFiles) + 2);
}

TEST_F(SceneFileTest, DeeplyNestedElementsFailTheLoad) {
    std::string text;
    // Five thousand nested elements in one file must be stopped by the element depth bound.
    for (int i = 0; i < 5000; ++i)
        text += "<SceneNode Type=\"BaseNode\">";
    for (int i = 0; i < 5000; ++i)
        text += "</SceneNode>";
    write("deep.vscn", text);
    std::string log;
    EXPECT_FALSE(loadLogged("deep.vscn", log));
    EXPECT_THAT(log, HasSubstr("Scene nodes nested too deeply"));

    // Sub-scenes count with their own depth: a tree that would grow too deep is refused too.
    std::string half;
    // Each half stays within kMaxSceneReadDepth on its own, but one half placed inside the
    // innermost node of the other goes past the bound.
    for (int i = 0; i < kMaxSceneReadDepth / 2 + 2; ++i)
        half += "<SceneNode Type=\"BaseNode\">";
    std::string halfEnd;
    for (int i = 0; i < kMaxSceneReadDepth / 2 + 2; ++i)
        halfEnd += "</SceneNode>";
    write("half.vscn", half + halfEnd);
    ASSERT_TRUE(load("half.vscn"));
    write("twice.vscn", half + include("half.vscn") + halfEnd);
    EXPECT_FALSE(loadLogged("twice.vscn", log));
    // The warning names the sub-scene in which the combined depth crossed the bound.
    EXPECT_THAT(log, HasSubstr("Scene nodes nested too deeply in half.vscn"));
}

TEST_F(SceneFileTest, CopiesOfSubScenesAreBoundedInSize) {
    // A node whose one state animates through 4000 key frames, included 16 times by a file that
    // is included 16 times: every copy counts whole, and the 256 copies pass the bound.
    std::string frames;
    // Each leaf holds one state with 4000 key frames, so its copies are large even though its file
    // is small.
    for (int i = 0; i < 4000; ++i)
        frames += "<KeyFrame t=\"10\" Value0=\"" + std::to_string(i) + ",0,0\"/>";
    write("leaf.vscn",
          "<SceneNode Type=\"BaseNode\"><States><State Name=\"Move\"><Animator Type=\"KeyFrame\">"
          "<Properties><vector3d Name=\"Position\" Value=\"0,0,0\"/></Properties>" +
              frames + "</Animator></State></States></SceneNode>");
    std::string leaves;
    std::string mids;
    for (int i = 0; i < 16; ++i) {
        leaves += include("leaf.vscn");
        mids += include("mid.vscn");
    }
    write("mid.vscn", "<SceneNode Type=\"BaseNode\">" + leaves + "</SceneNode>");
    write("top.vscn", "<SceneNode Type=\"BaseNode\">" + mids + "</SceneNode>");

    // mid.vscn holds 16 copies, or 64,000 key frames, and still loads.
    const NodeRef mid = load("mid.vscn");
    ASSERT_TRUE(mid);
    ASSERT_EQ(mid->getChildren().size(), 16u);
    ASSERT_NE(mid->getChildren()[15]->findState(NameId("Move")), nullptr);
    std::string log;
    // top.vscn would hold 256 copies, or 1,024,000 key frames, and is refused and not cached.
    EXPECT_FALSE(loadLogged("top.vscn", log));
    EXPECT_THAT(log, HasSubstr("Scene too large"));
    EXPECT_FALSE(isCached("top.vscn"));
}

}  // namespace
}  // namespace vyk
