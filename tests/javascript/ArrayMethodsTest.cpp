// Array.prototype's methods: holes, the length rules, join, splice and the
// other generic methods, the store methods, sort (default order, comparison
// functions, ones that change the array) and the callback-driven methods.
#include "javascript/JSTestSupport.h"

#include <string>
#include <vector>

#include "files/javascript/JS_Array.h"

namespace {

class ArrayMethods : public JSTest {
public:
    // An array literal of the values (bits 7); unset values become holes.
    OBObjectBase* Arr(std::initializer_list<RValue> values)
    {
        std::vector<RValue> list(values);
        RValue array = Undefined();
        JS_NewArrayLiteral(array, nullptr, nullptr, int(list.size()), list.data());
        Keep(array);
        OBObjectBase* store = JS_ElementStore(array.pObj);
        for (size_t i = 0; i < list.size(); ++i)
            if (!JS_IsSet(&list[i]))
                JS_SetUnset(&store->slots[i]);
        return array.pObj;
    }
    // The elements as texts: "_" a hole, "u" undefined, numbers as %g.
    static std::string Show(OBObjectBase* array)
    {
        std::string out;
        OBObjectBase* store = JS_ElementStore(array);
        for (int i = 0; store != nullptr && i < store->slotCount; ++i) {
            const RValue& v = store->slots[i];
            out += i > 0 ? "," : "";
            if (!JS_IsSet(&v))
                out += "_";
            else if (RValue_Kind(&v) == KIND_UNDEFINED)
                out += "u";
            else if (RValue_Kind(&v) == KIND_STRING)
                out += "'" + Text(v) + "'";
            else {
                char text[32];
                std::snprintf(text, sizeof text, "%g", JS_NumberOf(&v));
                out += text;
            }
        }
        return out;
    }
    static std::string Show(const RValue& array) { return Show(JS_ObjectIn(&array)); }
    RValue Function(BuiltinHandler h) { return Obj(JS_NewBuiltinFunction(h, 2, false)); }
};

TEST_F(ArrayMethods, JoinSkipsTheSeparatorAfterAHole)
{
    EXPECT_EQ(Text(Call(Arr({Num(1), Unset(), Num(3)}), "join")), "1,3");
    EXPECT_EQ(Text(Call(Arr({Unset(), Num(2)}), "join")), "2");
    EXPECT_EQ(Text(Call(Arr({Num(1), Unset()}), "join")), "1,");
    EXPECT_EQ(Text(Call(Arr({Undefined(), Null()}), "join")), ",");
    EXPECT_EQ(Text(Call(Arr({Num(1), Num(2)}), "join", {Undefined()})), "1undefined2");
    EXPECT_EQ(Text(Call(Arr({Num(1), Str("a")}), "join", {Str("--")})), "1--a");
    EXPECT_EQ(Text(Call(Arr({Num(1), Num(2)}), "toString")), "1,2");
    EXPECT_EQ(Text(Call(Arr({}), "join")), "");
}

TEST_F(ArrayMethods, PushPopShiftUnshift)
{
    OBObjectBase* a = Arr({Num(1), Num(2)});
    EXPECT_EQ(Call(a, "push", {Num(3)}).val, 3);
    EXPECT_EQ(Call(a, "push", {Num(4), Num(5)}).val, 5);
    EXPECT_EQ(Show(a), "1,2,3,4,5");
    EXPECT_EQ(Call(a, "pop").val, 5);
    EXPECT_EQ(Call(a, "shift").val, 1);
    EXPECT_EQ(Show(a), "2,3,4");
    OBObjectBase* empty = Arr({});
    EXPECT_EQ(Kind(Call(empty, "pop")), KIND_UNDEFINED);
    EXPECT_EQ(Kind(Call(empty, "shift")), KIND_UNDEFINED);
    EXPECT_EQ(Get(empty, "length").val, 0);
    OBObjectBase* one = Arr({Num(1)});
    EXPECT_EQ(Call(one, "unshift", {Num(7), Num(8)}).val, 3);
    EXPECT_EQ(Show(one), "7,8,1");
    // The generic forms work on any object with a length.
    OBObjectBase* like = Literal({{"length", Num(1)}, {"0", Str("x")}});
    const auto method = [&](const char* name) { return Get(g_JSLayer.arrayPrototype, name); };
    EXPECT_EQ(CallFunction(like, method("push"), {Str("y"), Str("z")}).val, 3);
    EXPECT_EQ(Text(Get(like, "2")), "z");
    EXPECT_EQ(Text(CallFunction(like, method("join"), {Str("+")})), "x+y+z");
    EXPECT_EQ(Text(CallFunction(like, method("pop"))), "z");
    EXPECT_EQ(Get(like, "length").val, 2);
}

TEST_F(ArrayMethods, SliceSpliceConcatReverse)
{
    EXPECT_EQ(Show(Call(Arr({Str("a"), Str("b"), Str("c")}), "slice", {Num(1)})), "'b','c'");
    EXPECT_EQ(Show(Call(Arr({Str("a"), Str("b"), Str("c")}), "slice", {Num(-1)})), "'c'");
    EXPECT_EQ(Show(Call(Arr({Num(1), Unset(), Num(3)}), "slice", {Num(0)})), "1,_,3"); // holes stay holes
    OBObjectBase* abc = Arr({Str("a"), Str("b"), Str("c")});
    EXPECT_EQ(Show(Call(abc, "splice", {Num(1), Num(1)})), "'b'");
    EXPECT_EQ(Show(abc), "'a','c'");
    OBObjectBase* grow = Arr({Num(1), Num(2), Num(3)});
    EXPECT_EQ(Show(Call(grow, "splice", {Num(1), Num(0), Num(8), Num(9)})), "");
    EXPECT_EQ(Show(grow), "1,8,9,2,3");
    EXPECT_EQ(Show(Call(grow, "splice", {Num(-2), Num(5)})), "2,3");
    EXPECT_EQ(Show(grow), "1,8,9");
    EXPECT_EQ(Show(Call(grow, "splice", {Num(1)})), "8,9"); // without a count: to the end
    EXPECT_EQ(Show(grow), "1");
    EXPECT_EQ(Show(Call(Arr({Num(1), Unset(), Num(2)}), "concat", {Num(3)})), "1,2,'3'");
    EXPECT_EQ(Show(Call(Arr({Num(1)}), "concat", {Obj(Arr({Num(2), Num(3)}))})), "1,2,3");
    OBObjectBase* r = Arr({Num(1), Unset(), Num(3), Num(4)});
    EXPECT_EQ(Call(r, "reverse").pObj, r);
    EXPECT_EQ(Show(r), "4,3,u,1"); // the moved hole's place was deleted: undefined
}

TEST_F(ArrayMethods, IndexOfAndLastIndexOf)
{
    OBObjectBase* a = Arr({Num(1), Num(-0.0), Num(NAN), Str("1"), Num(1)});
    const struct {
        const char* method;
        RValue search;
        int argc;
        double from;
        double expected;
    } cases[] = {
        {"indexOf", Num(1), 1, 0, 0},       {"indexOf", Num(1), 2, 1, 4},     {"indexOf", Num(1), 2, -1, -1},
        {"indexOf", Num(NAN), 1, 0, -1},    {"indexOf", Num(0), 1, 0, 1},     {"indexOf", Str("1"), 1, 0, 3},
        {"lastIndexOf", Num(1), 1, 0, 4},   {"lastIndexOf", Num(1), 2, 99, 4}, {"lastIndexOf", Num(1), 2, 3, 0},
        {"lastIndexOf", Num(1), 2, -1, -1},
    };
    for (const auto& c : cases) {
        RValue args[] = {c.search, Num(c.from)};
        RValue f = Get(a, c.method), result = Undefined();
        JS_CallValue(a, &result, &f, c.argc, args);
        EXPECT_EQ(result.val, c.expected) << c.method << " from " << c.from;
    }
    EXPECT_EQ(Call(Arr({Unset()}), "indexOf", {Undefined()}).val, -1); // a hole equals nothing
}

TEST_F(ArrayMethods, LengthRulesAndTheArrayFunction)
{
    RValue array = Get(Global(), "Array");
    OBObjectBase* three = ObjectOf(CallFunction(nullptr, array, {Num(3)}));
    EXPECT_EQ(Show(three), "_,_,_");
    EXPECT_EQ(Show(ObjectOf(CallFunction(nullptr, array, {Str("3")}))), "'3'");
    OBObjectBase* a = Arr({Num(1), Num(2), Num(3), Num(4), Num(5)});
    RValue two = Num(2), five = Num(5);
    JS_Put(a, &two, "length", false);
    EXPECT_EQ(Show(a), "1,2");
    JS_Put(a, &five, "length", false);
    EXPECT_EQ(Show(a), "1,2,u,u,u");
    OBObjectBase* written = Arr({});
    JS_Put(written, &two, "5", false);
    EXPECT_EQ(Show(written), "u,u,u,u,u,2");
    EXPECT_EQ(Text(Call(written, "join")), ",,,,,2");
}

TEST_F(ArrayMethods, ArrayFunctionLengthsAndIndexNames)
{
    const RValue array = Get(Global(), "Array");
    // One number that is no unsigned 32-bit integer.
    for (double bad : {1.5, -1.0, 4294967296.0, double(NAN)}) {
        CallFunction(nullptr, array, {Num(bad)});
        EXPECT_EQ(TakeError(), Uncaught("RangeError: NoMessage")) << bad;
    }
    CallFunction(nullptr, array, {Num(4294967295.0)}); // valid, but more than a store holds
    EXPECT_EQ(TakeError(), Uncaught("RangeError: Unable to resize array"));
    const RValue isArray = Std("Array", "isArray");
    const struct {
        RValue value;
        bool expected;
    } arrays[] = {{Obj(g_JSLayer.arrayPrototype), false}, {Obj(Arr({})), true}, {Obj(Literal({})), false}, {Num(1), false}};
    for (const auto& c : arrays)
        EXPECT_EQ(CallFunction(nullptr, isArray, {c.value}).val, c.expected ? 1 : 0);
    EXPECT_EQ(CallFunction(nullptr, isArray).val, 0);
    // A literal of two elements: room for 8, elements listed (bits 7); the
    // Array function's and written elements are not (bits 6).
    OBObjectBase* literal = Arr({Num(1), Num(2)});
    EXPECT_EQ(JS_ElementStore(literal)->slotCapacity, 8);
    EXPECT_EQ(JS_ElementStore(literal)->slots[1].flags, JS_ATTRIBUTES);
    OBObjectBase* made = ObjectOf(CallFunction(nullptr, array, {Num(1), Num(2)}));
    EXPECT_EQ(JS_ElementStore(made)->slots[1].flags, JS_CONFIGURABLE | JS_WRITABLE);
    RValue seven = Num(7);
    JS_Put(literal, &seven, "2", false);
    EXPECT_EQ(JS_ElementStore(literal)->slots[2].flags, JS_CONFIGURABLE | JS_WRITABLE);
    // Names: "01" is all digits and reads element 1; "1e0" is a member name.
    const struct {
        const char* name;
        const char* expected; // "u" undefined, "p" found on the prototype, a number's text
    } names[] = {{"01", "2"}, {"1", "2"}, {"1e0", "m"}, {"7", "u"}, {"3", "p"}};
    OBObjectBase* holes = Arr({Num(1), Num(2), Num(7), Unset()});
    RValue member = Str("m");
    member.flags = JS_ATTRIBUTES;
    JS_DefineOwnProperty(holes, "1e0", &member, false);
    // A hole below the length consults the prototype chain; an index past the
    // length does not.
    RValue proto = Str("p");
    for (const char* index : {"3", "7"})
        JS_Put(g_JSLayer.arrayPrototype, &proto, index, false);
    for (const auto& n : names) {
        const RValue v = Get(holes, n.name);
        const std::string shown = Kind(v) == KIND_UNDEFINED ? "u" : AsText(v);
        EXPECT_EQ(shown, n.expected) << n.name;
    }
    // "length" 2 drops the elements past it and the room for them.
    OBObjectBase* five = Arr({Num(1), Num(2), Num(3), Num(4), Num(5)});
    RValue two = Num(2);
    JS_Put(five, &two, "length", false);
    EXPECT_EQ(JS_ElementStore(five)->slotCapacity, 2);
}

TEST_F(ArrayMethods, GenericMethodsRefuseLengthsNoArrayHolds)
{
    // An object whose "length" is 2^32 - 1: walking its names would take hours
    // (and join gigabytes); pop and push touch only the end.
    const char* const walking[] = {"join", "toLocaleString", "reverse", "shift", "slice", "splice"};
    for (const char* name : walking) {
        OBObjectBase* like = Literal({{"length", Num(4294967295.0)}});
        CallFunction(like, Get(g_JSLayer.arrayPrototype, name), {Num(0), Num(1)});
        EXPECT_EQ(TakeError(), Uncaught("RangeError: Unable to resize array")) << name;
    }
    OBObjectBase* like = Literal({{"length", Num(4294967295.0)}});
    EXPECT_EQ(Kind(CallFunction(like, Get(g_JSLayer.arrayPrototype, "pop"))), KIND_UNDEFINED);
    EXPECT_EQ(Get(like, "length").val, 4294967294.0);
    EXPECT_TRUE(Errors().empty());
}

// Comparison functions: ascending numbers, one that pushes onto the array it
// sorts, one that empties it, and one that answers 0.5 for every pair.
OBObjectBase* g_sorted = nullptr;
void Ascending(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, JS_NumberOf(&args[0]) - JS_NumberOf(&args[1]));
}
void Pushing(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue extra;
    RValue_SetReal(&extra, 99);
    for (int i = 0; i < 20; ++i)
        JS_Array_Append(g_sorted, &extra);
    RValue_SetReal(&result, JS_NumberOf(&args[0]) - JS_NumberOf(&args[1]));
}
void Emptying(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue zero;
    RValue_SetReal(&zero, 0);
    JS_Put(g_sorted, &zero, "length", false);
    RValue_SetReal(&result, -1);
}
void Half(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 0.5); }
void Throwing(RValue&, CInstance*, CInstance*, int, RValue*) { JS_ThrowRangeError("stop"); }

TEST_F(ArrayMethods, SortDefaultOrder)
{
    OBObjectBase* a = Arr({Num(10), Undefined(), Num(9), Str("B"), Str("a"), Unset(), Num(1)});
    EXPECT_EQ(Call(a, "sort").pObj, a);
    // Texts by bytes ("10" before "9"), a hole as "[[unknown]]", undefined last.
    EXPECT_EQ(Show(a), "1,10,9,'B',_,'a',u");
    Call(Arr({Num(1)}), "sort", {Undefined()});
    EXPECT_EQ(TakeError(), Uncaught("TypeError: Could not call comparison function from Array.prototype.sort"));
}

TEST_F(ArrayMethods, SortWithComparisonFunctions)
{
    std::vector<RValue> values;
    for (int i = 0; i < 300; ++i)
        values.push_back(Num((i * 7919) % 300));
    RValue made = Undefined();
    JS_NewArrayLiteral(made, nullptr, nullptr, int(values.size()), values.data());
    OBObjectBase* a = Keep(made).pObj;
    Call(a, "sort", {Function(Ascending)});
    OBObjectBase* store = JS_ElementStore(a);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(store->slots[i].val, i);
    // A comparison function that grows the array it sorts: the sorted
    // elements come back, the pushed ones stay after them.
    g_sorted = Arr({Num(3), Num(1), Num(2)});
    Call(g_sorted, "sort", {Function(Pushing)});
    EXPECT_EQ(Show(g_sorted).substr(0, 5), "1,2,3");
    EXPECT_GT(JS_Array_Length(g_sorted), 3u);
    // One that empties it: nothing is written outside the store.
    g_sorted = Arr({Num(3), Num(1), Num(2), Str("x")});
    Call(g_sorted, "sort", {Function(Emptying)});
    EXPECT_EQ(JS_Array_Length(g_sorted), 0u);
    // Everything equal: the same elements in some order.
    OBObjectBase* half = Arr({Num(1), Num(2), Num(3)});
    Call(half, "sort", {Function(Half)});
    EXPECT_EQ(JS_Array_Length(half), 3u);
    // A throwing comparison stops the sort; the exception reaches the caller.
    Call(Arr({Num(2), Num(1)}), "sort", {Function(Throwing)});
    EXPECT_EQ(TakeError(), Uncaught("RangeError: stop"));
}

TEST_F(ArrayMethods, SortOfManyEqualNumbersFinishes)
{
    std::vector<RValue> values(200000, Num(5));
    values[100] = Num(1);
    RValue made = Undefined();
    JS_NewArrayLiteral(made, nullptr, nullptr, int(values.size()), values.data());
    OBObjectBase* a = Keep(made).pObj;
    Call(a, "sort", {Function(Ascending)});
    EXPECT_EQ(JS_ElementStore(a)->slots[0].val, 1);
    EXPECT_EQ(JS_ElementStore(a)->slots[199999].val, 5);
    Call(a, "sort");
    EXPECT_EQ(JS_ElementStore(a)->slots[0].val, 1);
}

// Records each callback's arguments; answers whether the element is above 1.
std::vector<std::string> g_calls;
void Record(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string call;
    for (int i = 0; i < argc; ++i)
        call += (i ? " " : "") + (RValue_Kind(&args[i]) == KIND_OBJECT ? std::string("A") : std::to_string(int(JS_NumberOf(&args[i]))));
    g_calls.push_back(call);
    RValue_SetBool(&result, argc > 0 && JS_NumberOf(&args[0]) > 1);
}
void Sum(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, JS_NumberOf(&args[0]) + JS_NumberOf(&args[1]));
}

TEST_F(ArrayMethods, IterationSkipsHoles)
{
    OBObjectBase* a = Arr({Num(1), Unset(), Num(3)});
    g_calls.clear();
    EXPECT_EQ(Kind(Call(a, "forEach", {Function(Record)})), KIND_UNDEFINED);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1 0 A", "3 2 A"}));
    EXPECT_EQ(Show(Call(a, "map", {Function(Sum)})), "1,_,5");
    EXPECT_EQ(Show(Call(a, "filter", {Function(Record)})), "3");
    EXPECT_EQ(Call(a, "every", {Function(Record)}).val, 0);
    EXPECT_EQ(Call(a, "some", {Function(Record)}).val, 1);
    EXPECT_EQ(Call(Arr({}), "every", {Function(Record)}).val, 1);
    EXPECT_EQ(Call(Arr({}), "some", {Function(Record)}).val, 0);
    EXPECT_EQ(Call(Arr({Num(1), Num(2), Num(3)}), "reduce", {Function(Sum)}).val, 6);
    EXPECT_EQ(Call(Arr({Num(1), Num(2), Num(3)}), "reduceRight", {Function(Sum), Num(10)}).val, 16);
    g_calls.clear();
    EXPECT_EQ(Kind(Call(Arr({}), "reduce", {Function(Record)})), KIND_UNSET);
    EXPECT_TRUE(g_calls.empty());
    Call(a, "map");
    EXPECT_EQ(TakeError(), Uncaught("TypeError: Could not call comparison function from Array.prototype.map"));
    Call(a, "reduceRight", {Num(1)});
    EXPECT_EQ(TakeError(), Uncaught("TypeError: Could not call comparison function from Array.prototype.reduceRight"));
    // Elements pushed during the loop are not visited.
    g_sorted = Arr({Num(1), Num(2)});
    g_calls.clear();
    Call(g_sorted, "forEach", {Function(Pushing)});
    EXPECT_EQ(Show(g_sorted).substr(0, 3), "1,2");
}

} // namespace
