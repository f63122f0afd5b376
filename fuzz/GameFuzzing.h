#pragma once

// What the game's scene fuzzers share: every node class of the game registered as the intro
// registers them, and the built content read from the assets folder.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Logger.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/particles/ParticleProcessors.h"
#include "engine/scene/NodeFactory.h"
#include "engine/ui/UiNodeClasses.h"
#include "game/application/ApplicationNodeClasses.h"
#include "game/application/IntroScene.h"
#include "game/minigames/MiniGameConfiguration.h"

namespace fuzzing {

// The bytes of a file of the built assets; aborts when it is missing (the build is broken).
inline std::string readAsset(const std::string& path) {
    const std::string full = std::string(VYK_ASSETS_DIR) + "/" + path;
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

// Every new level scene reads the mini-games' files through this (the intro scene, shown
// without an application, takes it away again).
inline void useAssetsForMiniGames() {
    static vyk::RefPtr<vyk::CLinuxFileSystem> assets;
    if (!assets) {
        assets = vyk::RefPtr<vyk::CLinuxFileSystem>::adopt(new vyk::CLinuxFileSystem());
        if (assets->addArchive(vyk::stringw(VYK_ASSETS_DIR), nullptr) == nullptr) std::abort();
    }
    velmora::setMiniGameFileSystem(assets.get());
}

// The engine's controls, the application's own classes and everything the intro registers:
// front end, widgets, level objects, gameplay screens and mini-games, whose files every new
// level scene reads from the assets. Errors only in the log.
inline void registerGameClasses() {
    vyk::getLogger()->setLogLevel(vyk::kLogError);
    vyk::NodeFactory* factory = vyk::getNodeFactory();
    if (!vyk::registerUiNodeClasses(factory)) std::abort();
    vyk::registerParticleContentProcessors(nullptr);
    velmora::registerApplicationNodeClasses(factory);
    velmora::GIntroScene::registerGameNodeClasses(factory);
    useAssetsForMiniGames();
}

}  // namespace fuzzing
