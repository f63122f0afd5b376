// Feeds arbitrary bytes to the scene-file reader with every node class of the game registered
// (controls, widgets, level objects, front-end screens, gameplay screens and mini-games) and
// binds what it reads to the club's real templates: a level scene to one club's location looks
// (which of the four by the input's size), a template collection to the first club's level
// scene, any other scene to the front end's templates, and a loose node (an effect) inside a
// plain scene. The tree is shown in a scene manager and runs a few seconds of frames and clicks.
// No crash, hang, over-read or pile-up of nodes.
//   python3 fuzz/corpus/make_game_scenes_seeds.py build/fuzz/assets
//   game_scenes_fuzzer fuzz/corpus/game_scenes
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/RefCounted.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "fuzz/GameFuzzing.h"
#include "fuzz/SceneFuzzing.h"
#include "game/level/GameLevelScene.h"

namespace {

using fuzzing::readNode;
using vyk::RefPtr;

constexpr size_t kSettings = 4;

struct Content {
    std::string levelScene = fuzzing::readAsset("levels/setting1/Level.vscn");
    RefPtr<vyk::BaseNode> levelTemplates[kSettings];
    RefPtr<vyk::BaseNode> frontendTemplates;
};

RefPtr<vyk::BaseNode> readAssetNode(const std::string& path) {
    const std::string text = fuzzing::readAsset(path);
    return readNode(text.data(), text.size());
}

Content* loadContent() {
    fuzzing::registerGameClasses();
    auto* content = new Content();
    for (size_t i = 0; i < kSettings; ++i)
        content->levelTemplates[i] =
            readAssetNode("levels/setting" + std::to_string(i + 1) + "/TemplateCollection.vscn");
    content->frontendTemplates = readAssetNode("scenes/TemplateCollection.vscn");
    return content;
}

vyk::TemplateCollectionNode* asTemplates(vyk::BaseNode* node) {
    return vyk::kindCast<vyk::TemplateCollectionNode>(node);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Content* content = loadContent();
    if (size > (1u << 18)) return 0;
    fuzzing::useAssetsForMiniGames();
    RefPtr<vyk::BaseNode> root = readNode(data, size);
    if (!root) return 0;
    if (auto* templates = asTemplates(root.get())) {
        RefPtr<vyk::BaseNode> level =
            readNode(content->levelScene.data(), content->levelScene.size());
        if (auto* scene = vyk::kindCast<vyk::SceneNode>(level.get()))
            fuzzing::playScene(scene, templates);
        return 0;
    }
    if (auto* scene = vyk::kindCast<vyk::SceneNode>(root.get())) {
        const bool isLevel = root->isKindOf(velmora::kNodeTypeIdGameLevelScene);
        vyk::BaseNode* templates = isLevel ? content->levelTemplates[size % kSettings].get()
                                           : content->frontendTemplates.get();
        fuzzing::playScene(scene, asTemplates(templates));
        return 0;
    }
    // An effect: a loose node inside a plain scene, played with the level's templates.
    auto holder =
        RefPtr<vyk::SceneNode>::adopt(new vyk::SceneNode(vyk::NameKey(), nullptr, nullptr));
    holder->addChild(root.get());
    fuzzing::playScene(holder.get(), asTemplates(content->levelTemplates[0].get()));
    return 0;
}
