// The table of game functions that are not built yet (Game_Unbuilt.inc). Each
// pushes its call-stack frame, sets its result to the number 0 and, the first
// time it runs, says on the debug console that it is not built.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Value.h"
#include "game/Game_Functions.h"

namespace {
RValue* Unbuilt(const char* name, bool* reported, RValue* result)
{
    CallstackFrameGuard frame(name, 0);
    if (!*reported) {
        *reported = true;
        dbg_csol->Output("Not built yet: %s\n", name);
    }
    RValue_Free(result);
    RValue_SetReal(result, 0.0);
    return result;
}
} // namespace

#define VLS_UNBUILT(name)                                                                                              \
    VLS_FUNCTION(name)                                                                                                 \
    {                                                                                                                  \
        static bool reported = false;                                                                                  \
        return Unbuilt(#name, &reported, result);                                                                      \
    }
#include "game/Game_Unbuilt.inc"
#undef VLS_UNBUILT

#define VLS_UNBUILT(name) #name,
const char* const g_GameUnbuiltFunctions[] = {
#include "game/Game_Unbuilt.inc"
};
#undef VLS_UNBUILT
const int g_GameUnbuiltCount = static_cast<int>(sizeof g_GameUnbuiltFunctions / sizeof g_GameUnbuiltFunctions[0]);
