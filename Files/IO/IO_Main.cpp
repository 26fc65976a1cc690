/*
 * Keeps two copies of the keyboard, mouse and touch state: one that window messages write as they
 * arrive, and one that scripts read, which stays steady for a step. IO_Update moves the first into
 * the second, then polls gamepads and applies the on-screen buttons, and last writes the step to a
 * recording if one is open. In playback a record from the file replaces all of that. IO_Init must
 * run first, to connect the window's callbacks and open the recording, and IO_Shutdown undoes it.
 * Setters that change only the scripts' copy last until the next step.
 */
#include "Files/IO/IO_Main.h"

#include "Files/Base/Console.h"
#include "Files/Base/UTF8.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_WindowIntake.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_SaveStream.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Support/Support_Stream.h"
#include "Host/Joystick/HostJoystick.h"
#include "Host/Window/HostWindow.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

// Written by the intake as events arrive and indexed by device, so kPointerCount must be at least
// kDevices. Scripts' side never reads it directly: IO_CopyLivePointers takes the copy that the
// virtual buttons use.
PointerRecord g_LivePointers[kPointerCount];
// Each callback is optional and tested before its call. Without windowToGui the window's
// coordinates are used as they are, and without guiSize the window's size stands in.
VirtualKeyServices g_VirtualKeyServices;

namespace {

constexpr int kKeys = 256;
constexpr int kDevices = 10;
// Buttons are numbered from 1 to 3, with 0 for none, and stored at button - 1.
constexpr int kButtons = 3;
// Room for 1,024 units and a closing zero.
constexpr int kTextUnits = 1025;
// Typed text that has reached this length starts over in IO_OnChar, so typing alone never fills
// the buffer.
constexpr int kTextRestart = 1023;
// IO_LoadState refuses a stream that begins with any other number, so a changed layout in
// IO_SaveState needs a new one here.
constexpr int32_t kSaveVersion = 851;

// The copy scripts read, rebuilt once per step.
struct InputState {
    uint8_t keyDown[kKeys] = {};
    // The pressed and released tables hold edges: IO_Update zeroes them at the start of each step,
    // while keyDown carries the held state on.
    uint8_t keyPressed[kKeys] = {};
    uint8_t keyReleased[kKeys] = {};
    uint16_t lastChar = 0;
    uint16_t keyboardString[kTextUnits] = {};
    int32_t lastKey = 0;
    int32_t currentKey = 0;
    int32_t mouseButton[kDevices] = {};
    int32_t mouseLastButton[kDevices] = {};
    // One row of three buttons per device, addressed through Slot.
    uint8_t mouseDown[kDevices * kButtons] = {};
    uint8_t mousePressed[kDevices * kButtons] = {};
    uint8_t mouseReleased[kDevices * kButtons] = {};
    uint8_t wheelUp[kDevices] = {};
    uint8_t wheelDown[kDevices] = {};
    int32_t cursorScreen[2] = {};
    int32_t mouseX = 0, mouseY = 0;
    // One element longer than the device count because Mouse_GetRawX and Mouse_GetRawY also accept
    // index 10; nothing writes that element, so it reads 0.
    int32_t rawMouseX[kDevices + 1] = {};
    int32_t rawMouseY[kDevices + 1] = {};
    // Applied when a key message arrives, not when a script asks, so a change affects later
    // messages only.
    int32_t keyMap[kKeys] = {};
    // Used up by IO_UpdateVirtualKeys, which zeroes the state of every touching record it has
    // handled.
    PointerRecord pointers[kPointerCount] = {};
};

// What the window's messages wrote since the last snapshot.
struct PendingInput {
    uint8_t keyDown[kKeys] = {};
    uint8_t keyPressed[kKeys] = {};
    uint8_t keyReleased[kKeys] = {};
    int32_t lastKey = 0;
    int32_t currentKey = 0;
    // The key that was current before the latest one; IO_OnKeyUp falls back to it when the current
    // key is let go while this one is still held.
    int32_t previousKey = 0;
    uint16_t lastChar = 0;
    uint16_t keyboardString[kTextUnits] = {};
    uint8_t mouseDown[kButtons] = {};
    uint8_t mousePressed[kButtons] = {};
    uint8_t mouseReleased[kButtons] = {};
    int32_t mouseButton = 0;
    int32_t mouseLastButton = 0;
    uint8_t wheelUp = 0, wheelDown = 0;
    int32_t x = 0, y = 0;
    // Makes the first snapshot start from the scripts' copy instead of from whatever the messages
    // wrote before the game's first step.
    bool firstStep = true;
};

// A touch screen's further fingers, as mouse devices 1-9 holding the left
// button (the first finger is the mouse itself, device 0).
struct PendingTouch {
    uint8_t down = 0, pressed = 0, released = 0;
    int32_t x = 0, y = 0;
};
// Indexed by device; the touch handlers accept 1 to 9 only, and g_pending stands for device 0.
PendingTouch g_pendingTouches[kDevices];

InputState g_state;
PendingInput g_pending;
int32_t g_textLength = 0; // units of typed text; one counter serves both copies

// The recording or playback file.
struct Recording {
    // A null file means that nothing is read or written. The playback flag stays set after the
    // file is closed, so IO_Update goes on leaving live input out.
    bool record = false;
    bool playback = false;
    std::FILE* file = nullptr;
    std::string name;
    std::string playbackRefusal; // why the playback file is not read; empty when it is
} g_recording;

VirtualButton g_buttons[kVirtualButtonCount];
// The touch result of the previous step, compared with the present one to find presses and
// releases.
bool g_touchedBefore[kVirtualButtonCount];
std::string g_buttonTexture;

bool ValidKey(int key) { return key >= 0 && key < kKeys; }
bool ValidButton(int button) { return button >= 1 && button <= kButtons; }
bool ValidDevice(int device) { return device >= 0 && device < kDevices; }
// Slot(2, 1) is 1 * 3 + 2 - 1 = 4. Neither argument is checked here, so callers test both first.
int Slot(int button, int device) { return device * kButtons + button - 1; }

void ResetState()
{
    g_state = InputState();
    g_pending = PendingInput();
    g_pending.firstStep = true;
    for (PendingTouch& touch : g_pendingTouches)
        touch = PendingTouch();
    g_textLength = 0;
    // A fresh InputState maps every key to 0; without this loop each key message would arrive as
    // key 0.
    for (int i = 0; i < kKeys; ++i)
        g_state.keyMap[i] = i;
}

// Gives the identity key map before IO_Init has run. It has to stay below the objects it resets,
// since objects of one source file are constructed in the order they are defined.
struct StartState {
    StartState() { ResetState(); }
} g_startState;

// A live pointer record taking a point (its last word cleared) and its touching state.
void SetLivePointer(int index, int x, int y, bool touching)
{
    // The index is not checked: callers pass 0 or a device they have already tested.
    PointerRecord& pointer = g_LivePointers[index];
    pointer.x = x;
    pointer.y = y;
    pointer.extra[1] = {};
    // The top bit is the mark that IO_UpdateVirtualKeys tests for a touching pointer.
    pointer.state = touching ? static_cast<int32_t>(0x80000003u) : 0;
}

void TerminateText(uint16_t* text)
{
    // The clamp keeps the zero inside the buffer: a length of 1,024 or more writes it at index
    // 1,024, the last unit.
    text[g_textLength < kTextUnits ? g_textLength : kTextUnits - 1] = {};
}

// --- The step's snapshot ---------------------------------------------------------------

void CopyInputToPending()
{
    // Overwrites the keys, buttons, wheel and text that messages wrote before the first step.
    // IO_Update has just cleared the edges in g_state, so presses from that time are dropped; the
    // mouse position and previousKey are not copied and survive.
    std::memcpy(g_pending.keyboardString, g_state.keyboardString, sizeof g_pending.keyboardString);
    g_pending.lastChar = g_state.lastChar;
    g_pending.lastKey = g_state.lastKey;
    g_pending.currentKey = g_state.currentKey;
    std::memcpy(g_pending.keyDown, g_state.keyDown, kKeys);
    std::memcpy(g_pending.keyPressed, g_state.keyPressed, kKeys);
    std::memcpy(g_pending.keyReleased, g_state.keyReleased, kKeys);
    g_pending.mouseButton = g_state.mouseButton[0];
    g_pending.mouseLastButton = g_state.mouseLastButton[0];
    std::memcpy(g_pending.mouseDown, g_state.mouseDown, kButtons);
    std::memcpy(g_pending.mousePressed, g_state.mousePressed, kButtons);
    std::memcpy(g_pending.mouseReleased, g_state.mouseReleased, kButtons);
    g_pending.wheelUp = g_state.wheelUp[0];
    g_pending.wheelDown = g_state.wheelDown[0];
}

// Reads the key from the window instead of from messages and works out the edges against
// g_state.keyDown, which still holds the previous step. A key held for two steps gives down and
// pressed in the first, then down alone in the second. It must therefore run before the snapshot
// overwrites g_state.keyDown.
void PollSidedShift(int key)
{
    if (HostWindow_KeyHeld(key)) {
        g_pending.keyDown[key] = 1;
        g_pending.keyPressed[key] = g_state.keyDown[key] == 0;
        g_pending.keyReleased[key] = {};
    } else {
        g_pending.keyDown[key] = {};
        g_pending.keyPressed[key] = {};
        g_pending.keyReleased[key] = g_state.keyDown[key] != 0;
    }
}

void IO_TakeSnapshot()
{
    if (g_pending.firstStep) {
        CopyInputToPending();
        g_pending.firstStep = false;
    }
    HostWindow_GetGlobalMouse(&g_state.cursorScreen[0], &g_state.cursorScreen[1]);
    g_state.mouseX = g_state.rawMouseX[0] = g_pending.x;
    g_state.mouseY = g_state.rawMouseY[0] = g_pending.y;
    // Keeps pointer 0 at the mouse without touching its state, which only the left button changes.
    g_LivePointers[0].x = g_pending.x;
    g_LivePointers[0].y = g_pending.y;
    g_LivePointers[0].extra[1] = {};
    PollSidedShift(0xA0);
    PollSidedShift(0xA1);

    std::memcpy(g_state.keyboardString, g_pending.keyboardString, sizeof g_state.keyboardString);
    g_state.lastKey = g_pending.lastKey;
    g_state.currentKey = g_pending.currentKey;
    g_state.lastChar = g_pending.lastChar;
    // Held keys are copied whole, while the edges below are merged into tables that IO_Update has
    // just cleared.
    std::memcpy(g_state.keyDown, g_pending.keyDown, kKeys);
    for (int i = 0; i < kKeys; ++i) {
        g_state.keyPressed[i] |= g_pending.keyPressed[i];
        g_state.keyReleased[i] |= g_pending.keyReleased[i];
    }
    g_state.mouseButton[0] = g_pending.mouseButton;
    g_state.mouseLastButton[0] = g_pending.mouseLastButton;
    // Copies device 0's row only; rows 1 to 9 are filled from the touches below.
    std::memcpy(g_state.mouseDown, g_pending.mouseDown, kButtons);
    g_state.wheelUp[0] = g_pending.wheelUp;
    g_state.wheelDown[0] = g_pending.wheelDown;
    for (int b = 0; b < kButtons; ++b) {
        g_state.mousePressed[b] |= g_pending.mousePressed[b];
        g_state.mouseReleased[b] |= g_pending.mouseReleased[b];
    }

    for (int device = 1; device < kDevices; ++device) {
        PendingTouch& touch = g_pendingTouches[device];
        // Set on a press and left alone otherwise, so the last button of a touch device outlives
        // the touch.
        if (touch.pressed)
            g_state.mouseLastButton[device] = 1;
        g_state.mouseButton[device] = touch.down ? 1 : 0;
        g_state.mouseDown[Slot(1, device)] = touch.down;
        g_state.mousePressed[Slot(1, device)] |= touch.pressed;
        g_state.mouseReleased[Slot(1, device)] |= touch.released;
        g_state.rawMouseX[device] = touch.x;
        g_state.rawMouseY[device] = touch.y;
        // The edges are used up here, so each is seen in one step; down and the position stay for
        // the next.
        touch.pressed = touch.released = 0;
    }

    // Without this the same press would be merged into every later step. The held tables are kept,
    // because only a release message ends them.
    std::memset(g_pending.keyPressed, 0, kKeys);
    std::memset(g_pending.keyReleased, 0, kKeys);
    std::memset(g_pending.mousePressed, 0, kButtons);
    std::memset(g_pending.mouseReleased, 0, kButtons);
    g_pending.wheelUp = g_pending.wheelDown = 0;
}

// --- Recording and playback ------------------------------------------------------------

void PutUnits(CSupportStream* s, const uint16_t* units, int count)
{
    // Writes the low byte first whatever the machine's own order: 0x20AC goes out as AC, then 20.
    for (int i = 0; i < count; ++i) {
        const uint8_t bytes[2] = {static_cast<uint8_t>(units[i]), static_cast<uint8_t>(units[i] >> 8)};
        s->WriteBytes(bytes, 2);
    }
}

void GetUnits(CSupportStream* s, uint16_t* units, int count)
{
    for (int i = 0; i < count; ++i) {
        uint8_t bytes[2] = {};
        s->ReadBytes(bytes, 2);
        // The reverse of PutUnits: AC and 20 give 0xAC | 0x2000 = 0x20AC.
        units[i] = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    }
}

void PutInts(CSupportStream* s, const int32_t* values, int count)
{
    for (int i = 0; i < count; ++i)
        s->WriteInt(values[i]);
}

void GetInts(CSupportStream* s, int32_t* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = s->ReadInt();
}

// The step's record: the 17 fields in order, little-endian, no gaps.
void EncodeFrame(CSupportStream* s)
{
    // With four-byte integers the fields add up to 2 + 2,050 + 8 + 768 + 80 + 90 + 20 + 16 = 3,034
    // bytes, which must equal kFrameRecordBytes. IO_ReadFrameRecord reads the same order, with
    // released before pressed, so the two must change together. Raw touch positions, the key map
    // and the pointers are not recorded.
    PutUnits(s, &g_state.lastChar, 1);
    PutUnits(s, g_state.keyboardString, kTextUnits);
    PutInts(s, &g_state.lastKey, 1);
    PutInts(s, &g_state.currentKey, 1);
    s->WriteBytes(g_state.keyDown, kKeys);
    s->WriteBytes(g_state.keyReleased, kKeys);
    s->WriteBytes(g_state.keyPressed, kKeys);
    PutInts(s, g_state.mouseLastButton, kDevices);
    PutInts(s, g_state.mouseButton, kDevices);
    s->WriteBytes(g_state.mouseDown, sizeof g_state.mouseDown);
    s->WriteBytes(g_state.mouseReleased, sizeof g_state.mouseReleased);
    s->WriteBytes(g_state.mousePressed, sizeof g_state.mousePressed);
    s->WriteBytes(g_state.wheelUp, kDevices);
    s->WriteBytes(g_state.wheelDown, kDevices);
    PutInts(s, g_state.cursorScreen, 2);
    PutInts(s, &g_state.mouseX, 1);
    PutInts(s, &g_state.mouseY, 1);
}

bool Flags(const uint8_t* bytes, int count)
{
    for (int i = 0; i < count; ++i)
        if (bytes[i] > 1)
            return false;
    return true;
}

// A record whose fields a recording could not have written: flags other than
// 0 or 1, keys or buttons out of range, typed text without its terminator.
bool PlausibleFrame(const InputState& f)
{
    bool ok = Flags(f.keyDown, kKeys) && Flags(f.keyPressed, kKeys) && Flags(f.keyReleased, kKeys) &&
              Flags(f.mouseDown, sizeof f.mouseDown) && Flags(f.mousePressed, sizeof f.mousePressed) &&
              Flags(f.mouseReleased, sizeof f.mouseReleased) && Flags(f.wheelUp, kDevices) &&
              Flags(f.wheelDown, kDevices) && ValidKey(f.lastKey) && ValidKey(f.currentKey);
    // 0 is allowed here, unlike in ValidButton, because it records that no button is held.
    for (int d = 0; d < kDevices; ++d)
        ok = ok && f.mouseButton[d] >= 0 && f.mouseButton[d] <= kButtons && f.mouseLastButton[d] >= 0 &&
             f.mouseLastButton[d] <= kButtons;
    bool terminated = false;
    for (uint16_t unit : f.keyboardString)
        terminated = terminated || unit == 0;
    return ok && terminated;
}

// Needs an open file, since it closes it unasked. Only the file goes: playback stays on, so the
// game continues without live input.
void StopPlayback(const char* why)
{
    dbg_csol->Output("Playback of %s stopped: %s\n", g_recording.name.c_str(), why);
    std::fclose(g_recording.file);
    g_recording.file = nullptr;
}

void IO_ReadFrameRecord()
{
    if (!g_recording.file)
        return;
    uint8_t bytes[kFrameRecordBytes];
    const size_t got = std::fread(bytes, 1, sizeof bytes, g_recording.file);
    // A file that ends exactly between two records is a normal end. The state keeps the last
    // record's held keys, while the edges stay cleared by IO_Update.
    if (got == 0 && std::feof(g_recording.file))
        return;
    if (got != sizeof bytes) {
        StopPlayback("the file ends inside a step's record");
        return;
    }
    // Works on a copy, so a damaged record leaves g_state as it was, and the fields that a record
    // lacks keep their present values.
    InputState frame = g_state;
    CSupportStream s;
    s.Attach(bytes, sizeof bytes);
    // The buffer is a local array, so the stream must not free it.
    s.SetBorrowed(true);
    GetUnits(&s, &frame.lastChar, 1);
    GetUnits(&s, frame.keyboardString, kTextUnits);
    GetInts(&s, &frame.lastKey, 1);
    GetInts(&s, &frame.currentKey, 1);
    s.ReadBytes(frame.keyDown, kKeys);
    s.ReadBytes(frame.keyReleased, kKeys);
    s.ReadBytes(frame.keyPressed, kKeys);
    GetInts(&s, frame.mouseLastButton, kDevices);
    GetInts(&s, frame.mouseButton, kDevices);
    s.ReadBytes(frame.mouseDown, sizeof frame.mouseDown);
    s.ReadBytes(frame.mouseReleased, sizeof frame.mouseReleased);
    s.ReadBytes(frame.mousePressed, sizeof frame.mousePressed);
    s.ReadBytes(frame.wheelUp, kDevices);
    s.ReadBytes(frame.wheelDown, kDevices);
    GetInts(&s, frame.cursorScreen, 2);
    GetInts(&s, &frame.mouseX, 1);
    GetInts(&s, &frame.mouseY, 1);
    if (!PlausibleFrame(frame)) {
        StopPlayback("a step's record is damaged");
        return;
    }
    g_state = frame;
    // The raw position of device 0 is not in the record; it equals the mouse position, as in a
    // live snapshot.
    g_state.rawMouseX[0] = frame.mouseX;
    g_state.rawMouseY[0] = frame.mouseY;
}

void IO_WriteFrameRecord()
{
    if (!g_recording.file)
        return;
    CSupportStream s(kFrameRecordBytes);
    EncodeFrame(&s);
    // Flushing after each record keeps the steps written so far if the program ends abruptly. A
    // failed write closes the file and the game runs on; IO_Recording then answers false.
    if (std::fwrite(s.GetBuffer(), 1, kFrameRecordBytes, g_recording.file) != kFrameRecordBytes ||
        std::fflush(g_recording.file) != 0) {
        dbg_csol->Output("Recording to %s stopped: the file cannot be written\n", g_recording.name.c_str());
        std::fclose(g_recording.file);
        g_recording.file = nullptr;
    }
}

// Recordings are written in the save area. Playback reads the file the person
// named: as named, else the save area's copy, then the one beside the game
// (LoadSave_CommandLineReadPath).
void OpenRecordingFile()
{
    if (g_recording.file)
        std::fclose(g_recording.file);
    g_recording.file = nullptr;
    g_recording.record = g_Options.recording;
    g_recording.playback = g_Options.playback;
    g_recording.name = g_Options.recordFile;
    if (!(g_recording.record || g_recording.playback) || g_recording.name.empty())
        return;
    std::string error;
    if (g_recording.playback) {
        // Playback wins when the options ask for both, so a playback file is never opened for
        // writing.
        g_recording.record = false;
        const std::string path = LoadSave_CommandLineReadPath(g_recording.name.c_str());
        g_recording.file = path.empty() ? nullptr : LoadSave_OpenForRead(path, &error);
        if (!g_recording.file) {
            // Kept as well as printed, so that IO_PlaybackRefusal can hand the reason to a caller.
            g_recording.playbackRefusal =
                "Unable to read the playback file " + g_recording.name + " (" +
                (path.empty() ? "no such file where it is named, in the save area or beside the game" : error) + ")";
            dbg_csol->Output("%s\n", g_recording.playbackRefusal.c_str());
        }
        return;
    }
    const std::string path = LoadSave_MakeSavePath(g_recording.name.c_str());
    if (!path.empty())
        g_recording.file = LoadSave_OpenForWrite(path, &error);
    if (!g_recording.file) {
        dbg_csol->Output("Recording file %s cannot be written (%s): nothing is recorded\n", g_recording.name.c_str(),
                         path.empty() ? "not a file of the save area" : error.c_str());
        return;
    }
    // Has to come before the first write: setvbuf is only valid on a stream that has not been used
    // yet.
    std::setvbuf(g_recording.file, nullptr, _IONBF, 0);
}

// --- Virtual buttons ---------------------------------------------------------------------

// A key or button named by a script constant ("VK_SPACE", "MB_LEFT"), its value cut to a byte.
int32_t ConstantByte(const char* name)
{
    const RValue* value = Constant_Find(name);
    // The range test is written as a negation so that a NaN, which fails every comparison, is
    // refused too; converting it or a number out of range to an integer would be undefined.
    if (!value || RValue_Kind(value) != KIND_NUMBER || !(value->val >= -2147483648.0 && value->val < 2147483648.0))
        return 0;
    // Keeps the low eight bits: 288 becomes 32 and -1 becomes 255.
    return static_cast<uint8_t>(static_cast<int32_t>(value->val));
}

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

void IO_UpdateVirtualKeys()
{
    bool touched[kVirtualButtonCount] = {};
    // The identity transform, kept when no windowToGui is connected.
    float m[6] = {1, 0, 0, 1, 0, 0};
    if (g_VirtualKeyServices.windowToGui)
        g_VirtualKeyServices.windowToGui(m);
    for (PointerRecord& pointer : g_state.pointers) {
        if ((pointer.state & static_cast<int32_t>(0x80000000u)) == 0)
            continue;
        // m holds two columns and an offset. With m = {2, 0, 0, 2, 10, 0} the point (40, 25) gives
        // gx = 90 and gy = 50; fractions are cut off.
        const int gx = static_cast<int>(pointer.x * m[0] + pointer.y * m[2] + m[4]);
        const int gy = static_cast<int>(pointer.x * m[1] + pointer.y * m[3] + m[5]);
        for (int i = 0; i < kVirtualButtonCount; ++i) {
            const VirtualButton& b = g_buttons[i];
            // The right and bottom edges are outside: x = 10 with w = 20 covers 10 to 29.
            // Overlapping buttons are all touched by the same pointer.
            if ((b.flags & VIRTUAL_BUTTON_ACTIVE) && b.x <= gx && gx < b.right && b.y <= gy && gy < b.bottom)
                touched[i] = true;
        }
        // A pointer serves one pass only. IO_CopyLivePointers must refill the table before the
        // next step, or a finger still resting on a button counts as lifted.
        pointer.state = 0;
    }
    for (int i = 0; i < kVirtualButtonCount; ++i) {
        const VirtualButton& b = g_buttons[i];
        // An inactive button is passed over before the edges are worked out, so one deleted while
        // touched sends no release.
        if (!(b.flags & VIRTUAL_BUTTON_ACTIVE))
            continue;
        const bool changed = touched[i] != g_touchedBefore[i];
        uint8_t *pressed, *down, *released;
        // A key takes precedence; the mouse button is used only when the key is 0.
        if (b.key != 0) {
            if (!ValidKey(b.key))
                continue;
            pressed = &g_state.keyPressed[b.key];
            down = &g_state.keyDown[b.key];
            released = &g_state.keyReleased[b.key];
        } else {
            if (!ValidButton(b.button))
                continue;
            pressed = &g_state.mousePressed[Slot(b.button, 0)];
            down = &g_state.mouseDown[Slot(b.button, 0)];
            released = &g_state.mouseReleased[Slot(b.button, 0)];
        }
        // Touched in steps 1 to 3 and let go in step 4, a button gives pressed in step 1, down in
        // steps 2 and 3, and released in step 4. Down is set again in each step because the
        // snapshot has just overwritten it from the messages' copy.
        if (touched[i] && changed)
            *pressed = 1;
        if (touched[i] && !changed)
            *down = 1;
        if (!touched[i] && changed)
            *released = 1;
    }
    std::memcpy(g_touchedBefore, touched, sizeof touched);
}

void ClearButtons()
{
    for (int i = 0; i < kVirtualButtonCount; ++i) {
        g_buttons[i] = VirtualButton();
        // Each record carries its own position in the table, which IO_SaveState writes out with
        // it.
        g_buttons[i].index = static_cast<int16_t>(i);
        g_touchedBefore[i] = false;
    }
}

// Numbers the records at start-up, before IO_Init or any settings are read.
struct ButtonTableStart {
    ButtonTableStart() { ClearButtons(); }
} g_buttonTableStart;

} // namespace

// --- Intake ----------------------------------------------------------------------------------

void IO_OnKeyDown(int key, bool repeat)
{
    // Press and release go through the same map, so they meet on one key as long as the map does
    // not change in between. The range test follows the mapping because IO_SetKeyMap takes any
    // value.
    key = IO_GetKeyMap(key);
    if (!ValidKey(key))
        return;
    // Remembers the key being displaced. Pressing 65 and then 66 leaves previousKey at 65 and
    // currentKey at 66.
    if (g_pending.currentKey != g_pending.previousKey)
        g_pending.previousKey = g_pending.currentKey;
    g_pending.lastKey = key;
    g_pending.currentKey = key;
    // An automatic repeat never counts as a new press, even after IO_ClearKey has wiped the held
    // flag; it only marks the key as down again.
    if (!g_pending.keyDown[key] && !repeat)
        g_pending.keyPressed[key] = 1;
    g_pending.keyDown[key] = 1;
}

void IO_OnKeyUp(int key)
{
    key = IO_GetKeyMap(key);
    if (!ValidKey(key))
        return;
    if (key == g_pending.currentKey) {
        const int32_t previous = g_pending.previousKey;
        // With 65 and 66 held, letting go of 66 makes 65 current again. Letting go of 65 next
        // finds previousKey equal to the key itself, whose held flag is still set at this point,
        // so the current key becomes 0.
        if (ValidKey(previous) && g_pending.keyDown[previous])
            g_pending.currentKey = previous == key ? 0 : previous;
        else
            g_pending.currentKey = 0;
    }
    g_pending.keyDown[key] = {};
    g_pending.keyReleased[key] = 1;
}

void IO_OnChar(uint16_t unit)
{
    g_pending.lastChar = unit;
    uint16_t* text = g_pending.keyboardString;
    if (g_textLength >= kTextRestart) {
        // At 1,023 units the text starts over with its last unit in front: text[1022] moves to
        // text[0], the length becomes 1 and the new unit goes in at index 1.
        text[0] = text[g_textLength - 1];
        g_textLength = 1;
    }
    // Unit 8 is backspace: it takes one unit off and does nothing to an empty text. Other units
    // below 32 change only lastChar.
    if (unit == 8) {
        if (g_textLength > 0)
            --g_textLength;
    } else if (unit >= 32) {
        text[g_textLength++] = unit;
    }
    TerminateText(text);
}

void IO_OnMouseDown(int button, int x, int y)
{
    if (!ValidButton(button))
        return;
    g_pending.mouseButton = button;
    g_pending.mouseLastButton = button;
    // A second down message without an up between them makes no new press.
    if (!g_pending.mouseDown[button - 1])
        g_pending.mousePressed[button - 1] = 1;
    g_pending.mouseDown[button - 1] = 1;
    // The left button doubles as the first finger. x and y go only to the live pointer; the mouse
    // position scripts read comes from IO_OnMouseMove.
    if (button == 1)
        SetLivePointer(0, x, y, true);
}

void IO_OnMouseUp(int button, int x, int y)
{
    if (!ValidButton(button))
        return;
    g_pending.mouseButton = 0;
    g_pending.mouseDown[button - 1] = {};
    // Takes back a press that no snapshot has seen yet, so a click begun and ended within one step
    // shows as a release alone. Keys differ: IO_OnKeyUp leaves their press standing.
    g_pending.mousePressed[button - 1] = {};
    g_pending.mouseReleased[button - 1] = 1;
    if (button == 1)
        SetLivePointer(0, x, y, false);
}

void IO_OnMouseMove(int x, int y)
{
    g_pending.x = x;
    g_pending.y = y;
}

void IO_OnTouchDown(int device, int x, int y)
{
    // Device 0 is refused because the first finger arrives as the mouse.
    if (device < 1 || device >= kDevices)
        return;
    PendingTouch& touch = g_pendingTouches[device];
    if (!touch.down)
        touch.pressed = 1;
    touch.down = 1;
    touch.x = x;
    touch.y = y;
    SetLivePointer(device, x, y, true);
}

void IO_OnTouchUp(int device, int x, int y)
{
    if (device < 1 || device >= kDevices)
        return;
    PendingTouch& touch = g_pendingTouches[device];
    // As with the mouse, a tap shorter than a step leaves only its release.
    touch.down = touch.pressed = 0;
    touch.released = 1;
    touch.x = x;
    touch.y = y;
    SetLivePointer(device, x, y, false);
}

void IO_OnTouchMove(int device, int x, int y)
{
    if (device < 1 || device >= kDevices)
        return;
    // Moves both the pending touch and the live pointer, leaving their touching state as it is.
    g_pendingTouches[device].x = g_LivePointers[device].x = x;
    g_pendingTouches[device].y = g_LivePointers[device].y = y;
}

// A flag, not a count: several notches within one step read as one.
void IO_OnWheelUp() { g_pending.wheelUp = 1; }
void IO_OnWheelDown() { g_pending.wheelDown = 1; }

namespace {
void (*g_pauseHandler)() = nullptr;
} // namespace

void IO_SetPauseHandler(void (*handler)()) { g_pauseHandler = handler; }
bool IO_PauseHandlerConnected() { return g_pauseHandler != nullptr; }

void IO_InstallWindowIntake()
{
    WindowIntake intake;
    intake.keyDown = IO_OnKeyDown;
    intake.keyUp = IO_OnKeyUp;
    // The typed text holds 16-bit units: a character beyond them becomes U+FFFD.
    intake.charTyped = [](uint32_t c) { IO_OnChar(c > 0xFFFF ? 0xFFFD : static_cast<uint16_t>(c)); };
    intake.mouseDown = IO_OnMouseDown;
    intake.mouseUp = IO_OnMouseUp;
    intake.wheel = [](bool up) { up ? IO_OnWheelUp() : IO_OnWheelDown(); };
    intake.mouseMove = IO_OnMouseMove;
    intake.touchDown = IO_OnTouchDown;
    intake.touchUp = IO_OnTouchUp;
    intake.touchMove = IO_OnTouchMove;
    // Answers from the snapshot, so the position agrees with what scripts see in the same step.
    intake.windowMouse = [](int device, int* x, int* y) {
        *x = device == 0 ? g_state.mouseX : Mouse_GetRawX(device);
        *y = device == 0 ? g_state.mouseY : Mouse_GetRawY(device);
    };
    intake.clear = IO_Clear;
    // Looks the handler up at the time of the call, so IO_SetPauseHandler may come before or after
    // this and may disconnect it with null.
    intake.pauseRequested = [] {
        if (g_pauseHandler)
            g_pauseHandler();
    };
    GR_Window_SetIntake(intake);
}

// A resting finger stays marked in the live table, so each copy brings it back after
// IO_UpdateVirtualKeys has used up the previous one.
void IO_CopyLivePointers() { std::memcpy(g_state.pointers, g_LivePointers, sizeof g_state.pointers); }

// --- Life cycle ------------------------------------------------------------------------------

void IO_Init()
{
    for (int i = 0; i < kPointerCount; ++i)
        g_state.pointers[i] = g_LivePointers[i] = PointerRecord();
    IO_Clear();
    IO_ResetKeyMap();
    OpenRecordingFile();
    IO_InstallWindowIntake();
    // SDL's joysticks are tried only when the window runs on SDL; with another window backend, or
    // when they fail to start, the Null backend takes over.
    if (HostWindow_Backend() != Host::WindowBackend::SDL || !HostJoystick_Init(Host::JoystickBackend::SDL))
        HostJoystick_Init(Host::JoystickBackend::Null);
}

void IO_Update()
{
    // Has to precede the snapshot and the virtual buttons, which only ever set edges. It runs in
    // playback too, so no press repeats once the file has ended.
    std::memset(g_state.keyPressed, 0, kKeys);
    std::memset(g_state.keyReleased, 0, kKeys);
    std::memset(g_state.wheelUp, 0, kDevices);
    std::memset(g_state.wheelDown, 0, kDevices);
    std::memset(g_state.mousePressed, 0, sizeof g_state.mousePressed);
    std::memset(g_state.mouseReleased, 0, sizeof g_state.mouseReleased);
    // A record was taken after the gamepads and virtual buttons had been applied, so playing it
    // back must skip those stages or they would count twice.
    if (g_recording.playback) {
        IO_ReadFrameRecord();
        return;
    }
    IO_TakeSnapshot();
    Gamepad_PollAll();
    IO_UpdateVirtualKeys();
    // Last in the step, so that the record holds the presses made through virtual buttons.
    if (g_recording.record)
        IO_WriteFrameRecord();
}

void IO_Shutdown()
{
    if (g_recording.file)
        std::fclose(g_recording.file);
    // Also forgets the refusal text and both flags, so the next IO_Update would take live input.
    g_recording = Recording();
    ClearButtons();
    HostJoystick_Shutdown();
    Gamepad_Shutdown();
    GR_Window_ResetIntake();
    ResetState();
}

// Turns false when a write fails, whereas IO_PlayingBack stays true after the playback file is
// closed.
bool IO_Recording() { return g_recording.record && g_recording.file; }
bool IO_PlayingBack() { return g_recording.playback; }
const std::string& IO_PlaybackRefusal() { return g_recording.playbackRefusal; }

void IO_Clear()
{
    // Must be zeroed first, since TerminateText puts the closing zero at this length in both
    // copies.
    g_textLength = 0;
    TerminateText(g_state.keyboardString);
    TerminateText(g_pending.keyboardString);
    IO_ClearKeys();
    g_state.mouseButton[0] = g_state.mouseLastButton[0] = {};
    g_state.wheelUp[0] = g_state.wheelDown[0] = {};
    g_pending.mouseButton = g_pending.mouseLastButton = 0;
    g_pending.wheelUp = g_pending.wheelDown = 0;
    // Clears the mouse only; touches 1 to 9, positions and the key map stay as they are.
    for (int b = 1; b <= kButtons; ++b)
        IO_ClearMouseButton(b, 0);
}

// --- Accessors -----------------------------------------------------------------------------

bool IO_KeyDown(int key) { return ValidKey(key) && g_state.keyDown[key]; }
bool IO_KeyPressed(int key) { return ValidKey(key) && g_state.keyPressed[key]; }
bool IO_KeyReleased(int key) { return ValidKey(key) && g_state.keyReleased[key]; }

void IO_ClearKey(int key)
{
    if (!ValidKey(key))
        return;
    g_state.keyDown[key] = g_state.keyPressed[key] = g_state.keyReleased[key] = {};
    // The pending copy is cleared too, otherwise the next snapshot would bring the key straight
    // back.
    g_pending.keyDown[key] = g_pending.keyPressed[key] = g_pending.keyReleased[key] = {};
}

void IO_ClearKeys()
{
    for (uint8_t* table : {g_state.keyDown, g_state.keyPressed, g_state.keyReleased, g_pending.keyDown,
                           g_pending.keyPressed, g_pending.keyReleased})
        std::memset(table, 0, kKeys);
    g_state.lastKey = g_state.currentKey = 0;
    g_pending.lastKey = g_pending.currentKey = 0;
    g_state.lastChar = g_pending.lastChar = 0;
}

uint16_t IO_GetLastChar() { return g_state.lastChar; }

void IO_SetLastChar(int byte)
{
    // The byte is sign-extended: 65 stays 65, but 200 becomes -56 and so the unit 0xFFC8.
    const uint16_t unit = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(byte)));
    g_state.lastChar = g_pending.lastChar = unit;
}

const char* IO_GetKeyboardString()
{
    // A 16-bit unit takes at most three UTF-8 bytes, hence 1,024 * 3 + 1. The buffer is shared by
    // all calls, so the next one overwrites the text returned here.
    static char text[(kTextUnits - 1) * 3 + 1];
    char* cursor = text;
    for (int i = 0; i < kTextUnits - 1 && g_state.keyboardString[i] != 0; ++i)
        UTF8_EncodeChar(&cursor, g_state.keyboardString[i]);
    *cursor = 0;
    return text;
}

void IO_SetKeyboardString(const char* text)
{
    g_textLength = 0;
    if (text) {
        const char* cursor = text;
        // Stops at 1,024 units to leave room for the closing zero; longer text is cut. A null text
        // empties the string.
        while (*cursor && g_textLength < kTextUnits - 1)
            g_state.keyboardString[g_textLength++] = UTF8_ToUnit(UTF8_DecodeChar(&cursor));
    }
    TerminateText(g_state.keyboardString);
    // Puts the new text in the messages' copy as well, so the next snapshot keeps it and typing
    // goes on from its end.
    std::memcpy(g_pending.keyboardString, g_state.keyboardString, sizeof g_pending.keyboardString);
}

int32_t IO_GetLastKey() { return g_state.lastKey; }

void IO_SetLastKey(int32_t key)
{
    g_state.lastKey = g_pending.lastKey = key;
    // The current key that scripts read changes only at the next snapshot.
    g_pending.currentKey = 0;
}

int32_t IO_GetCurrentKey() { return g_state.currentKey; }

void IO_SetCurrentKey(int32_t key)
{
    // The unsigned cast turns a negative key into a huge number, so one comparison checks both
    // ends. Only the scripts' copy is set, and the next snapshot replaces it.
    if (static_cast<uint32_t>(key) < kKeys)
        g_state.currentKey = key;
}

int32_t IO_GetMouseButton(int device) { return ValidDevice(device) ? g_state.mouseButton[device] : 0; }
int32_t IO_GetLastMouseButton(int device) { return ValidDevice(device) ? g_state.mouseLastButton[device] : 0; }

void IO_SetMouseButton(int button, int device)
{
    if (ValidButton(button) && ValidDevice(device))
        g_state.mouseButton[device] = button;
}

void IO_SetLastMouseButton(int button, int device)
{
    if (ValidButton(button) && ValidDevice(device))
        g_state.mouseLastButton[device] = button;
}

void IO_ResetLastMouseButton() { g_state.mouseLastButton[0] = g_pending.mouseLastButton = 0; }
// Reads the messages' copy, so a caller can notice a key before the next IO_Update.
int32_t IO_PendingLastKey() { return g_pending.lastKey; }
int32_t IO_PendingLastMouseButton() { return g_pending.mouseLastButton; }

bool IO_MouseDown(int button, int device)
{
    return ValidButton(button) && ValidDevice(device) && g_state.mouseDown[Slot(button, device)];
}
bool IO_MousePressed(int button, int device)
{
    return ValidButton(button) && ValidDevice(device) && g_state.mousePressed[Slot(button, device)];
}
bool IO_MouseReleased(int button, int device)
{
    return ValidButton(button) && ValidDevice(device) && g_state.mouseReleased[Slot(button, device)];
}

void IO_ClearMouseButton(int button, int device)
{
    if (!ValidButton(button) || !ValidDevice(device))
        return;
    const int slot = Slot(button, device);
    g_state.mouseDown[slot] = g_state.mousePressed[slot] = g_state.mouseReleased[slot] = {};
    if (device == 0)
        g_pending.mouseDown[button - 1] = g_pending.mousePressed[button - 1] = g_pending.mouseReleased[button - 1] = {};
}

bool IO_WheelUp(int device) { return ValidDevice(device) && g_state.wheelUp[device]; }
bool IO_WheelDown(int device) { return ValidDevice(device) && g_state.wheelDown[device]; }

// A key outside the table comes back unchanged, and the intake then refuses it by its range.
int IO_GetKeyMap(int key) { return ValidKey(key) ? g_state.keyMap[key] : key; }

void IO_SetKeyMap(int key, int value)
{
    if (ValidKey(key))
        g_state.keyMap[key] = value;
}

void IO_ResetKeyMap()
{
    for (int i = 0; i < kKeys; ++i)
        g_state.keyMap[i] = i;
}

int32_t Mouse_GetRawX(int device) { return device >= 0 && device <= kDevices ? g_state.rawMouseX[device] : 0; }
int32_t Mouse_GetRawY(int device) { return device >= 0 && device <= kDevices ? g_state.rawMouseY[device] : 0; }
int32_t IO_MouseX() { return g_state.mouseX; }
int32_t IO_MouseY() { return g_state.mouseY; }

void IO_CursorScreen(int32_t* x, int32_t* y)
{
    *x = g_state.cursorScreen[0];
    *y = g_state.cursorScreen[1];
}

// --- Virtual buttons -------------------------------------------------------------------------

void IO_LoadVirtualButtons(const VirtualButtonSettings& settings)
{
    // Both readers are needed; without either one the table stays as it was.
    if (!settings.readInt || !settings.readString)
        return;
    const int count = settings.readInt(settings.file, "IO_VIRTUAL_BUTTONS", "NUM_BUTTONS");
    const char* texture = settings.readString(settings.file, "IO_VIRTUAL_BUTTONS", "TEXTURE");
    g_buttonTexture = texture ? texture : "";
    for (int i = 0; i < count && i < kVirtualButtonCount; ++i) {
        char section[32];
        std::snprintf(section, sizeof section, "IO_BUTTON_%d", i);
        // The slot is only found, not taken: it counts as free until its flags are set at the end
        // of this pass.
        const int index = IO_VirtualKeyAlloc();
        if (index < 0)
            continue;
        VirtualButton& b = g_buttons[index];
        b.x = settings.readInt(settings.file, section, "X");
        b.y = settings.readInt(settings.file, section, "Y");
        b.w = settings.readInt(settings.file, section, "W");
        b.h = settings.readInt(settings.file, section, "H");
        b.u = settings.readInt(settings.file, section, "U");
        b.v = settings.readInt(settings.file, section, "V");
        // The edges are stored beside the size, and both hit testing and drawing use them, so code
        // that moves or resizes a button must update them too.
        b.right = b.x + b.w;
        b.bottom = b.y + b.h;
        const char* key = settings.readString(settings.file, section, "KEY");
        key = key ? key : "";
        // "VK_SPACE" is looked up as a constant, while "A" gives its character code, 65. A text
        // starting with "MB_" or a blank gives 0, which hands the choice to the BUTTON entry.
        if (StartsWith(key, "VK_"))
            b.key = ConstantByte(key);
        else if (StartsWith(key, "MB_") || std::isspace(static_cast<unsigned char>(key[0])))
            b.key = 0;
        else
            b.key = static_cast<uint8_t>(key[0]);
        const char* button = settings.readString(settings.file, section, "BUTTON");
        b.button = button && StartsWith(button, "MB_") ? ConstantByte(button) : 0;
        b.flags = VIRTUAL_BUTTON_ACTIVE;
    }
}

int IO_VirtualKeyAlloc()
{
    // Two calls in a row return the same index unless the caller sets the flags in between; -1
    // means the table is full.
    for (int i = 0; i < kVirtualButtonCount; ++i)
        if (g_buttons[i].flags == 0)
            return i;
    return -1;
}

VirtualButton* IO_VirtualKey(int index)
{
    // Points into the table itself, so changes take effect at once; null for an index out of
    // range.
    return index >= 0 && index < kVirtualButtonCount ? &g_buttons[index] : nullptr;
}

void IO_VirtualKeyDelete(int index)
{
    if (index >= 0 && index < kVirtualButtonCount)
        g_buttons[index].flags = 0;
}

void IO_VirtualKeyDeleteAll()
{
    for (VirtualButton& b : g_buttons)
        b.flags = 0;
}

void IO_DrawVirtualKeys()
{
    bool anyVisible = false;
    for (const VirtualButton& b : g_buttons)
        anyVisible = anyVisible || (b.flags & VIRTUAL_BUTTON_VISIBLE);
    if (!anyVisible)
        return;
    float corners[kVirtualButtonCount * 4];
    int count = 0;
    // -1 marks a size the service did not supply, and the window's own size replaces it.
    int guiWidth = -1, guiHeight = -1;
    if (g_VirtualKeyServices.guiSize)
        g_VirtualKeyServices.guiSize(&guiWidth, &guiHeight);
    const int windowWidth = GR_Window_GetWidth(), windowHeight = GR_Window_GetHeight();
    if (guiWidth == -1)
        guiWidth = windowWidth;
    if (guiHeight == -1)
        guiHeight = windowHeight;
    // The application surface's letterbox offset.
    int ox = 0, oy = 0, x2 = 0, y2 = 0;
    GR_Window_GetAppSurfaceRect(&ox, &oy, &x2, &y2);
    // The offset is taken off both sides. A window 1,280 wide with ox = 160 and a GUI 960 wide
    // gives (1,280 - 320) / 960 = 1, so a button at x = 100 is drawn at 260.
    const float scaleX = static_cast<float>(windowWidth - 2 * ox) / static_cast<float>(guiWidth);
    const float scaleY = static_cast<float>(windowHeight - 2 * oy) / static_cast<float>(guiHeight);
    for (const VirtualButton& b : g_buttons) {
        // A GUI size of zero leaves the scales unusable, so no button is drawn with them.
        if (!(b.flags & VIRTUAL_BUTTON_VISIBLE) || guiWidth == 0 || guiHeight == 0)
            continue;
        // count advances only for visible buttons, which packs their corners without gaps.
        float* c = &corners[count++ * 4];
        c[0] = static_cast<float>(b.x) * scaleX + ox;
        c[1] = static_cast<float>(b.y) * scaleY + oy;
        c[2] = static_cast<float>(b.right) * scaleX + ox;
        c[3] = static_cast<float>(b.bottom) * scaleY + oy;
    }
    if (count > 0 && g_VirtualKeyServices.drawRectangles)
        g_VirtualKeyServices.drawRectangles(corners, count);
}

// --- Saved state -------------------------------------------------------------------------------

void IO_SaveState(CGameStateStream* s)
{
    s->WriteS32(kSaveVersion);
    s->WriteS32(kVirtualButtonCount);
    for (const VirtualButton& b : g_buttons) {
        s->WriteS16(b.flags);
        s->WriteS16(b.index);
        // IO_LoadState reads this same order, with right and bottom ahead of w and h; the two
        // lists must change together.
        for (int32_t value : {b.x, b.y, b.right, b.bottom, b.w, b.h, b.u, b.v, b.key, b.button})
            s->WriteS32(value);
    }
}

bool IO_LoadState(CGameStateStream* s)
{
    int32_t version = 0, count = 0;
    // 2 * 2 + 10 * 4 = 44 bytes is the size of one saved button: two 16-bit and ten 32-bit fields.
    if (!s->ReadS32(&version) || version != kSaveVersion || !s->ReadCount(&count, 2 * 2 + 10 * 4))
        return false;
    // Read into a local table first, so a stream that fails midway leaves the present buttons
    // untouched.
    VirtualButton loaded[kVirtualButtonCount];
    for (int32_t i = 0; i < count; ++i) {
        VirtualButton b;
        int32_t* fields[] = {&b.x, &b.y, &b.right, &b.bottom, &b.w, &b.h, &b.u, &b.v, &b.key, &b.button};
        bool ok = s->ReadS16(&b.flags) && s->ReadS16(&b.index);
        for (int32_t* field : fields)
            ok = ok && s->ReadS32(field);
        if (!ok)
            return false;
        // Records beyond the table are still read, which leaves the stream at the right place for
        // whatever follows, and then dropped.
        if (i < kVirtualButtonCount)
            loaded[i] = b;
    }
    // When fewer buttons were saved than the table holds, the remaining ones keep their present
    // contents.
    for (int32_t i = 0; i < count && i < kVirtualButtonCount; ++i)
        g_buttons[i] = loaded[i];
    return true;
}
