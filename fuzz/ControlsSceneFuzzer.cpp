// Feeds arbitrary bytes to the scene-file reader with the control classes registered, shows the
// tree in a scene manager whose templates give lists, sliders, edit fields and message boxes
// their parts, and drives it with a few frames of keys and clicks. Counts and sizes from the
// file (items, elements, lengths, tabs) must stay within their limits, without a crash, a hang
// or an over-read.
//   python3 fuzz/corpus/make_controls_scene_seeds.py
//   controls_scene_fuzzer fuzz/corpus/controls_scene
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/core/InputEvents.h"
#include "engine/core/Logger.h"
#include "engine/core/RefCounted.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/ui/UiNodeClasses.h"
#include "engine/video/NullDriver.h"
#include "fuzz/SceneFuzzing.h"

namespace {

using vyk::RefPtr;

// Looks for every control, built from plain nodes and text nodes.
const char kTemplates[] =
    "<SceneNode Type=\"TemplateCollectionNode\">"
    "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"T\"/>"
    "<vector3d Name=\"Bounds\" Value=\"100;40;0\"/></Properties>"
    "<SceneNode Type=\"TextNode\"><Properties><string Name=\"Name\" Value=\"Text\"/>"
    "<vector3d Name=\"Bounds\" Value=\"100;40;0\"/></Properties>"
    "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Cursor\"/>"
    "</Properties></SceneNode></SceneNode>"
    "<SceneNode Type=\"TextNode\"><Properties><string Name=\"Name\" Value=\"SlidingArea\"/>"
    "<vector3d Name=\"Bounds\" Value=\"100;20;0\"/></Properties></SceneNode>"
    "<SceneNode Type=\"TextNode\"><Properties><string Name=\"Name\" Value=\"Knob\"/>"
    "<vector3d Name=\"Bounds\" Value=\"10;20;0\"/></Properties></SceneNode>"
    "<SceneNode Type=\"ButtonNode\"><Properties><string Name=\"Name\" Value=\"Element\"/>"
    "<vector3d Name=\"Bounds\" Value=\"20;10;0\"/></Properties>"
    "<SceneNode Type=\"TextNode\"><Properties><string Name=\"Name\" Value=\"Text\"/>"
    "</Properties></SceneNode><SceneNode Type=\"CheckBoxNode\"><Properties>"
    "<string Name=\"Name\" Value=\"CheckBox\"/></Properties></SceneNode></SceneNode>"
    "<SceneNode Type=\"ButtonNode\"><Properties><string Name=\"Name\" Value=\"PrevButton\"/>"
    "</Properties></SceneNode>"
    "<SceneNode Type=\"ButtonNode\"><Properties><string Name=\"Name\" Value=\"Button\"/>"
    "</Properties></SceneNode>"
    "</SceneNode></SceneNode>";

using fuzzing::deliver;
using fuzzing::readNode;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        vyk::getLogger()->setLogLevel(vyk::kLogError);
        return vyk::registerUiNodeClasses(vyk::getNodeFactory());
    }();
    if (!ready || size > 1 << 16) return 0;
    RefPtr<vyk::BaseNode> templates = readNode(kTemplates, sizeof kTemplates - 1);
    RefPtr<vyk::BaseNode> root = readNode(data, size);
    auto* scene = vyk::kindCast<vyk::SceneNode>(root.get());
    if (scene == nullptr) return 0;
    auto layer =
        RefPtr<vyk::SceneManager>::adopt(new vyk::SceneManager(vyk::NameKey(), nullptr, nullptr));
    layer->setTemplateCollection(vyk::kindCast<vyk::TemplateCollectionNode>(templates.get()));
    auto driver = RefPtr<vyk::CNullDriver>::adopt(new vyk::CNullDriver(nullptr, {1024, 768}, 32));
    if (layer->showScene(scene)) {
        layer->OnUpdate(0);
        layer->render(driver.get());
        for (int32_t key : {36, 40, 39, 13, 8, 46, 37, 38, 35, 65}) {
            deliver<vyk::CEventKeyDown>(layer.get(), static_cast<char16_t>(key), key, false, false,
                                        false);
            deliver<vyk::CEventMouseMove>(layer.get(), key * 7, key * 5);
            deliver<vyk::CEventMouseLeftDown>(layer.get(), key * 7, key * 5);
            deliver<vyk::CEventMouseLeftUp>(layer.get(), key * 7, key * 5);
        }
        layer->render(driver.get());
        vyk::array<vyk::stringw> captions;
        captions.push_back(vyk::stringw(u"x"));
        scene->showMessageBox(vyk::NameId("T"), captions, vyk::stringw(), vyk::stringw());
        layer->OnUpdate(0);
    }
    layer->showScene(nullptr);
    layer->OnUpdate(0);
    layer->setTemplateCollection(nullptr);
    return 0;
}
