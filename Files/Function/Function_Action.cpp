// The drag-and-drop actions ("Action.."): one ready-made step of an action
// list each, with the relative flag (argument_relative) that makes positions
// and amounts add to self's own. This file holds the registration and the
// actions that move, create, destroy and change instances, play sounds,
// change rooms, set alarms and timelines, control the game, replace
// resources, test conditions and run code; Function_ActionDraw.cpp holds the
// score, drawing, particle and window actions.
#include "Files/Function/Function_Action.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Csv.h"
#include "Files/Base/Random.h"
#include "Files/Base/RunState.h"
#include "Files/Base/Timing.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_ValueOperators.h"
#include "Files/Event/Event_Class.h"
#include "Files/Function/Function_ActionGroup.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Function/Function_GameGroup.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/IO/IO_Dialog.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/LoadSave.h"
#include "Files/Motion/Motion_Instance.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_CollisionQuery.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Motion.h"
#include "Files/Run/Run_SaveLoad.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/SoundHardware.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

// --- Shared mechanics -------------------------------------------------------------------

bool Action_Relative() { return g_ArgumentRelative; }

// Shifts the point by self's position, so (10, 0) for an instance at (100, 50) becomes (110, 50).
// Without the flag or without an instance the point stays in room coordinates, which lets handlers
// call this before any test of self.
void Action_RelativePoint(const CInstance* self, float* x, float* y)
{
    if (!g_ArgumentRelative || self == nullptr)
        return;
    *x = float(double(*x) + double(self->x));
    *y = float(double(*y) + double(self->y));
}

// With the flag set, a value of 2 on a current 3 gives 5; without it the current value is dropped
// and the result is 2. The two overloads keep float fields and double values in their own
// precision.
float Action_RelativeAmount(float value, float current) { return g_ArgumentRelative ? value + current : value; }
double Action_RelativeAmount(double value, double current) { return g_ArgumentRelative ? value + current : value; }

// Only 1 and 2 select an ordering; every other operation, 3 and 4 included, tests for exact
// equality with no tolerance. F_ActionIfVariable has its own, longer list of operations.
bool Action_Compare(double value, double against, int32_t operation)
{
    switch (operation) {
    case 1: return value < against;
    case 2: return value > against;
    default: return value == against;
    }
}

// Finds the built-in by a linear search on its exact name and runs its handler. When no name
// matches, result keeps what it held, so callers give it a valid value first. The caller also
// keeps the arguments and releases the answer.
void Action_Call(const char* name, RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Built-ins only: a script of the same name is not the built-in.
    for (int i = 0; i < Function_Count(); ++i) {
        const BuiltinFunction* entry = Function_Get(i);
        if (std::strcmp(entry->name, name) == 0) {
            Function_CallHandler(i, result, self, other, argc, args);
            return;
        }
    }
}

namespace {

// Tests answer with the real number 1 or 0.
void SetTruth(RValue& result, bool value) { Builtin_SetReal(result, value ? 1 : 0); }

// A number argument of a call made for the action.
RValue Number(double value)
{
    RValue v;
    RValue_SetReal(&v, value);
    return v;
}

// Actions that do nothing.
ACTION_HANDLER(F_ActionNothing) {}

// --- Motion -----------------------------------------------------------------------------

ACTION_HANDLER(F_ActionSetRelative) { g_ArgumentRelative = OBGB(args, 0); }

// The directions of action_move's nine marks, laid out like a numeric keypad
// read from its bottom row; the middle mark (-1) stops.
constexpr float kMoveDirections[9] = {225, 270, 315, 180, -1, 0, 135, 90, 45};

// Picks one of the marked directions at random and sets the speed. The text holds nine characters,
// one for each entry of kMoveDirections, with '1' for a marked one. Its length is checked before
// self, so a wrong argument is reported even without an instance.
ACTION_HANDLER(F_ActionMove)
{
    ArgText marks(args, 0);
    float speed = OBGF(args, 1);
    const char* text = marks.c_str();
    if (std::strlen(text) != 9) {
        RuntimeError_Report("Wrong argument to action_move().", false);
        return;
    }
    // At least one '1' must be present, or the draw below would never end.
    if (self == nullptr || std::memchr(text, '1', 9) == nullptr)
        return;
    self->SetSpeed(Action_RelativeAmount(speed, self->speed));
    int32_t k;
    // Draws again until a marked place comes up, which gives each mark the same chance:
    // "100000001" leads to 225 or 45 degrees. The range test comes first so that text[k] is not
    // read outside the nine characters.
    do {
        k = Random_Int(9);
    } while (k < 0 || k > 8 || text[k] != '1');
    // The middle mark, k = 4, holds -1 and undoes the speed set above, a relative one included.
    if (kMoveDirections[k] < 0) {
        self->SetDirection(0);
        self->SetSpeed(0);
    } else {
        self->SetDirection(kMoveDirections[k]);
    }
}

// In relative mode both numbers go to Instance_AddMotion as one motion, instead of being added to
// the direction and the speed one by one. Otherwise they replace both.
ACTION_HANDLER(F_ActionSetMotion)
{
    const float direction = OBGF(args, 0), speed = OBGF(args, 1);
    if (self == nullptr)
        return;
    if (Action_Relative()) {
        Instance_AddMotion(self, direction, speed);
        return;
    }
    self->SetDirection(direction);
    self->SetSpeed(speed);
}

// One body for action_set_hspeed (true) and action_set_vspeed (false). The setters are used rather
// than plain writes to the fields, and the relative flag adds to the chosen component only.
template <bool Horizontal>
ACTION_HANDLER(F_ActionSetSpeedComponent)
{
    const float value = OBGF(args, 0);
    if (self == nullptr)
        return;
    if (Horizontal)
        self->SetHSpeed(Action_RelativeAmount(value, self->hspeed));
    else
        self->SetVSpeed(Action_RelativeAmount(value, self->vspeed));
}

// The relative flag works on both numbers, so the direction adds up as well and is not wrapped
// here: 270 plus a relative 180 is stored as 450.
ACTION_HANDLER(F_ActionSetGravity)
{
    const float direction = OBGF(args, 0), gravity = OBGF(args, 1);
    if (self == nullptr)
        return;
    self->gravityDirection = Action_RelativeAmount(direction, self->gravityDirection);
    self->gravity = Action_RelativeAmount(gravity, self->gravity);
}

ACTION_HANDLER(F_ActionSetFriction)
{
    const float friction = OBGF(args, 0);
    if (self != nullptr)
        self->friction = Action_RelativeAmount(friction, self->friction);
}

// Only the target point follows the relative flag; the speed is used as given.
ACTION_HANDLER(F_ActionMovePoint)
{
    float x = OBGF(args, 0), y = OBGF(args, 1);
    const float speed = OBGF(args, 2);
    if (self == nullptr)
        return;
    Action_RelativePoint(self, &x, &y);
    Command_MoveTowardsPoint(self, x, y, speed);
}

ACTION_HANDLER(F_ActionMoveTo)
{
    float x = OBGF(args, 0), y = OBGF(args, 1);
    if (self == nullptr)
        return;
    Action_RelativePoint(self, &x, &y);
    self->SetPosition(x, y);
}

// Puts the instance back at xstart and ystart, whatever the relative flag says.
ACTION_HANDLER(F_ActionMoveStart)
{
    if (self != nullptr)
        self->SetPosition(self->xstart, self->ystart);
}

ACTION_HANDLER(F_ActionMoveRandom)
{
    const int32_t hsnap = OBGI32(args, 0), vsnap = OBGI32(args, 1);
    if (self != nullptr)
        Motion_MoveRandom(self, hsnap, vsnap, 99);
}

ACTION_HANDLER(F_ActionSnap)
{
    const float hsnap = OBGF(args, 0), vsnap = OBGF(args, 1);
    if (self != nullptr)
        Command_MoveSnap(self, hsnap, vsnap);
}

ACTION_HANDLER(F_ActionWrap)
{
    const int32_t which = OBGI32(args, 0);
    // 0 sets the first switch, 1 the second and 2 both. Any other value sets neither.
    if (self != nullptr)
        Command_MoveWrap(self, which == 0 || which == 2, which == 1 || which == 2);
}

// Negates one speed component and leaves the relative flag out of it. The template argument is
// true for action_reverse_xdir and false for action_reverse_ydir.
template <bool Horizontal>
ACTION_HANDLER(F_ActionReverse)
{
    if (self == nullptr)
        return;
    if (Horizontal)
        self->SetHSpeed(-self->hspeed);
    else
        self->SetVSpeed(-self->vspeed);
}

// The against switch of the contact and bounce actions: false solid instances, true all.
ACTION_HANDLER(F_ActionMoveContact)
{
    const float direction = OBGF(args, 0), maxDistance = OBGF(args, 1);
    const bool all = OBGB(args, 2);
    // Motion_MoveContact asks for solid instances only, the reverse of the action's switch, hence
    // the negation. Passing the switch on as it is would swap the two modes.
    if (self != nullptr)
        Motion_MoveContact(self, direction, maxDistance, !all);
}

ACTION_HANDLER(F_ActionBounce)
{
    const bool precise = OBGB(args, 0), all = OBGB(args, 1);
    // The switch is turned round here for the same reason as in F_ActionMoveContact.
    if (self != nullptr)
        Motion_MoveBounce(self, precise, !all);
}

// The relative switch is the action's own fourth argument and not g_ArgumentRelative. The end
// action comes third in the arguments but goes last into Instance_StartPath, so the order must not
// be copied across.
ACTION_HANDLER(F_ActionPath)
{
    const int32_t path = OBGI32(args, 0);
    const float speed = OBGF(args, 1);
    const int32_t endAction = OBGI32(args, 2);
    const bool relative = OBGB(args, 3);
    if (self != nullptr)
        Instance_StartPath(self, path, speed, 1, 0, relative, endAction);
}

// Ends a path by starting path -1 at speed 0 through the same call that F_ActionPath uses.
ACTION_HANDLER(F_ActionPathEnd)
{
    if (self != nullptr)
        Instance_StartPath(self, -1, 0, 1, 0, true, 0);
}

// The sum is handed to SetPathPosition without a limit here: a relative 0.5 at position 0.75 asks
// for 1.25.
ACTION_HANDLER(F_ActionPathPosition)
{
    const float position = OBGF(args, 0);
    if (self != nullptr)
        self->SetPathPosition(Action_RelativeAmount(position, self->pathPosition));
}

ACTION_HANDLER(F_ActionPathSpeed)
{
    const float speed = OBGF(args, 0);
    if (self != nullptr)
        self->SetPathSpeed(Action_RelativeAmount(speed, self->pathSpeed));
}

// The step actions' answer is not returned.
template <bool Potential>
ACTION_HANDLER(F_ActionStep)
{
    float x = OBGF(args, 0), y = OBGF(args, 1);
    const float step = OBGF(args, 2);
    // The potential step takes its switch from the integer value, so -1 counts as off, while the
    // linear step uses the boolean conversion.
    const bool all = Potential ? OBGI32(args, 3) > 0 : OBGB(args, 3);
    if (self == nullptr)
        return;
    // The target is shifted first, so in relative mode a point of (0, 32) means 32 units below the
    // instance's present position.
    Action_RelativePoint(self, &x, &y);
    if (Potential)
        Motion_PotentialStep(self, x, y, step, TARGET_ALL, all);
    else
        Motion_LinearStep(self, x, y, step, TARGET_ALL, all);
}

// --- Instances, sprites and sounds --------------------------------------------------------

ACTION_HANDLER(F_ActionKillObject) { Command_DestroyInstance(self); }

// self is needed only for the relative shift, so there is no early return for a null one; the
// instance is then created at the plain room coordinates.
ACTION_HANDLER(F_ActionCreateObject)
{
    const int32_t object = OBGI32(args, 0);
    float x = OBGF(args, 1), y = OBGF(args, 2);
    Action_RelativePoint(self, &x, &y);
    Command_CreateInstance(object, x, y);
}

// The point follows the relative flag, while speed and direction belong to the new instance and
// are passed on unchanged.
ACTION_HANDLER(F_ActionCreateObjectMotion)
{
    const int32_t object = OBGI32(args, 0);
    float x = OBGF(args, 1), y = OBGF(args, 2);
    const float speed = OBGF(args, 3), direction = OBGF(args, 4);
    Action_RelativePoint(self, &x, &y);
    Command_CreateInstanceMoving(object, x, y, speed, direction);
}

// One of four objects, drawn until an existing one comes up; nothing when none exists.
ACTION_HANDLER(F_ActionCreateObjectRandom)
{
    int32_t objects[4];
    for (int i = 0; i < 4; ++i)
        objects[i] = OBGI32(args, i);
    float x = OBGF(args, 4), y = OBGF(args, 5);
    // This test also guards the loop below, which could not end if none of the four objects
    // existed.
    if (!std::any_of(std::begin(objects), std::end(objects), Object_Exists))
        return;
    int32_t pick;
    // An object listed more than once is drawn more often: with 5, 5, 7 and one missing object,
    // three places remain and two of them give 5.
    do {
        pick = Random_Int(4);
    } while (pick < 0 || pick > 3 || !Object_Exists(objects[pick]));
    Action_RelativePoint(self, &x, &y);
    Command_CreateInstance(objects[pick], x, y);
}

ACTION_HANDLER(F_ActionChangeObject)
{
    const int32_t object = OBGI32(args, 0);
    const bool performEvents = OBGB(args, 1);
    if (self != nullptr)
        Command_ChangeInstance(self, object, performEvents);
}

// Works without an instance as well: the point is then taken as room coordinates.
ACTION_HANDLER(F_ActionKillPosition)
{
    float x = OBGF(args, 0), y = OBGF(args, 1);
    Action_RelativePoint(self, &x, &y);
    Command_PositionDestroy(x, y);
}

ACTION_HANDLER(F_ActionSetSprite)
{
    const int32_t sprite = OBGI32(args, 0);
    const float scale = OBGF(args, 1);
    if (self == nullptr)
        return;
    Command_SetSprite(self, sprite);
    // A scale of 0 or less means no change, so the instance keeps the scales it has. A positive
    // one is used for both axes and replaces them, relative flag or not.
    if (scale > 0) {
        self->SetImageXScale(scale);
        self->SetImageYScale(scale);
    }
}

ACTION_HANDLER(F_ActionSpriteSet)
{
    const int32_t sprite = OBGI32(args, 0);
    const float subimage = OBGF(args, 1), speed = OBGF(args, 2);
    if (self == nullptr)
        return;
    Command_SetSprite(self, sprite);
    // A negative subimage leaves imageIndex as it stands after Command_SetSprite, while the speed
    // is written in either case.
    if (subimage >= 0)
        self->imageIndex = subimage;
    self->imageSpeed = speed;
}

// Mirroring is done through the sign of the scales: 1 turns x, 2 turns y and 3 both, so scales 2
// and 1 with mirror 3 become -2 and -1. Other values leave the signs alone. All three results
// replace the old values, whatever the relative flag says.
ACTION_HANDLER(F_ActionSpriteTransform)
{
    float xscale = OBGF(args, 0), yscale = OBGF(args, 1);
    const float angle = OBGF(args, 2);
    const int32_t mirror = OBGI32(args, 3);
    if (self == nullptr)
        return;
    if (mirror == 1 || mirror == 3)
        xscale = -xscale;
    if (mirror == 2 || mirror == 3)
        yscale = -yscale;
    self->SetImageXScale(xscale);
    self->SetImageYScale(yscale);
    self->SetImageAngle(angle);
}

// Stores colour and alpha as given, with no limit on alpha here. The cast to unsigned keeps the
// bits of a colour that was read as a negative integer.
ACTION_HANDLER(F_ActionSpriteColour)
{
    const int32_t colour = OBGI32(args, 0);
    const float alpha = OBGF(args, 1);
    if (self == nullptr)
        return;
    self->imageBlend = uint32_t(colour);
    self->imageAlpha = alpha;
}

// Without the audio engine the sound actions name legacy sounds, played,
// stopped and tested through the legacy back end by file name and slot (the
// first use gives a sound its slot).
ACTION_HANDLER(F_ActionSound)
{
    const int32_t sound = OBGI32(args, 0);
    const bool loop = OBGB(args, 1);
    // The legacy branch reports a missing sound and goes on; the false passed to
    // RuntimeError_Report is the same in both legacy handlers.
    if (!Audio_UsingAudioEngine()) {
        CSound* legacy = Sound_Get(sound);
        if (legacy == nullptr)
            RuntimeError_Report("Trying to play non-existing sound.", false);
        else
            SoundSlot_Play(legacy->fileName, legacy->GetSoundId(), loop);
        return;
    }
    RValue call[3] = {Number(sound), Number(1), Number(loop ? 1 : 0)};
    // The answer starts as a real number so that the built-in finds a valid value to write to. The
    // action has no use for what comes back, so it is released at once.
    RValue answer = Number(0);
    Action_Call("audio_play_sound", answer, self, other, 3, call);
    RValue_Release(&answer);
}

ACTION_HANDLER(F_ActionEndSound)
{
    if (!Audio_UsingAudioEngine()) {
        CSound* legacy = Sound_Get(OBGI32(args, 0));
        if (legacy == nullptr)
            RuntimeError_Report("Trying to stop non-existing sound.", false);
        else
            SoundSlot_Stop(legacy->fileName, legacy->GetSoundId());
        return;
    }
    RValue answer = Number(0);
    // The action's single argument has the form the built-in expects, so args goes through without
    // a copy.
    Action_Call("audio_stop_sound", answer, self, other, 1, args);
    RValue_Release(&answer);
}

// A missing legacy sound is not playing.
ACTION_HANDLER(F_ActionIfSound)
{
    // Set before the call because Action_Call leaves the result alone when it finds no built-in of
    // that name; the test then answers 0.
    Builtin_SetReal(result, 0);
    if (Audio_UsingAudioEngine()) {
        Action_Call("audio_is_playing", result, self, other, 1, args);
        return;
    }
    CSound* legacy = Sound_Get(OBGI32(args, 0));
    SetTruth(result, legacy != nullptr && SoundSlot_IsPlaying(legacy->fileName, legacy->GetSoundId()));
}

// --- Rooms, time and game ---------------------------------------------------------------

ACTION_HANDLER(F_ActionAnotherRoom) { Command_RoomGoto(OBGI32(args, 0)); }
ACTION_HANDLER(F_ActionCurrentRoom) { Command_RoomRestart(); }
ACTION_HANDLER(F_ActionPreviousRoom) { Command_RoomGotoPrevious(); }
ACTION_HANDLER(F_ActionNextRoom) { Command_RoomGotoNext(); }
// Only the end of the room order is compared: in the first room the answer is 0, in any other 1.
// F_ActionIfNextRoom does the same with the last room.
ACTION_HANDLER(F_ActionIfPreviousRoom) { SetTruth(result, Room_CurrentIndex() != Room_GetFirst()); }
ACTION_HANDLER(F_ActionIfNextRoom) { SetTruth(result, Room_CurrentIndex() != Room_GetLast()); }

ACTION_HANDLER(F_ActionSetAlarm)
{
    int32_t steps = OBGI32(args, 0);
    const int32_t alarm = OBGI32(args, 1);
    // The index is checked before GetAlarm reads it, and an index outside the alarm array makes
    // the action do nothing.
    if (self == nullptr || alarm < 0 || alarm >= int32_t(std::size(self->alarm)))
        return;
    const int32_t current = self->GetAlarm(alarm);
    // A relative value adds only to an alarm at 0 or above. With 30 steps, an alarm at 10 goes to
    // 40, but one at -1 goes to 30 and not 29. The sum is made in 64 bits because two large 32-bit
    // values could overflow.
    if (Action_Relative() && current >= 0)
        steps = int32_t(int64_t(steps) + current);
    self->SetAlarm(alarm, steps);
}

// With redraw the room is drawn and presented first; the wait is at most
// three seconds (Timing_Sleep's bound).
ACTION_HANDLER(F_ActionSleep)
{
    const double milliseconds = OBGR(args, 0);
    const bool redraw = OBGB(args, 1);
    // Without a device the redraw is skipped and only the wait remains. The order matters: the
    // room is drawn, the frame is ended, and a new one is started before the handler goes on.
    if (redraw && GR_D3D_Device() != nullptr) {
        DrawRoom();
        End_Frame(true);
        Start_Frame();
    }
    // Converts milliseconds to microseconds, so 250 becomes 250000. The limit of 1e9 keeps the
    // product well inside 64 bits even for infinity, and NaN fails the test above it.
    // Platform_ProcessMessages is handed over for use during the wait.
    if (milliseconds > 0)
        Timing_Sleep(int64_t(std::nearbyint(std::fmin(milliseconds, 1e9) * 1000.0)), Platform_ProcessMessages);
}

// Selects the timeline and sets it running at once. The position replaces the old one even in
// relative mode, unlike in F_ActionSetTimelinePosition.
ACTION_HANDLER(F_ActionSetTimeline)
{
    const int32_t timeline = OBGI32(args, 0);
    const float position = OBGF(args, 1);
    if (self == nullptr)
        return;
    self->timelineIndex = timeline;
    self->timelinePosition = position;
    self->timelineRunning = 1;
}

ACTION_HANDLER(F_ActionSetTimelinePosition)
{
    const float position = OBGF(args, 0);
    if (self != nullptr)
        self->timelinePosition = Action_RelativeAmount(position, self->timelinePosition);
}

// The sum may be negative, as nothing limits it here: a relative -2 on a speed of 1 stores -1.
ACTION_HANDLER(F_ActionSetTimelineSpeed)
{
    const float speed = OBGF(args, 0);
    if (self != nullptr)
        self->timelineSpeed = Action_RelativeAmount(speed, self->timelineSpeed);
}

// Start mode 0 starts the timeline, loop 1 makes it loop.
ACTION_HANDLER(F_ActionTimelineSet)
{
    const int32_t timeline = OBGI32(args, 0);
    const float position = OBGF(args, 1);
    const int32_t start = OBGI32(args, 2), loop = OBGI32(args, 3);
    if (self == nullptr)
        return;
    self->timelineIndex = timeline;
    self->timelinePosition = position;
    // A start value other than 0, 1 included, leaves the timeline set but not running;
    // action_timeline_start can then set it going. For the loop only exactly 1 counts, so 2 does
    // not loop.
    self->timelineRunning = start == 0 ? 1 : 0;
    self->timelineLoop = loop == 1 ? 1 : 0;
}

// One body for action_timeline_start (1) and action_timeline_pause (0). The position is not
// touched, so a start after a pause goes on from the same place.
template <int Running>
ACTION_HANDLER(F_ActionTimelineRun)
{
    if (self != nullptr)
        self->timelineRunning = Running;
}

// Differs from a pause by taking the position back to 0. The index stays, so a later
// action_timeline_start runs the same timeline from its beginning.
ACTION_HANDLER(F_ActionTimelineStop)
{
    if (self == nullptr)
        return;
    self->timelinePosition = 0;
    self->timelineRunning = 0;
}

ACTION_HANDLER(F_ActionEndGame) { Command_GameEnd(); }
ACTION_HANDLER(F_ActionRestartGame) { Command_GameRestart(); }
// The ArgText temporary lasts until the end of the statement, so the text stays valid for the
// whole call. The same holds for F_ActionLoadGame.
ACTION_HANDLER(F_ActionSaveGame) { Game_Save(ArgText(args, 0).c_str()); }
ACTION_HANDLER(F_ActionLoadGame) { Game_Load(ArgText(args, 0).c_str()); }

// The two checks of the replace actions: the resource exists, then the file.
bool ReplaceAllowed(bool resourceExists, const char* file)
{
    // The checks stop at the first failure, so a call with both a missing resource and a missing
    // file reports only the resource.
    if (!resourceExists) {
        RuntimeError_Report("Trying to replace non-existing resource.", false);
        return false;
    }
    // The null test comes first so that neither lookup gets a null name. A file found in either
    // place, the bundle or the save area, is enough.
    if (file == nullptr || !(LoadSave_BundleFileExists(file) || LoadSave_SaveFileExists(file))) {
        RuntimeError_Report("File does not exist.", false);
        return false;
    }
    return true;
}

// The sprite keeps its own loading switches and origin.
ACTION_HANDLER(F_ActionReplaceSprite)
{
    const int32_t index = OBGI32(args, 0);
    ArgText file(args, 1);
    const int32_t frames = OBGI32(args, 2);
    if (!ReplaceAllowed(Sprite_Exists(index), file.get()))
        return;
    // Fetched only after ReplaceAllowed has confirmed the index, since the pointer is used without
    // a null test.
    const CSprite* sprite = Sprite_Get(index);
    Sprite_Replace(index, file.get(), frames, sprite->m_precise, sprite->m_transparent, sprite->m_smooth,
                   sprite->m_preload, sprite->m_originX, sprite->m_originY);
}

// A legacy sound keeps its kind and preload switch (and its name).
ACTION_HANDLER(F_ActionReplaceSound)
{
    const int32_t index = OBGI32(args, 0);
    ArgText file(args, 1);
    if (!ReplaceAllowed(Sound_Exists(index), file.get()))
        return;
    const CSound* sound = Sound_Get(index);
    // Both values are copied before the call, so they do not depend on the old sound object while
    // Sound_Replace works on the same index.
    const int32_t kind = sound->kind;
    const bool preload = sound->preload;
    Sound_Replace(index, file.get(), kind, preload);
}

ACTION_HANDLER(F_ActionReplaceBackground)
{
    const int32_t index = OBGI32(args, 0);
    ArgText file(args, 1);
    if (!ReplaceAllowed(Background_Exists(index), file.get()))
        return;
    // The three switches are read from the background now in the slot and passed back in, so the
    // replacement changes the image but not these settings.
    const CBackground* background = Background_Get(index);
    Background_Replace(index, file.get(), background->GetTransparent(), background->GetSmooth(),
                       background->GetPreload());
}

// --- Tests and code -----------------------------------------------------------------------

ACTION_HANDLER(F_ActionIf)
{
    // The old content is released and the result made undefined before the copy, so the copy
    // writes over an empty value. The argument is passed on with its own type and is not turned
    // into 1 or 0.
    RValue_Release(&result);
    RValue_SetUndefined(&result);
    RValue_Copy(&result, &args[0]);
}

// Free of solid instances (objects 0) or of all instances.
bool PlaceEmptyFor(CInstance* self, RValue* args)
{
    float x = OBGF(args, 0), y = OBGF(args, 1);
    const int32_t objects = OBGI32(args, 2);
    // Without an instance the place counts as free, so action_if_empty answers 1 and
    // action_if_collision 0.
    if (self == nullptr)
        return true;
    Action_RelativePoint(self, &x, &y);
    return objects == 0 ? Motion_PlaceFree(self, x, y) : Motion_PlaceEmpty(self, x, y);
}

ACTION_HANDLER(F_ActionIfEmpty) { SetTruth(result, PlaceEmptyFor(self, args)); }
// The exact opposite of F_ActionIfEmpty for the same arguments, as both use PlaceEmptyFor.
ACTION_HANDLER(F_ActionIfCollision) { SetTruth(result, !PlaceEmptyFor(self, args)); }

ACTION_HANDLER(F_ActionIfObject)
{
    const int32_t object = OBGI32(args, 0);
    float x = OBGF(args, 1), y = OBGF(args, 2);
    // There is nothing to test with when self is null, and the answer is 0. The result is still
    // written, so the script does not see an old value.
    if (self == nullptr) {
        SetTruth(result, false);
        return;
    }
    Action_RelativePoint(self, &x, &y);
    SetTruth(result, Motion_PlaceMeeting(self, object, x, y));
}

ACTION_HANDLER(F_ActionIfNumber)
{
    const int32_t object = OBGI32(args, 0);
    const double number = OBGR(args, 1);
    const int32_t operation = OBGI32(args, 2);
    // The count stands on the left side: with 3 instances, a number of 5 and operation 1, the test
    // is 3 < 5 and answers 1.
    SetTruth(result, Action_Compare(Instance_Number(self, other, object), number, operation));
}

// Sides of 1 or less (and NaN) always give 1; otherwise 1001 of the
// round(sides * 1000) outcomes do.
ACTION_HANDLER(F_ActionIfDice)
{
    const double sides = OBGR(args, 0);
    // Written as a negated comparison so that NaN, for which sides > 1 is false, also takes this
    // branch.
    if (!(sides > 1)) {
        SetTruth(result, true);
        return;
    }
    // Two sides give 2000 outcomes, of which 0 to 1000 count, so the chance is 1001 in 2000. The
    // limit keeps the cast to a 32-bit integer in range for very large values.
    const double outcomes = std::nearbyint(std::fmin(sides * 1000.0, double(INT32_MAX)));
    SetTruth(result, Random_Int(int32_t(outcomes)) <= 1000);
}

// Buttons 1 to 3 (left, right, middle of mouse 0): held or released during
// the last step; any other value: no button held.
ACTION_HANDLER(F_ActionIfMouse)
{
    const int32_t button = OBGI32(args, 0);
    // The range test keeps other values away from IO_MouseDown. Counting a release as well means
    // that a button let go in the last step still answers 1.
    if (button >= 1 && button <= 3)
        SetTruth(result, IO_MouseDown(button, 0) || IO_MouseReleased(button, 0));
    else
        SetTruth(result, IO_GetMouseButton(0) == 0);
}

ACTION_HANDLER(F_ActionIfAligned)
{
    const double hsnap = OBGR(args, 0), vsnap = OBGR(args, 1);
    // Both axes must lie on their grid. The null test stands first in the chain because the other
    // two read self's position.
    SetTruth(result, self != nullptr && Motion_OnGrid(self->x, hsnap) && Motion_OnGrid(self->y, vsnap));
}

// The runner's yes/no question with an empty caption; the input state is
// cleared after it.
ACTION_HANDLER(F_ActionIfQuestion)
{
    // The text form belongs to this handler: it is changed in place for the line breaks and freed
    // after the question. A null one is shown as an empty text.
    char* text = RValue_TextForm(&args[0]);
    if (text != nullptr)
        Text_ConvertHashNewlines(text, g_GameHeader.newFormat);
    const bool yes = InputQuery_ShowQuestion("", text != nullptr ? text : "");
    MemoryManager::Free(text);
    // Keys and clicks used to answer the question would otherwise still be there for the game to
    // react to.
    IO_Clear();
    SetTruth(result, yes);
}

// The script with its five arguments, as script_execute runs it.
ACTION_HANDLER(F_ActionExecuteScript) { Action_Call("script_execute", result, self, other, 6, args); }

ACTION_HANDLER(F_ActionInherited) { Event_PerformInherited(self, other); }

// Compares two values of any type through RValue_Compare, whose sign gives the order, with
// MathEpsilon as tolerance. Comparing 2 with 5 gives a negative number, so operations 1 and 3
// answer 1 while 2, 4 and the default equality answer 0.
ACTION_HANDLER(F_ActionIfVariable)
{
    const int32_t operation = OBGI32(args, 2);
    const int compared = RValue_Compare(&args[0], &args[1], MathEpsilon);
    bool answer;
    switch (operation) {
    case 1: answer = compared < 0; break;
    case 2: answer = compared > 0; break;
    case 3: answer = compared <= 0; break;
    case 4: answer = compared >= 0; break;
    default: answer = compared == 0; break;
    }
    SetTruth(result, answer);
}

// The value's text form at the (relative) point, as draw_text draws it.
ACTION_HANDLER(F_ActionDrawVariable)
{
    float x = OBGF(args, 1), y = OBGF(args, 2);
    Action_RelativePoint(self, &x, &y);
    // The action has the value first and the point after it, while draw_text wants the point
    // first, so the arguments are put in a new order. Only the answer is released here; the value
    // still belongs to the caller.
    RValue call[3] = {Number(x), Number(y), args[0]};
    RValue answer = Number(0);
    Action_Call("draw_text", answer, self, other, 3, call);
    RValue_Release(&answer);
}

// --- Registration ---------------------------------------------------------------------------

struct ActionEntry {
    const char* name;
    // Several names may share one handler, as the color and colour spellings do, and one template
    // gives a handler for each of its arguments.
    BuiltinHandler handler;
    // Must cover every argument the handler reads: F_ActionCreateObjectRandom uses args 0 to 5 and
    // is entered with 6.
    int argumentCount;
};

// The fixed order of registration (a built-in's index is its place).
const ActionEntry kActions[] = {
    {"action_path_old", F_ActionNothing, 3},
    {"action_set_sprite", F_ActionSetSprite, 2},
    {"action_draw_font", F_ActionNothing, 1},
    {"action_draw_font_old", F_ActionNothing, 6},
    {"action_fill_color", F_ActionNothing, 1},
    {"action_fill_colour", F_ActionNothing, 1},
    {"action_line_color", F_ActionNothing, 1},
    {"action_line_colour", F_ActionNothing, 1},
    {"action_highscore", F_ActionNothing, 0},
    {"action_set_relative", F_ActionSetRelative, 1},
    {"action_move", F_ActionMove, 2},
    {"action_set_motion", F_ActionSetMotion, 2},
    {"action_set_hspeed", F_ActionSetSpeedComponent<true>, 1},
    {"action_set_vspeed", F_ActionSetSpeedComponent<false>, 1},
    {"action_set_gravity", F_ActionSetGravity, 2},
    {"action_set_friction", F_ActionSetFriction, 1},
    {"action_move_point", F_ActionMovePoint, 3},
    {"action_move_to", F_ActionMoveTo, 2},
    {"action_move_start", F_ActionMoveStart, 0},
    {"action_move_random", F_ActionMoveRandom, 2},
    {"action_snap", F_ActionSnap, 2},
    {"action_wrap", F_ActionWrap, 1},
    {"action_reverse_xdir", F_ActionReverse<true>, 0},
    {"action_reverse_ydir", F_ActionReverse<false>, 0},
    {"action_move_contact", F_ActionMoveContact, 3},
    {"action_bounce", F_ActionBounce, 2},
    {"action_path", F_ActionPath, 4},
    {"action_path_end", F_ActionPathEnd, 0},
    {"action_path_position", F_ActionPathPosition, 1},
    {"action_path_speed", F_ActionPathSpeed, 1},
    {"action_linear_step", F_ActionStep<false>, 4},
    {"action_potential_step", F_ActionStep<true>, 4},
    {"action_kill_object", F_ActionKillObject, 0},
    {"action_create_object", F_ActionCreateObject, 3},
    {"action_create_object_motion", F_ActionCreateObjectMotion, 5},
    {"action_create_object_random", F_ActionCreateObjectRandom, 6},
    {"action_change_object", F_ActionChangeObject, 2},
    {"action_kill_position", F_ActionKillPosition, 2},
    {"action_sprite_set", F_ActionSpriteSet, 3},
    {"action_sprite_transform", F_ActionSpriteTransform, 4},
    {"action_sprite_color", F_ActionSpriteColour, 2},
    {"action_sprite_colour", F_ActionSpriteColour, 2},
    {"action_sound", F_ActionSound, 2},
    {"action_end_sound", F_ActionEndSound, 1},
    {"action_if_sound", F_ActionIfSound, 1},
    {"action_another_room", F_ActionAnotherRoom, 1},
    {"action_current_room", F_ActionCurrentRoom, 0},
    {"action_previous_room", F_ActionPreviousRoom, 0},
    {"action_next_room", F_ActionNextRoom, 0},
    {"action_if_previous_room", F_ActionIfPreviousRoom, 0},
    {"action_if_next_room", F_ActionIfNextRoom, 0},
    {"action_set_alarm", F_ActionSetAlarm, 2},
    {"action_sleep", F_ActionSleep, 2},
    {"action_set_timeline", F_ActionSetTimeline, 2},
    {"action_set_timeline_position", F_ActionSetTimelinePosition, 1},
    {"action_set_timeline_speed", F_ActionSetTimelineSpeed, 1},
    {"action_timeline_set", F_ActionTimelineSet, 4},
    {"action_timeline_start", F_ActionTimelineRun<1>, 0},
    {"action_timeline_pause", F_ActionTimelineRun<0>, 0},
    {"action_timeline_stop", F_ActionTimelineStop, 0},
    {"action_message", F_ActionMessage, 1},
    {"action_show_info", F_ActionShowInfo, 0},
    {"action_show_video", F_ActionShowVideo, 3},
    {"action_end_game", F_ActionEndGame, 0},
    {"action_restart_game", F_ActionRestartGame, 0},
    {"action_save_game", F_ActionSaveGame, 1},
    {"action_load_game", F_ActionLoadGame, 1},
    {"action_replace_sprite", F_ActionReplaceSprite, 3},
    {"action_replace_sound", F_ActionReplaceSound, 2},
    {"action_replace_background", F_ActionReplaceBackground, 2},
    {"action_if_empty", F_ActionIfEmpty, 3},
    {"action_if_collision", F_ActionIfCollision, 3},
    {"action_if", F_ActionIf, 1},
    {"action_if_number", F_ActionIfNumber, 3},
    {"action_if_object", F_ActionIfObject, 3},
    {"action_if_question", F_ActionIfQuestion, 1},
    {"action_if_dice", F_ActionIfDice, 1},
    {"action_if_mouse", F_ActionIfMouse, 1},
    {"action_if_aligned", F_ActionIfAligned, 2},
    {"action_execute_script", F_ActionExecuteScript, 6},
    {"action_inherited", F_ActionInherited, 0},
    {"action_if_variable", F_ActionIfVariable, 3},
    {"action_draw_variable", F_ActionDrawVariable, 3},
    {"action_set_score", F_ActionSetScore, 1},
    {"action_if_score", F_ActionIfScore, 2},
    {"action_draw_score", F_ActionDrawScore, 3},
    {"action_highscore_show", F_ActionHighscoreShow, 11},
    {"action_highscore_clear", F_ActionHighscoreClear, 0},
    {"action_set_life", F_ActionSetLife, 1},
    {"action_if_life", F_ActionIfLife, 2},
    {"action_draw_life", F_ActionDrawLife, 3},
    {"action_draw_life_images", F_ActionDrawLifeImages, 3},
    {"action_set_health", F_ActionSetHealth, 1},
    {"action_if_health", F_ActionIfHealth, 2},
    {"action_draw_health", F_ActionDrawHealth, 6},
    {"action_set_caption", F_ActionSetCaption, 6},
    {"action_partsyst_create", F_ActionPartsystCreate, 1},
    {"action_partsyst_destroy", F_ActionPartsystDestroy, 0},
    {"action_partsyst_clear", F_ActionPartsystClear, 0},
    {"action_parttype_create_old", F_ActionParttypeCreateOld, 6},
    {"action_parttype_create", F_ActionParttypeCreate, 6},
    {"action_parttype_color", F_ActionParttypeColour, 6},
    {"action_parttype_colour", F_ActionParttypeColour, 6},
    {"action_parttype_life", F_ActionParttypeLife, 3},
    {"action_parttype_speed", F_ActionParttypeSpeed, 6},
    {"action_parttype_gravity", F_ActionParttypeGravity, 3},
    {"action_parttype_secondary", F_ActionParttypeSecondary, 5},
    {"action_partemit_create", F_ActionPartemitCreate, 6},
    {"action_partemit_destroy", F_ActionPartemitDestroy, 1},
    {"action_partemit_burst", F_ActionPartemitBurst, 3},
    {"action_partemit_stream", F_ActionPartemitStream, 3},
    {"action_cd_play", F_ActionCdPlay, 2},
    {"action_cd_stop", F_ActionCdStop, 0},
    {"action_cd_pause", F_ActionCdPause, 0},
    {"action_cd_resume", F_ActionCdResume, 0},
    {"action_cd_present", F_ActionCdPresent, 0},
    {"action_cd_playing", F_ActionCdPlaying, 0},
    {"action_set_cursor", F_ActionSetCursor, 2},
    {"action_webpage", F_ActionWebpage, 1},
    {"action_draw_sprite", F_ActionDrawSprite, 4},
    {"action_draw_background", F_ActionDrawBackground, 4},
    {"action_draw_text", F_ActionDrawText, 3},
    {"action_draw_text_transformed", F_ActionDrawTextTransformed, 6},
    {"action_draw_rectangle", F_ActionDrawRectangle, 5},
    {"action_draw_gradient_hor", F_ActionDrawGradientHor, 6},
    {"action_draw_gradient_vert", F_ActionDrawGradientVert, 6},
    {"action_draw_ellipse", F_ActionDrawEllipse, 5},
    {"action_draw_ellipse_gradient", F_ActionDrawEllipseGradient, 6},
    {"action_draw_line", F_ActionDrawLine, 4},
    {"action_draw_arrow", F_ActionDrawArrow, 5},
    {"action_color", F_ActionColour, 1},
    {"action_colour", F_ActionColour, 1},
    {"action_font", F_ActionFont, 2},
    {"action_fullscreen", F_ActionFullscreen, 1},
    {"action_snapshot", F_ActionSnapshot, 1},
    {"action_effect", F_ActionEffect, 6},
};

} // namespace

// Resets the particle state of the actions, then registers the table from top to bottom. A new
// entry in the middle of kActions would shift the index of all entries after it, while Action_Call
// is not affected because it searches by name.
void InitActionFunctions()
{
    Action_ResetParticles();
    for (const ActionEntry& entry : kActions)
        Function_Add(entry.name, entry.handler, entry.argumentCount, 1);
}
