// Feeds arbitrary bytes to the scene-file content processor as the file "scenes/fuzz.vscn", read
// through a content manager over a small file system held in memory. Beside the input it holds
// a plain sub-scene, a template collection, a file that includes itself and the input again
// under a second name, so that File attributes can reach every kind of inclusion. A tree that
// loads must stay within the read bounds, leave no base path or open file behind, and read back
// from its own saved form with the same classes and names.
//   python3 fuzz/corpus/make_scene_file_seeds.py
//   scene_file_fuzzer -close_fd_mask=1 fuzz/corpus/scene_file
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/Logger.h"
#include "engine/core/RefCounted.h"
#include "engine/io/FileSystem.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/VirtualFile.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneNodeProcessor.h"

namespace {

using vyk::BaseNode;
using vyk::RefPtr;
using vyk::stringw;

constexpr const char16_t* kInputName = u"scenes/fuzz.vscn";

void check(bool condition) {
    if (!condition) std::abort();
}

const char kSubScene[] =
    "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Sub\"/>"
    "</Properties><States><State Name=\"S\" NextState=\"S\"/></States>"
    "<SceneNode Type=\"ControlNode\"></SceneNode></SceneNode>";
const char kTemplates[] =
    "<SceneNode Type=\"TemplateCollectionNode\"><SceneNode Type=\"BaseNode\"><Properties>"
    "<string Name=\"Name\" Value=\"Button\"/></Properties></SceneNode></SceneNode>";
const char kSelf[] = "<SceneNode Type=\"BaseNode\"><SceneNode File=\"self.vscn\"/></SceneNode>";

// The fixed files, and the input under two names.
class CFuzzFileSystem : public vyk::CFileSystem {
public:
    vyk::IReadFile* createAndOpenFile(const stringw& name) override {
        if (name.equalsChars(kInputName) || name.equalsChars(u"scenes/again.vscn")) {
            return open(m_input, m_inputSize, name);
        }
        if (name.equalsChars(u"scenes/sub.vscn"))
            return open(kSubScene, sizeof kSubScene - 1, name);
        if (name.equalsChars(u"scenes/templates.vscn")) {
            return open(kTemplates, sizeof kTemplates - 1, name);
        }
        if (name.equalsChars(u"scenes/self.vscn")) return open(kSelf, sizeof kSelf - 1, name);
        return nullptr;
    }

    const uint8_t* m_input = nullptr;
    size_t m_inputSize = 0;

private:
    // A block of exactly the file's size, so that any over-read is reported.
    static vyk::IReadFile* open(const void* data, size_t size, const stringw& name) {
        auto* block = new uint8_t[size == 0 ? 1 : size];
        if (size > 0) std::memcpy(block, data, size);
        return new vyk::CMemoryFile(block, static_cast<int32_t>(size), name, true);
    }
};

struct Services {
    RefPtr<CFuzzFileSystem> fileSystem;
    RefPtr<vyk::CContentProcessorsManager> processors;
    RefPtr<vyk::CContentManager> manager;
};

Services& services() {
    static Services* made = [] {
        auto* s = new Services();
        s->fileSystem = RefPtr<CFuzzFileSystem>::adopt(new CFuzzFileSystem());
        s->processors = RefPtr<vyk::CContentProcessorsManager>::adopt(
            new vyk::CContentProcessorsManager(nullptr, nullptr, s->fileSystem.get(), nullptr));
        check(vyk::registerSceneContentProcessors(s->processors.get()));
        s->manager = RefPtr<vyk::CContentManager>::adopt(
            new vyk::CContentManager(nullptr, s->fileSystem.get(), s->processors.get()));
        return s;
    }();
    return *made;
}

vyk::CSceneNodeProcessor* processor() {
    return static_cast<vyk::CSceneNodeProcessor*>(
        services().processors->findProcessor(vyk::kContentTypeSceneNode));
}

// Class and name of every listed node, depth first, with the height of the tree.
void outline(const BaseNode* node, std::u16string& text, int32_t level, int32_t& height) {
    if (level > height) height = level;
    text.append(node->getClassName().c_str());
    text.push_back(u':');
    const vyk::string& name = node->getName().getString();
    for (uint32_t i = 0; i < name.size(); ++i)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(name[i])));
    text.push_back(u'(');
    for (const BaseNode* child : node->getChildren())
        outline(child, text, level + 1, height);
    text.push_back(u')');
}

RefPtr<BaseNode> loadScene(const char16_t* name) {
    vyk::ContentObject* object =
        services().manager->load(vyk::kContentTypeSceneNode, stringw(name), false);
    auto* node = dynamic_cast<BaseNode*>(object);
    if (node == nullptr && object != nullptr) object->drop();
    return RefPtr<BaseNode>::adopt(node);
}

void checkIdle() {
    check(processor()->getOpenFileCount() == 0);
    check(services().manager->getBasePathCount() == 1);
    check(vyk::SceneReadScope::getDepth() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static const bool quiet = [] {
        // Warnings for unknown classes would flood the output; errors still show.
        vyk::getLogger()->setLogLevel(vyk::kLogError);
        return true;
    }();
    (void)quiet;

    Services& s = services();
    s.fileSystem->m_input = data;
    s.fileSystem->m_inputSize = size;

    const RefPtr<BaseNode> first = loadScene(kInputName);
    checkIdle();
    if (first) {
        std::u16string shape;
        int32_t height = 0;
        outline(first.get(), shape, 1, height);
        check(height <= vyk::kMaxSceneReadDepth);

        // Its saved form reads back as the same classes and names.
        auto written =
            RefPtr<vyk::CVirtualFile>::adopt(new vyk::CVirtualFile(u"scenes/round.vscn", 4096));
        check(processor()->saveContent(s.manager.get(), first.get(), written.get(), nullptr));
        written->seek(0);
        vyk::ContentObject* object =
            processor()->loadContent(s.manager.get(), written.get(), first->getNameKey());
        checkIdle();
        auto second = RefPtr<BaseNode>::adopt(dynamic_cast<BaseNode*>(object));
        check(second.get() != nullptr);
        std::u16string secondShape;
        int32_t secondHeight = 0;
        outline(second.get(), secondShape, 1, secondHeight);
        check(secondShape == shape);
    }

    // The next input starts from an empty cache.
    s.manager->clearCache();
    s.fileSystem->m_input = nullptr;
    s.fileSystem->m_inputSize = 0;
    return 0;
}
