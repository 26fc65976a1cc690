// The global block of the built-in variable table: script arguments, the
// current room with its backgrounds and views, score and identity, captions
// and error state, input, the clock and the current event.
#include <cstring>
#include <filesystem>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Base/UTF8.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Debug/Debug_Overlay.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Function/Function_Date.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_FrameClock.h"
#include "Files/Base/RunState.h"
#include "Files/IO/LoadSave.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_BuiltInGlobal.h"
#include "Files/Variable/Variable_Convert.h"

using namespace BuiltinConvert;

namespace {


// Implements the game-wide built-in variables and assembles the whole variable table. The
// accessors ignore the instance they are given and work on the running script's arguments, the
// current room, g_BuiltinGlobals, the game header or services of other subsystems. Most room
// accessors return false when there is no current room, while a missing service yields a default
// value. Variable_InitBuiltins is the entry point: it empties the table, adds the instance block,
// then the global block, and the operating-system variables last, so that ids follow from this
// order.
const BuiltinVariableServices& Services() { return g_BuiltinVariableServices; }

// Releases what out holds, then writes the number.
bool FreshReal(RValue* out, double d)
{
    // Getters normally overwrite out without releasing it; this variant is for those that may be
    // handed a value still holding something.
    RValue_Free(out);
    return Real(out, d);
}

// A null text is passed straight on; game_guid and an unset caption rely on this.
bool String(RValue* out, const char* text) { return RValue_SetString(out, text); }

// --- Script-call variables --------------------------------------------------------------------

RValue* Arguments(int* count) { return Script_CurrentArguments(count); }

bool GetArgumentRelative(CInstance*, int32_t, RValue* out) { return FreshReal(out, g_ArgumentRelative ? 1 : 0); }

// Reads a whole argument by number, as in argument[1]. GetArgumentN differs: there the number is
// fixed and the index selects an element inside the argument.
bool GetArgument(CInstance*, int32_t index, RValue* out)
{
    // out becomes undefined before the range test, so it holds a defined value on the error path
    // too.
    RValue_Free(out);
    RValue_SetUndefined(out);
    int count = 0;
    RValue* args = Arguments(&count);
    // With two arguments, indexes 0 and 1 are valid; -1 and 2 report the error and read as
    // undefined. The result is still true, because out has been written.
    if (index < 0 || index >= count || args == nullptr) {
        RuntimeError_Report("illegal access of argument, argument is not provided to script", true);
        return true;
    }
    RValue_Copy(out, &args[index]);
    return true;
}

// The argument array holds exactly the provided arguments: a write to an
// argument the call did not provide is ignored.
bool SetArgument(CInstance*, int32_t index, RValue* v)
{
    // The index is limited to 15, the highest argument number. An index of 20 becomes 15 and is
    // ignored unless the call passed 16 arguments.
    const int n = Clamp(index, 15);
    int count = 0;
    RValue* args = Arguments(&count);
    if (args == nullptr || n >= count)
        return false;
    // ARRAY_NO_INDEX makes this a write to the argument itself and not to an element of it.
    RValue_SetIndexed(&args[n], v, ARRAY_NO_INDEX);
    return true;
}

// Serves argument0 to argument15. An argument the call did not pass reads as undefined with no
// error, unlike argument[n].
template <int N>
bool GetArgumentN(CInstance*, int32_t index, RValue* out)
{
    RValue_Free(out);
    RValue_SetUndefined(out);
    int count = 0;
    RValue* args = Arguments(&count);
    // Argument N exists from a count of N + 1 on: argument2 needs at least three arguments.
    if (args != nullptr && count > N)
        RValue_GetIndexed(out, &args[N], index);
    return true;
}

// Here index is a position inside the argument's value, so it is handed to RValue_SetIndexed as it
// came. Writing an argument that was not passed returns false.
template <int N>
bool SetArgumentN(CInstance*, int32_t index, RValue* v)
{
    int count = 0;
    RValue* args = Arguments(&count);
    if (args == nullptr || N >= count)
        return false;
    RValue_SetIndexed(&args[N], v, index);
    return true;
}

bool GetArgumentCount(CInstance*, int32_t, RValue* out)
{
    int count = 0;
    // Called for the count; the returned array is not needed.
    Arguments(&count);
    return FreshReal(out, count);
}

// The header stores the opposite sense, so the flag is inverted here.
bool GetDebugMode(CInstance*, int32_t, RValue* out) { return FreshReal(out, g_GameHeader.debuggerDisabled ? 0 : 1); }

// Fills the value by hand, since a pointer is neither a number nor a text. The old content is
// released first, because the next line overwrites it.
bool GetPointer(RValue* out, void* pointer)
{
    RValue_Free(out);
    out->ptr = pointer;
    out->flags = 0;
    out->kind = KIND_PTR;
    return true;
}
// The invalid pointer has all bits set, which keeps it distinct from pointer_null.
bool GetPointerInvalid(CInstance*, int32_t, RValue* out) { return GetPointer(out, reinterpret_cast<void*>(~uintptr_t(0))); }
bool GetPointerNull(CInstance*, int32_t, RValue* out) { return GetPointer(out, nullptr); }
bool GetUndefined(CInstance*, int32_t, RValue* out)
{
    RValue_Free(out);
    RValue_SetUndefined(out);
    return true;
}

// --- Room -------------------------------------------------------------------------------------

bool GetRoom(CInstance*, int32_t, RValue* out) { return Real(out, Room_CurrentIndex()); }
bool SetRoom(CInstance*, int32_t, RValue* v)
{
    // The change of room is handed to the command layer, and the transition kind is cleared with
    // it, so a kind left from before does not carry over.
    Command_RoomGoto(Rounded(v));
    g_BuiltinGlobals.transitionKind = 0;
    return true;
}

bool GetRoomFirst(CInstance*, int32_t, RValue* out) { return Real(out, Room_GetFirst()); }
bool GetRoomLast(CInstance*, int32_t, RValue* out) { return Real(out, Room_GetLast()); }

bool GetTransitionKind(CInstance*, int32_t, RValue* out) { return Real(out, g_BuiltinGlobals.transitionKind); }
// Whatever value is written, the kind becomes 0 and a line goes to the console. The result is
// true, so the write counts as done.
bool SV_TransitionKind(CInstance*, int32_t, RValue*)
{
    dbg_csol->Output("BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
    g_BuiltinGlobals.transitionKind = 0;
    return true;
}
bool GetTransitionSteps(CInstance*, int32_t, RValue* out) { return Real(out, 0); }
// Accepts a write and discards it: transition_steps reads 0 before and after.
bool SetTransitionSteps(CInstance*, int32_t, RValue*) { return true; }

// An int32 field of the current room: read, and stored rounded.
template <int32_t CRoom::*Field>
bool GetRoomInt(CInstance*, int32_t, RValue* out)
{
    // Without a current room the && stops before Real, so the result is false and out stays
    // untouched.
    return Room_Current() != nullptr && Real(out, Room_Current()->*Field);
}
template <int32_t CRoom::*Field>
bool SetRoomIntRounded(CInstance*, int32_t, RValue* v)
{
    if (Room_Current() == nullptr)
        return false;
    // No range test here: room_width, room_height and the colour take whatever the rounding gives.
    Room_Current()->*Field = Rounded(v);
    return true;
}
template <bool CRoom::*Field>
bool GetRoomFlag(CInstance*, int32_t, RValue* out)
{
    return Room_Current() != nullptr && Real(out, Room_Current()->*Field ? 1 : 0);
}
template <bool CRoom::*Field>
bool SetRoomFlag(CInstance*, int32_t, RValue* v)
{
    if (Room_Current() == nullptr)
        return false;
    // A flag is stored through OnRounded, the same conversion the background and view flags use.
    Room_Current()->*Field = OnRounded(v);
    return true;
}

bool GetRoomCaption(CInstance*, int32_t, RValue* out) { return Room_Current() != nullptr && String(out, Room_Current()->caption); }
// The room holds its own copy of the caption, so the old one is freed before the new one is set. A
// value that is not a string leaves the room without a caption.
bool SetRoomCaption(CInstance*, int32_t, RValue* v)
{
    if (Room_Current() == nullptr)
        return false;
    MemoryManager::Free(Room_Current()->caption);
    Room_Current()->caption = RValue_Kind(v) == KIND_STRING ? String_Duplicate(RValue_GetStringText(v)) : nullptr;
    return true;
}

bool GetRoomSpeed(CInstance*, int32_t, RValue* out)
{
    // New-format games have one speed for the whole game, kept by the frame clock; otherwise each
    // room carries its own. The setter makes the same choice, so reads and writes reach the same
    // place.
    if (g_GameHeader.newFormat)
        return Real(out, g_FrameClock.GetFPS());
    return Room_Current() != nullptr && Real(out, Room_Current()->speed);
}
bool SetRoomSpeed(CInstance*, int32_t, RValue* v)
{
    const double number = Number(v);
    // Tested on the value rounded half to even: 0.5 becomes 0 and is refused with an error, while
    // 1 passes. The current speed is left alone on refusal.
    if (RoundHalfEven(number) < 1) {
        RuntimeError_Report("Trying to set the room speed to a value <= 0.", false);
        return false;
    }
    if (g_GameHeader.newFormat) {
        // The clock receives the unrounded number, so a rate such as 59.94 keeps its fraction.
        g_FrameClock.SetFPS(number);
        return true;
    }
    if (Room_Current() == nullptr)
        return false;
    // The fraction is cut off, not rounded: 30.9 is stored as 30.
    Room_Current()->speed = Real_ToInt32Trunc(number);
    return true;
}

bool GetBackgroundColour(CInstance*, int32_t, RValue* out)
{
    // The signed field is read as unsigned, so a colour with its top bit set gives a positive
    // number: a stored -1 reads 4294967295.
    return Room_Current() != nullptr && Real(out, uint32_t(Room_Current()->colour));
}

bool GetInstanceCount(CInstance*, int32_t, RValue* out)
{
    RoomInstances* lists = Instance_RoomLists();
    // Counts the active list; before the room has any lists the answer is 0.
    return Real(out, lists != nullptr ? lists->active.count : 0);
}
// The list has no direct access, so each read walks from the head, and a script loop over all
// instances costs quadratic time. For index 2 the walk starts at the head and follows next twice.
bool GetInstanceId(CInstance*, int32_t index, RValue* out)
{
    RoomInstances* lists = Instance_RoomLists();
    CInstance* instance = nullptr;
    if (lists != nullptr && index >= 0 && index < lists->active.count) {
        instance = lists->active.head;
        // The null test ends the walk if the chain is shorter than its count.
        for (int32_t i = 0; i < index && instance != nullptr; ++i)
            instance = instance->next;
    }
    // -4 stands for no instance: an index outside the list, or no lists at all.
    return Real(out, instance != nullptr ? instance->id : -4);
}

// --- Background and view slots -----------------------------------------------------------------

RoomBackground* Background(int32_t index) { return Room_Current() != nullptr ? Room_Current()->backgrounds[Clamp(index, 7)] : nullptr; }
// Eight slots, 0 to 7, with the index limited to that range. Null without a current room, and a
// slot pointer may itself be null, so callers must test the result; Background works the same way.
RoomView* View(int32_t index) { return Room_Current() != nullptr ? Room_Current()->views[Clamp(index, 7)] : nullptr; }

// One getter for all slot variables: Find locates the slot and Field names the member, both fixed
// at compile time. A missing slot gives false and leaves out untouched.
template <class Slot, Slot* (*Find)(int32_t), class T, T Slot::*Field>
bool GetSlotField(CInstance*, int32_t index, RValue* out)
{
    Slot* slot = Find(index);
    if (slot == nullptr)
        return false;
    // if constexpr discards the branch not taken, so a flag is turned into 1 or 0 and any other
    // field is written as its number.
    if constexpr (std::is_same_v<T, bool>)
        return Real(out, slot->*Field ? 1 : 0);
    else
        return Real(out, slot->*Field);
}
// bool: on (rounded); float: single; int32: rounded.
template <class Slot, Slot* (*Find)(int32_t), class T, T Slot::*Field>
bool SetSlotField(CInstance*, int32_t index, RValue* v)
{
    Slot* slot = Find(index);
    if (slot == nullptr)
        return false;
    // The field's type picks the conversion. A type other than bool or float lands in the rounding
    // branch, so a field of a new type needs its own branch here if rounding to int32 does not
    // suit it.
    if constexpr (std::is_same_v<T, bool>)
        slot->*Field = OnRounded(v);
    else if constexpr (std::is_same_v<T, float>)
        slot->*Field = Single(v);
    else
        slot->*Field = Rounded(v);
    return true;
}

// Builds the row with matching getter and setter. The type must be the exact declared type of the
// member, or the member pointer does not fit the template and the row fails to compile.
#define BG(name, type, field)                                                                                                   \
    {name, GetSlotField<RoomBackground, Background, type, &RoomBackground::field>,                                     \
     SetSlotField<RoomBackground, Background, type, &RoomBackground::field>}
#define VIEW(name, type, field)                                                                                                  \
    {name, GetSlotField<RoomView, View, type, &RoomView::field>, SetSlotField<RoomView, View, type, &RoomView::field>}

template <bool Height>
bool GetBackgroundSize(CInstance*, int32_t index, RValue* out)
{
    RoomBackground* slot = Background(index);
    int32_t width = 0, height = 0;
    // The size belongs to the background shown in the slot, so slot->index is looked up on each
    // read and follows a change of background_index.
    if (slot != nullptr && Services().backgroundSize != nullptr && Services().backgroundSize(slot->index, &width, &height))
        return Real(out, Height ? height : width);
    // Without a slot, a service or a known background the size is 0 and the result is still true,
    // where the other slot variables return false.
    return Real(out, 0);
}

bool GetViewCurrent(CInstance*, int32_t, RValue* out) { return Real(out, Services().viewCurrent ? Services().viewCurrent() : 0); }

// --- Score and identity --------------------------------------------------------------------------

bool GetScore(CInstance*, int32_t, RValue* out) { return Real(out, g_BuiltinGlobals.score); }
bool SetScore(CInstance*, int32_t, RValue* v)
{
    g_BuiltinGlobals.score = Rounded(v);
    return true;
}
bool GetLives(CInstance*, int32_t, RValue* out) { return Real(out, g_BuiltinGlobals.lives); }
bool SetLives(CInstance*, int32_t, RValue* v)
{
    // The old count is kept so that the event fires on the fall from above 0 to below 1. Going
    // from 1 to 0 or from 3 to -2 raises it; going from 0 to -1 or from -1 to 0 does not.
    const int32_t before = g_BuiltinGlobals.lives;
    // Stored before the event runs, so its handlers read the new count and may assign another one.
    g_BuiltinGlobals.lives = Rounded(v);
    if (before > 0 && g_BuiltinGlobals.lives < 1)
        PerformEventAll(ev_other, 6);
    return true;
}
bool GetHealth(CInstance*, int32_t, RValue* out) { return Real(out, g_BuiltinGlobals.health); }
bool SetHealth(CInstance*, int32_t, RValue* v)
{
    const double before = g_BuiltinGlobals.health;
    // Health keeps its fraction, unlike lives: a fall from 1 to 0.5 raises nothing, the next one
    // from 0.5 to 0 does.
    g_BuiltinGlobals.health = Number(v);
    if (before > 0 && g_BuiltinGlobals.health <= 0)
        PerformEventAll(ev_other, 9);
    return true;
}

bool GetGameId(CInstance*, int32_t, RValue* out) { return Real(out, g_GameHeader.gameId); }
bool GetGameGuid(CInstance*, int32_t, RValue* out) { return String(out, nullptr); }
bool GetGameDisplayName(CInstance*, int32_t, RValue* out) { return String(out, g_GameHeader.displayName.c_str()); }
bool GetGameProjectName(CInstance*, int32_t, RValue* out) { return String(out, g_GameHeader.gameName.c_str()); }
bool GetGameSaveId(CInstance*, int32_t, RValue* out) { return String(out, Platform_GetSavePrePend().c_str()); }
bool GetWorkingDirectory(CInstance*, int32_t, RValue* out) { return String(out, LoadSave_WorkingDirectory()); }
bool GetTempDirectory(CInstance*, int32_t, RValue* out)
{
    // No service gives an empty text rather than a failed read.
    return String(out, Services().tempDirectory ? Services().tempDirectory() : "");
}
bool GetProgramDirectory(CInstance*, int32_t, RValue* out)
{
    // The directory text is a temporary that lives until the end of this statement, so String must
    // be done with the pointer when it returns.
    return String(out, std::filesystem::path(Platform_GetExePath()).parent_path().string().c_str());
}
bool GetSecureMode(CInstance*, int32_t, RValue* out) { return Real(out, 0); }
bool GetApplicationSurface(CInstance*, int32_t, RValue* out)
{
    // The default is -1 and not 0, so it cannot be mistaken for an id of 0.
    return Real(out, Services().applicationSurface ? Services().applicationSurface() : -1);
}
bool GetFontTexturePageSize(CInstance*, int32_t, RValue* out)
{
    // Written field by field because the value is a 64-bit integer; Real would make it a number of
    // another kind.
    out->v64 = g_BuiltinGlobals.fontTexturePageSize;
    out->flags = 0;
    out->kind = KIND_INT64;
    return true;
}
bool SetFontTexturePageSize(CInstance*, int32_t, RValue* v)
{
    // Read as a 64-bit integer and then narrowed to the 32-bit field.
    g_BuiltinGlobals.fontTexturePageSize = int32_t(OBGI64(v, 0));
    return true;
}

// --- Captions and error state ----------------------------------------------------------------------

template <uint8_t BuiltinGlobalState::*Flag>
bool GetGlobalFlag(CInstance*, int32_t, RValue* out)
{
    return Real(out, g_BuiltinGlobals.*Flag ? 1 : 0);
}
template <uint8_t BuiltinGlobalState::*Flag>
bool SetGlobalFlag(CInstance*, int32_t, RValue* v)
{
    g_BuiltinGlobals.*Flag = OnRounded(v);
    // Flag is a template argument, so this holds in the show_score setter alone; show_lives and
    // show_health leave captionChanged as it is.
    if (Flag == &BuiltinGlobalState::showScore)
        g_BuiltinGlobals.captionChanged = 1;
    return true;
}

bool GetText(RValue* out, RefString* text)
{
    // A caption that was never set has no holder, so it is written as a null text.
    if (text == nullptr)
        return String(out, nullptr);
    // Hands out the stored holder itself, not a text pointer.
    RValue_SetRefString(out, text);
    return true;
}
// The text refers to the value's string holder; any other kind changes nothing.
bool SetText(RefString** text, RValue* v)
{
    if (RValue_Kind(v) != KIND_STRING || v->pRefString == nullptr)
        return false;
    // The new reference is counted before the old one is dropped. When both are the same holder,
    // the count goes up and back down, and cannot reach zero in between.
    RefString* holder = v->pRefString;
    ++holder->refCount;
    RefString_Drop(*text);
    *text = holder;
    return true;
}

template <RefString* BuiltinGlobalState::*Caption>
bool GetCaption(CInstance*, int32_t, RValue* out)
{
    return GetText(out, g_BuiltinGlobals.*Caption);
}
// Passes the address of the field, since SetText replaces the holder the field points to.
template <RefString* BuiltinGlobalState::*Caption>
bool SetCaption(CInstance*, int32_t, RValue* v)
{
    return SetText(&(g_BuiltinGlobals.*Caption), v);
}

bool GetErrorOccurred(CInstance*, int32_t, RValue* out) { return Real(out, g_RuntimeErrors.errorSeen ? 1 : 0); }
bool SetErrorOccurred(CInstance*, int32_t, RValue* v)
{
    // A plain threshold and not the OnRounded conversion of the other flags here: 0.5 sets the
    // mark, 0.4 and negative numbers clear it.
    g_RuntimeErrors.errorSeen = Number(v) >= 0.5;
    return true;
}
bool GetErrorLast(CInstance*, int32_t, RValue* out) { return GetText(out, g_RuntimeErrors.lastErrorText); }
// error_last shares the caption code, so assigning a number changes nothing and returns false.
bool SetErrorLast(CInstance*, int32_t, RValue* v) { return SetText(&g_RuntimeErrors.lastErrorText, v); }

bool GetCursorSprite(CInstance*, int32_t, RValue* out) { return Real(out, g_BuiltinGlobals.cursorSprite); }
bool SetCursorSprite(CInstance*, int32_t, RValue* v)
{
    g_BuiltinGlobals.cursorSprite = Rounded(v);
    return true;
}

// --- Input ------------------------------------------------------------------------------------------

bool GetMouseX(CInstance*, int32_t, RValue* out) { return Real(out, Services().mouseRoomX ? Services().mouseRoomX() : 0); }
bool GetMouseY(CInstance*, int32_t, RValue* out) { return Real(out, Services().mouseRoomY ? Services().mouseRoomY() : 0); }

// Get names a member of the services structure, not a function, so the pointer is fetched on each
// read and a service connected later is picked up. Without it the variable reads 0.
template <int32_t (*BuiltinVariableServices::*Get)()>
bool GetInput(CInstance*, int32_t, RValue* out)
{
    auto get = Services().*Get;
    return Real(out, get ? get() : 0);
}

bool SetMouseButtonValue(void (*set)(int32_t), RValue* v)
{
    const int32_t button = Rounded(v);
    // Accepts 1, 2 and 3. Writing 0 or a negative number returns false, so a script cannot clear
    // the button this way.
    if (button < 1 || button > 3)
        return false;
    if (set)
        set(button);
    return true;
}
bool SetMouseButton(CInstance*, int32_t, RValue* v) { return SetMouseButtonValue(Services().setMouseButton, v); }
bool SetMouseLastButton(CInstance*, int32_t, RValue* v) { return SetMouseButtonValue(Services().setMouseLastButton, v); }

bool SetKey(CInstance*, int32_t, RValue* v)
{
    const int32_t key = Rounded(v);
    // Key codes run from 0 to 255; 0 is accepted here, unlike for the mouse buttons.
    if (key < 0 || key > 255)
        return false;
    if (Services().setKey)
        Services().setKey(key);
    return true;
}
bool SetLastKey(CInstance*, int32_t, RValue* v)
{
    if (Services().setLastKey)
        Services().setLastKey(Rounded(v));
    return true;
}

bool GetLastChar(CInstance*, int32_t, RValue* out)
{
    // A 16-bit character takes at most three bytes in UTF-8, so the fourth, zeroed byte ends the
    // text: U+20AC fills text[0] to text[2] and text[3] stays 0.
    char text[4] = {};
    char* cursor = text;
    // The encoder is given the address of cursor, not of text, so text still points to the start
    // afterwards.
    UTF8_EncodeChar(&cursor, Services().getLastChar ? Services().getLastChar() : 0);
    return String(out, text);
}
bool SetLastChar(CInstance*, int32_t, RValue* v)
{
    // A number is not taken as a character code: anything but a string returns false.
    const char* text = RValue_Kind(v) == KIND_STRING ? RValue_GetStringText(v) : nullptr;
    if (text == nullptr)
        return false;
    if (Services().setLastChar)
        Services().setLastChar(uint8_t(text[0]));
    return true;
}
bool GetKeyboardString(CInstance*, int32_t, RValue* out)
{
    return String(out, Services().getKeyboardString ? Services().getKeyboardString() : "");
}
bool SetKeyboardString(CInstance*, int32_t, RValue* v)
{
    if (Services().setKeyboardString)
        Services().setKeyboardString(RValue_Kind(v) == KIND_STRING ? RValue_GetStringText(v) : nullptr);
    return true;
}

// --- Clock and event ----------------------------------------------------------------------------------

bool GetFps(CInstance*, int32_t, RValue* out) { return Real(out, g_RunState.fps); }
bool GetFpsReal(CInstance*, int32_t, RValue* out) { return Real(out, g_DebugOverlay.fpsReal); }
// Microseconds divided by 1000, so the script sees milliseconds.
bool GetCurrentTime(CInstance*, int32_t, RValue* out) { return Real(out, double(Timing_GetMicroseconds() / 1000)); }

// Field selects the entry of values below, from 0 for the year to 6 for the second. Each variable
// takes its own reading of the clock, so two reads in a row may fall on either side of a minute or
// a day.
template <int Field>
bool GetDate(CInstance*, int32_t, RValue* out)
{
    HostCalendarTime tm;
    if (!Date_GetCurrentTm(&tm))
        return Real(out, 0);
    // The calendar structure counts years from 1900 and months from 0: year 124 and month 0 become
    // 2024 and 1. The weekday is passed on unshifted.
    const int values[] = {tm.year + 1900, tm.month + 1, tm.day, tm.weekday, tm.hour, tm.minute, tm.second};
    return Real(out, values[Field]);
}

// Value is the address of a global and is read when the script asks, so the result follows the
// event being run at that moment.
template <int32_t* Value>
bool GetEventValue(CInstance*, int32_t, RValue* out)
{
    return Real(out, *Value);
}

struct BuiltinEntry {
    const char* name;
    BuiltinGetter getter;
    BuiltinSetter setter;
};

// The # turns the number into text that joins the literal before it: ARG(3) gives the name
// "argument3" with the accessors for N = 3.
#define ARG(n) {"argument" #n, GetArgumentN<n>, SetArgumentN<n>}

// Position decides the id, counted on from the instance block: with 85 entries before it,
// "argument_relative" is 85, "argument" 86 and "argument0" 87. A row put in the middle moves the
// ids of all rows after it and of the operating-system variables. The color and colour spellings
// are separate ids that share the same accessors and so the same room field.
const BuiltinEntry kGlobalBlock[] = {
    {"argument_relative", GetArgumentRelative, nullptr},
    {"argument", GetArgument, SetArgument},
    ARG(0), ARG(1), ARG(2), ARG(3), ARG(4), ARG(5), ARG(6), ARG(7),
    ARG(8), ARG(9), ARG(10), ARG(11), ARG(12), ARG(13), ARG(14), ARG(15),
    {"argument_count", GetArgumentCount, nullptr},
    {"debug_mode", GetDebugMode, nullptr},
    {"pointer_invalid", GetPointerInvalid, nullptr},
    {"pointer_null", GetPointerNull, nullptr},
    {"undefined", GetUndefined, nullptr},
    {"room", GetRoom, SetRoom},
    {"room_first", GetRoomFirst, nullptr},
    {"room_last", GetRoomLast, nullptr},
    {"transition_kind", GetTransitionKind, SV_TransitionKind},
    {"transition_steps", GetTransitionSteps, SetTransitionSteps},
    {"score", GetScore, SetScore},
    {"lives", GetLives, SetLives},
    {"health", GetHealth, SetHealth},
    {"game_id", GetGameId, nullptr},
    {"game_guid", GetGameGuid, nullptr},
    {"game_display_name", GetGameDisplayName, nullptr},
    {"game_project_name", GetGameProjectName, nullptr},
    {"game_save_id", GetGameSaveId, nullptr},
    {"working_directory", GetWorkingDirectory, nullptr},
    {"temp_directory", GetTempDirectory, nullptr},
    {"program_directory", GetProgramDirectory, nullptr},
    {"instance_count", GetInstanceCount, nullptr},
    {"instance_id", GetInstanceId, nullptr},
    {"room_width", GetRoomInt<&CRoom::width>, SetRoomIntRounded<&CRoom::width>},
    {"room_height", GetRoomInt<&CRoom::height>, SetRoomIntRounded<&CRoom::height>},
    {"room_caption", GetRoomCaption, SetRoomCaption},
    {"room_speed", GetRoomSpeed, SetRoomSpeed},
    {"room_persistent", GetRoomFlag<&CRoom::persistent>, SetRoomFlag<&CRoom::persistent>},
    {"background_color", GetBackgroundColour, SetRoomIntRounded<&CRoom::colour>},
    {"background_showcolor", GetRoomFlag<&CRoom::drawColour>, SetRoomFlag<&CRoom::drawColour>},
    {"background_colour", GetBackgroundColour, SetRoomIntRounded<&CRoom::colour>},
    {"background_showcolour", GetRoomFlag<&CRoom::drawColour>, SetRoomFlag<&CRoom::drawColour>},
    BG("background_visible", bool, visible),
    BG("background_foreground", bool, foreground),
    BG("background_index", int32_t, index),
    BG("background_x", float, x),
    BG("background_y", float, y),
    {"background_width", GetBackgroundSize<false>, nullptr},
    {"background_height", GetBackgroundSize<true>, nullptr},
    BG("background_htiled", bool, tileX),
    BG("background_vtiled", bool, tileY),
    BG("background_xscale", float, xscale),
    BG("background_yscale", float, yscale),
    BG("background_hspeed", float, hspeed),
    BG("background_vspeed", float, vspeed),
    BG("background_blend", int32_t, blend),
    BG("background_alpha", float, alpha),
    {"view_enabled", GetRoomFlag<&CRoom::viewsEnabled>, SetRoomFlag<&CRoom::viewsEnabled>},
    {"view_current", GetViewCurrent, nullptr},
    VIEW("view_visible", bool, visible),
    VIEW("view_xview", float, x),
    VIEW("view_yview", float, y),
    VIEW("view_wview", float, width),
    VIEW("view_hview", float, height),
    VIEW("view_xport", int32_t, portX),
    VIEW("view_yport", int32_t, portY),
    VIEW("view_wport", int32_t, portWidth),
    VIEW("view_hport", int32_t, portHeight),
    VIEW("view_angle", float, angle),
    VIEW("view_hborder", int32_t, hborder),
    VIEW("view_vborder", int32_t, vborder),
    VIEW("view_hspeed", int32_t, hspeed),
    VIEW("view_vspeed", int32_t, vspeed),
    VIEW("view_object", int32_t, follow),
    VIEW("view_surface_id", int32_t, surfaceId),
    VIEW("view_camera", int32_t, cameraId),
    {"mouse_x", GetMouseX, nullptr},
    {"mouse_y", GetMouseY, nullptr},
    {"mouse_button", GetInput<&BuiltinVariableServices::getMouseButton>, SetMouseButton},
    {"mouse_lastbutton", GetInput<&BuiltinVariableServices::getMouseLastButton>, SetMouseLastButton},
    {"keyboard_key", GetInput<&BuiltinVariableServices::getKey>, SetKey},
    {"keyboard_lastkey", GetInput<&BuiltinVariableServices::getLastKey>, SetLastKey},
    {"keyboard_lastchar", GetLastChar, SetLastChar},
    {"keyboard_string", GetKeyboardString, SetKeyboardString},
    {"cursor_sprite", GetCursorSprite, SetCursorSprite},
    {"show_score", GetGlobalFlag<&BuiltinGlobalState::showScore>, SetGlobalFlag<&BuiltinGlobalState::showScore>},
    {"show_lives", GetGlobalFlag<&BuiltinGlobalState::showLives>, SetGlobalFlag<&BuiltinGlobalState::showLives>},
    {"show_health", GetGlobalFlag<&BuiltinGlobalState::showHealth>, SetGlobalFlag<&BuiltinGlobalState::showHealth>},
    {"caption_score", GetCaption<&BuiltinGlobalState::captionScore>, SetCaption<&BuiltinGlobalState::captionScore>},
    {"caption_lives", GetCaption<&BuiltinGlobalState::captionLives>, SetCaption<&BuiltinGlobalState::captionLives>},
    {"caption_health", GetCaption<&BuiltinGlobalState::captionHealth>, SetCaption<&BuiltinGlobalState::captionHealth>},
    {"fps", GetFps, nullptr},
    {"fps_real", GetFpsReal, nullptr},
    {"current_time", GetCurrentTime, nullptr},
    {"current_year", GetDate<0>, nullptr},
    {"current_month", GetDate<1>, nullptr},
    {"current_day", GetDate<2>, nullptr},
    {"current_weekday", GetDate<3>, nullptr},
    {"current_hour", GetDate<4>, nullptr},
    {"current_minute", GetDate<5>, nullptr},
    {"current_second", GetDate<6>, nullptr},
    {"event_type", GetEventValue<&g_CurrentEventType>, nullptr},
    {"event_number", GetEventValue<&g_CurrentEventNumber>, nullptr},
    {"event_object", GetEventValue<&g_CurrentEventObject>, nullptr},
    {"event_action", GetEventValue<&g_CurrentActionNumber>, nullptr},
    {"secure_mode", GetSecureMode, nullptr},
    {"error_occurred", GetErrorOccurred, SetErrorOccurred},
    {"error_last", GetErrorLast, SetErrorLast},
    {"application_surface", GetApplicationSurface, nullptr},
    {"font_texture_page_size", GetFontTexturePageSize, SetFontTexturePageSize},
};
#undef ARG
#undef BG
#undef VIEW

// --- Operating system -----------------------------------------------------------------------------------

bool GetOSType(CInstance*, int32_t, RValue* out) { return Real(out, 0); }    // os_windows
bool GetOSDevice(CInstance*, int32_t, RValue* out) { return Real(out, -1); }
bool GetOSVersion(CInstance*, int32_t, RValue* out) { return Real(out, -1); } // no Windows version to read
bool GetOSBrowser(CInstance*, int32_t, RValue* out) { return Real(out, -1); } // browser_not_a_browser
template <bool Height>
bool GetBrowserSize(CInstance*, int32_t, RValue* out)
{
    // Both sizes start at 0, so they read 0 when no service is connected.
    int32_t width = 0, height = 0;
    if (Services().browserSize)
        Services().browserSize(&width, &height);
    return Real(out, Height ? height : width);
}

} // namespace

void Variable_RegisterGlobalBuiltins()
{
    // Taken before the first row is added, so it is the id of argument_relative. The instance
    // block must already be in the table, or the value would not mark the border between the two
    // blocks.
    BuiltinGlobalStart = Variable_BuiltinCount();
    for (const BuiltinEntry& entry : kGlobalBlock)
        Variable_AddBuiltin(entry.name, entry.getter, entry.setter);
    OS_RegisterBuiltinVariables();
}

// Adds to the end of the table and so must come last. None of these entries has a setter.
void OS_RegisterBuiltinVariables()
{
    Variable_AddBuiltin("os_type", GetOSType, nullptr);
    Variable_AddBuiltin("os_device", GetOSDevice, nullptr);
    Variable_AddBuiltin("os_version", GetOSVersion, nullptr);
    Variable_AddBuiltin("os_browser", GetOSBrowser, nullptr);
    Variable_AddBuiltin("browser_width", GetBrowserSize<false>, nullptr);
    Variable_AddBuiltin("browser_height", GetBrowserSize<true>, nullptr);
}

void Variable_InitBuiltins()
{
    // Emptying the table first lets ids start at 0 again when this runs a second time; otherwise
    // the new rows would be added behind the old ones.
    Variable_ResetBuiltins();
    Variable_RegisterInstanceBuiltins();
    Variable_RegisterGlobalBuiltins();
}

