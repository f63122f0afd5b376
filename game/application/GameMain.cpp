#include "game/application/GameMain.h"

#include <unistd.h>

#include <climits>

#include "engine/audio/openal/RegisterOpenAL.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/core/Logger.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "engine/particles/ParticleProcessors.h"
#include "engine/platform/CrashHandler.h"
#include "engine/platform/SingleInstanceGuard.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/ui/SoundNode.h"
#include "engine/ui/UiNodeClasses.h"
#include "engine/video/opengl/RegisterOpenGL.h"
#include "game/application/Application.h"

namespace velmora {

using namespace vyk;

namespace {

constexpr size_t kMaxCurrentDirectory = 1024;

stringw currentDirectory() {
    char buffer[kMaxCurrentDirectory + 1] = {};
    if (::getcwd(buffer, sizeof(buffer)) == nullptr) return stringw();
    return fromUtf8(string(buffer));
}

// What the engine needs before the application's start-up: the drivers made above the device,
// the classes of the engine's controls and the content processors of scenes and particles.
bool registerEngineParts() {
    registerOpenGLDriver();
    registerOpenALAudioDriver();
    registerSceneLayer();
    NodeFactory* factory = getNodeFactory();
    if (!registerUiNodeClasses(factory)) return false;
    registerSoundNode(factory);
    CVYKDevice* device = vyk::getDevice();
    if (device == nullptr) return false;
    CContentProcessorsManager* processors = device->getContentProcessorsManager();
    return registerSceneContentProcessors(processors) &&
           registerParticleContentProcessors(processors);
}

int runGuarded(int argc, char** argv) {
    installCrashHandler(true, 0);
    SingleInstanceGuard guard("Velmora Game Instance");
    if (guard.isAnotherInstance()) return 0;
    if (argc > 0 && argv[0] != nullptr) g_exePath = fromUtf8(string(argv[0]));
    g_baseDirectory = stringw::plus(currentDirectory(), stringw(u"/"));
    // The device is made here, before the application knows where its log goes (the user
    // folder comes from the device's settings): its first lines wait for the log file.
    array<HeldLogLine> startLines;
    bool registered = false;
    {
        const LogMuteScope hold(&startLines);
        registered = registerEngineParts();
    }
    if (!registered) {
        for (const HeldLogLine& line : startLines)
            getLogger()->write(line.message, line.level);
        getLogger()->logNarrow("Failed to initialize game", kLogError);
        return 1;
    }
    auto application = RefPtr<GApplication>::adopt(new GApplication());
    application->setStartLines(startLines);
    const stringw second = argc > 1 ? fromUtf8(string(argv[1])) : stringw();
    if (!application->init(second, stringw())) {
        getLogger()->logNarrow("Failed to initialize game", kLogError);
        return 1;
    }
    if (CVYKDevice* device = application->getDevice())
        guard.setWindow(device->getPlatformBackend());
    while (application->step()) {
    }
    guard.setWindow(nullptr);
    return 0;
}

}  // namespace

int runGame(int argc, char** argv) {
    const int exitCode = runGuarded(argc, argv);
    vyk::shutdownEngine();
    return exitCode;
}

}  // namespace velmora
