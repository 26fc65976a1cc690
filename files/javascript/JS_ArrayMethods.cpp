// Array.prototype's methods. The generic ones (join, toLocaleString, pop,
// push beyond its fast path, reverse, shift, slice, splice) work through the
// property operations on any object, naming elements by "%u"; the store ones
// (indexOf, lastIndexOf, unshift, push of one value onto an Array object)
// index an Array object's element store directly.
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Code/Code_GCContext.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Support/TextBuilder.h"
#include "files/javascript/JS_Array.h"
#include "files/javascript/JS_ArrayMethods.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Method.h"
#include "files/javascript/JS_Object.h"
#include "files/javascript/JS_ObjectCtor.h"
#include "files/javascript/JS_Operators.h"
#include "files/javascript/JS_ToObject.h"

namespace {

// The decimal property name of an index. 24 bytes hold the 20 digits of the largest 64-bit number
// and the terminator. Used as a temporary, its text lives until the call it is passed to returns.
struct Name {
    explicit Name(uint64_t index) { std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(index)); }
    char text[24];
};

// Decides whether Push and Concat may use the element store. The prototype made in JS_InitArray
// has the class name "[[Array]]" and so does not count as an array.
bool IsArray(const OBObjectBase* object)
{
    return object != nullptr && object->className != nullptr && std::strcmp(object->className, "Array") == 0;
}

// "length" as an unsigned 32-bit number.
uint32_t LengthOf(OBObjectBase* object)
{
    RValue length;
    RValue_SetUndefined(&length);
    JS_Get(object, &length, "length");
    const uint32_t n = OBGU32(&length, 0);
    RValue_Free(&length);
    return n;
}

// "length" of the object a generic method walks name by name; false when an
// exception is pending or, after RangeError "Unable to resize array", when it
// is more than an Array object holds (one call on an object whose "length" is
// 4294967295 would otherwise walk four billion names).
bool WalkedLength(OBObjectBase* object, uint32_t* len)
{
    *len = LengthOf(object);
    // Asked first because reading "length" can itself raise an exception, after which the number
    // means nothing.
    if (JS_Unwinding())
        return false;
    if (*len <= JS_MOST_ELEMENTS)
        return true;
    JS_ThrowRangeError("Unable to resize array");
    return false;
}

// Takes a double because a push can pass 32 bits: one value pushed at length 4294967295 makes
// 4294967296.
void PutLength(OBObjectBase* object, double length)
{
    RValue v;
    RValue_SetReal(&v, length);
    JS_Put(object, &v, "length", false);
}

// The element (owned; unset when absent).
RValue GetElement(OBObjectBase* object, uint64_t index)
{
    RValue v;
    // Unset beforehand, so that callers can tell an absent element from one that holds undefined.
    // They free the value in either case.
    JS_SetUnset(&v);
    JS_Get(object, &v, Name(index).text);
    return v;
}

bool Present(OBObjectBase* object, uint64_t index)
{
    // Only looked at and not freed, unlike the value from GetElement. An element holding undefined
    // is present; a hole is not.
    RValue v;
    JS_GetProperty(object, &v, Name(index).text);
    return JS_IsSet(&v);
}

void PutElement(OBObjectBase* object, const RValue* value, uint64_t index) { JS_Put(object, value, Name(index).text, false); }

void DeleteElement(OBObjectBase* object, uint64_t index)
{
    RValue answer;
    RValue_SetUndefined(&answer);
    JS_DefaultDeleteProperty(object, &answer, Name(index).text, true);
}

// Moves element from (or its absence) to index to.
void MoveElement(OBObjectBase* object, uint64_t from, uint64_t to)
{
    // Deleting the target lets a hole travel like a value; otherwise the target would keep its old
    // element. The source stays in place, so callers delete what is left over at the end.
    if (Present(object, from)) {
        RValue v = GetElement(object, from);
        PutElement(object, &v, to);
        RValue_Free(&v);
    } else {
        DeleteElement(object, to);
    }
}

// this, or null after a TypeError when the method has no object.
OBObjectBase* ThisObject(CInstance* self)
{
    OBObjectBase* object = JS_ObjectOf(self);
    if (object == nullptr)
        JS_ThrowTypeError("NoMessage");
    return object;
}

// A negative position counts from the end (at least 0); others stop at len.
int64_t Relative(int32_t v, uint32_t len)
{
    // With len 5, -2 gives 3, -9 gives 0 and 9 gives 5. The 64-bit arithmetic keeps a large
    // unsigned len from turning negative.
    return v < 0 ? std::max<int64_t>(int64_t(len) + v, 0) : std::min<int64_t>(v, len);
}

void ToStringMethod(RValue& result, CInstance* self, CInstance* other, int, RValue*)
{
    OBObjectBase* object = ThisObject(self);
    if (object == nullptr)
        return;
    // join is looked up on the object at each call, so a script's own join also changes toString.
    // If it is not callable, the general object text is the answer.
    RValue join;
    RValue_SetUndefined(&join);
    JS_Get(object, &join, "join");
    if (!JS_IsCallable(&join))
        JS_Object_toString(result, self, other, 0, nullptr);
    else
        JS_CallValue(object, &result, &join, 0, nullptr);
    RValue_Free(&join);
}

// The text toLocaleString takes from one element (neither absent, undefined
// nor null): its own toLocaleString's answer; false when the method must stop.
bool LocaleText(const RValue* v, std::string* piece)
{
    piece->clear();
    RValue o;
    RValue_SetUndefined(&o);
    // Primitives need an object before toLocaleString can be looked up and called on them.
    if (F_JS_ToObject(&o, v) != JS_DONE) {
        JS_ThrowTypeError("Array.toLocaleString : toString on element caused exception");
        return false;
    }
    RValue f, answer;
    RValue_SetUndefined(&f);
    RValue_SetUndefined(&answer);
    JS_Get(JS_ObjectIn(&o), &f, "toLocaleString");
    bool ok = true;
    // Without a callable toLocaleString the element contributes an empty text, and the walk goes
    // on.
    if (JS_IsCallable(&f)) {
        ok = JS_CallValue(JS_ObjectIn(&o), &answer, &f, 0, nullptr) != 2;
        if (ok)
            piece->assign(ArgText(&answer, 0).c_str());
    }
    // Reached whether or not the call succeeded, so the three owned values are released either
    // way.
    RValue_Free(&answer);
    RValue_Free(&f);
    RValue_Free(&o);
    return ok;
}

// join and toLocaleString: the elements' texts between separators (the
// empty text when the whole would be too large for a string value).
void Join(RValue& result, CInstance* self, const std::string& separator, bool locale)
{
    OBObjectBase* object = ThisObject(self);
    uint32_t len = 0;
    if (object == nullptr || !WalkedLength(object, &len))
        return;
    std::string out, piece;
    bool previousAbsent = false;
    for (uint32_t k = 0; k < len; ++k) {
        // No separator follows an absent element, whereas undefined and null keep theirs: 1, hole,
        // 3 joins to "1,3", but 1, undefined, 3 joins to "1,,3".
        bool fits = k == 0 || previousAbsent || JS_AppendText(&out, separator);
        RValue v = GetElement(object, k);
        previousAbsent = !JS_IsSet(&v);
        const uint32_t kind = RValue_Kind(&v);
        bool ok = true;
        if (fits && !previousAbsent && kind != KIND_UNDEFINED && kind != KIND_NULL) {
            ok = locale ? LocaleText(&v, &piece) : JS_TextOf(&v, &piece, "Array.join : toString on element caused exception");
            // A failed conversion counts as fitting, so that it leaves through the return below
            // and is not mistaken for a text that grew too large.
            fits = !ok || JS_AppendText(&out, piece);
        }
        // Freed before the exits below. On a failed element the method returns without writing a
        // result.
        RValue_Free(&v);
        if (!ok || JS_Unwinding())
            return;
        if (!fits) {
            out.clear();
            break;
        }
    }
    JS_ResultText(result, out);
}

void JoinMethod(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string separator = ",";
    // A separator that is given is converted before the object's length is read, and a failed
    // conversion ends the call there.
    if (argc >= 1 && !JS_TextOf(&args[0], &separator, "Array.join : toString on seperator caused exception"))
        return;
    Join(result, self, separator, false);
}

void ToLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*) { Join(result, self, ",", true); }

void Concat(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    OBObjectBase* object = ThisObject(self);
    if (object == nullptr)
        return;
    RValue made;
    RValue_SetUndefined(&made);
    JS_Array_Create(made, nullptr, nullptr, 0, nullptr);
    OBObjectBase* a = JS_ObjectIn(&made);
    GCContextStack_PopScope context(a);
    // Round -1 stands for this, which is treated just like the arguments after it. item only
    // borrows its value and is never freed.
    for (int i = -1; i < argc; ++i) {
        RValue item;
        if (i < 0)
            JS_SetObject(&item, object);
        else
            item = args[i];
        // Array objects are spread into the new array; anything else is appended as its text.
        if (IsArray(JS_ObjectIn(&item))) {
            OBObjectBase* store = JS_ElementStore(item.pObj);
            const uint32_t count = store != nullptr ? uint32_t(store->slotCount) : 0;
            // Holes are skipped and later elements close up: 1, hole, 3 adds two elements.
            // Appending may move the new array's slots, but never those being read.
            for (uint32_t k = 0; k < count && k < uint32_t(store->slotCapacity); ++k)
                if (JS_IsSet(&store->slots[k]) && !JS_Array_Append(a, &store->slots[k])) {
                    // Leaving early drops the unfinished array and keeps result untouched.
                    RValue_Free(&made);
                    return;
                }
            continue;
        }
        RValue text;
        RValue_SetUndefined(&text);
        const int status = JS_ToString(&text, &item);
        if (status != JS_DONE) {
            RValue_Free(&made);
            // Only this status needs an exception raised here; with any other failure the method
            // just returns.
            if (status == JS_NOT_CONVERTIBLE)
                JS_ThrowTypeError("Array.concat : toString on element caused exception");
            return;
        }
        JS_Array_Append(a, &text);
        RValue_Free(&text);
    }
    RValue_Free(&result);
    // The new array is handed over without a copy, so made must not be freed after this.
    result = made;
}

void Pop(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    OBObjectBase* object = ThisObject(self);
    if (object == nullptr)
        return;
    // The limit of WalkedLength is not needed: only the last element is touched, however large the
    // length.
    const uint32_t len = LengthOf(object);
    JS_ResultUndefined(result);
    if (len == 0)
        return;
    RValue v = GetElement(object, len - 1);
    // A hole at the end is answered as undefined.
    if (!JS_IsSet(&v))
        RValue_SetUndefined(&v);
    // Ownership of the element passes to result, which holds only undefined at this point and so
    // has nothing to free.
    result = v;
    DeleteElement(object, len - 1);
    PutLength(object, len - 1);
}

void Push(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    OBObjectBase* object = ThisObject(self);
    if (object == nullptr)
        return;
    // The common case of one value goes straight to the store. After a refused append the
    // RangeError is pending and result stays as it was.
    if (IsArray(object) && argc == 1) {
        if (JS_Array_Append(object, &args[0]))
            JS_ResultNumber(result, JS_Array_Length(object));
        return;
    }
    // Kept as a double so that the position does not wrap at 32 bits. With length 3 and two
    // arguments, names "3" and "4" are written and the length becomes 5.
    double n = LengthOf(object);
    for (int i = 0; i < argc; ++i, ++n)
        PutElement(object, &args[i], uint64_t(n));
    JS_ResultNumber(result, n);
    PutLength(object, n);
}

void Reverse(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    OBObjectBase* object = ThisObject(self);
    uint32_t len = 0;
    if (object == nullptr || !WalkedLength(object, &len))
        return;
    // Pairs the ends inward: with 5 elements, 0 goes with 4 and 1 with 3, and the middle one
    // stays.
    for (uint32_t lower = 0; lower < len / 2 && !JS_Unwinding(); ++lower) {
        const uint32_t upper = len - lower - 1;
        // Both ends are examined and read before either is written, since the first write would
        // destroy the other value.
        const bool lowerPresent = Present(object, lower), upperPresent = Present(object, upper);
        RValue vLower = GetElement(object, lower), vUpper = GetElement(object, upper);
        // A value facing a hole changes places with it: it is written to the far end and its old
        // position is deleted. Two facing holes need no work.
        if (lowerPresent) {
            PutElement(object, &vLower, upper);
            if (upperPresent)
                PutElement(object, &vUpper, lower);
            else
                DeleteElement(object, lower);
        } else if (upperPresent) {
            PutElement(object, &vUpper, lower);
            DeleteElement(object, upper);
        }
        RValue_Free(&vLower);
        RValue_Free(&vUpper);
    }
    RValue_Free(&result);
    // The answer is the object itself, reordered in place, not a copy.
    JS_SetObject(&result, object);
}

void Shift(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    OBObjectBase* object = ThisObject(self);
    uint32_t len = 0;
    if (object == nullptr || !WalkedLength(object, &len))
        return;
    JS_ResultUndefined(result);
    if (len == 0) {
        // Unlike pop, an empty object still gets its length written, so one that had no "length"
        // has it as 0 afterwards.
        PutLength(object, 0);
        return;
    }
    RValue first = GetElement(object, 0);
    if (!JS_IsSet(&first))
        RValue_SetUndefined(&first);
    result = first;
    // Runs upward so that each element is read before its place is overwritten: of a, b, c, b
    // moves to 0 and c to 1. The old position 2 is then deleted and the length becomes 2.
    for (uint32_t k = 1; k < len && !JS_Unwinding(); ++k)
        MoveElement(object, k, k - 1);
    DeleteElement(object, len - 1);
    PutLength(object, len - 1);
}

// Copies the elements [from, from + count) of object into a new array at 0,
// 1, ...; an absent element is written as a hole, so holes stay holes.
void CopyRange(RValue& made, OBObjectBase* object, int64_t from, int64_t count)
{
    JS_Array_Create(made, nullptr, nullptr, 0, nullptr);
    OBObjectBase* a = JS_ObjectIn(&made);
    GCContextStack_PopScope context(a);
    // A count of zero or less leaves the new array empty; Slice relies on this when its end lies
    // before its start.
    for (int64_t n = 0; n < count && !JS_Unwinding(); ++n) {
        RValue v, key;
        if (Present(object, uint64_t(from + n)))
            v = GetElement(object, uint64_t(from + n));
        else
            JS_SetUnset(&v);
        RValue_SetReal(&key, double(n));
        // Writing the unset value still raises the length, so a hole at the end of the range is
        // counted too. The store takes its own copy, hence the free below.
        JS_Array_PutIndex(a, &key, &v);
        RValue_Free(&v);
    }
}

void Slice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    OBObjectBase* object = ThisObject(self);
    uint32_t len = 0;
    if (object == nullptr || !WalkedLength(object, &len))
        return;
    // For 5 elements, slice(-2) gives s = 3 and e = 5, which copies elements 3 and 4; slice(3, 1)
    // gives a count of -2 and an empty array.
    const int64_t s = Relative(argc == 0 ? 0 : OBGI32(args, 0), len);
    const int64_t e = argc < 2 ? len : Relative(OBGI32(args, 1), len);
    RValue made;
    RValue_SetUndefined(&made);
    CopyRange(made, object, s, e - s);
    RValue_Free(&result);
    result = made;
}

void Splice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    OBObjectBase* object = ThisObject(self);
    uint32_t len = 0;
    if (object == nullptr || !WalkedLength(object, &len))
        return;
    // Without a start nothing is removed; without a count everything from the start is.
    const int64_t s = Relative(argc >= 1 ? OBGI32(args, 0) : int32_t(len), len);
    // The count is kept between 0 and what remains after the start: with 5 elements, start 3 and
    // count 9 remove 2.
    const int64_t dc = argc >= 2 ? std::min<int64_t>(std::max<int64_t>(OBGI32(args, 1), 0), len - s) : len - s;
    RValue made;
    RValue_SetUndefined(&made);
    // The removed elements are copied out before the moves below overwrite them.
    CopyRange(made, object, s, dc);
    RValue_Free(&result);
    result = made;
    const int64_t items = argc > 2 ? argc - 2 : 0;
    // Fewer items than removed elements: the tail moves down, lowest first. With len 5, s 1, dc 2
    // and one item, 3 goes to 2 and 4 to 3.
    if (items < dc) {
        for (int64_t k = s; k < int64_t(len) - dc && !JS_Unwinding(); ++k)
            MoveElement(object, uint64_t(k + dc), uint64_t(k + items));
        // Deletes the positions that the moved tail left behind, from the top; in the same example
        // that is index 4 alone.
        for (int64_t k = len; k > int64_t(len) - dc + items && !JS_Unwinding(); --k)
            DeleteElement(object, uint64_t(k - 1));
    } else if (items > dc) {
        // More items than removed elements: the tail moves up, highest first, so that no element
        // is overwritten before it is read. With len 5, s 1, dc 0 and two items, 4 goes to 6 first
        // and 1 to 3 last.
        for (int64_t k = int64_t(len) - dc; k > s && !JS_Unwinding(); --k)
            MoveElement(object, uint64_t(k + dc - 1), uint64_t(k + items - 1));
    }
    // The gap now has exactly the width of the items. When their number equals dc, neither branch
    // above moved anything.
    for (int64_t i = 0; i < items && !JS_Unwinding(); ++i)
        PutElement(object, &args[2 + i], uint64_t(s + i));
    // Written last and only without a pending exception: an interrupted splice leaves the old
    // length standing.
    if (!JS_Unwinding())
        PutLength(object, double(int64_t(len) - dc + items));
}

void Unshift(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    OBObjectBase* store = JS_Array_StoreOf(JS_ObjectOf(self));
    const uint32_t c = store != nullptr ? uint32_t(store->slotCount) : 0;
    // Computed before the checks, so an object without a store is left unchanged and the answer is
    // just the number of arguments.
    JS_ResultNumber(result, double(c) + (argc > 0 ? argc : 0));
    if (argc <= 0 || store == nullptr)
        return;
    GCContextStack_PopScope context(store);
    // Room must exist before the move below, which writes up to slot c + argc - 1. Reserving may
    // also move the block, so slots is read only afterwards.
    if (!JS_ElementStore_Reserve(store, uint64_t(c) + uint64_t(argc)))
        return;
    // The ranges can overlap, hence memmove: two values in front of three elements shift slots 0
    // to 2 to slots 2 to 4. The bits move without any copy or free.
    std::memmove(store->slots + argc, store->slots, sizeof(RValue) * c);
    for (int i = 0; i < argc; ++i) {
        // The first slots still show bits that now belong to the shifted elements, so they are
        // overwritten without RValue_Free; freeing them would release those values twice.
        RValue_Copy(&store->slots[i], &args[i]);
        store->slots[i].flags = args[i].flags;
    }
    store->slotCount = int32_t(c + uint32_t(argc));
}

void IndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    OBObjectBase* store = JS_Array_StoreOf(JS_ObjectOf(self));
    // Set first, so that each way out without a match answers -1.
    JS_ResultNumber(result, -1);
    const uint32_t c = store != nullptr ? uint32_t(store->slotCount) : 0;
    if (c == 0)
        return;
    const RValue* x = JS_Arg(argc, args, 0);
    // Holes are passed over, so a search for undefined finds only elements that really hold it.
    // Equality is strict: the text "1" does not match the number 1.
    for (uint32_t i = argc < 2 ? 0 : uint32_t(OBGI32(args, 1)); i < c && i < uint32_t(store->slotCapacity); ++i)
        if (JS_IsSet(&store->slots[i]) && JS_StrictEquals(&store->slots[i], x)) {
            JS_ResultNumber(result, i);
            return;
        }
}

void LastIndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    OBObjectBase* store = JS_Array_StoreOf(JS_ObjectOf(self));
    JS_ResultNumber(result, -1);
    const int64_t c = store != nullptr ? store->slotCount : 0;
    if (c == 0)
        return;
    const RValue* x = JS_Arg(argc, args, 0);
    // A start past the end is cut to the last element. The index is signed so that the loop can
    // step below 0 and stop, where an unsigned one would wrap.
    for (int64_t i = argc < 2 ? c - 1 : std::min<int64_t>(OBGI32(args, 1), c - 1); i >= 0; --i)
        if (i < store->slotCapacity && JS_IsSet(&store->slots[i]) && JS_StrictEquals(&store->slots[i], x)) {
            JS_ResultNumber(result, double(i));
            return;
        }
}

} // namespace

void JS_AddArrayMethods(OBObjectBase* prototype)
{
    // A new method needs one row here: its script name, its handler and the length passed to
    // JS_NewBuiltinFunction.
    const struct {
        const char* name;
        BuiltinHandler handler;
        int length;
    } methods[] = {
        {"toString", ToStringMethod, 0},
        {"toLocaleString", ToLocaleString, 0},
        {"concat", Concat, 1},
        {"join", JoinMethod, 0},
        {"pop", Pop, 0},
        {"push", Push, 1},
        {"reverse", Reverse, 0},
        {"shift", Shift, 0},
        {"slice", Slice, 2},
        {"sort", JS_Array_sort, 1},
        {"splice", Splice, 2},
        {"unshift", Unshift, 1},
        {"indexOf", IndexOf, 1},
        {"lastIndexOf", LastIndexOf, 1},
        {"every", JS_Array_every, 1},
        {"some", JS_Array_some, 1},
        {"forEach", JS_Array_forEach, 1},
        {"map", JS_Array_map, 1},
        {"filter", JS_Array_filter, 1},
        {"reduce", JS_Array_reduce, 1},
        {"reduceRight", JS_Array_reduceRight, 1},
    };
    for (const auto& m : methods)
        prototype->AddObject(m.name, JS_NewBuiltinFunction(m.handler, m.length, false), JS_CONFIGURABLE | JS_WRITABLE);
}

// Must run before the first array is made, because JS_Array_Create takes each array's prototype
// from g_JSLayer.arrayPrototype.
void JS_InitArray()
{
    OBObjectBase* prototype = JS_NewPlainObject();
    prototype->className = "[[Array]]";
    g_JSLayer.arrayPrototype = prototype;
    JS_AddArrayMethods(prototype);
    CScriptRef* function = JS_NewBuiltinFunction(JS_Array_Construct, 0, false);
    function->AddObject("isArray", JS_NewBuiltinFunction(JS_Array_isArray, 0, false), 0);
    // Call and construct share one handler, so Array(3) and new Array(3) both give three holes.
    function->construct = JS_Array_Construct;
    // The prototype and the function refer to each other: "constructor" leads to the function, and
    // its prototype slot leads back.
    prototype->AddObject("constructor", function, 0);
    if (RValue* slot = function->MemberCell(JS_PROTOTYPE_SLOT))
        JS_SetObject(slot, prototype);
    // Without a global object the prototype is still ready for literals; only the name Array is
    // not published to scripts.
    if (OBObjectBase* global = Variable_GlobalObject())
        global->AddObject("Array", function, 0);
}
