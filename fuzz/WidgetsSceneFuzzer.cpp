// Feeds arbitrary bytes to the scene-file reader with the game's widget classes registered,
// shows the tree in a scene manager whose templates give hearts, gauges and the shop list their
// parts, and runs a few seconds of frames and clicks on the scene's own timer manager. Angles,
// vertex counts, heart counts, element widths and times from the file must stay harmless: no
// crash, hang, over-read or pile-up of nodes.
//   python3 fuzz/corpus/make_widgets_scene_seeds.py
//   widgets_scene_fuzzer fuzz/corpus/widgets_scene
#include <cstddef>
#include <cstdint>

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
#include "game/widgets/WidgetNodeClasses.h"

namespace {

using vyk::RefPtr;

// "T": a control look with an element, buttons and a sector named "Ellipse"; "H": a heart;
// "N": a note effect.
const char kTemplates[] =
    "<SceneNode Type=\"TemplateCollectionNode\">"
    "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"T\"/>"
    "<vector3d Name=\"Bounds\" Value=\"100;40;0\"/></Properties>"
    "<SceneNode Type=\"GEllipseSectorNode\"><Properties><string Name=\"Name\" Value=\"Ellipse\"/>"
    "</Properties></SceneNode>"
    "<SceneNode Type=\"ButtonNode\"><Properties><string Name=\"Name\" Value=\"Element\"/>"
    "<vector3d Name=\"Bounds\" Value=\"20;10;0\"/></Properties>"
    "<SceneNode Type=\"TextNode\"><Properties><string Name=\"Name\" Value=\"Text\"/>"
    "</Properties></SceneNode><SceneNode Type=\"SpriteNode\"><Properties>"
    "<string Name=\"Name\" Value=\"Image\"/></Properties></SceneNode></SceneNode>"
    "<SceneNode Type=\"ButtonNode\"><Properties><string Name=\"Name\" Value=\"PrevButton\"/>"
    "</Properties></SceneNode>"
    "<SceneNode Type=\"ButtonNode\"><Properties><string Name=\"Name\" Value=\"NextButton\"/>"
    "</Properties></SceneNode></SceneNode>"
    "<SceneNode Type=\"TextNode\"><Properties><string Name=\"Name\" Value=\"H\"/>"
    "</Properties></SceneNode>"
    "<SceneNode Type=\"GQueueBoxEffectNode\"><Properties><string Name=\"Name\" Value=\"N\"/>"
    "</Properties><SceneNode Type=\"SpriteNode\"><Properties>"
    "<string Name=\"Name\" Value=\"Note\"/></Properties></SceneNode></SceneNode>"
    "</SceneNode>";

using fuzzing::readNode;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        vyk::getLogger()->setLogLevel(vyk::kLogError);
        velmora::registerWidgetNodeClasses();
        vyk::registerParticleContentProcessors(nullptr);
        return vyk::registerUiNodeClasses(vyk::getNodeFactory());
    }();
    if (!ready || size > 1 << 16) return 0;
    RefPtr<vyk::BaseNode> templates = readNode(kTemplates, sizeof kTemplates - 1);
    RefPtr<vyk::BaseNode> root = readNode(data, size);
    auto* scene = vyk::kindCast<vyk::SceneNode>(root.get());
    if (scene == nullptr) return 0;
    fuzzing::playScene(scene, vyk::kindCast<vyk::TemplateCollectionNode>(templates.get()));
    return 0;
}
