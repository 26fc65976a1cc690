// The game's data container, packed at build time (tools/vlgame) and embedded
// in the program's read-only data.
#include "game/Game_Container.h"

#ifndef VL_GAME_CONTAINER
#error "VL_GAME_CONTAINER names the packed container"
#endif

asm(".section .rodata\n"
    ".balign 16\n"
    ".global g_GameContainer\n"
    "g_GameContainer:\n"
    ".incbin \"" VL_GAME_CONTAINER "\"\n"
    ".global g_GameContainerEnd\n"
    "g_GameContainerEnd:\n"
    ".byte 0\n"
    ".previous\n");
