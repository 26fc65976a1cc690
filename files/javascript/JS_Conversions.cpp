/*
 * Converts tagged RValues to JavaScript numbers, strings, booleans, primitives and fixed-width
 * integers, and holds the character tests that number parsing needs. Each conversion switches on
 * the value's kind. When ToNumber or ToString meets an object, it first gets a primitive from the
 * object layer's hook and then runs itself again on that primitive. The integer conversions are
 * built on ToNumber, so they accept the same inputs. Status codes travel back up unchanged, and a
 * result is meaningful only with JS_DONE.
 */
#include "files/javascript/JS_Conversions.h"

#include <bit>
#include <cmath>
#include <cstring>

#include <utf8proc.h>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ValueConvert.h"
#include "files/javascript/JS_NumberText.h"

namespace {

const char kLowerDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char kUpperDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The list is not in strict alphabetical order (velmora_version stands before health,
// view_surface_id before view_camera), so the lookup has to stay a linear scan; a binary search
// would miss names.
const char* const kGlobalBuiltinNames[] = {
    "application_surface", "argument", "argument0", "argument1", "argument10", "argument11", "argument12",
    "argument13", "argument14", "argument15", "argument2", "argument3", "argument4", "argument5", "argument6",
    "argument7", "argument8", "argument9", "argument_count", "argument_relative", "async_load",
    "background_alpha", "background_blend", "background_color", "background_colour", "background_foreground",
    "background_height", "background_hspeed", "background_htiled", "background_index", "background_showcolor",
    "background_showcolour", "background_visible", "background_vspeed", "background_vtiled", "background_width",
    "background_x", "background_xscale", "background_y", "background_yscale", "browser_height", "browser_width",
    "caption_health", "caption_lives", "caption_score", "current_day", "current_hour", "current_minute",
    "current_month", "current_second", "current_time", "current_weekday", "current_year", "cursor_sprite",
    "debug_mode", "delta_time", "display_aa", "error_last", "error_occurred", "event_action", "event_number",
    "event_object", "event_type", "fps", "fps_real", "game_display_name", "game_id", "game_project_name",
    "game_save_id", "velmora_version", "health", "iap_data", "instance_count", "instance_id", "keyboard_key",
    "keyboard_lastchar", "keyboard_lastkey", "keyboard_string", "lives", "mouse_button", "mouse_lastbutton",
    "mouse_x", "mouse_y", "os_browser", "os_device", "os_type", "os_version", "pointer_invalid", "pointer_null",
    "program_directory", "room", "room_caption", "room_first", "room_height", "room_last", "room_persistent",
    "room_speed", "room_width", "score", "secure_mode", "show_health", "show_lives", "show_score",
    "temp_directory", "transition_color", "transition_kind", "transition_steps", "undefined", "view_angle",
    "view_current", "view_enabled", "view_hborder", "view_hport", "view_hspeed", "view_hview", "view_object",
    "view_surface_id", "view_camera", "view_vborder", "view_visible", "view_vspeed", "view_wport", "view_wview",
    "view_xport", "view_xview", "view_yport", "view_yview",
};

// Writes only the payload and the kind. It neither releases what result held nor touches its
// flags, so result must own nothing when it gets here.
void SetNumber(RValue* result, double d)
{
    result->val = d;
    result->kind = KIND_NUMBER;
}

// KIND_BOOL is left out on purpose of the callers: JS_ToString must give "true" rather than "1"
// for it.
bool IsNumberKind(uint32_t k)
{
    return k == KIND_NUMBER || k == KIND_INT32 || k == KIND_INT64;
}


// Steps the cursor over white space, stopping at the first other code point.
void SkipWhiteSpace(Utf8Cursor* cursor)
{
    for (;;) {
        // Decoding moves the cursor, so the position before each code point is kept and put back
        // once that code point proves not to be white space. At the end of the text c is 0 and the
        // cursor rests on the terminator.
        const char* at = cursor->current;
        uint32_t c = Utf8Cursor_Next(cursor);
        if (c == 0 || !JS_IsWhiteSpace(c & 0xFFFF)) {
            cursor->current = at;
            return;
        }
    }
}

// Null, empty and blank text give 0. Otherwise one number must fill the whole text between
// optional white space: " 0x1F " gives 31, while "12px" leaves "px" over and gives NaN.
double StringToNumber(const char* text)
{
    if (!text || !*text)
        return 0.0;
    Utf8Cursor cursor(text);
    SkipWhiteSpace(&cursor);
    const char* p = cursor.current;
    if (!*p)
        return 0.0;
    double result;
    const char c = *p;
    if (c == '0' && (p[1] == 'x' || p[1] == 'X')) {
        // At least one digit must follow the prefix, so "0x" alone is NaN. Reading p[2] stays
        // inside the text because p[1] is known not to be the terminator.
        if (!JS_IsRadixDigit(static_cast<unsigned char>(p[2]), 16))
            return JS_NaN();
        uint32_t acc = 0; // wraps as the 32-bit accumulator does
        p += 2;
        while (JS_IsRadixDigit(static_cast<unsigned char>(*p), 16))
            acc = acc * 16u + static_cast<uint32_t>(JS_RadixDigitValue(static_cast<unsigned char>(*p++), 16));
        // The 32 bits are read as signed: "0xFFFFFFFF" gives -1, and "0x100000001" wraps to 1.
        result = static_cast<int32_t>(acc);
    } else if (c == 'I') {
        if (std::strncmp(p, "Infinity", 8) != 0)
            return JS_NaN();
        result = INFINITY;
        p += 8;
    } else if ((c == '-' || c == '+') && std::strncmp(p + 1, "Infinity", 8) == 0) {
        // Tested before the general number branch, which also takes a leading sign. The 9
        // characters skipped are the sign and the eight letters.
        result = c == '-' ? -INFINITY : INFINITY;
        p += 9;
    } else if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+') {
        const char* end;
        result = Crt_StrToD(p, &end);
        p = end;
    } else {
        return JS_NaN();
    }
    cursor.current = p;
    SkipWhiteSpace(&cursor);
    // Anything but white space after the number makes the whole text NaN.
    return *cursor.current ? JS_NaN() : result;
}

// Converts through ToNumber into x; the status of a failed conversion.
int NumberFor(const RValue* value, double* x)
{
    // Preset to 0 because JS_ToNumber leaves its result unwritten when an object fails to convert
    // or the kind is one it doesn't handle; x is then 0. The flags are set separately since
    // SetNumber skips them.
    RValue tmp;
    SetNumber(&tmp, 0.0);
    tmp.flags = 0;
    int status = JS_ToNumber(&tmp, value);
    *x = RValue_Kind(&tmp) == KIND_NUMBER ? tmp.val : 0.0;
    RValue_Free(&tmp);
    return status;
}

} // namespace

double JS_NaN()
{
    // All exponent bits and all fraction bits are set with the sign clear, which is a quiet NaN.
    return std::bit_cast<double>(0x7FFFFFFFFFFFFFFFull);
}

// A null text gets length 0, but Utf8Cursor_Next reads through current without a check, so callers
// must rule out null first, as StringToNumber does.
Utf8Cursor::Utf8Cursor(const char* text)
    : start(text), current(text), length(text ? static_cast<int32_t>(std::strlen(text)) : 0)
{
}

// Decodes one code point of at most 16 bits and steps past the bytes it used. At the terminator it
// returns 0 and stays put, so calling it again there is harmless.
uint32_t Utf8Cursor_Next(Utf8Cursor* cursor)
{
    const auto* p = reinterpret_cast<const unsigned char*>(cursor->current);
    const uint32_t lead = p[0];
    if (lead == 0)
        return 0;
    uint32_t c;
    int used;
    if (lead < 0x80) {
        c = lead;
        used = 1;
    } else if ((lead & 0x20) == 0) {
        const uint32_t b1 = p[1];
        // Bytes C2 A0 give (2 << 6) + 0x20 = 0xA0.
        c = ((lead & 0x1F) << 6) + (b1 & 0x3F);
        // A terminator in place of the second byte is not counted as used, which keeps the cursor
        // from stepping over the end of the text.
        used = b1 ? 2 : 1;
    } else {
        const uint32_t b1 = p[1];
        // The third byte is read only if the second is not the terminator.
        const uint32_t b2 = b1 ? p[2] : 0;
        // The mask drops the marker bits of the lead byte: E2 80 A8 sums to 0xE2028 and leaves
        // 0x2028.
        c = ((lead << 12) + ((b1 & 0x3F) << 6) + (b2 & 0x3F)) & 0xFFFF;
        used = 1 + (b1 ? 1 : 0) + (b1 && b2 ? 1 : 0);
    }
    cursor->current += used;
    return c;
}

bool JS_IsWhiteSpace(uint32_t c)
{
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x2028:
        return true;
    default:
        break;
    }
    // Up to 0xA0 only the characters listed above count, so a control character such as 0x01 is
    // refused before its category is looked up. Beyond that the category decides: U+3000 passes as
    // a space separator and U+FEFF as a format character.
    if (c <= 0xA0 || c > 0x10FFFF)
        return false;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
        return true;
    default:
        return false;
    }
}

// A digit's value is its index in the tables, and radix limits how far the search goes: 'f' and
// 'F' give 15 in radix 16, but '8' gives -1 in radix 8. The bound of 36 keeps a larger radix
// inside the tables. A 0 character matches nothing, which is what ends the hex loop at the end of
// a text.
int JS_RadixDigitValue(int ch, int radix)
{
    for (int i = 0; i < radix && i < 36; ++i)
        if (ch == kLowerDigits[i] || ch == kUpperDigits[i])
            return i;
    return -1;
}

bool JS_IsRadixDigit(int ch, int radix)
{
    return JS_RadixDigitValue(ch, radix) >= 0;
}

bool JS_IsGlobalBuiltinName(const char* name)
{
    for (const char* entry : kGlobalBuiltinNames)
        if (std::strcmp(entry, name) == 0)
            return true;
    return false;
}

// Overwrites result without releasing it, so it must own nothing on entry. True gives 1, false and
// null give 0, undefined gives NaN.
int JS_ToNumber(RValue* result, const RValue* value)
{
    switch (RValue_Kind(value)) {
    case KIND_NUMBER:
    case KIND_BOOL:
        SetNumber(result, value->val);
        return JS_DONE;
    case KIND_INT32:
    case KIND_INT64:
        SetNumber(result, JS_NumberOf(value));
        return JS_DONE;
    case KIND_NULL:
        SetNumber(result, 0.0);
        return JS_DONE;
    case KIND_UNDEFINED:
        SetNumber(result, JS_NaN());
        return JS_DONE;
    case KIND_STRING:
        SetNumber(result, StringToNumber(RValue_GetStringText(value)));
        return JS_DONE;
    case KIND_OBJECT: {
        RValue primitive;
        RValue_SetUndefined(&primitive);
        // The hint is 0 here, where JS_ToString passes KIND_STRING; the hook receives it as given.
        int status = F_JS_ToPrimitive(&primitive, value, 0);
        if (status == JS_DONE)
            status = JS_ToNumber(result, &primitive);
        // Freed on success and failure alike, since the primitive may own a string.
        RValue_Free(&primitive);
        return status;
    }
    // Other kinds report JS_DONE yet leave result as it was, so callers need to preset it.
    default:
        return JS_DONE;
    }
}

int JS_ToString(RValue* result, const RValue* value)
{
    // The result is cleared before value's kind is read, so the two must be different RValues, and
    // anything result owned must be released beforehand. If an object fails to convert, result
    // stays unset.
    result->v64 = 0;
    result->kind = KIND_UNSET;
    const uint32_t k = RValue_Kind(value);
    if (IsNumberKind(k)) {
        const double x = JS_NumberOf(value);
        char text[256];
        // NaN, the infinities and zero are settled before JS_FormatNumber is reached. The zero
        // test also holds for -0, which therefore prints as "0" without a sign.
        if (std::isnan(x))
            RValue_SetString(result, "NaN");
        else if (std::isinf(x))
            RValue_SetString(result, x > 0 ? "Infinity" : "-Infinity");
        else if (x == 0)
            RValue_SetString(result, "0");
        else
            RValue_SetString(result, JS_FormatNumber(text, x, 0, sizeof text) ? text : "");
        return JS_DONE;
    }
    switch (k) {
    case KIND_STRING:
        RValue_Copy(result, value);
        return JS_DONE;
    case KIND_UNDEFINED:
        RValue_SetString(result, "undefined");
        return JS_DONE;
    case KIND_NULL:
        RValue_SetString(result, "null");
        return JS_DONE;
    case KIND_BOOL:
        RValue_SetString(result, value->val != 0 ? "true" : "false");
        return JS_DONE;
    case KIND_OBJECT: {
        RValue primitive;
        RValue_SetUndefined(&primitive);
        int status = F_JS_ToPrimitive(&primitive, value, KIND_STRING);
        if (status == JS_DONE)
            JS_ToString(result, &primitive);
        RValue_Free(&primitive);
        return status;
    }
    default:
        RValue_SetString(result, "[[unknown]]");
        return JS_DONE;
    }
}

// A string is true unless empty, so "0" and "false" are both true. Objects are true without asking
// the hook, so no conversion runs for them.
bool JS_ToBoolean(const RValue* value)
{
    const uint32_t k = RValue_Kind(value);
    if (IsNumberKind(k)) {
        const double x = JS_NumberOf(value);
        return !(x == 0 || std::isnan(x));
    }
    switch (k) {
    case KIND_STRING: {
        const char* text = RValue_GetStringText(value);
        return text && *text;
    }
    case KIND_OBJECT:
        return true;
    case KIND_BOOL:
        return value->val != 0;
    case KIND_UNDEFINED:
    case KIND_NULL:
        return false;
    default:
        RuntimeError("unhandled type (%d) for JS_ToBoolean", static_cast<int>(k));
        return false;
    }
}

// A primitive is assigned to result as it is, whatever the hint. Callers here set result to
// undefined first, so it holds a valid value on every path.
int F_JS_ToPrimitive(RValue* result, const RValue* value, int hint)
{
    const uint32_t k = RValue_Kind(value);
    switch (k) {
    case KIND_NUMBER:
    case KIND_STRING:
    case KIND_UNDEFINED:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_NULL:
    case KIND_BOOL:
        RValue_Assign(result, value);
        return JS_DONE;
    case KIND_OBJECT:
        {
            // Objects convert through the object layer's [[DefaultValue]].
            const RValueObjectHooks& hooks = RValue_ObjectHooks();
            // A null object pointer or an unset hook is reported as not convertible; otherwise the
            // hook's own status is handed back.
            if (value->pObj == nullptr || hooks.defaultValue == nullptr)
                return JS_NOT_CONVERTIBLE;
            return hooks.defaultValue(value->pObj, result, hint);
        }
    default:
        RuntimeError("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(k));
        return JS_NOT_CONVERTIBLE;
    }
}

// The status of the conversion is dropped: a value that cannot be converted counts as 0, the same
// as NaN. Zero and the infinities are returned with their sign.
double JS_ToInteger(const RValue* value)
{
    double x;
    NumberFor(value, &x);
    if (std::isnan(x))
        return 0.0;
    if (std::isinf(x) || x == 0)
        return x;
    // Flooring the magnitude and restoring the sign truncates toward zero: -3.7 becomes 3.7, then
    // 3, then -3. A plain floor would give -4.
    return std::copysign(std::floor(std::fabs(x)), x);
}

namespace {
// The number truncated toward zero and taken modulo 2^bits of the integer
// type (two's complement for a signed one): non-finite and zero give 0.
template <class Integer>
int ToModular(RValue* result, const RValue* value)
{
    double x;
    int status = NumberFor(value, &x);
    // On failure result is left untouched, so the caller must look at the status before using it.
    if (status != JS_DONE)
        return status;
    if (!std::isfinite(x) || x == 0) {
        SetNumber(result, 0.0);
        return JS_DONE;
    }
    // Narrowing the 64-bit pattern keeps just the low bits: for uint16_t, 65537 gives 1 and -1
    // gives 65535; for int32_t, 4294967295 gives -1. The result is stored as a double again.
    SetNumber(result, static_cast<Integer>(static_cast<uint64_t>(Real_ToInt64Trunc(x))));
    return JS_DONE;
}
} // namespace

int JS_ToInt32(RValue* result, const RValue* value) { return ToModular<int32_t>(result, value); }

int JS_ToUint32(RValue* result, const RValue* value) { return ToModular<uint32_t>(result, value); }

int JS_ToUint16(RValue* result, const RValue* value) { return ToModular<uint16_t>(result, value); }

bool JS_IsGenericDescriptor(const RValue* value)
{
    return RValue_Kind(value) == KIND_UNSET;
}

// Accepts the same kinds that F_JS_ToPrimitive passes through unchanged, so the two lists must be
// kept in step. An unset value is not a primitive here.
bool JS_IsPrimitive(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case KIND_NUMBER:
    case KIND_STRING:
    case KIND_UNDEFINED:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_NULL:
    case KIND_BOOL:
        return true;
    default:
        return false;
    }
}

// Picks the field that the kind stores its number in and converts nothing: for a string or an
// object, val is returned without meaning, so the kind should be checked first. A 64-bit integer
// beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
double JS_NumberOf(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case KIND_INT32:
        return v->v32;
    case KIND_INT64:
        return static_cast<double>(v->v64);
    default:
        return v->val;
    }
}
