// Room and game control: each request sets the pending room change, which the
// frame loop acts on after the step; saving writes the state at once, loading
// is queued for the next step.
#include <cmath>

#include "Files/Base/Timing.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Function/Function_GameGroup.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_SaveLoad.h"

namespace {

#define HANDLER(name) void name(RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, RValue* args)

HANDLER(F_RoomGoto) { Command_RoomGoto(OBGI32(args, 0)); }
HANDLER(F_RoomGotoPrevious) { Command_RoomGotoPrevious(); }
HANDLER(F_RoomGotoNext) { Command_RoomGotoNext(); }

HANDLER(F_RoomPrevious)
{
    const int32_t room = OBGI32(args, 0);
    RValue_SetReal(&result, Room_Exists(room) && room != Room_GetFirst() ? Room_Previous(room) : -1);
}

HANDLER(F_RoomNext)
{
    const int32_t room = OBGI32(args, 0);
    RValue_SetReal(&result, Room_Exists(room) && room != Room_GetLast() ? Room_Next(room) : -1);
}

HANDLER(F_RoomRestart) { Command_RoomRestart(); }
HANDLER(F_GameEnd) { Command_GameEnd(); }
HANDLER(F_GameRestart) { Command_GameRestart(); }

// Problems are warnings of the save and load code; the game goes on.
HANDLER(F_GameSave) { Game_Save(ArgText(args, 0).get()); }
HANDLER(F_GameLoad) { Game_Load(ArgText(args, 0).get()); }
HANDLER(F_GameSaveBuffer) { Game_SaveBuffer(OBGI32(args, 0)); }
HANDLER(F_GameLoadBuffer) { Game_LoadBuffer(OBGI32(args, 0)); }

HANDLER(F_TransitionStub) { RValue_SetReal(&result, -1); }

// At most three seconds (Timing_Sleep's bound); 0 and less return at once.
HANDLER(F_Sleep)
{
    const double milliseconds = OBGR(args, 0);
    if (milliseconds > 0)
        Timing_Sleep(static_cast<int64_t>(std::fmin(milliseconds, 1e9) * 1000.0), Platform_ProcessMessages);
}

} // namespace

void RoomControl_RegisterFunctions()
{
    Function_Add("room_goto", F_RoomGoto, 1, 1);
    Function_Add("room_goto_previous", F_RoomGotoPrevious, 0, 1);
    Function_Add("room_goto_next", F_RoomGotoNext, 0, 1);
    Function_Add("room_previous", F_RoomPrevious, 1, 1);
    Function_Add("room_next", F_RoomNext, 1, 1);
    Function_Add("room_restart", F_RoomRestart, 0, 1);
    Function_Add("game_end", F_GameEnd, 0, 1);
    Function_Add("game_restart", F_GameRestart, 0, 1);
    Function_Add("game_save", F_GameSave, 1, 1);
    Function_Add("game_load", F_GameLoad, 1, 1);
    Function_Add("game_save_buffer", F_GameSaveBuffer, 1, 1);
    Function_Add("game_load_buffer", F_GameLoadBuffer, 1, 1);
    Function_Add("transition_define", F_TransitionStub, 2, 1);
    Function_Add("transition_exists", F_TransitionStub, 1, 1);
    Function_Add("sleep", F_Sleep, 1, 1);
}
