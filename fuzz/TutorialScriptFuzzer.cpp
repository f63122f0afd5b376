// Feeds arbitrary bytes as a tutorial script to a tutorial run over the first level of act 1 (set
// up on the null device and restarted before each input), with the front end's tutorial
// windows and arrows, as the gameplay scene runs one; every third input without a level, as the
// map runs one. Plays a few seconds of frames with clicks across the screen, then ends the
// tutorial as a host does. No crash, hang, over-read or level left paused.
//   python3 fuzz/corpus/make_game_scenes_seeds.py build/fuzz/assets
//   tutorial_script_fuzzer fuzz/corpus/tutorial_script
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/core/InputEvents.h"
#include "engine/core/RefCounted.h"
#include "engine/device/TimerManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "fuzz/GameDataFuzzing.h"
#include "fuzz/GameFuzzing.h"
#include "fuzz/SceneFuzzing.h"
#include "game/level/GameLevelScene.h"
#include "game/screens/Tutorial.h"
#include "tools/headless/LevelOpener.h"

namespace {

using vyk::RefPtr;

struct Host {
    velmora::test::LevelOpener setup;
    RefPtr<vyk::BaseNode> templates;
};

Host* openHost() {
    fuzzing::registerGameClasses();
    auto* host = new Host();
    if (!host->setup.open({.assets = VYK_ASSETS_DIR})) std::abort();
    host->templates = fuzzing::readAssetNode("scenes/TemplateCollection.vscn");
    if (!vyk::kindCast<vyk::TemplateCollectionNode>(host->templates.get())) std::abort();
    vyk::getLogger()->setLogLevel(vyk::kLogError);
    return host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    static Host* host = openHost();
    velmora::GGameLevelScene* scene = host->setup.level.get();
    host->setup.opening->restartLevel(true);
    velmora::GGameLevelScene* level = size % 3 == 0 ? nullptr : scene;

    auto tutorial = RefPtr<velmora::GTutorial>::adopt(new velmora::GTutorial(
        scene, vyk::kindCast<vyk::TemplateCollectionNode>(host->templates.get()),
        host->setup.content.get()));
    {
        const RefPtr<vyk::CXMLReader> reader = fuzzing::readerOver(data, size);
        tutorial->setScript(reader.get(), level);
    }
    scene->addHandlerBefore(tutorial.get());
    if (level != nullptr) {
        level->setTutorialMode(true);
        level->setTutorial(tutorial->getScript());
    }
    tutorial->restart();
    vyk::SceneManager* layer = host->setup.layer.get();
    for (int32_t i = 0; i < 150 && tutorial->update(20); ++i) {
        host->setup.advance(20);
        if (i % 6 == 0) {
            const int32_t x = (i * 37 + static_cast<int32_t>(size)) % 1024;
            const int32_t y = (i * 53) % 768;
            fuzzing::deliver<vyk::CEventMouseMove>(layer, x, y);
            fuzzing::deliver<vyk::CEventMouseLeftDown>(layer, x, y);
            fuzzing::deliver<vyk::CEventMouseLeftUp>(layer, x, y);
        }
    }
    scene->removeHandlerBefore(tutorial.get());
    if (level != nullptr) {
        level->setTutorialMode(false);
        level->setTutorial(nullptr);
    }
    tutorial->end();
    tutorial.release();
    for (int32_t i = 0; i < 3; ++i)
        host->setup.advance(20);
    return 0;
}
