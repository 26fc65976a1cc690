/*
 * Turns the numbers that identify an event into English text. Event_GetName picks a sentence by
 * kind and, for key, mouse, other and asynchronous events, asks the matching helper for the
 * subtype's name and formats it in. The helpers compute the names of numbered runs and search
 * constant tables for the rest. Formatted texts live in static buffers, so a caller that keeps one
 * must copy it before asking again.
 */
#include "Files/Event/Event_Names.h"

#include <cstdio>

namespace {

// The buffers are separate because Event_GetName formats a key or indexed name into g_eventName,
// and the source and destination of one snprintf must not overlap. Longer texts are cut to fit.
char g_eventName[512];
char g_keyName[64];
char g_indexedName[64];
const char* (*g_objectName)(int) = nullptr;

struct NamedCode {
    int code;
    const char* name;
};

// Searches in table order, and the first entry with the code wins. Null means not listed; the
// callers turn that into "<unknown>".
const char* FindName(const NamedCode* table, size_t count, int code)
{
    for (size_t i = 0; i < count; ++i)
        if (table[i].code == code)
            return table[i].name;
    return nullptr;
}

// Digits, letters, keypad digits and F1 to F12 are absent because Key_GetName tests those runs
// first; an entry for one of them here would not be reached.
const NamedCode kKeyNames[] = {
    {0, "<no key>"},     {1, "<any key>"},    {8, "<Backspace>"},  {9, "<Tab>"},        {13, "<Enter>"},
    {16, "<Shift>"},     {17, "<Ctrl>"},      {18, "<Alt>"},       {27, "<Escape>"},    {32, "<Space>"},
    {33, "<Page Up>"},   {34, "<Page Down>"}, {35, "<End>"},       {36, "<Home>"},      {37, "<Left>"},
    {38, "<Up>"},        {39, "<Right>"},     {40, "<Down>"},      {45, "<Insert>"},    {46, "<Delete>"},
    {106, "Keypad *"},   {107, "Keypad +"},   {109, "Keypad -"},   {110, "Keypad ."},   {111, "Keypad /"},
};

const NamedCode kMouseNames[] = {
    {0, "Left Button"},        {1, "Right Button"},         {2, "Middle Button"},        {3, "No Button"},
    {4, "Left Pressed"},       {5, "Right Pressed"},        {6, "Middle Pressed"},       {7, "Left Released"},
    {8, "Right Released"},     {9, "Middle Released"},      {10, "Mouse Enter"},         {11, "Mouse Leave"},
    {16, "Joystick 1 Left"},   {17, "Joystick 1 Right"},    {18, "Joystick 1 Up"},       {19, "Joystick 1 Down"},
    {31, "Joystick 2 Left"},   {32, "Joystick 2 Right"},    {33, "Joystick 2 Up"},       {34, "Joystick 2 Down"},
    {50, "Glob Left Button"},  {51, "Glob Right Button"},   {52, "Glob Middle Button"},  {53, "Glob Left Pressed"},
    {54, "Glob Right Pressed"}, {55, "Glob Middle Pressed"}, {56, "Glob Left Released"}, {57, "Glob Right Released"},
    {58, "Glob Middle Released"}, {60, "Mouse Wheel Up"},   {61, "Mouse Wheel Down"},
};

// The gaps at 10 to 25, 40 to 47 and 50 to 57 are computed in OtherEvent_GetName; 58 lies just
// past the last run and so is listed here.
const NamedCode kOtherNames[] = {
    {0, "Outside Room"},  {1, "Intersect Boundary"}, {2, "Game Start"},    {3, "Game End"},
    {4, "Room Start"},    {5, "Room End"},           {6, "No More Lives"}, {7, "Animation End"},
    {8, "End Of Path"},   {9, "No More Health"},     {30, "Close Button"}, {58, "Animation Update"},
};

const NamedCode kAsyncNames[] = {
    {60, "Image Loaded"}, {61, "Sound Loaded"}, {62, "HTTP"},     {63, "Dialog"},
    {67, "Cloud"},        {68, "Networking"},   {69, "Steam"},    {70, "Social"},
    {71, "Push"},         {72, "Save-Load"},    {73, "Audio Recording"}, {74, "Audio Playback"},
    {75, "System Event"},
};

// Takes a real array: on a pointer, sizeof would give the pointer's size and a wrong count.
#define TABLE_SIZE(t) (sizeof(t) / sizeof((t)[0]))

} // namespace

void Event_SetObjectNameLookup(const char* (*lookup)(int objectIndex)) { g_objectName = lookup; }

// Digits and capital letters have key codes equal to their ASCII characters, so %c prints them: 65
// gives "A-key". The other runs subtract a base: 96 gives "Keypad-0", 112 gives "F1".
const char* Key_GetName(int code)
{
    if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90))
        std::snprintf(g_keyName, sizeof g_keyName, "%c-key", code);
    else if (code >= 96 && code <= 105)
        std::snprintf(g_keyName, sizeof g_keyName, "Keypad-%d", code - 96);
    else if (code >= 112 && code <= 123)
        std::snprintf(g_keyName, sizeof g_keyName, "F%d", code - 111);
    else if (const char* name = FindName(kKeyNames, TABLE_SIZE(kKeyNames), code))
        return name;
    else
        return "<unknown>";
    return g_keyName;
}

// Buttons count from 1, so the number just below each run is subtracted: 21 becomes "Joystick 1
// Button 1" and 43 becomes "Joystick 2 Button 8".
const char* MouseEvent_GetName(int subtype)
{
    if (subtype >= 21 && subtype <= 28)
        std::snprintf(g_indexedName, sizeof g_indexedName, "Joystick 1 Button %d", subtype - 20);
    else if (subtype >= 36 && subtype <= 43)
        std::snprintf(g_indexedName, sizeof g_indexedName, "Joystick 2 Button %d", subtype - 35);
    else if (const char* name = FindName(kMouseNames, TABLE_SIZE(kMouseNames), subtype))
        return name;
    else
        return "<unknown>";
    return g_indexedName;
}

// These runs count from 0, unlike the joystick buttons: 10 becomes "User Defined 0" and 47 becomes
// "Outside View 7".
const char* OtherEvent_GetName(int subtype)
{
    if (subtype >= 10 && subtype <= 25)
        std::snprintf(g_indexedName, sizeof g_indexedName, "User Defined %d", subtype - 10);
    else if (subtype >= 40 && subtype <= 47)
        std::snprintf(g_indexedName, sizeof g_indexedName, "Outside View %d", subtype - 40);
    else if (subtype >= 50 && subtype <= 57)
        std::snprintf(g_indexedName, sizeof g_indexedName, "Boundary View %d", subtype - 50);
    else if (const char* name = FindName(kOtherNames, TABLE_SIZE(kOtherNames), subtype))
        return name;
    else
        return "<unknown>";
    return g_indexedName;
}

const char* AsyncEvent_GetName(int subtype)
{
    const char* name = FindName(kAsyncNames, TABLE_SIZE(kAsyncNames), subtype);
    return name ? name : "<unknown>";
}

// Kinds 0, 1, 8 and 14 ignore the subtype and return literals, which later calls leave intact.
// Kind 9 with subtype 65 gives "Key Press Event for A-key Key".
const char* Event_GetName(int kind, int subtype)
{
    char* out = g_eventName;
    const size_t size = sizeof g_eventName;
    switch (kind) {
    case 0: return "Create Event";
    case 1: return "Destroy Event";
    case 2: std::snprintf(out, size, "Alarm Event for alarm %d", subtype); break;
    case 3: std::snprintf(out, size, " Step Event%d", subtype); break;
    case 4: {
        // The subtype of a collision is the other object's index. An unset lookup and one that
        // answers null both end as "<undefined>", so %s does not receive a null pointer.
        const char* other = g_objectName ? g_objectName(subtype) : nullptr;
        std::snprintf(out, size, "Collision Event with %s", other ? other : "<undefined>");
        break;
    }
    case 5: std::snprintf(out, size, "Keyboard Event for %s Key", Key_GetName(subtype)); break;
    case 6: std::snprintf(out, size, "Mouse Event for %s", MouseEvent_GetName(subtype)); break;
    case 7:
        // Kind 7 holds two families, split at 60. OtherEvent_GetName has no entry for 62, for
        // example, and would answer "<unknown>".
        if (subtype >= 60)
            std::snprintf(out, size, "Async Event: %s", AsyncEvent_GetName(subtype));
        else
            std::snprintf(out, size, "Other Event: %s", OtherEvent_GetName(subtype));
        break;
    case 8: return "Draw Event";
    case 9: std::snprintf(out, size, "Key Press Event for %s Key", Key_GetName(subtype)); break;
    case 10: std::snprintf(out, size, "Key Release Event for %s Key", Key_GetName(subtype)); break;
    case 14: return "PreCreate Event";
    default: return "<Unknown Event>";
    }
    return out;
}
