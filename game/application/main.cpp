// The velmora program: everything happens in the game library.
#include "game/application/GameMain.h"

int main(int argc, char** argv) {
    return velmora::runGame(argc, argv);
}
