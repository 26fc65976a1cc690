#pragma once
// Value conversions, the argument getters of built-in functions, the text form
// of every value kind and the byte format in which values are saved.
//
// Converting reads a value without changing it, except that an array converts
// as its element 0, reached for writing (an array without one gains it; a
// shared array not owned by the value is first copied for it).
#include "Files/Base/LoadBudget.h"
#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_Value.h"

// --- Number parsing as scripts see it -------------------------------------------
// The C runtime the engine was written against reads decimal numbers only:
// hexadecimal ("0x1F"), "inf", "infinity" and "nan" read as nothing (glibc's
// strtod would accept them), and its long is 32 bits.

// Decimal strtod: leading white space, sign, digits with an optional point and
// an optional exponent. *end is the first byte not read (text when nothing was).
double Crt_StrToD(const char* text, const char** end);
// atof: Crt_StrToD without the end.
double Crt_Atof(const char* text);
// strtol base 10 with a 32-bit long: out-of-range values saturate.
int32_t Crt_StrToL32(const char* text);
// 64-bit strtoll in the given base (16 accepts a "0x" prefix): saturating.
int64_t Crt_StrToI64(const char* text, int base);

// --- Engine conversions ------------------------------------------------------------
// Unconvertible kinds raise "<prefix> argument incorrect type %d" (unset values
// "<prefix> argument is unset") and give 0 or false.
double RValue_ToReal(RValue* v);      // "REAL"
int32_t RValue_ToInt32(RValue* v);    // "I32"
int64_t RValue_ToInt64(RValue* v);    // "I64"
intptr_t RValue_ToPointer(RValue* v); // "PTR"
bool RValue_ToBool(RValue* v);        // "bool"

// --- Argument getters of built-in functions --------------------------------------
// Each reads args[index]; a kind it does not accept raises its message naming
// the running built-in, index + 1 and the kind's name, and gives the fallback.
double OBGR(RValue* args, int index);
float OBGF(RValue* args, int index);
int32_t OBGI32(RValue* args, int index);
uint32_t OBGU32(RValue* args, int index);
int64_t OBGI64(RValue* args, int index);
bool OBGB(RValue* args, int index);
intptr_t OBGPtr(RValue* args, int index);
// A string's own text (null without a holder: the caller must not free it);
// for a number, bool, object, int32 or int64 a new memory-manager text holding
// its text form, which the caller frees.
const char* OBGS(RValue* args, int index);

// --- Text form -----------------------------------------------------------------
// A growable text held in three variables: write position, start, capacity.
// Grows (memory manager) to the larger of twice the capacity and what is needed.
// A text form becomes a string value, so it holds at most TEXT_FORM_MAX_LENGTH
// bytes: an append past that raises "text too large to build" once per text
// form and is dropped, as is every later one of that text form.
constexpr size_t TEXT_FORM_MAX_LENGTH = STRING_MAX_BYTES;
void Text_AppendGrowing(char** cursor, char** start, size_t* capacity, const char* text);
// Appends the value's text: integral numbers "%lld", others "%.2f", "NaN";
// bools "0"/"1"; strings their text; "undefined"; "null" for a null object,
// else the object's toString; arrays as "{ { a,b },  }"; an unset value raises
// "STRING argument is unset". An array that is already being printed prints
// nothing further (so a self-containing array stops); arrays nested deeper
// than VALUE_MAX_SAVED_DEPTH raise "array nested too deeply to print" and
// print nothing below that depth.
void RValue_AppendAsText(char** cursor, char** start, size_t* capacity, const RValue* v);
// A new memory-manager text holding the value's text form.
char* RValue_TextForm(const RValue* v);
// The same, built in a block of initialSize bytes (grown as needed) that is
// then re-sized to the text; stored in *text. The caller frees it.
void Text_FromValue(const RValue* v, size_t initialSize, char** text);

// --- Serialisation ---------------------------------------------------------------
// The typed data values are saved through, with the byte layouts of the byte
// buffers' types: s32 (type 6), f64 (9), a text followed by a zero byte (11)
// and a 64-bit integer (12), all little-endian. The stream over byte buffers
// is CGameStateStream (Files/Run/Run_SaveStream.h).
class IValueStream {
public:
    virtual ~IValueStream() = default;
    virtual void WriteS32(int32_t value) = 0;
    virtual void WriteF64(double value) = 0;
    virtual void WriteU64(uint64_t value) = 0;
    virtual void WriteString(const char* text) = 0;
    // Reads fail (false, nothing consumed) when too few bytes are left.
    virtual bool ReadS32(int32_t* value) = 0;
    virtual bool ReadF64(double* value) = 0;
    virtual bool ReadU64(uint64_t* value) = 0;
    // A new memory-manager copy of the text; false when no zero byte ends it.
    virtual bool ReadString(char** text) = 0;
    virtual int64_t BytesLeft() const = 0;
    // The load budget of a stream whose whole input is one load (a saved
    // game), shared by every value read from it; null when each value read
    // gets its own budget of the bytes left.
    virtual LoadBudget* Budget() { return nullptr; }
};

// Writes the kind word (s32) and the payload: numbers and bools f64; strings
// their text (a string without text as the one-byte text 0x04); arrays the row
// count and, per row, its length and elements; pointers and int64 a 64-bit
// integer; int32 an s32; other kinds nothing. An array nested deeper than
// VALUE_MAX_SAVED_DEPTH (which could not be loaded) raises "array nested too
// deeply to save" and is written as an empty array.
void RValue_Serialise(const RValue* v, IValueStream* stream);
// Reads one value into an empty value. Counts and lengths larger than the bytes
// left, a text without its zero byte, nesting deeper than
// VALUE_MAX_SAVED_DEPTH, or blocks that together would take more than
// the load budget of the stream's bytes (Files/Base/LoadBudget.h)
// fail the load: false, and the value is undefined. A saved pointer restores
// as a null pointer.
bool RValue_Deserialise(RValue* v, IValueStream* stream);
// The deepest nesting of arrays any walk over a value goes: loading, saving
// and the text form.
constexpr int VALUE_MAX_SAVED_DEPTH = 4096;
