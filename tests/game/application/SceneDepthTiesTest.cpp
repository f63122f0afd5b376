// Every built scene file, loaded as the game loads it once the intro has brought the shared
// atlases, draws nothing whose front and back depend on the depth sort's order of equal depths:
// two overlapping pictures of different textures at one depth swap places between builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/Utf.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/NodeTypes.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "game/base/GameNodeTypes.h"
#include "tests/game/application/AppTestSupport.h"
#include "tests/support/DepthTies.h"

namespace velmora {
namespace {

using namespace vyk;
namespace fs = std::filesystem;

bool menuShown(SceneManager* layer) {
    for (SceneNode* scene = layer->getCurrentScene(); scene != nullptr;
         scene = scene->getPreviousScene()) {
        if (scene->getTypeId() == kNodeTypeIdMainMenuScene) return true;
    }
    return false;
}

TEST(SceneDepthTies, NoBuiltSceneDrawsOverlappingPicturesAtOneDepth) {
    test::GameHarness game;
    // Textures of the images' sizes, so that every sprite has its quad where the game has it.
    test::FakeOpenGL::textures = true;
    ASSERT_TRUE(game.init());
    SceneManager* layer = game.app()->getMainSceneManager();
    for (int i = 0; i < 2000 && !menuShown(layer); ++i)
        game.update(30);
    ASSERT_TRUE(menuShown(layer));

    const fs::path assets = fs::path(VELMORA_TEST_BUILD_DIR) / "assets";
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(assets)) {
        if (entry.is_regular_file() && entry.path().extension() == ".vscn")
            files.push_back(fs::relative(entry.path(), assets));
    }
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 20u);

    CContentManager* content = game.app()->getContentManager();
    int32_t loaded = 0;
    for (const fs::path& file : files) {
        const std::string name = file.generic_string();
        ContentObject* object =
            content->load(kContentTypeSceneNode,
                          fromUtf8(name.c_str(), static_cast<uint32_t>(name.size())), false);
        auto* root = dynamic_cast<BaseNode*>(object);
        // A template collection is drawn only in copies, each placed by what copies it.
        if (root == nullptr || root->isKindOf(kNodeTypeIdTemplateCollectionNode)) {
            if (object != nullptr) object->drop();
            continue;
        }
        ++loaded;
        std::string ties;
        for (const std::string& tie : vyk::test::overlappingDepthTies(root))
            ties += "\n  " + tie;
        if (!ties.empty()) ADD_FAILURE() << name << ":" << ties;
        root->drop();
    }
    EXPECT_GT(loaded, 20);
}

}  // namespace
}  // namespace velmora
