#pragma once
// The one main window: creation sized to the game and clipped to the screen,
// the event pump that turns window events into input, focus and sizing
// requests, and the window services of the window_* and display_mouse_*
// built-ins. Also the window/view table that maps window points to the room.
#include <cstdint>
#include <string>
#include <vector>

namespace Host {
struct Event;
}

struct MainWindowState {
    bool created = false;
    bool visible = false;         // shown (the first present shows it)
    uint32_t headerFlags = 0;     // the game header's flags word
    int32_t currentCursor = 0;    // cursor table index shown; -1 none
    int32_t cursorConstant = 0;
    bool hasFocus = false;
    int32_t captureCount = 0;
    bool inSizing = false;
    bool ignoreNextSize = true;
    bool userResized = false;
    int32_t requestedWidth = -1, requestedHeight = -1;
    int32_t displayChangeCountdown = 0; // frames until a pending display change is applied
    int32_t minWidth = -1, maxWidth = -1, minHeight = -1, maxHeight = -1;
    int32_t headerWidth = 0, headerHeight = 0;
    int32_t clientWidth = 0, clientHeight = 0;
    int32_t outerWidth = 0, outerHeight = 0;
    int32_t windowedWidth = 0, windowedHeight = 0;
    int32_t preFullScreenWidth = -1, preFullScreenHeight = -1;
    uint32_t backgroundColour = 0xFF000000u;
    bool bigIcon = false, smallIcon = false; // the window took its icons
};
extern MainWindowState g_MainWindow;

// The window's icon, a PNG compiled into the program (tools/builtin_images makes it).
extern const uint8_t g_WindowIcon[];
extern const size_t g_WindowIconSize;

// Game-header flag bits the window reads.
enum : uint32_t {
    WINDOW_FLAG_FULLSCREEN = 1,
    WINDOW_FLAG_KEEP_ASPECT = 0x10,
    WINDOW_FLAG_SHOW_CURSOR = 0x20,
    WINDOW_FLAG_SIZEABLE = 0x40,
    WINDOW_FLAG_BORDERLESS = 0x4000,
};

// Creates the main window (the header's flags come from the game header).
// False when no window can be made; start-up then stops.
bool GR_Window_Create(int width, int height);
// Sizes the window for a game on a screen: clipping with the keep-aspect
// rule, the border allowance e taken from the height.
void GR_Window_FitToScreen(int* width, int* height, int screenWidth, int screenHeight, int borderAllowance, bool keepAspect);
void GR_Window_Destroy();
// One window event, as the window procedure handles it.
void GR_Window_HandleEvent(const Host::Event& event);
// The message pump: hands every pending event of the host window to
// GR_Window_HandleEvent; a Quit event stops the run (g_RunState) and ends the
// pump. Only the main thread pumps.
void Platform_ProcessMessages();
bool GR_Window_GetFullScreen();
void GR_Window_SetFullScreen(bool fullScreen);
// Invalid UTF-8 is refused with a message and the caption stays as it was.
void GR_Window_SetCaption(const char* caption);
void GR_Window_ApplyCaption();
// The stored caption; null before the first one.
const char* GR_Window_GetCaption();
void GR_Window_SetPosition(int x, int y);
int GR_Window_GetX();
int GR_Window_GetY();
int GR_Window_GetWidth();
int GR_Window_GetHeight();
// Ignored unless both sides are above 0.
void GR_Window_SetSize(int width, int height);
void GR_Window_SetRectangle(int x, int y, int width, int height);
void GR_Window_SetMinWidth(int value);
void GR_Window_SetMaxWidth(int value);
void GR_Window_SetMinHeight(int value);
void GR_Window_SetMaxHeight(int value);
int GR_Window_GetDesiredWidth();
int GR_Window_GetDesiredHeight();
// The cursor constant is kept; the cursor shown changes only while the game's
// show-cursor option is on.
void GR_Window_SetCursor(int cursor);
// The cursor a window is made with: the default (0) when the header's
// show-cursor flag and the game's option are both on, else none (-1). The
// window is made before the game's options are read, so the game's start
// applies it again.
void GR_Window_ApplyCursorOptions();
int GR_Window_GetCursor();
void GR_Window_SetColour(uint32_t colour);
uint32_t GR_Window_GetColour();
void GR_Window_SetMousePosition(int x, int y);
// For each display adapter eight values: the part of the rectangle on its
// monitor's work area (zeros when they do not overlap), then the work area's
// left, top, right and bottom; empty without adapters.
std::vector<double> GR_Window_GetVisibleRects(double x1, double y1, double x2, double y2);
int GR_Display_GetWidth();
int GR_Display_GetHeight();
int GR_Display_GetMouseX();
int GR_Display_GetMouseY();
void GR_Display_SetMouse(int x, int y);

// The window/view table: the views drawn last frame, for mouse mapping.
struct WindowViewSlot {
    bool inUse = false;
    float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    float portX = 0, portY = 0, portWidth = 0, portHeight = 0;
    float angle = 0;
    int32_t surfaceId = -1;
    int32_t cameraId = -1;
};
struct WindowViewTable {
    WindowViewSlot slots[32];
    int32_t count = 0;
};
extern WindowViewTable g_WindowViews;

// What the mapping reads of the room drawing and the views, kept by their
// owners: the application surface and its requested size, the port scale, the
// current room with its size and its eight views' visible flags and surfaces,
// and the cameras' matrices (new-format games).
struct WindowMappingInputs {
    bool appSurfaceEnabled = true;
    bool appSurfaceInUse = true;
    int32_t appSurfaceWidth = 0, appSurfaceHeight = 0;
    float portScaleX = 1.0f, portScaleY = 1.0f;
    bool hasRoom = false;
    int32_t roomWidth = 0, roomHeight = 0;
    bool viewVisible[8] = {};
    int32_t viewSurface[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // The camera's inverse view-projection (to room) or view-projection (to
    // window), row-major 4x4; false when the camera does not exist.
    bool (*cameraMatrix)(int32_t cameraId, bool inverse, float out[16]) = nullptr;
};
extern WindowMappingInputs g_WindowMapping;

void GR_Window_InitViewTable();
void GR_Window_SetViewSlot(int index, float portX, float portY, float portWidth, float portHeight, float viewX, float viewY,
                           float viewWidth, float viewHeight, float angle, int surfaceId, int cameraId);
void GR_Window_ClearViewSlot(int index);
void GR_Window_GetAppSurfaceRect(int* x1, int* y1, int* x2, int* y2);
void GR_Window_PointToViewRoom(int slot, int x, int y, int* roomX, int* roomY);
void GR_Window_RoomToViewPort(int slot, double x, double y, int* windowX, int* windowY);
int GR_Window_ViewAtPoint(int x, int y);
void GR_Window_PointToRoom(int x, int y, int* roomX, int* roomY);
int GR_Window_MouseX();
int GR_Window_MouseY();
// A slot not in use answers 0.
int GR_Window_ViewMouseX(int slot);
int GR_Window_ViewMouseY(int slot);
void GR_Window_DeviceMouseToRoom(int device, int* roomX, int* roomY);
int GR_Window_DeviceMouseRoomX(int device);
int GR_Window_DeviceMouseRoomY(int device);
