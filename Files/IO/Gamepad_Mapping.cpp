/*
 * Turns controller mapping lines into records and finds the record for a controller by its GUID.
 * Text from the built-in table or a file is cut into lines by Gamepad_AddMappingText and passed to
 * Gamepad_AddMapping, which splits a line into GUID, name and key:value fields and puts a new
 * record at the front of the list at g_head. The lookup walks that list from the front, so the
 * order of loading decides which of two matching records wins. The records belong to the list
 * until Gamepad_FreeMappings deletes them.
 */
#include "Files/IO/Gamepad_Mapping.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Host/System/HostSystem.h"

namespace {

// Front of the singly linked list that owns the records; null while the database is empty.
GamepadMapping* g_head = nullptr;

// The runner presents itself as Windows (os_type 0), so rows of that platform match.
constexpr int32_t kRunningPlatform = GP_PLATFORM_WINDOWS;

// Indexed by GamepadElement, so the order must match the enum: "dpup" at position 12 is
// GP_ELEMENT_DPUP, and "back" comes last at 20.
const char* const kElementNames[GP_ELEMENT_COUNT] = {
    "a",         "b",          "x",     "y",      "leftshoulder", "rightshoulder", "lefttrigger",
    "righttrigger", "guide",   "start", "leftstick", "rightstick", "dpup",          "dpdown",
    "dpleft",    "dpright",    "leftx", "lefty",  "rightx",       "righty",        "back"};

// The built-in table: only the rows whose every field is known.
const char kBuiltinMappings[] =
    "# Windows - DINPUT\n"
    "4c05c405000000000000504944564944,Sony DualShock 4,a:b1,b:b2,y:b3,x:b0,start:b9,guide:b12,back:b13,"
    "leftstick:b10,rightstick:b11,leftshoulder:b4,rightshoulder:b5,dpup:h0.1,dpleft:h0.8,dpdown:h0.4,"
    "dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a5,lefttrigger:a3,righttrigger:a4,platform:Windows,\n"
    "2509e803000000000000504944564944,Mayflash Wii Classic Controller,a:b1,b:b0,x:b3,y:b2,back:b8,guide:b10,"
    "start:b9,leftshoulder:b4,rightshoulder:b5,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:b11,"
    "dpdown:b13,dpleft:b12,dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:b6,righttrigger:b7,"
    "platform:Windows,\n";

// A decimal number as atoi reads it, saturated to 32 bits.
int32_t ReadDecimal(const char* text)
{
    errno = 0;
    // strtol stops at the first character that cannot belong to the number and gives 0 when there
    // are no digits. Hat values rely on this: reading "0.8" stops at the dot and yields 0. Where
    // long is wider than 32 bits, "3000000000" arrives whole and the check below caps it at
    // 2147483647.
    long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t PlatformOf(const char* value)
{
    if (strcasecmp(value, "mac os x") == 0)
        return GP_PLATFORM_MACOS;
    if (strcasecmp(value, "linux") == 0)
        return GP_PLATFORM_LINUX;
    return GP_PLATFORM_WINDOWS; // "windows" and every other name
}

// The position found is also the index into GamepadMapping::bindings; -1 marks a key that names no
// element, which the caller skips.
int ElementOf(const char* key)
{
    for (int element = 0; element < GP_ELEMENT_COUNT; ++element)
        if (strcasecmp(key, kElementNames[element]) == 0)
            return element;
    return -1;
}

void LogUnparsedLine(const char* line) { rel_csol->Output("Unable to parse mapping string - %s\n", line); }

} // namespace

// Fields that a kind does not use keep their old content. The second built-in row binds dpup to
// h0.1 and then to b11: the later value replaces kind and index, while hatMask stays 1 and has no
// effect, because Gamepad_MappingsText writes the mask for hats alone.
void GamepadMapping::ParseBinding(GamepadBinding* binding, const char* value)
{
    switch (value[0]) {
    case 'b':
        binding->kind = GP_BIND_BUTTON;
        binding->index = ReadDecimal(value + 1);
        break;
    case 'a':
        binding->kind = GP_BIND_AXIS;
        binding->index = ReadDecimal(value + 1);
        break;
    case 'h':
        // "h<digit>.<mask>": the hat number has one digit, the mask starts at the fourth character.
        binding->kind = GP_BIND_HAT;
        binding->index = ReadDecimal(value + 1);
        // For "h0.8" the mask text is "8". A value such as "h0" is too short to have a fourth
        // character, so the length test keeps the read inside the string and the mask becomes 0.
        binding->hatMask = std::strlen(value) >= 4 ? ReadDecimal(value + 3) : 0;
        break;
    default:
        rel_csol->Output("Unable to parse gamepad mapping value - %s\n", value);
        break;
    }
}

const char* Gamepad_ElementName(int element)
{
    return element >= 0 && element < GP_ELEMENT_COUNT ? kElementNames[element] : "";
}

// Both comma checks come before the allocation, so a rejected line leaves the list untouched.
// After that a bad field does not undo the record: an unknown key is skipped and an unreadable
// value is logged. A line without a platform field keeps GP_PLATFORM_NONE, and Gamepad_FindMapping
// passes over it.
GamepadMapping* Gamepad_AddMapping(const char* line)
{
    if (line == nullptr)
        return nullptr;
    // A private copy that ends at the end of the line.
    std::string copy(line, std::strcspn(line, "\r\n"));
    const size_t firstComma = copy.find(',');
    if (firstComma == std::string::npos)
        return nullptr;
    const size_t secondComma = copy.find(',', firstComma + 1);
    if (secondComma == std::string::npos)
        return nullptr;
    GamepadMapping* mapping = new GamepadMapping();
    mapping->guid = copy.substr(0, firstComma);
    mapping->name = copy.substr(firstComma + 1, secondComma - firstComma - 1);
    mapping->next = g_head;
    g_head = mapping;

    size_t start = secondComma + 1;
    // start may equal the size: the trailing comma of a line then gives one last empty field,
    // which has no colon and ends the loop. Without a trailing comma, start moves one past the
    // size instead.
    while (start <= copy.size()) {
        size_t end = copy.find(',', start);
        if (end == std::string::npos)
            end = copy.size();
        std::string field = copy.substr(start, end - start);
        const size_t colon = field.find(':');
        if (colon == std::string::npos)
            break; // a field without a colon ends the line
        const std::string key = field.substr(0, colon);
        const std::string value = field.substr(colon + 1);
        if (strcasecmp(key.c_str(), "platform") == 0) {
            mapping->platform = PlatformOf(value.c_str());
        } else if (!value.empty()) {
            const int element = ElementOf(key.c_str());
            if (element >= 0)
                GamepadMapping::ParseBinding(&mapping->bindings[element], value.c_str());
        }
        start = end + 1;
    }
    return mapping;
}

int Gamepad_AddMappingText(const char* text, size_t length)
{
    if (text == nullptr)
        return 0;
    // A NUL byte ends its line like a line break, so the lines after it are still read.
    static const std::string kLineEnds("\r\n\0", 3);
    const std::string copy(text, length);
    int added = 0;
    size_t pos = 0;
    while (pos < copy.size()) {
        size_t end = copy.find_first_of(kLineEnds, pos);
        if (end == std::string::npos)
            end = copy.size();
        const std::string line = copy.substr(pos, end - pos);
        // Skips a whole run of line ends, so "\r\n" is one break and an empty line can come up
        // only at the very start of the text.
        pos = copy.find_first_not_of(kLineEnds, end);
        if (pos == std::string::npos)
            pos = copy.size();
        if (line.empty() || line[0] == '#')
            continue;
        if (Gamepad_AddMapping(line.c_str()) != nullptr)
            ++added;
        else
            LogUnparsedLine(line.c_str());
    }
    return added;
}

int Gamepad_AddMappingFile(const char* name)
{
    std::vector<uint8_t> bytes;
    if (name == nullptr || !LoadSave_ReadSettingsFile(LoadSave_ExistingPath(name), &bytes))
        return 0;
    return Gamepad_AddMappingText(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

const GamepadMapping* Gamepad_FindMapping(const uint8_t guid[16])
{
    char digits[33];
    // Each round writes two digits and a NUL that the next round overwrites; the last NUL lands at
    // index 32, which fills the 33 bytes. Bytes 0x4c, 0x05 begin the text as "4c05".
    for (int i = 0; i < 16; ++i)
        std::snprintf(digits + 2 * i, 3, "%02x", guid[i]);
    for (const GamepadMapping* mapping = g_head; mapping != nullptr; mapping = mapping->next)
        if (mapping->platform == kRunningPlatform && strcasecmp(mapping->guid.c_str(), digits) == 0)
            return mapping;
    return nullptr;
}

// Writes lines that Gamepad_AddMapping can read again, such as "GUID,name,platform:Windows,a:b1,".
// A record without a platform is written as Windows, so it does not come back as GP_PLATFORM_NONE.
std::string Gamepad_MappingsText()
{
    std::string text;
    char number[40];
    for (const GamepadMapping* mapping = g_head; mapping != nullptr; mapping = mapping->next) {
        text += mapping->guid;
        text += ',';
        text += mapping->name;
        text += ",platform:";
        text += mapping->platform == GP_PLATFORM_MACOS ? "Mac OS X"
                : mapping->platform == GP_PLATFORM_LINUX ? "linux"
                                                        : "Windows";
        text += ',';
        for (int element = 0; element < GP_ELEMENT_COUNT; ++element) {
            const GamepadBinding& binding = mapping->bindings[element];
            switch (binding.kind) {
            case GP_BIND_AXIS: std::snprintf(number, sizeof number, "a%d", binding.index); break;
            case GP_BIND_BUTTON: std::snprintf(number, sizeof number, "b%d", binding.index); break;
            case GP_BIND_HAT: std::snprintf(number, sizeof number, "h%d.%d", binding.index, binding.hatMask); break;
            // Moves on to the next element of the for loop, so an unbound element writes nothing.
            default: continue;
            }
            text += kElementNames[element];
            text += ':';
            text += number;
            text += ',';
        }
        text += '\n';
    }
    return text;
}

const GamepadMapping* Gamepad_MappingHead() { return g_head; }

// New records go to the front, so the environment variable outranks the file and the file outranks
// the built-in table. A second call without Gamepad_FreeMappings in between adds the records
// again.
void Gamepad_LoadMappings()
{
    Gamepad_AddMappingText(kBuiltinMappings, sizeof kBuiltinMappings - 1);
    Gamepad_AddMappingFile("gamecontrollerdb.txt");
    if (std::optional<std::string> config = HostSystem_GetEnv("SDL_GAMECONTROLLERCONFIG")) {
        if (Gamepad_AddMapping(config->c_str()) == nullptr)
            LogUnparsedLine(config->c_str());
    }
}

void Gamepad_FreeMappings()
{
    while (g_head != nullptr) {
        // The link is read before its record is deleted. The loop leaves g_head null, so the
        // database can be loaded again, but pointers handed out earlier are dead.
        GamepadMapping* next = g_head->next;
        delete g_head;
        g_head = next;
    }
}
