/*
 * Answers questions about the machine and desktop for the rest of the program, and stands in for
 * online services with hooks that do nothing. Most getters ask a HostSystem or HostWindow call and
 * turn its answer into the form the game expects, with a fixed fallback when the host has none.
 * URL opening runs in one line: normalise, check the scheme and characters, spawn the opener,
 * report a failure. Language lookup goes through two tables, from locale name to Windows id and
 * from id to code. Other subsystems install the map maker, the state clearer and the mouse queries
 * through setters; until then their users fall back to -1, nothing or 0.
 */
#include "Files/Runner/Platform_Services.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <optional>

#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Host/Process/HostProcess.h"
#include "Host/System/HostSystemInfo.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"

namespace {

// --- OS types ------------------------------------------------------------------------

const char* const kOSTypeNames[kOSTypeCount] = {
    "Win32", "MacOSX", "PSP",   "iOS",  "Android", "Symbian", "Linux",   "WindowsPhone", "Tizen",      "Windows8Native",
    "WiiU",  "3DS",    "PSVita", "BB10", "PS4",     "XboxOne", "PS3",     "Xbox360",      "Windows UWP",
};

// --- Languages -----------------------------------------------------------------------

struct LanguageEntry {
    // The two tables use this pair in opposite directions: kLanguages is searched by id to find
    // the code, kLocaleLanguages by code to find the id.
    int id;
    const char* code;
};

// Searched in order; the first entry with the id wins, so the second 0x2e
// (Upper Sorbian) and the second 0x03 are never reached.
const LanguageEntry kLanguages[] = {
    {0x36, "af"},  {0x1c, "sq"},  {0x84, "gsw"}, {0x5e, "am"},  {0x01, "ar"},  {0x2b, "hy"},  {0x4d, "as"},
    {0x2c, "az"},  {0x6d, "ba"},  {0x2d, "eu"},  {0x23, "be"},  {0x45, "bn"},  {0x7e, "br"},  {0x02, "bg"},
    {0x92, "ku"},  {0x5c, "chr"}, {0x03, "ca"},  {0x04, "zh"},  {0x83, "co"},  {0x1a, "hr"},  {0x05, "cs"},
    {0x06, "da"},  {0x8c, "prs"}, {0x65, "dv"},  {0x13, "nl"},  {0x09, "en"},  {0x25, "et"},  {0x38, "fo"},
    {0x64, "fil"}, {0x0b, "fi"},  {0x0c, "fr"},  {0x62, "fy"},  {0x56, "gl"},  {0x37, "ka"},  {0x07, "de"},
    {0x08, "el"},  {0x6f, "kl"},  {0x47, "gu"},  {0x68, "ha"},  {0x75, "haw"}, {0x0d, "he"},  {0x39, "hi"},
    {0x0e, "hu"},  {0x0f, "is"},  {0x70, "ig"},  {0x21, "id"},  {0x5d, "iu"},  {0x3c, "ga"},  {0x34, "xh"},
    {0x35, "zu"},  {0x10, "it"},  {0x11, "ja"},  {0x4b, "kn"},  {0x3f, "kk"},  {0x53, "kh"},  {0x86, "qut"},
    {0x87, "rw"},  {0x57, "kok"}, {0x12, "ko"},  {0x40, "ky"},  {0x54, "lo"},  {0x26, "lv"},  {0x27, "lt"},
    {0x2e, "dsb"}, {0x6e, "lb"},  {0x2f, "mk"},  {0x3e, "ms"},  {0x4c, "ml"},  {0x3a, "mt"},  {0x81, "mi"},
    {0x7a, "arn"}, {0x4e, "mr"},  {0x7c, "moh"}, {0x50, "mn"},  {0x61, "ne"},  {0x14, "no"},  {0x82, "oc"},
    {0x48, "or"},  {0x63, "ps"},  {0x15, "pl"},  {0x16, "pt"},  {0x67, "ff"},  {0x46, "pa"},  {0x6b, "quz"},
    {0x18, "ro"},  {0x17, "rm"},  {0x19, "ru"},  {0x85, "sah"}, {0x3b, "smn"}, {0x4f, "sa"},  {0x6c, "nso"},
    {0x32, "tn"},  {0x5b, "si"},  {0x1b, "sk"},  {0x24, "sl"},  {0x0a, "es"},  {0x41, "sw"},  {0x1d, "sv"},
    {0x5a, "syr"}, {0x28, "tg"},  {0x5f, "tzm"}, {0x49, "ta"},  {0x44, "tt"},  {0x4a, "te"},  {0x1e, "th"},
    {0x51, "bo"},  {0x73, "ti"},  {0x1f, "tr"},  {0x42, "tk"},  {0x22, "uk"},  {0x2e, "hsb"}, {0x20, "ur"},
    {0x80, "ug"},  {0x43, "uz"},  {0x03, "ca"},  {0x2a, "vi"},  {0x52, "cy"},  {0x88, "wo"},  {0x78, "ii"},
    {0x6a, "yo"},
};
// Stops the build when a row is added or lost without this count being changed too, since a
// dropped row would otherwise only show up as a wrong language code at run time.
static_assert(std::size(kLanguages) == 120);

// The language part of a locale name (ISO 639, as glibc names locales) with
// the Windows primary language id it stands for. Languages that Windows folds
// into one id share it (Serbian, Bosnian and Croatian; the Norwegian forms;
// the Sami languages; both Sorbian languages), so the table above decides the
// code exactly as it does for a Windows locale.
const LanguageEntry kLocaleLanguages[] = {
    {0x36, "af"},  {0x1c, "sq"},  {0x84, "gsw"}, {0x5e, "am"},  {0x01, "ar"},  {0x2b, "hy"},  {0x4d, "as"},
    {0x2c, "az"},  {0x6d, "ba"},  {0x2d, "eu"},  {0x23, "be"},  {0x45, "bn"},  {0x7e, "br"},  {0x1a, "bs"},
    {0x02, "bg"},  {0x92, "ckb"}, {0x92, "ku"},  {0x5c, "chr"}, {0x03, "ca"},  {0x04, "zh"},  {0x83, "co"},
    {0x1a, "hr"},  {0x05, "cs"},  {0x06, "da"},  {0x8c, "prs"}, {0x29, "fa"},  {0x65, "dv"},  {0x13, "nl"},
    {0x09, "en"},  {0x25, "et"},  {0x38, "fo"},  {0x64, "fil"}, {0x0b, "fi"},  {0x0c, "fr"},  {0x62, "fy"},
    {0x56, "gl"},  {0x37, "ka"},  {0x07, "de"},  {0x08, "el"},  {0x6f, "kl"},  {0x47, "gu"},  {0x68, "ha"},
    {0x75, "haw"}, {0x0d, "he"},  {0x39, "hi"},  {0x0e, "hu"},  {0x0f, "is"},  {0x70, "ig"},  {0x21, "id"},
    {0x5d, "iu"},  {0x3c, "ga"},  {0x91, "gd"},  {0x34, "xh"},  {0x35, "zu"},  {0x10, "it"},  {0x11, "ja"},
    {0x4b, "kn"},  {0x60, "ks"},  {0x3f, "kk"},  {0x53, "km"},  {0x86, "quc"}, {0x87, "rw"},  {0x57, "kok"},
    {0x12, "ko"},  {0x40, "ky"},  {0x54, "lo"},  {0x26, "lv"},  {0x27, "lt"},  {0x2e, "dsb"}, {0x2e, "hsb"},
    {0x6e, "lb"},  {0x2f, "mk"},  {0x3e, "ms"},  {0x4c, "ml"},  {0x3a, "mt"},  {0x58, "mni"}, {0x81, "mi"},
    {0x7a, "arn"}, {0x4e, "mr"},  {0x7c, "moh"}, {0x50, "mn"},  {0x61, "ne"},  {0x14, "nb"},  {0x14, "nn"},
    {0x14, "no"},  {0x82, "oc"},  {0x48, "or"},  {0x63, "ps"},  {0x15, "pl"},  {0x16, "pt"},  {0x67, "ff"},
    {0x46, "pa"},  {0x6b, "quz"}, {0x6b, "qu"},  {0x18, "ro"},  {0x17, "rm"},  {0x19, "ru"},  {0x85, "sah"},
    {0x3b, "se"},  {0x3b, "smn"}, {0x3b, "sma"}, {0x3b, "smj"}, {0x3b, "sms"}, {0x4f, "sa"},  {0x1a, "sr"},
    {0x59, "sd"},  {0x6c, "nso"}, {0x32, "tn"},  {0x5b, "si"},  {0x1b, "sk"},  {0x24, "sl"},  {0x0a, "es"},
    {0x41, "sw"},  {0x1d, "sv"},  {0x5a, "syr"}, {0x28, "tg"},  {0x5f, "tzm"}, {0x49, "ta"},  {0x44, "tt"},
    {0x4a, "te"},  {0x1e, "th"},  {0x51, "bo"},  {0x73, "ti"},  {0x1f, "tr"},  {0x42, "tk"},  {0x22, "uk"},
    {0x20, "ur"},  {0x80, "ug"},  {0x43, "uz"},  {0x2a, "vi"},  {0x52, "cy"},  {0x88, "wo"},  {0x78, "ii"},
    {0x6a, "yo"},
};

// Used per axis, when the host reports no DPI or a value that is not positive.
constexpr float kDefaultDpi = 96.0f;
constexpr const char* kNoMachineId = "NOT SUPPORTED";
// A bare program name without arguments; the URL is handed over separately as the single argument.
constexpr const char* kUrlOpener = "xdg-open";

// These hooks are plain globals without a lock. The two function pointers start null and the mouse
// queries start with null members, so each use tests for null first and the order in which
// subsystems start does not matter.
PlatformMapMaker g_mapMaker = nullptr;
void (*g_servicesStateClearer)() = nullptr;
PlatformMouseQueries g_mouse;

// Takes the text by value, so the caller's string stays as it was and the copy is changed in place
// and returned.
std::string ToLower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // plain char can hold for bytes from 0x80 up.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The language part of a locale name: up to '_', '.' or '@', in lower case.
std::string LocaleLanguage(const std::string& locale) { return ToLower(locale.substr(0, locale.find_first_of("_.@"))); }

// Appends text for a JSON string: quotes, backslashes and control characters escaped.
void AppendJsonText(std::string* out, const std::string& text)
{
    // Reading the bytes as unsigned keeps UTF-8 sequences intact: a byte such as 0xC3 is above
    // 0x20 and is copied as it is. As a signed char it would be negative and end up in the control
    // character branch.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out->push_back('\\');
            out->push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out->append(escaped);
        } else {
            out->push_back(static_cast<char>(c));
        }
    }
}

// Formats into a stack buffer first and goes to the heap only for long results. The values are
// passed on to snprintf unchanged, so each must match its conversion in the format, and a
// std::string must not be passed.
std::string Format(const char* format, auto... values)
{
    char buffer[256];
    int length = std::snprintf(buffer, sizeof buffer, format, values...);
    // snprintf gives a negative length on an encoding error, which becomes an empty text here.
    if (length < 0)
        return std::string();
    // The returned length leaves out the terminator, so the comparison is strict: 255 characters
    // fit the buffer, while 256 would have been cut and need the second pass.
    if (static_cast<size_t>(length) < sizeof buffer)
        return std::string(buffer, static_cast<size_t>(length));
    // One byte more than the text, because snprintf also writes a terminator; the resize below
    // takes that byte off again so that size() is the true length.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, values...);
    text.resize(static_cast<size_t>(length));
    return text;
}

// Logs why, then reports the failure without ending the game.
void FailOpenUrl(const char* logLine)
{
    // The line goes in as an argument and not as the format, so a percent sign in it would be
    // printed literally.
    dbg_csol->Output("%s", logLine);
    RuntimeError_Report("Could not launch openUrl", false);
}

// --- Device-mouse built-ins ---------------------------------------------------------------

void CheckButtonWith(bool (*query)(int, int), RValue& result, RValue* args)
{
    // Shared by the three button built-ins. Both arguments are read even when no query is
    // installed, so args must hold two values; the registration table declares that count. A null
    // query gives 0.0, the same answer as a button that is not active.
    int device = OBGI32(args, 0);
    int button = OBGI32(args, 1);
    RValue_SetReal(&result, query && query(device, button) ? 1.0 : 0.0);
}

// The query is taken from g_mouse at each call and not at registration, so queries installed or
// replaced later take effect at once. The same holds for the handlers below.
void F_DeviceMouseCheckButton(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CheckButtonWith(g_mouse.checkButton, result, args);
}

void F_DeviceMouseCheckButtonPressed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CheckButtonWith(g_mouse.checkButtonPressed, result, args);
}

void F_DeviceMouseCheckButtonReleased(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CheckButtonWith(g_mouse.checkButtonReleased, result, args);
}

void F_DeviceMouseX(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The device index is passed on unchecked; its range is for the installed query to judge.
    int device = OBGI32(args, 0);
    RValue_SetReal(&result, g_mouse.roomX ? g_mouse.roomX(device) : 0.0);
}

void F_DeviceMouseY(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int device = OBGI32(args, 0);
    RValue_SetReal(&result, g_mouse.roomY ? g_mouse.roomY(device) : 0.0);
}

} // namespace

const char* Platform_GetOSTypeName(int type)
{
    // Both ends are tested because the type is a signed int; a negative value would index before
    // the table.
    return type >= 0 && type < kOSTypeCount ? kOSTypeNames[type] : "?";
}

// --- URLs ------------------------------------------------------------------------------------

std::string Platform_NormaliseUrl(const std::string& url)
{
    std::string text = url;
    // Backslashes go first so that doubled ones, now "//", are also collapsed by the loop below.
    std::replace(text.begin(), text.end(), '\\', '/');
    size_t at = 0;
    while ((at = text.find("//", at)) != std::string::npos) {
        if (at > 0 && text[at - 1] == ':')
            ++at;
        else
            text.erase(at, 1);
    }
    return text;
}

bool Platform_IsOpenableUrl(const std::string& url)
{
    for (size_t i = 0; i < url.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        // One control character anywhere refuses the whole URL; nothing is stripped or repaired.
        if (c < 0x20 || c == 0x7f)
            return false;
        // C1 controls U+0080..U+009F are 0xC2 0x80..0x9F in UTF-8.
        if (c == 0xc2 && i + 1 < url.size() && static_cast<unsigned char>(url[i + 1]) <= 0x9f &&
            static_cast<unsigned char>(url[i + 1]) >= 0x80)
            return false;
    }
    // The scheme is whatever stands before the first colon, so text without one, such as a bare
    // host name or a relative path, is refused.
    size_t colon = url.find(':');
    if (colon == std::string::npos)
        return false;
    std::string scheme = ToLower(url.substr(0, colon));
    // A list of what is allowed: other schemes, "file" for instance, are refused, as is an empty
    // scheme from a URL that starts with a colon.
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

bool Platform_LaunchUrl(const char* url, const char** why)
{
    // A null URL is treated as empty text, which has no colon and is therefore refused. The check
    // below runs on the normalised text, the very string the opener receives, so keep this order.
    const std::string text = Platform_NormaliseUrl(url ? url : "");
    if (!Platform_IsOpenableUrl(text)) {
        *why = "OpenURL: Refused a URL that is not http, https or mailto, or holds control characters.\n";
        // *why is written only on the two failing paths and points to a string literal, so it
        // needs no freeing. On success it is left untouched.
        return false;
    }
    if (!HostProcess_Spawn(kUrlOpener, {text})) {
        *why = "OpenURL: Failed to start xdg-open.\n";
        return false;
    }
    return true;
}

double OpenURL(const char* url)
{
    // The sense of the result flips here: Platform_LaunchUrl gives true for success, while this
    // gives 0.0 for success and 1.0 for failure.
    const char* why = nullptr;
    if (Platform_LaunchUrl(url, &why))
        return 0.0;
    FailOpenUrl(why);
    return 1.0;
}

// --- OS, locale, machine -------------------------------------------------------------------------

double Platform_GetOSVersion()
{
    int major = 0, minor = 0;
    if (!HostSystem_OSVersion(&major, &minor))
        return -1.0;
    // Packs the version as high and low 16-bit parts: 5.15 gives 5 * 65536 + 15 = 327695.
    // Converting to double first keeps a large major number from overflowing an int.
    return static_cast<double>(major) * 65536.0 + minor;
}

int Platform_LocaleLanguageId(const std::string& locale)
{
    // Drops country, encoding and modifier, so "da_DK.UTF-8" is looked up as "da" and gives 0x06.
    std::string language = LocaleLanguage(locale);
    // The comparison is with lower-case names because LocaleLanguage has already folded the case;
    // "C.UTF-8" also arrives here as "c".
    if (language == "c" || language == "posix")
        return 0x09;
    for (const LanguageEntry& entry : kLocaleLanguages)
        if (language == entry.code)
            return entry.id;
    // No kLanguages row has the id -1, so Platform_LanguageCode turns this into "--".
    return -1;
}

const char* Platform_LanguageCode(int primaryLanguageId)
{
    // The code that comes back can differ from the locale's own language: "sr_RS" has the id 0x1a,
    // whose first row here is "hr". Some ids that kLocaleLanguages knows have no row at all, so
    // "fa" (0x29) ends as "--".
    for (const LanguageEntry& entry : kLanguages)
        if (entry.id == primaryLanguageId)
            return entry.code;
    return "--";
}

std::string Platform_LocaleRegion(const std::string& locale)
{
    // An underscore counts only when it comes before the encoding or modifier: "en.UTF_8" has its
    // '.' at 2 and its '_' at 6, so it names no region.
    size_t underscore = locale.find('_');
    size_t end = locale.find_first_of(".@");
    if (underscore == std::string::npos || (end != std::string::npos && end < underscore))
        return std::string();
    // For "sr_RS@latin" the underscore is at 2 and the end at 5, so 5 - 2 - 1 = 2 characters are
    // taken from 3, giving "RS". The case is kept, unlike in the language part.
    return locale.substr(underscore + 1, end == std::string::npos ? std::string::npos : end - underscore - 1);
}

const char* Platform_GetLanguage()
{
    // The result points to a string literal in the table or to "--", so callers may keep it and
    // must not free it.
    return Platform_LanguageCode(Platform_LocaleLanguageId(HostSystem_LocaleName()));
}

std::string Platform_GetRegion() { return Platform_LocaleRegion(HostSystem_LocaleName()); }

float Platform_GetDpiX()
{
    float x = 0.0f, y = 0.0f;
    // The two axes are judged separately: a display that reports only one usable value keeps it,
    // and the other axis falls back to the default.
    return HostSystem_DisplayDpi(&x, &y) && x > 0.0f ? x : kDefaultDpi;
}

float Platform_GetDpiY()
{
    float x = 0.0f, y = 0.0f;
    return HostSystem_DisplayDpi(&x, &y) && y > 0.0f ? y : kDefaultDpi;
}

bool Platform_IsNetworkConnected() { return HostSystem_IsNetworkConnected(); }

std::string Platform_CheckMachineId(const std::string& text)
{
    // The length must be exactly 32, so an id with a trailing line break or with dashes is
    // rejected whole. Letter case is neither checked nor changed.
    bool valid = text.size() == 32 &&
                 std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
    return valid ? text : std::string(kNoMachineId);
}

std::string Platform_GetMachineId()
{
    std::optional<std::string> id = HostSystem_MachineId();
    // A missing id and a malformed one give the same text, so callers cannot tell the two cases
    // apart.
    return id ? Platform_CheckMachineId(*id) : std::string(kNoMachineId);
}

// --- Graphics adapters, system description -----------------------------------------------------------

std::vector<PlatformAdapter> Platform_GetAdapters()
{
    std::vector<PlatformAdapter> adapters;
    std::vector<Host::DisplayInfo> displays = HostSystem_Displays();
    for (size_t i = 0; i < displays.size(); ++i) {
        // A fresh record per display; the fields not set below keep the zeros from their
        // initialisers.
        PlatformAdapter adapter;
        adapter.description = displays[i].name;
        // Device names count from 1, while the map keys made in Platform_OSInfoEntries count from
        // 0, so "DISPLAY1" belongs to "video_adapter_0_...".
        adapter.deviceName = Format("DISPLAY%d", static_cast<int>(i) + 1);
        adapter.width = displays[i].width;
        adapter.height = displays[i].height;
        adapter.format = displays[i].bitsPerPixel;
        adapter.refreshRate = displays[i].refreshRate;
        adapters.push_back(adapter);
    }
    return adapters;
}

void Platform_SetMapMaker(PlatformMapMaker maker) { g_mapMaker = maker; }

std::vector<PlatformMapEntry> Platform_OSInfoEntries(const std::vector<PlatformAdapter>& adapters)
{
    std::vector<PlatformMapEntry> entries;
    for (size_t n = 0; n < adapters.size(); ++n) {
        const PlatformAdapter& adapter = adapters[n];
        int i = static_cast<int>(n);
        const uint8_t* g = adapter.guid;
        // The first three GUID fields are stored low byte first, so the bytes 78 56 34 12 print as
        // 12345678. The casts come before the shifts because a uint8_t promotes to int, and a high
        // byte shifted by 24 would reach the sign bit.
        uint32_t data1 = uint32_t(g[0]) | uint32_t(g[1]) << 8 | uint32_t(g[2]) << 16 | uint32_t(g[3]) << 24;
        unsigned data2 = unsigned(g[4]) | unsigned(g[5]) << 8;
        unsigned data3 = unsigned(g[6]) | unsigned(g[7]) << 8;
        // The last eight bytes are printed in stored order, with no swapping. An adapter whose
        // GUID was never filled in gives a text of zeros in the same layout.
        std::string guid = Format("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3, g[8],
                                  g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
        // In a text entry the 0.0 is only a filler, since isText tells the map maker which of the
        // two values counts. The numeric entries below leave the text empty instead.
        entries.push_back({Format("video_adapter_%d_name", i), 0.0, true, adapter.description});
        entries.push_back({Format("video_adapter_%d_device_name", i), 0.0, true, adapter.deviceName});
        entries.push_back(
            {Format("video_adapter_%d_driver_version_high", i), double(adapter.driverVersionHigh), false, {}});
        entries.push_back(
            {Format("video_adapter_%d_driver_version_low", i), double(adapter.driverVersionLow), false, {}});
        entries.push_back({Format("video_adapter_%d_device_identifier", i), 0.0, true, guid});
    }
    return entries;
}

int Platform_GetOSInfo()
{
    // Tested before the displays are queried, so without a map maker no work is done. With one
    // installed but no display, it is still called, with an empty list.
    if (!g_mapMaker)
        return -1;
    return g_mapMaker(Platform_OSInfoEntries(Platform_GetAdapters()));
}

PlatformSystemFacts Platform_GatherSystemFacts()
{
    PlatformSystemFacts facts;
    Host::CpuInfo cpu = HostSystem_CpuInfo();
    facts.cpuName = cpu.modelName;
    facts.cores = cpu.cores;
    facts.logical = cpu.logical;
    facts.os64 = HostSystem_Is64BitOS();
    uint64_t total = 0, available = 0;
    // The total must be above zero because it is the divisor below. If the query fails, both
    // memory figures keep their defaults of 0.
    if (HostSystem_MemoryStatus(&total, &available) && total > 0) {
        facts.totalMemory = total;
        // The min keeps the unsigned subtraction from wrapping if more is reported available than
        // the total. Multiplying before dividing keeps the percentage in whole numbers, rounded
        // down: 1000 in total with 333 available gives 66700 / 1000 = 66.
        facts.memoryLoad = static_cast<int>((total - std::min(available, total)) * 100 / total);
    }
    facts.adapters = Platform_GetAdapters();
    return facts;
}

std::string Platform_FormatSystemInfoJson(const PlatformSystemFacts& facts)
{
    // The result is a run of members with no enclosing braces and a comma at the end, so it is a
    // fragment and not a complete JSON document.
    std::string json = "\"cpu\" : \"";
    AppendJsonText(&json, facts.cpuName);
    json += "\",";
    json += Format("\"cpuN\" : \"%d,%d\",", facts.cores, facts.logical);
    json += Format("\"w64\" : \"%s\",", facts.os64 ? "64" : "32");
    // The cast makes the argument match %llx, because uint64_t is unsigned long on 64-bit Linux.
    // The value is a quoted hexadecimal text padded to 16 digits.
    json += Format("\"phyM\" : \"0x%016llx\",", static_cast<unsigned long long>(facts.totalMemory));
    json += Format("\"ldM\" : \"%d\",", facts.memoryLoad);
    // Opens one string value that holds the adapter count and then a group per adapter; its
    // closing quote is added after the loop. A single 1920 by 1080 display with 32 bits at 60 Hz
    // gives "1,(1920,1080,32,60,'name',0x00000000,)".
    json += Format("\"mon\" : \"%d,", static_cast<int>(facts.adapters.size()));
    for (auto it = facts.adapters.rbegin(); it != facts.adapters.rend(); ++it) {
        json += Format("(%d,%d,%d,%d,'", it->width, it->height, it->format, it->refreshRate);
        // Display names come from the host and may hold quotes or backslashes that would end the
        // JSON string early, so they go through the escaper and not through Format.
        AppendJsonText(&json, it->description);
        json += Format("',0x%08x,)", it->videoMemory);
    }
    json += "\",";
    return json;
}

std::string Platform_GetSystemInfoJson() { return Platform_FormatSystemInfoJson(Platform_GatherSystemFacts()); }

int Platform_CountBits(uint32_t mask) { return std::popcount(mask); }

// Both pointers are written without a test, so the caller must pass two valid ones.
void Platform_GetProcessorCounts(int* cores, int* logical)
{
    Host::CpuInfo cpu = HostSystem_CpuInfo();
    *cores = cpu.cores;
    *logical = cpu.logical;
}

// --- Window, device, player ------------------------------------------------------------------------

double Platform_GetBrowserWidth()
{
    // Starting from zero makes the result 0 when the window call writes nothing.
    int width = 0, height = 0;
    HostWindow_GetSize(&width, &height);
    return width;
}

double Platform_GetBrowserHeight()
{
    int width = 0, height = 0;
    HostWindow_GetSize(&width, &height);
    return height;
}

int Platform_GetDevice() { return -1; }
const char* Platform_GetPlayerName() { return "player"; }
bool Platform_NeedsByteSwap() { return false; }

void Platform_SetServicesStateClearer(void (*clearer)()) { g_servicesStateClearer = clearer; }

void Platform_ClearServicesState()
{
    // Does nothing until a clearer is installed, so this may be called at any point of start-up or
    // shutdown.
    if (g_servicesStateClearer)
        g_servicesStateClearer();
}

// --- Hooks of services this platform lacks -------------------------------------------------------------

int Platform_ShopLeaveRating(const char*, const char*, const char*, const char*) { return 0; }
// The hooks from here on ignore their arguments, so null pointers are harmless to them. They keep
// their signatures so that callers need no special case for this platform.
int Platform_AchievementLoginStatus() { return 0; }
int Platform_EnableAds(int, int, int) { return 0; }
int Platform_AdsDisable(int) { return 0; }
int Platform_AdsGetDisplayWidth(int) { return 0; }
int Platform_AdsGetDisplayHeight(int) { return 0; }
int Platform_GetCPUDetails() { return 0; }
bool Platform_AchievementSendQueued(int, const char*, int32_t) { return false; }
bool Platform_AchievementSendQueuedEvent(int, const char*, float) { return false; }
int Platform_FacebookInit() { return 0; }
int Platform_FacebookLogin(int, int) { return 0; }
int Platform_FacebookGraphRequest(const char*, const char*, int, int) { return 0; }
int Platform_FacebookDialog(const char*, int, int) { return 0; }
int Platform_FacebookPostMessage(const char*, const char*, const char*, const char*, const char*, const char*,
                                 const char*)
{
    return 0;
}
int Platform_FacebookSendInvite(const char*, const char*, const char*, const char*, int) { return 0; }
int Platform_FacebookLogout() { return 0; }
// This text and the two after it are literals that must not be freed, unlike the block from
// Platform_OpenfeintAcceptChallenge.
const char* Platform_FacebookUserId() { return ""; }
const char* Platform_FacebookAccessToken() { return ""; }
const char* Platform_FacebookStatus() { return "IDLE"; }

char* Platform_OpenfeintAcceptChallenge()
{
    // One byte is just enough for the terminator of an empty text. It is allocated anew on each
    // call, because the caller owns the result and frees it through the memory manager.
    return static_cast<char*>(MemoryManager::Alloc(1, __FILE__, __LINE__, true));
}

void Platform_ServicesTick() {}
void Platform_ServicesRegister() {}
void Platform_AdsSetup(const char*) {}
void Platform_AdsMove(int, int, int) {}
void Platform_AdsEvent(const char*) {}
void Platform_AdsEventPreload(const char*) {}
void Platform_AchievementPost(const char*, float) {}
void Platform_AchievementPostScore(const char*, int32_t) {}
void Platform_AchievementIncrement(const char*, float) {}
void Platform_AchievementMapAchievement(const char*, const char*) {}
void Platform_AchievementMapLeaderboard(const char*, const char*, int) {}
void Platform_AchievementShow(int, const char*) {}
void Platform_AchievementShowChallengeNotifications(int, int, int) {}
void Platform_AchievementSendChallenge(const char*, const char*, int, int, const char*) {}
void Platform_AchievementLoadLeaderboard(const char*, int, int, int) {}
void Platform_AchievementGetPic(const char*) {}
void Platform_AchievementEvent(const char*) {}
void Platform_AchievementGetInfo(const char*) {}
void Platform_OpenfeintSendChallenge(const char*, const char*, const char*) {}
void Platform_OpenfeintSendInvite(const char*) {}
void Platform_OpenfeintSendSocial(const char*, const char*, const char*) {}
void Platform_OpenfeintSetUrl(const char*) {}
void Platform_OpenfeintSendResult(int, const char*) {}
void Platform_PowerSaveEnable(bool) {}
void Platform_AnalyticsEvent(const char*) {}
// The pairs are never read, so the count and the pointer need not agree here.
void Platform_AnalyticsEventExt(const char*, int, const PlatformAnalyticsPair*) {}
void Platform_LockOrientation(int) {}
// The handler is dropped, not called, so neither cloud function ever signals completion; a caller
// must not wait for one.
void Platform_CloudSave(const char*, const char*, PlatformCloudHandler) {}
void Platform_CloudSynchronise(PlatformCloudHandler) {}

// --- Device-mouse built-ins ----------------------------------------------------------------------------

void Platform_SetMouseQueries(const PlatformMouseQueries& queries) { g_mouse = queries; }

void Platform_RegisterFunctions()
{
    struct Registration {
        const char* name;
        const char* alias;
        BuiltinHandler handler;
        // Must cover the argument indexes the handler reads: the button handlers read 0 and 1, the
        // position handlers only 0.
        int argumentCount;
    };
    const Registration registrations[] = {
        {"device_mouse_check_button", "Ombra_MouseCheckButton", F_DeviceMouseCheckButton, 2},
        {"device_mouse_check_button_pressed", "Ombra_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2},
        {"device_mouse_check_button_released", "Ombra_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased,
         2},
        {"device_mouse_x", "Ombra_MouseX", F_DeviceMouseX, 1},
        {"device_mouse_y", "Ombra_MouseY", F_DeviceMouseY, 1},
    };
    // Both names get the same handler and count, so a built-in and its alias cannot drift apart.
    // The table is local, but the names in it are string literals that outlive this call.
    for (const Registration& r : registrations) {
        Function_Add(r.name, r.handler, r.argumentCount, 0);
        Function_Add(r.alias, r.handler, r.argumentCount, 0);
    }
}
