#pragma once
// The controller mapping database: per controller product, which device
// button, axis or hat is each element of the standard gamepad layout, in the
// SDL game-controller text format ("GUID,name,element:binding,...").
// Records form one list, newest first; every lookup walks from the front, so
// a later mapping for the same product overrides an earlier one. Records are
// never removed. Main thread only.
//
// The controller mapping database (Gamepad_Mapping.h: SDL-format mapping lines, newest first, from
// the built-in table, "gamecontrollerdb.txt" and "SDL_GAMECONTROLLERCONFIG"; lookups by the
// DirectInput-form product GUID made of the USB vendor and product identifiers).
#include <cstdint>
#include <string>

// The standard elements, in table order. 16-19 are axes, the others buttons.
enum GamepadElement : int32_t {
    GP_ELEMENT_A, GP_ELEMENT_B, GP_ELEMENT_X, GP_ELEMENT_Y,
    GP_ELEMENT_LEFTSHOULDER, GP_ELEMENT_RIGHTSHOULDER, GP_ELEMENT_LEFTTRIGGER, GP_ELEMENT_RIGHTTRIGGER,
    GP_ELEMENT_GUIDE, GP_ELEMENT_START, GP_ELEMENT_LEFTSTICK, GP_ELEMENT_RIGHTSTICK,
    GP_ELEMENT_DPUP, GP_ELEMENT_DPDOWN, GP_ELEMENT_DPLEFT, GP_ELEMENT_DPRIGHT,
    GP_ELEMENT_LEFTX, GP_ELEMENT_LEFTY, GP_ELEMENT_RIGHTX, GP_ELEMENT_RIGHTY,
    GP_ELEMENT_BACK,
    GP_ELEMENT_COUNT
};

enum GamepadBindingKind : int32_t { GP_BIND_NONE = 0, GP_BIND_AXIS = 1, GP_BIND_BUTTON = 2, GP_BIND_HAT = 3 };

struct GamepadBinding {
    int32_t kind = GP_BIND_NONE;
    int32_t index = -1;
    int32_t hatMask = -1;
};

// Platforms of mapping lines: 0 Windows, 1 Mac OS X, 6 Linux, -1 none named.
enum GamepadPlatform : int32_t { GP_PLATFORM_NONE = -1, GP_PLATFORM_WINDOWS = 0, GP_PLATFORM_MACOS = 1, GP_PLATFORM_LINUX = 6 };

struct GamepadMapping {
    GamepadMapping* next = nullptr;
    std::string guid;
    std::string name;
    int32_t platform = GP_PLATFORM_NONE;
    GamepadBinding bindings[GP_ELEMENT_COUNT];

    // Fills the binding from a value text: "b<n>" button, "a<n>" axis,
    // "h<n>.<mask>" hat. Any other first character is logged and leaves the
    // binding as it was.
    static void ParseBinding(GamepadBinding* binding, const char* value);
};

// The element's name in mapping lines ("a", "leftshoulder", ...).
const char* Gamepad_ElementName(int element);

// Parses one line; the new record (at the front of the list), or null when
// the line has no GUID and name fields.
GamepadMapping* Gamepad_AddMapping(const char* line);
// Adds every line of a text ('#' lines and blank lines skipped, a line that
// gives no record logged); the number of records added.
int Gamepad_AddMappingText(const char* text, size_t length);
// Adds the lines of a file, read from the save area when a copy was written
// there, else from beside the game; a missing file, or one larger than a
// settings file may be (LoadSave_ReadSettingsFile), adds nothing.
int Gamepad_AddMappingFile(const char* name);
// The first record from the front whose platform is the running one
// (Windows, as os_type reports) and whose GUID text equals the 16 bytes as
// 32 hexadecimal digits in memory order, ignoring case; null when none.
const GamepadMapping* Gamepad_FindMapping(const uint8_t guid[16]);
// The whole list as text, one line per record from the front ("" when empty).
std::string Gamepad_MappingsText();
// The head of the list (newest first).
const GamepadMapping* Gamepad_MappingHead();
// Fills the database at start-up: the built-in table, "gamecontrollerdb.txt",
// then the "SDL_GAMECONTROLLERCONFIG" environment variable as one line.
void Gamepad_LoadMappings();
// Frees every record (the runner's shutdown and tests).
void Gamepad_FreeMappings();
