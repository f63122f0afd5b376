// Feeds arbitrary bytes to the scene-file reader with every node class of the game registered
// (controls, widgets, level objects and the front-end screens) and binds what it reads to the
// club's real templates: a level scene to the first club's location looks, a template collection
// to the first club's level scene, any other scene to the front end's templates, and a loose
// node (an effect) inside a plain scene. The tree is shown in a scene manager and runs a few
// seconds of frames and clicks. No crash, hang, over-read or pile-up of nodes.
//   python3 fuzz/corpus/make_game_scenes_seeds.py
//   game_scenes_fuzzer fuzz/corpus/game_scenes
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/InputEvents.h"
#include "engine/core/Logger.h"
#include "engine/core/RefCounted.h"
#include "engine/device/TimerManager.h"
#include "engine/particles/ParticleProcessors.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/ui/UiNodeClasses.h"
#include "engine/video/NullDriver.h"
#include "fuzz/SceneFuzzing.h"
#include "game/application/ApplicationNodeClasses.h"
#include "game/frontend/FrontendNodeClasses.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelNodeClasses.h"
#include "game/widgets/WidgetNodeClasses.h"

namespace {

using fuzzing::readNode;
using vyk::RefPtr;

std::string readContent(const char* path) {
    const std::string full = std::string(VELMORA_CONTENT_DIR) + "/" + path;
    std::FILE* file = std::fopen(full.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "cannot read %s\n", full.c_str());
        std::abort();
    }
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

struct Content {
    std::string levelScene = readContent("levels/setting1/Level.vscn");
    RefPtr<vyk::BaseNode> levelTemplates;
    RefPtr<vyk::BaseNode> frontendTemplates;
};

Content* loadContent() {
    vyk::getLogger()->setLogLevel(vyk::kLogError);
    vyk::NodeFactory* factory = vyk::getNodeFactory();
    if (!vyk::registerUiNodeClasses(factory)) std::abort();
    vyk::registerParticleContentProcessors(nullptr);
    velmora::registerWidgetNodeClasses();
    velmora::registerLevelNodeClasses(factory);
    velmora::registerApplicationNodeClasses(factory);
    velmora::registerFrontendNodeClasses(factory);
    auto* content = new Content();
    const std::string level = readContent("levels/setting1/TemplateCollection.vscn");
    const std::string frontend = readContent("scenes/TemplateCollection.vscn");
    content->levelTemplates = readNode(level.data(), level.size());
    content->frontendTemplates = readNode(frontend.data(), frontend.size());
    return content;
}

vyk::TemplateCollectionNode* asTemplates(vyk::BaseNode* node) {
    return vyk::kindCast<vyk::TemplateCollectionNode>(node);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Content* content = loadContent();
    if (size > (1u << 18)) return 0;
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
        fuzzing::playScene(scene, asTemplates(isLevel ? content->levelTemplates.get()
                                                      : content->frontendTemplates.get()));
        return 0;
    }
    // An effect: a loose node inside a plain scene, played with the level's templates.
    auto holder =
        RefPtr<vyk::SceneNode>::adopt(new vyk::SceneNode(vyk::NameKey(), nullptr, nullptr));
    holder->addChild(root.get());
    fuzzing::playScene(holder.get(), asTemplates(content->levelTemplates.get()));
    return 0;
}
