// Mesa's software driver is unloaded when the last display connection closes. The leak check
// runs after that, so memory still owned by the driver's globals looks leaked and its stacks
// name no module. Keeping the driver loaded lets the check see those owners; the few blocks
// Mesa itself never frees are suppressed by module.

#include <dlfcn.h>

namespace {

bool keepMesaDriverLoaded() {
    const char* const paths[] = {
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
        "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
        "/usr/lib64/dri/swrast_dri.so",
        "/usr/lib/dri/swrast_dri.so",
    };
    for (const char* path : paths) {
        if (dlopen(path, RTLD_LAZY | RTLD_NODELETE)) return true;
    }
    return false;
}

const bool kMesaDriverKept = keepMesaDriverLoaded();

}  // namespace

extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n";
}
