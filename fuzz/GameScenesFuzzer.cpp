// Feeds arbitrary bytes as a scene file of the first club, read as the game reads it (a file its
// loader refuses is passed over; what it includes comes from the built assets), with every node
// class of the game registered (controls, widgets, level objects, front-end screens, gameplay
// screens and mini-games), and binds what it reads to the club's real templates: a level scene
// to one club's location looks (which of the four by the input's size), a template collection
// to the first club's level scene, any other scene to the front end's templates, and a loose
// node (an effect) inside a plain scene. The tree is shown in a scene manager and runs a few
// seconds of frames and clicks.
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
    RefPtr<vyk::BaseNode> levelTemplates[kSettings];
    RefPtr<vyk::BaseNode> frontendTemplates;
};

using fuzzing::readAssetNode;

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
    // Read where the clubs' files lie, so that the characters a club's templates include by
    // relative names are found as in the game.
    RefPtr<vyk::BaseNode> root = readNode(data, size, u"levels/setting1/fuzz.vscn");
    if (!root) return 0;
    if (auto* templates = asTemplates(root.get())) {
        RefPtr<vyk::BaseNode> level = readAssetNode("levels/setting1/Level.vscn");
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
