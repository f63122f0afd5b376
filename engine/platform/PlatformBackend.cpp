/*
 * Creates a backend for the requested kind; the switch names only Sdl, and every path returns a
 * new SdlPlatformBackend.
 */
#include "engine/platform/PlatformBackend.h"

#include "engine/platform/sdl/SdlPlatformBackend.h"

namespace vyk {

RefPtr<IPlatformBackend> createPlatformBackend(PlatformBackendKind kind) {
    switch (kind) {
        case PlatformBackendKind::Sdl:
            break;
    }
    return RefPtr<IPlatformBackend>::adopt(new SdlPlatformBackend());
}

}  // namespace vyk
