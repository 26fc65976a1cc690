// The table of game functions that are not built yet (Game_Unbuilt.inc). Each
// pushes its call-stack frame, sets its result to the number 0 and, the first
// time it runs, says on the debug console that it is not built. An object's
// Create event that is not built yet runs its parent's Create event, as the
// built one does first, so the instance starts with its parents' variables.
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Value.h"
#include "game/Game_Functions.h"
#include "game/Game_Runtime.h"

namespace {
bool IsCreateEvent(const char* name)
{
    static const char kSuffix[] = "_Create_0";
    const size_t length = std::strlen(name), suffix = sizeof kSuffix - 1;
    return std::strncmp(name, "vls_Object_", 11) == 0 && length > suffix &&
           std::strcmp(name + length - suffix, kSuffix) == 0;
}

RValue* Unbuilt(const char* name, bool create, bool* reported, CInstance* self, CInstance* other, RValue* result)
{
    CallstackFrameGuard frame(name, 0);
    if (!*reported) {
        *reported = true;
        dbg_csol->Output("Not built yet: %s\n", name);
    }
    if (create) GameCode_Call(self, other, BFN_event_inherited);
    RValue_Free(result);
    RValue_SetReal(result, 0.0);
    return result;
}
} // namespace

#define VLS_UNBUILT(name)                                                                                              \
    VLS_FUNCTION(name)                                                                                                 \
    {                                                                                                                  \
        static bool reported = false;                                                                                  \
        static const bool create = IsCreateEvent(#name);                                                               \
        return Unbuilt(#name, create, &reported, self, other, result);                                                 \
    }
#include "game/Game_Unbuilt.inc"
#undef VLS_UNBUILT

#define VLS_UNBUILT(name) #name,
const char* const g_GameUnbuiltFunctions[] = {
#include "game/Game_Unbuilt.inc"
};
#undef VLS_UNBUILT
const int g_GameUnbuiltCount = static_cast<int>(sizeof g_GameUnbuiltFunctions / sizeof g_GameUnbuiltFunctions[0]);
