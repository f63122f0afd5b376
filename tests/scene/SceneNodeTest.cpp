/*
 * Tests the scene-node helpers: a new scene's identity and links, how it is cloned and made by the
 * node factory, and the show, close, message-box and open helpers that pass the request to the
 * scene's manager and fail when it has none. The fixture's manager has no device, so nothing
 * drives its scene timers. Scenes here have no children, so each transition side ends as soon as
 * its state is set. Each scene added gets the next recorder from a fixed array of eight. A file
 * system held in memory feeds scene files to a content manager for the open tests.
 */
#include "engine/scene/SceneNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/core/EngineServices.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/Utf.h"
#include "engine/device/TimerManager.h"
#include "engine/io/FileSystem.h"
#include "engine/io/MemoryFile.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNodeProcessor.h"

namespace vyk {
namespace {

// Scene files held in memory.
class MemoryFileSystem : public CFileSystem {
public:
    // The wide name is turned into UTF-8 and looked up; an unknown name gives null. Otherwise the
    // text is copied into a new buffer, and the file is made with the text's length.
    IReadFile* createAndOpenFile(const stringw& name) override {
        const string narrow = toUtf8(name);
        const auto found = m_files.find(std::string(narrow.c_str(), narrow.size()));
        if (found == m_files.end()) return nullptr;
        const std::string& text = found->second;
        auto* data = new uint8_t[text.size() + 1];
        std::memcpy(data, text.data(), text.size());
        return new CMemoryFile(data, static_cast<int32_t>(text.size()), name, true);
    }
    // File name to contents, filled in by each test.
    std::map<std::string, std::string> m_files;
};

// The tree states a scene's own handler saw, as "state:id".
class StateRecorder : public IEventHandler {
public:
    // Only id 81 events are cast and recorded, so the list holds the state names set on the scene
    // in order.
    bool handle(CEvent* event) override {
        if (event->getTypeId() == 81)
            states.push_back(
                static_cast<CEventNodeStateChange*>(event)->getStateName().getString().c_str());
        return false;
    }
    std::vector<std::string> states;
};

// A game scene class of its own.
class LevelScene : public SceneNode {
public:
    LevelScene() : SceneNode(NameKey(), nullptr, nullptr) {}
    // A type id of its own lets closeToSceneOfType tell this scene from plain scenes.
    int32_t getTypeId() const override { return kNodeTypeIdFirstGameClass; }
};

// A layer without a device: its scene timers are driven by nobody, and every scene here has no
// children, so each transition side ends as soon as its state is set.
class SceneNodeTest : public testing::Test {
protected:
    SceneNodeTest()
        : m_manager(RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr))) {}

    // With no device to deliver updates, the destructor empties the layer and runs the drain by
    // calling OnUpdate directly.
    ~SceneNodeTest() override {
        m_manager->showScene(nullptr);
        m_manager->OnUpdate(0);
    }

    template <class Scene = SceneNode>
    Scene* add(RefPtr<SceneNode> scene) {
        // The recorder index equals the number of scenes added so far, so a test can add at most
        // eight scenes.
        scene->addHandlerBefore(&m_recorders[m_scenes.size()]);
        m_scenes.push_back(scene);
        return static_cast<Scene*>(scene.get());
    }

    SceneNode* makeScene() {
        return add(RefPtr<SceneNode>::adopt(new SceneNode(NameKey(), nullptr, nullptr)));
    }

    StateRecorder& recorderOf(uint32_t index) { return m_recorders[index]; }

    RefPtr<SceneManager> m_manager;
    std::vector<RefPtr<SceneNode>> m_scenes;
    // A fixed array keeps each recorder at one address while scenes hold it as a handler.
    StateRecorder m_recorders[8];
};

TEST_F(SceneNodeTest, ANewSceneHasNoLinksAndItsIdentity) {
    SceneNode* scene = makeScene();
    EXPECT_EQ(scene->getTimerManager(), nullptr);
    EXPECT_EQ(scene->getPreviousScene(), nullptr);
    EXPECT_EQ(scene->getTypeId(), kNodeTypeIdSceneNode);
    for (int32_t id : {6, 5, 0})
        EXPECT_TRUE(scene->isKindOf(id)) << id;
    for (int32_t id : {7, 23, 2})
        EXPECT_FALSE(scene->isKindOf(id)) << id;
    EXPECT_EQ(scene->getClassName(), stringw(u"SceneNode"));
    // The row count equals ControlNode's, so SceneNode adds no rows of its own.
    EXPECT_EQ(scene->getPropertyTable().getRowCount(),
              scene->ControlNode::getPropertyTable().getRowCount());

    // A clone keeps the scene type, and the factory makes one from the class name.
    const RefPtr<BaseNode> copy = RefPtr<BaseNode>::adopt(scene->clone(nullptr, nullptr));
    EXPECT_EQ(copy->getTypeId(), kNodeTypeIdSceneNode);

    const RefPtr<BaseNode> made =
        RefPtr<BaseNode>::adopt(getNodeFactory()->create(stringw(u"SceneNode"), NameKey()));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getTypeId(), kNodeTypeIdSceneNode);
}

TEST_F(SceneNodeTest, HelpersNeedASceneManager) {
    SceneNode* scene = makeScene();
    SceneNode* other = makeScene();
    // Each helper fails, or gives null, on a scene with no manager.
    EXPECT_FALSE(scene->showScene(other));
    EXPECT_FALSE(scene->closeScenes(0));
    EXPECT_FALSE(scene->closeToSceneOfType(kNodeTypeIdSceneNode));
    EXPECT_EQ(scene->showMessageBox(NameId("Box"), {}, stringw(), stringw()), nullptr);
    // No content manager owns its key, and an empty name loads nothing.
    EXPECT_EQ(scene->openScene(stringw(u"menu.vscn")), nullptr);
    EXPECT_EQ(scene->openScene(stringw()), nullptr);
}

TEST_F(SceneNodeTest, OpenSceneShowsOnlyFilesWhoseRootIsAScene) {
    const auto files = RefPtr<MemoryFileSystem>::adopt(new MemoryFileSystem());
    // Only the first file's root has the scene type; the second's root is a BaseNode.
    files->m_files["options.vscn"] = "<SceneNode Type=\"SceneNode\"/>";
    files->m_files["plain.vscn"] = "<SceneNode Type=\"BaseNode\"/>";
    const auto processors = RefPtr<CContentProcessorsManager>::adopt(
        new CContentProcessorsManager(nullptr, nullptr, files.get(), nullptr));
    ASSERT_TRUE(registerSceneContentProcessors(processors.get()));
    const auto content =
        RefPtr<CContentManager>::adopt(new CContentManager(nullptr, files.get(), processors.get()));

    // The menu's key names the content manager, which openScene uses to load files.
    SceneNode* menu = add(RefPtr<SceneNode>::adopt(
        new SceneNode(NameKey(content.get(), stringw(u"menu.vscn")), nullptr, nullptr)));
    ASSERT_TRUE(m_manager->showScene(menu));
    const uint32_t layerSize = m_manager->getChildren().size();

    // A root that is no scene, or no file at all: nothing is shown.
    EXPECT_EQ(menu->openScene(stringw(u"plain.vscn")), nullptr);
    EXPECT_EQ(menu->openScene(stringw(u"missing.vscn")), nullptr);
    // The failed opens added no child and left the menu current.
    EXPECT_EQ(m_manager->getChildren().size(), layerSize);
    EXPECT_EQ(m_manager->getCurrentScene(), menu);

    SceneNode* options = menu->openScene(stringw(u"options.vscn"));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->getParent(), m_manager.get());
    EXPECT_EQ(options->getPreviousScene(), menu);
    EXPECT_EQ(m_manager->getCurrentScene(), options);

    // The layer goes before the content manager that owns the scenes' keys.
    m_manager->showScene(nullptr);
    m_manager->OnUpdate(0);
    // The scenes go before the content manager that their keys refer to.
    m_scenes.clear();
}

TEST_F(SceneNodeTest, ShowSceneOpensOverTheCurrentScene) {
    SceneNode* menu = makeScene();
    SceneNode* options = makeScene();
    ASSERT_TRUE(m_manager->showScene(menu));
    // A scene cannot show null.
    EXPECT_FALSE(menu->showScene(nullptr));
    // Asked of any scene of the layer, the new one goes over the current scene.
    ASSERT_TRUE(menu->showScene(options, true));
    EXPECT_EQ(options->getPreviousScene(), menu);
    EXPECT_EQ(m_manager->getCurrentScene(), options);
    EXPECT_TRUE(menu->isVisible());  // kept visible by the flag
    EXPECT_EQ(recorderOf(0).states.back(), "NavFrom");
    // The new scene takes the focus once its state has ended.
    EXPECT_EQ(recorderOf(1).states, (std::vector<std::string>{"NavTo", "Focus"}));
    EXPECT_TRUE(options->isFocused());
}

TEST_F(SceneNodeTest, CloseScenesReturnsAlongThePreviousSceneChain) {
    SceneNode* menu = makeScene();
    SceneNode* options = makeScene();
    SceneNode* video = makeScene();
    ASSERT_TRUE(m_manager->showScene(menu));
    ASSERT_TRUE(menu->showScene(options));
    ASSERT_TRUE(options->showScene(video));

    // Further than the chain reaches: nothing changes.
    EXPECT_FALSE(video->closeScenes(2));
    EXPECT_EQ(m_manager->getCurrentScene(), video);
    EXPECT_TRUE(m_manager->getPendingRemovals().empty());

    // One further: the options scene goes too, the menu comes back.
    ASSERT_TRUE(video->closeScenes(1));
    EXPECT_EQ(m_manager->getCurrentScene(), menu);
    EXPECT_EQ(video->getPreviousScene(), menu);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(recorderOf(2).states.back(), "NavBackFrom");
    std::vector<std::string> menuStates = recorderOf(0).states;
    EXPECT_NE(std::find(menuStates.begin(), menuStates.end(), "NavBackTo"), menuStates.end());
    // The drain detaches both scenes that were left and keeps the menu.
    m_manager->OnUpdate(0);
    EXPECT_EQ(options->getParent(), nullptr);
    EXPECT_EQ(video->getParent(), nullptr);
    EXPECT_EQ(menu->getParent(), m_manager.get());
}

TEST_F(SceneNodeTest, CloseToSceneOfTypeFindsTheFirstSceneOfThatType) {
    SceneNode* menu = makeScene();
    auto* level = add<LevelScene>(RefPtr<SceneNode>::adopt(new LevelScene()));
    SceneNode* pause = makeScene();
    ASSERT_TRUE(m_manager->showScene(menu));
    ASSERT_TRUE(menu->showScene(level));
    ASSERT_TRUE(level->showScene(pause));

    // An id that no scene in the chain has changes nothing.
    EXPECT_FALSE(pause->closeToSceneOfType(4321));
    EXPECT_EQ(m_manager->getCurrentScene(), pause);

    // Walking back from pause, the level is the first scene with the game type.
    ASSERT_TRUE(pause->closeToSceneOfType(kNodeTypeIdFirstGameClass));
    EXPECT_EQ(m_manager->getCurrentScene(), level);
    m_manager->OnUpdate(0);
    EXPECT_EQ(pause->getParent(), nullptr);
    EXPECT_EQ(level->getParent(), m_manager.get());

    // From the level, the first scene of the plain scene type is the menu.
    ASSERT_TRUE(level->closeToSceneOfType(kNodeTypeIdSceneNode));
    EXPECT_EQ(m_manager->getCurrentScene(), menu);
}

TEST_F(SceneNodeTest, AnUnhandledTreeStateEndClimbsToTheSceneManager) {
    SceneNode* menu = makeScene();
    ASSERT_TRUE(m_manager->showScene(menu));
    SceneNode* options = makeScene();
    ASSERT_TRUE(menu->showScene(options));
    // Both sides ended at once: nothing left in a transition.
    EXPECT_TRUE(m_manager->getTransitions().empty());
    // The options scene's timer is the one the manager keeps for it.
    EXPECT_EQ(options->getTimerManager(), m_manager->getSceneTimer(options));
    EXPECT_NE(options->getTimerManager(), nullptr);
}

}  // namespace
}  // namespace vyk
