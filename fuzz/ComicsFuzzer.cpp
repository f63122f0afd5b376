// Feeds arbitrary bytes as a comic's scene file, read as the game reads it (a file its loader
// refuses is passed over), with every node class of the game registered, shows what it reads
// with the front end's templates and plays it as a player does: clicks on the page, on the
// replay and next buttons' places, and Escape, over several seconds of frames.
// No crash, hang, over-read or pile-up of nodes.
//   python3 fuzz/corpus/make_game_scenes_seeds.py build/fuzz/assets
//   python3 fuzz/corpus/make_damaged_content_seeds.py
//   comics_fuzzer fuzz/corpus/comics
#include <cstddef>
#include <cstdint>

#include "engine/core/InputEvents.h"
#include "engine/core/RefCounted.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "fuzz/GameFuzzing.h"
#include "fuzz/SceneFuzzing.h"

namespace {

using vyk::RefPtr;

RefPtr<vyk::BaseNode>* loadTemplates() {
    fuzzing::registerGameClasses();
    return new RefPtr<vyk::BaseNode>(fuzzing::readAssetNode("scenes/TemplateCollection.vscn"));
}

// Where the player clicks in turn: the page, the replay and next buttons of the built comics.
constexpr int32_t kClicks[][2] = {{512, 384}, {765, 724}, {925, 724}, {300, 200}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static RefPtr<vyk::BaseNode>* templates = loadTemplates();
    if (size > (1u << 18)) return 0;
    RefPtr<vyk::BaseNode> root = fuzzing::readNode(data, size);
    auto* scene = vyk::kindCast<vyk::SceneNode>(root.get());
    if (scene == nullptr) return 0;
    auto layer =
        RefPtr<vyk::SceneManager>::adopt(new vyk::SceneManager(vyk::NameKey(), nullptr, nullptr));
    auto timer = RefPtr<vyk::CTimerManager>::adopt(new vyk::CTimerManager());
    layer->setTemplateCollection(vyk::kindCast<vyk::TemplateCollectionNode>(templates->get()));
    auto driver = RefPtr<vyk::CNullDriver>::adopt(new vyk::CNullDriver(nullptr, {1024, 768}, 32));
    if (layer->showScene(scene)) {
        scene->setTimerManager(timer.get());
        layer->OnUpdate(0);
        for (int32_t frame = 0; frame < 120; ++frame) {
            layer->render(driver.get());
            timer->update(100);
            layer->OnUpdate(0);
            if (frame % 5 == 0) {
                const int32_t* at = kClicks[(frame / 5 + size) % 4];
                fuzzing::deliver<vyk::CEventMouseMove>(layer.get(), at[0], at[1]);
                fuzzing::deliver<vyk::CEventMouseLeftDown>(layer.get(), at[0], at[1]);
                fuzzing::deliver<vyk::CEventMouseLeftUp>(layer.get(), at[0], at[1]);
            }
            if (frame == 100)
                fuzzing::deliver<vyk::CEventKeyUp>(layer.get(), u'\0', vyk::kVkEscape, false, false,
                                                   false);
        }
        scene->setTimerManager(nullptr);
    }
    layer->showScene(nullptr);
    layer->OnUpdate(0);
    layer->setTemplateCollection(nullptr);
    return 0;
}
