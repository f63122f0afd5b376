// The velmora program: everything happens in the game library.
#include "game/application/GameMain.h"

#include <cstdlib>  // defines __GLIBC__ under glibc
#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Pictures are decoded on a worker thread and freed on the main thread once uploaded. Under
    // the allocator's sliding threshold those buffers stay in the worker's heap after they are
    // freed (about 20 MiB resident at the main menu); at a fixed threshold every buffer of
    // 128 KiB or more goes back to the system when it is freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    return velmora::runGame(argc, argv);
}
