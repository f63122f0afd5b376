/*
 * Non-Windows creators for the Direct3D 9 and 8 drivers: each logs an error naming its driver and
 * returns null, so no driver is made.
 */
#include "engine/video/Direct3DStubs.h"

#include "engine/core/Logger.h"

namespace vyk {

IVideoDriver* createDirect3D9Driver(const DeviceCreationParameters&, IFileSystem*) {
    getLogger()->logNarrow("Could not create DIRECT3D9 Driver.", kLogError);
    return nullptr;
}

IVideoDriver* createDirect3D8Driver(const DeviceCreationParameters&, IFileSystem*) {
    getLogger()->logNarrow("Could not create DIRECT3D8 Driver.", kLogError);
    return nullptr;
}

}  // namespace vyk
