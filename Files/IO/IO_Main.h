#pragma once
// Keyboard and mouse input in two copies. The main window's intake writes every
// key, character, button and wheel message into the pending copy as it
// arrives; once per step IO_Update rebuilds the step's copy from it (or from a
// recorded frame during playback), so every read within a step agrees and a
// press that starts and ends between two steps is still seen in the next.
//
// Also here: the recording and playback of the step's input ("-record",
// "-playback"), the virtual buttons (screen rectangles acting as keys or mouse
// buttons while the left button holds them) and their saved state.
//
// Key codes are Windows virtual-key numbers 0-255 after the key map; mouse
// buttons 1 left, 2 right, 3 middle; mouse devices 0-9 (device 0 is the mouse,
// 1-9 a touch screen's further fingers).
// Outside those ranges getters answer 0 or false and setters do nothing.
// Main thread only.
//
// The keyboard and mouse state (IO_Main.h: the pending copy the window intake writes, the step's
// copy IO_Update makes, the accessors, the live pointer table, "-record"/"-playback" files of
// 3,034-byte step records in the save area, virtual buttons, loaded from "options.ini" by
// RunnerLoadGame and drawn over the frame through Overlay_DrawWindowRectangles
// (Graphics_ViewUpdate.h, window-pixel drawing with the states restored), and their saved state).
#include <cstdint>
#include <string>

class CGameStateStream;

// One record of the pointer table: bit 31 of the state word means touching.
struct PointerRecord {
    int32_t state = 0;
    int32_t x = 0, y = 0;
    int32_t extra[2] = {};
};
constexpr int kPointerCount = 128;
// The live pointer table (record 0 follows the left mouse button); the main
// loop copies it into the step's input before every frame.
extern PointerRecord g_LivePointers[kPointerCount];
void IO_CopyLivePointers();

// Message intake (the window's intake table calls these).
void IO_OnKeyDown(int key, bool repeat);
void IO_OnKeyUp(int key);
void IO_OnChar(uint16_t unit);
void IO_OnMouseDown(int button, int x, int y);
void IO_OnMouseUp(int button, int x, int y);
void IO_OnMouseMove(int x, int y);
// A touch screen's fingers after the first (which the window reports as the
// mouse) are mouse devices 1-9 holding the left button, at client points; they
// also write live pointer records 1-9. Other devices are ignored.
void IO_OnTouchDown(int device, int x, int y);
void IO_OnTouchUp(int device, int x, int y);
void IO_OnTouchMove(int device, int x, int y);
void IO_OnWheelUp();
void IO_OnWheelDown();
// Installs the intake above as the main window's.
void IO_InstallWindowIntake();
// What the intake calls when another program takes the focus (the services'
// pause event); the runner connects it.
void IO_SetPauseHandler(void (*handler)());
bool IO_PauseHandlerConnected();

// Life cycle: IO_Init at start-up (clears everything, identity key map,
// opens the recording or playback file), IO_Update once per step,
// IO_Shutdown when the runner ends (closes the file, frees the buttons).
void IO_Init();
void IO_Update();
void IO_Shutdown();
// Empties the typed text, clears the keys and device 0's mouse state in both copies.
void IO_Clear();

bool IO_KeyDown(int key);
bool IO_KeyPressed(int key);
bool IO_KeyReleased(int key);
void IO_ClearKey(int key);
void IO_ClearKeys();
uint16_t IO_GetLastChar();
void IO_SetLastChar(int byte);
// The typed text as UTF-8, in a buffer the next call overwrites.
const char* IO_GetKeyboardString();
void IO_SetKeyboardString(const char* text);
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t key);
int32_t IO_GetCurrentKey();
void IO_SetCurrentKey(int32_t key);
int32_t IO_GetMouseButton(int device);
int32_t IO_GetLastMouseButton(int device);
void IO_SetMouseButton(int button, int device);
void IO_SetLastMouseButton(int button, int device);
// Device 0's last button in both copies (the mouse wait starts from 0).
void IO_ResetLastMouseButton();
// The pending copy's last key and device 0's last button (what the waits test).
int32_t IO_PendingLastKey();
int32_t IO_PendingLastMouseButton();
bool IO_MouseDown(int button, int device);
bool IO_MousePressed(int button, int device);
bool IO_MouseReleased(int button, int device);
void IO_ClearMouseButton(int button, int device);
bool IO_WheelUp(int device);
bool IO_WheelDown(int device);
int IO_GetKeyMap(int key);
void IO_SetKeyMap(int key, int value);
void IO_ResetKeyMap();
int32_t Mouse_GetRawX(int device);
int32_t Mouse_GetRawY(int device);
// Device 0's client position of the step; the screen position of the cursor.
int32_t IO_MouseX();
int32_t IO_MouseY();
void IO_CursorScreen(int32_t* x, int32_t* y);

// --- Recording and playback --------------------------------------------------------

// Bytes of one step's record in the recording file.
constexpr int kFrameRecordBytes = 3034;
// Whether a recording or playback file is open and which of the two.
bool IO_Recording();
bool IO_PlayingBack();
// Why IO_Init read no playback file that "-playback" named ("Unable to read
// the playback file <name> (<why>)", also on the debug console); empty when
// none was asked for or it opened. The runner refuses to start the game then.
const std::string& IO_PlaybackRefusal();

// --- Virtual buttons ---------------------------------------------------------------

constexpr int kVirtualButtonCount = 128;
struct VirtualButton {
    int16_t flags = 0; // bit 0 active, bit 1 visible
    int16_t index = 0;
    int32_t x = 0, y = 0, right = 0, bottom = 0, w = 0, h = 0, u = 0, v = 0;
    int32_t key = 0;    // 0: the entry acts as mouse button `button`
    int32_t button = 0; // 1-3
};
enum : int16_t { VIRTUAL_BUTTON_ACTIVE = 1, VIRTUAL_BUTTON_VISIBLE = 2 };

// How the button loader reads "options.ini": an integer (0 when missing)
// and a text (empty when missing) of a section.
struct VirtualButtonSettings {
    int (*readInt)(void* file, const char* section, const char* key) = nullptr;
    const char* (*readString)(void* file, const char* section, const char* key) = nullptr;
    void* file = nullptr;
};
// Reads section "IO_VIRTUAL_BUTTONS" and its "IO_BUTTON_%d" sections.
void IO_LoadVirtualButtons(const VirtualButtonSettings& settings);
// The first free entry, or -1.
int IO_VirtualKeyAlloc();
VirtualButton* IO_VirtualKey(int index);
void IO_VirtualKeyDelete(int index);
void IO_VirtualKeyDeleteAll();
// Draws the visible buttons as white rectangles over the frame.
void IO_DrawVirtualKeys();
// What drawing the buttons needs of the drawing layer: the GUI size (-1 for
// an unset side), the window-to-GUI transform (m00 m01 m10 m11 m30 m31) and
// the white rectangles in window pixels. Null entries draw nothing.
struct VirtualKeyServices {
    void (*guiSize)(int* width, int* height) = nullptr;
    void (*windowToGui)(float matrix[6]) = nullptr;
    void (*drawRectangles)(const float* corners, int count) = nullptr; // x1 y1 x2 y2 per rectangle
};
extern VirtualKeyServices g_VirtualKeyServices;

// The button table in a saved game: 851, the count, then each entry.
void IO_SaveState(CGameStateStream* stream);
// False (nothing changed) when the version is not 851 or the data is short;
// entries past the table's 128 are read and dropped.
bool IO_LoadState(CGameStateStream* stream);
