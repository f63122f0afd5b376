#include "game/base/SceneFaults.h"

#include <set>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/core/Logger.h"
#include "engine/core/NameRegistry.h"
#include "engine/io/FileSystem.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "game/base/ScreenServices.h"

namespace velmora {

using namespace vyk;

void warnAboutFile(const stringw& file, const char* what) {
    stringw line(file);
    line.appendWide(u": ");
    line.append(stringw::fromChars(what));
    getLogger()->write(line, kLogWarning);
}

void tellSceneNotOpened(const stringw& file, const char* then, bool alsoWhenThere) {
    CContentManager* content = appContent();
    IFileSystem* files = content != nullptr ? content->getFileSystem() : nullptr;
    const bool missing = files != nullptr && !files->existFile(file, true);
    if (!missing && !alsoWhenThere) return;
    string what(missing ? "is missing; " : "gives no scene; ");
    what.appendChars(then);
    warnAboutFile(file, what.c_str());
}

ControlNode* findRequiredButton(const BaseNode* root, const stringw& file,
                                const RequiredButton& button) {
    ControlNode* found =
        root != nullptr ? kindCast<ControlNode>(root->findChild(NameId(button.name), 0)) : nullptr;
    if (found != nullptr) return found;
    // A file that reads only in part gives no screen at all: its loader says so, and a missing
    // button would be no news.
    if (SceneReadScope::isGivingNothing()) return nullptr;
    // A screen is loaded again for each visit, and its copies each look for the button.
    static std::set<std::u16string> told;
    const stringw key = stringw::plusChars(file, button.name);
    if (!told.insert(std::u16string(key.c_str())).second) return nullptr;
    string what(button.screen);
    what.appendChars(" has no ");
    what.appendChars(button.name);
    what.appendChars(" ");
    what.appendChars(button.purpose);
    what.appendChars("; ");
    what.appendChars(button.fallback);
    warnAboutFile(file, what.c_str());
    return nullptr;
}

stringw sceneFileOf(const BaseNode* scene) {
    return scene != nullptr && scene->getNameKey().getNameId() != -1 ? scene->getNameKey().getName()
                                                                     : stringw();
}

}  // namespace velmora
