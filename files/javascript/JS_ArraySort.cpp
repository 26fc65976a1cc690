// Array.prototype.sort and the callback-driven methods (every, some, forEach,
// map, filter, reduce, reduceRight) over an Array object's element store.
//
// sort works on a copy of the elements (each holding its own references) and
// writes the order back at the end, so a comparison function that pushes to,
// shrinks or empties the array cannot make it read or write outside the
// store. Its quicksort partitions three ways around the middle element and
// falls back to heapsort when it nests too deep, so equal values, sorted runs
// and inconsistent comparison functions all finish in n log n comparisons.
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/Code_GCContext.h"
#include "files/javascript/JS_Array.h"
#include "files/javascript/JS_ArrayMethods.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Method.h"
#include "files/javascript/JS_Object.h"
#include "files/javascript/JS_ToObject.h"

namespace {

// Results of a comparison besides -1, 0 and 1.
constexpr int kAbortException = -4;  // an exception is pending
constexpr int kAbortConversion = -5; // a value had no text, or the function could not be called

int StatusToCode(int status) { return status == JS_NOT_CONVERTIBLE ? kAbortConversion : status == JS_EXCEPTION ? kAbortException : 0; }

bool Aborted(int c) { return c == kAbortException || c == kAbortConversion; }

// One element being sorted, with its text when the default order is used.
struct SortItem {
    RValue value;
    std::string text;
};

class Sorter {
public:
    explicit Sorter(const RValue* function) : function_(function) {}

    // Sorts the items; 0, or the abort code that stopped it.
    int Sort(std::vector<SortItem>& items)
    {
        if (items.size() < 2)
            return 0;
        int depth = 2;
        for (size_t n = items.size(); n > 1; n >>= 1)
            depth += 2;
        return QuickSort(items.data(), 0, int64_t(items.size()) - 1, depth);
    }

private:
    int Compare(const SortItem& a, const SortItem& b)
    {
        if (function_ == nullptr) {
            // Undefined values gather at the end (two of them compare as 1).
            if (RValue_Kind(&a.value) == KIND_UNDEFINED)
                return 1;
            if (RValue_Kind(&b.value) == KIND_UNDEFINED)
                return -1;
            const int c = std::strcmp(a.text.c_str(), b.text.c_str());
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        RValue args[2] = {a.value, b.value};
        RValue answer;
        RValue_SetUndefined(&answer);
        const int status = JS_CallValue(nullptr, &answer, function_, 2, args);
        const double d = JS_NumberOf(&answer);
        RValue_Free(&answer);
        if (status == 1)
            return kAbortConversion;
        if (status == 2)
            return kAbortException;
        const int32_t v = Real_ToInt32Trunc(d);
        return v < 0 ? -1 : (v > 0 ? 1 : 0);
    }

    int QuickSort(SortItem* v, int64_t lo, int64_t hi, int depth)
    {
        while (lo < hi) {
            if (depth-- == 0)
                return HeapSort(v + lo, hi - lo + 1);
            std::swap(v[lo], v[lo + (hi - lo) / 2]);
            // v[lo] is the pivot until the end: [lo+1, lt) less, [lt, i) equal, (gt, hi] greater.
            int64_t lt = lo + 1, i = lo + 1, gt = hi;
            while (i <= gt) {
                const int c = Compare(v[i], v[lo]);
                if (Aborted(c))
                    return c;
                if (c < 0)
                    std::swap(v[lt++], v[i++]);
                else if (c > 0)
                    std::swap(v[i], v[gt--]);
                else
                    ++i;
            }
            std::swap(v[lo], v[lt - 1]);
            const int64_t lessEnd = lt - 2, greaterStart = gt + 1;
            // The smaller side nests, the larger one loops.
            if (lessEnd - lo < hi - greaterStart) {
                if (const int r = QuickSort(v, lo, lessEnd, depth); r != 0)
                    return r;
                lo = greaterStart;
            } else {
                if (const int r = QuickSort(v, greaterStart, hi, depth); r != 0)
                    return r;
                hi = lessEnd;
            }
        }
        return 0;
    }

    int SiftDown(SortItem* v, int64_t root, int64_t n)
    {
        for (int64_t child; (child = 2 * root + 1) < n; root = child) {
            if (child + 1 < n) {
                const int c = Compare(v[child], v[child + 1]);
                if (Aborted(c))
                    return c;
                if (c < 0)
                    ++child;
            }
            const int c = Compare(v[root], v[child]);
            if (Aborted(c))
                return c;
            if (c >= 0)
                break;
            std::swap(v[root], v[child]);
        }
        return 0;
    }

    int HeapSort(SortItem* v, int64_t n)
    {
        for (int64_t i = n / 2 - 1; i >= 0; --i)
            if (const int r = SiftDown(v, i, n); r != 0)
                return r;
        for (int64_t end = n - 1; end > 0; --end) {
            std::swap(v[0], v[end]);
            if (const int r = SiftDown(v, 0, end); r != 0)
                return r;
        }
        return 0;
    }

    const RValue* function_;
};

// this's element store (null when this is no Array object).
OBObjectBase* StoreOfThis(CInstance* self) { return JS_Array_StoreOf(JS_ObjectOf(self)); }

// The value in slot i of the array's store as it is now: null for a hole or
// an index the store no longer holds.
const RValue* SlotNow(OBObjectBase* array, uint32_t i)
{
    OBObjectBase* store = JS_Array_StoreOf(array);
    if (store == nullptr || i >= uint32_t(store->slotCount) || i >= uint32_t(store->slotCapacity))
        return nullptr;
    const RValue* slot = &store->slots[i];
    return JS_IsSet(slot) ? slot : nullptr;
}

struct Messages {
    const char* notCallable;
    const char* typeError;
};
#define JS_ARRAY_MESSAGES(method)                                                                                      \
    Messages                                                                                                           \
    {                                                                                                                  \
        "Could not call comparison function from Array.prototype." method,                                             \
            "Type error occurred in function called by Array.prototype." method                                        \
    }

// Calls the callback with the arguments; false when the method must stop.
bool CallBack(const RValue* callback, OBObjectBase* thisObject, RValue* answer, int argc, RValue* args, const Messages& m)
{
    RValue_SetUndefined(answer);
    const int status = JS_CallValue(thisObject, answer, callback, argc, args);
    if (status == 1)
        JS_ThrowTypeError(m.typeError);
    return status == 0;
}

enum class Each { Every, Some, ForEach, Map, Filter };

template <Each kind> void Iterate(RValue& result, CInstance* self, int argc, RValue* args, const Messages& m)
{
    OBObjectBase* array = JS_ObjectOf(self);
    OBObjectBase* store = StoreOfThis(self);
    const uint32_t n = store != nullptr ? uint32_t(store->slotCount) : 0;
    const RValue* callback = JS_Arg(argc, args, 0);
    if (argc < 1 || !JS_IsCallable(callback)) {
        JS_ThrowTypeError(m.notCallable);
        return;
    }
    OBObjectBase* thisObject = argc > 1 ? JS_ObjectIn(&args[1]) : nullptr;
    RValue made;
    RValue_SetUndefined(&made);
    OBObjectBase* a = nullptr;
    if (kind == Each::Map || kind == Each::Filter) {
        JS_Array_Create(made, nullptr, nullptr, 0, nullptr);
        a = JS_ObjectIn(&made);
    }
    GCContextStack_PopScope context(a);
    for (uint32_t i = 0; i < n; ++i) {
        const RValue* slot = SlotNow(array, i);
        if (slot == nullptr) {
            if (kind == Each::Map) {
                RValue hole;
                JS_SetUnset(&hole);
                JS_ElementStore_Set(JS_ElementStore(a), i, &hole);
            }
            continue;
        }
        RValue callArgs[3], answer;
        RValue_Copy(&callArgs[0], slot);
        RValue_SetReal(&callArgs[1], i);
        JS_SetObject(&callArgs[2], array);
        const bool called = CallBack(callback, thisObject, &answer, 3, callArgs, m);
        if (called && kind == Each::Filter && JS_ToBoolean(&answer)) {
            const RValue* now = SlotNow(array, i);
            JS_Array_Append(a, now != nullptr ? now : &callArgs[0]);
        }
        RValue_Free(&callArgs[0]);
        if (called && kind == Each::Map)
            JS_ElementStore_Set(JS_ElementStore(a), i, &answer);
        const bool truth = called && JS_ToBoolean(&answer);
        RValue_Free(&answer);
        if (!called) {
            RValue_Free(&made);
            return;
        }
        if ((kind == Each::Every && !truth) || (kind == Each::Some && truth)) {
            JS_ResultBool(result, kind == Each::Some);
            return;
        }
    }
    if (kind == Each::Every || kind == Each::Some) {
        JS_ResultBool(result, kind == Each::Every);
    } else if (kind == Each::ForEach) {
        JS_ResultUndefined(result);
    } else {
        RValue_Free(&result);
        result = made;
    }
}

template <bool Right> void Reduce(RValue& result, CInstance* self, int argc, RValue* args, const Messages& m)
{
    OBObjectBase* array = JS_ObjectOf(self);
    OBObjectBase* store = StoreOfThis(self);
    const int64_t n = store != nullptr ? store->slotCount : 0;
    const RValue* callback = JS_Arg(argc, args, 0);
    if (argc < 1 || !JS_IsCallable(callback)) {
        JS_ThrowTypeError(m.notCallable);
        return;
    }
    RValue accumulator;
    JS_SetUnset(&accumulator);
    int64_t i = Right ? n - 1 : 0;
    if (argc >= 2) {
        RValue_Copy(&accumulator, &args[1]);
    } else if (n > 0) {
        if (const RValue* first = SlotNow(array, uint32_t(i)))
            RValue_Copy(&accumulator, first);
        i += Right ? -1 : 1;
    }
    for (; Right ? i >= 0 : i < n; i += Right ? -1 : 1) {
        const RValue* slot = SlotNow(array, uint32_t(i));
        if (slot == nullptr)
            continue;
        RValue callArgs[4], answer;
        callArgs[0] = accumulator;
        RValue_Copy(&callArgs[1], slot);
        RValue_SetReal(&callArgs[2], double(i));
        JS_SetObject(&callArgs[3], array);
        const bool called = CallBack(callback, nullptr, &answer, 4, callArgs, m);
        RValue_Free(&callArgs[1]);
        RValue_Free(&accumulator);
        accumulator = answer;
        if (!called) {
            RValue_Free(&accumulator);
            return;
        }
    }
    RValue_Free(&result);
    result = accumulator;
}

} // namespace

void JS_Array_sort(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    const RValue* function = nullptr;
    if (argc >= 1) {
        if (!JS_IsCallable(&args[0])) {
            JS_ThrowTypeError("Could not call comparison function from Array.prototype.sort");
            return;
        }
        function = &args[0];
    }
    OBObjectBase* array = JS_ObjectOf(self);
    OBObjectBase* store = StoreOfThis(self);
    const uint32_t n = store != nullptr ? uint32_t(store->slotCount) : 0;
    std::vector<SortItem> items(n);
    for (uint32_t i = 0; i < n; ++i)
        RValue_Copy(&items[i].value, &store->slots[i]);
    int r = 0;
    if (function == nullptr) {
        // The default order compares texts: each element is converted once.
        for (uint32_t i = 0; i < n && r == 0; ++i) {
            if (RValue_Kind(&items[i].value) == KIND_UNDEFINED)
                continue;
            RValue text;
            RValue_SetUndefined(&text);
            r = StatusToCode(JS_ToString(&text, &items[i].value));
            if (const char* chars = RValue_GetStringText(&text))
                items[i].text = chars;
            RValue_Free(&text);
        }
    }
    if (r == 0)
        r = Sorter(function).Sort(items);
    // The order found so far goes back into the store as far as it still reaches.
    store = StoreOfThis(self);
    for (uint32_t i = 0; i < n; ++i) {
        if (store != nullptr && i < uint32_t(store->slotCount) && i < uint32_t(store->slotCapacity)) {
            RValue_Free(&store->slots[i]);
            store->slots[i] = items[i].value;
        } else {
            RValue_Free(&items[i].value);
        }
    }
    if (r == kAbortException)
        return;
    if (r == kAbortConversion) {
        JS_ThrowTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
        return;
    }
    RValue_Free(&result);
    JS_SetObject(&result, array);
}

void JS_Array_every(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Iterate<Each::Every>(result, self, argc, args, JS_ARRAY_MESSAGES("every"));
}
void JS_Array_some(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Iterate<Each::Some>(result, self, argc, args, JS_ARRAY_MESSAGES("some"));
}
void JS_Array_forEach(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Iterate<Each::ForEach>(result, self, argc, args, JS_ARRAY_MESSAGES("forEach"));
}
void JS_Array_map(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Iterate<Each::Map>(result, self, argc, args, JS_ARRAY_MESSAGES("map"));
}
void JS_Array_filter(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Iterate<Each::Filter>(result, self, argc, args, JS_ARRAY_MESSAGES("filter"));
}
void JS_Array_reduce(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Reduce<false>(result, self, argc, args, JS_ARRAY_MESSAGES("reduce"));
}
void JS_Array_reduceRight(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Reduce<true>(result, self, argc, args, JS_ARRAY_MESSAGES("reduceRight"));
}
