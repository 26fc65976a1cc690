// Property enumeration (for-in loops, key listings, JSON objects) and the
// layer's start: the global object, the built-ins object and the hook built-ins.
#include "javascript/JSTestSupport.h"

#include <algorithm>
#include <cmath>
#include <json-c/json.h>
#include <string>

#include "Files/Code/Code_Constant.h"
#include "files/javascript/JS_Array.h"
#include "files/javascript/JS_Enumerate.h"
#include "files/javascript/JS_Operators.h"

namespace {

using Enumeration = JSTest;
using GlobalObject = JSTest;

// Every key a for-in loop over the value lists, in order.
std::vector<std::string> ForIn(const RValue& v)
{
    RValue loop = JSTest::Undefined();
    // The layer takes its arguments through a pointer to non-const values, so the loop is started
    // from a local copy.
    RValue value = v;
    JS_ForInIteratorBegin(loop, nullptr, nullptr, 1, &value);
    std::vector<std::string> keys;
    // The limit turns a loop that never ends into a wrong key list instead of a hanging test.
    for (int guard = 0; guard < 1000; ++guard) {
        RValue key = JSTest::Undefined();
        JS_ForInIteratorGetNext(key, nullptr, nullptr, 1, &loop);
        // The end of the loop is reported by a key that is not a string.
        if (RValue_Kind(&key) != KIND_STRING)
            break;
        keys.push_back(JSTest::Text(key));
        // Text has already made its own string, so the key can be released before the next step.
        RValue_Free(&key);
    }
    JS_ForInIteratorDelete(loop, nullptr, nullptr, 1, &loop);
    return keys;
}

// The keys of an iterator with the given settings.
std::vector<std::string> Keys(OBObjectBase* o, uint32_t mask, bool prototypes, bool internal)
{
    // The mask selects by attribute bits: 1 asks for enumerable members, and 0 filters nothing, so
    // members such as an array's length are listed as well.
    ForInIterator it(o, mask, prototypes, internal);
    std::vector<std::string> keys;
    RValue key;
    while (it.Next(&key)) {
        keys.push_back(JSTest::Text(key));
        RValue_Free(&key);
    }
    return keys;
}

bool Has(const std::vector<std::string>& keys, const std::string& key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

TEST_F(Enumeration, OwnMembersThenElementsThenUnshadowedPrototypeMembers)
{
    // The three names cover the cases: inherited exists only here, shadowed has another value in
    // the object (2 against 5), and same has the value 3 in both.
    OBObjectBase* base = Literal({{"inherited", Num(1)}, {"shadowed", Num(2)}, {"same", Num(3)}});
    OBObjectBase* o = Literal({{"own", Num(4)}, {"shadowed", Num(5)}, {"same", Num(3)}});
    o->prototype = base;
    std::vector<std::string> keys = ForIn(Obj(o));
    // Three own keys plus inherited and the second same make five. This is asserted because the
    // checks below index up to keys[4].
    ASSERT_EQ(keys.size(), 5u) << testing::PrintToString(keys);
    // Own keys first (in member order), then the prototype's.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(keys[i] == "own" || keys[i] == "shadowed" || keys[i] == "same") << keys[i];
    // The order within one object is left open, so the last two keys are checked as a pair in
    // either order.
    EXPECT_TRUE(Has({keys[3], keys[4]}, "inherited"));
    // The prototype's member of the same value is not shadowed: it comes twice.
    EXPECT_TRUE(Has({keys[3], keys[4]}, "same"));
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "shadowed"), 1);
    // Object.prototype's methods are not enumerable.
    EXPECT_FALSE(Has(keys, "toString"));
}

TEST_F(Enumeration, ElementsOfTheStoreFollowTheMembers)
{
    RValue args[] = {Str("a"), Str("b"), Str("c")};
    RValue literal = Undefined();
    JS_NewArrayLiteral(literal, nullptr, nullptr, 3, args);
    Keep(literal);
    EXPECT_EQ(ForIn(literal), (std::vector<std::string>{"0", "1", "2"}));
    // Elements written by the Array function are not enumerable.
    RValue constructed = Undefined();
    JS_Array_Construct(constructed, nullptr, nullptr, 3, args);
    Keep(constructed);
    EXPECT_TRUE(ForIn(constructed).empty());
    // With mask 0 the elements that the for-in loop passed over appear, and so does length.
    std::vector<std::string> all = Keys(constructed.pObj, 0, false, false);
    // At least length and three elements are needed before the last three keys can be taken from
    // the end.
    ASSERT_GE(all.size(), 4u);
    EXPECT_TRUE(Has(all, "length"));
    EXPECT_EQ(std::vector<std::string>(all.end() - 3, all.end()), (std::vector<std::string>{"0", "1", "2"}));
    // A primitive is enumerated through its wrapper: a String object's index placeholders.
    EXPECT_EQ(ForIn(Str("xy")), (std::vector<std::string>{"0", "1"}));
}

TEST_F(Enumeration, InternalNamesOnlyWhenAskedFor)
{
    // A name counts as internal when it has the form [[...]]; the opening brackets alone are an
    // ordinary name.
    OBObjectBase* o = Literal({{"[[Hidden]]", Num(1)}, {"[[", Num(2)}, {"shown", Num(3)}});
    std::vector<std::string> normal = Keys(o, 1, false, false);
    EXPECT_FALSE(Has(normal, "[[Hidden]]"));
    EXPECT_TRUE(Has(normal, "[["));
    EXPECT_TRUE(Has(normal, "shown"));
    EXPECT_TRUE(Has(Keys(o, 1, false, true), "[[Hidden]]"));
}

TEST_F(Enumeration, AnObjectWithoutMemberSlotsListsNothing)
{
    OBObjectBase* o = OBObjectBase::Alloc(0, KIND_UNSET, false);
    // The member is enumerable and the listing below uses mask 0, so the empty result comes from
    // the missing member slots and not from a filter.
    o->AddReal("x", 1, JS_ATTRIBUTES);
    EXPECT_TRUE(Keys(o, 0, false, false).empty());
}

TEST_F(Enumeration, LoopsSurviveChangesAndRefuseForgedHandles)
{
    OBObjectBase* o = Literal({{"a", Num(1)}, {"b", Num(2)}, {"c", Num(3)}});
    RValue loop = Undefined(), value = Obj(o);
    JS_ForInIteratorBegin(loop, nullptr, nullptr, 1, &value);
    RValue key = Undefined();
    JS_ForInIteratorGetNext(key, nullptr, nullptr, 1, &loop);
    Keep(key);
    // Members deleted and added while the loop runs: it ends without trouble.
    RValue answer;
    // The loop has handed out only its first key, so at least one of the deleted names was still
    // ahead of it.
    JS_DeleteProperty(o, &answer, "b", false);
    JS_DeleteProperty(o, &answer, "c", false);
    for (int i = 0; i < 40; ++i) {
        RValue v = Num(i);
        JS_Put(o, &v, ("added" + std::to_string(i)).c_str(), false);
    }
    // After the deletions and the 40 additions the object has far fewer than 100 names, so
    // reaching 100 would mean that the loop does not end.
    int more = 0;
    for (; more < 100; ++more) {
        RValue next = Undefined();
        JS_ForInIteratorGetNext(next, nullptr, nullptr, 1, &loop);
        if (Kind(next) != KIND_STRING)
            break;
        RValue_Free(&next);
    }
    EXPECT_LT(more, 100);
    // A loop collected between steps keeps its object alive.
    GC_Collect();
    EXPECT_EQ(JS_ForInLoop_Find(&loop) != nullptr, true);
    // The copy carries the same handle. It stays behind as a stale one when the loop is deleted
    // through the original.
    RValue copy = loop;
    JS_ForInIteratorDelete(loop, nullptr, nullptr, 1, &loop);
    JS_ForInIteratorDelete(copy, nullptr, nullptr, 1, &copy); // a second delete of a copy does nothing
    // The count is back at zero, so the second delete neither released another loop nor took the
    // count below zero.
    EXPECT_EQ(JS_ForInLoop_Count(), 0);
    EXPECT_TRUE(Errors().empty());
    RValue stale = Undefined();
    // Stepping with the deleted handle must end in an error. TakeError also clears it, which the
    // later check for no errors relies on.
    JS_ForInIteratorGetNext(stale, nullptr, nullptr, 1, &copy);
    EXPECT_EQ(TakeError(), "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point");
    RValue forged = Undefined();
    // The kind is right but the value was never given out by a begin call, so the handle has to be
    // refused rather than followed.
    forged.kind = KIND_ITERATOR;
    forged.v64 = 0x12345678;
    JS_ForInIteratorGetNext(stale, nullptr, nullptr, 1, &forged);
    EXPECT_FALSE(TakeError().empty());
    RValue notIterator = Num(1);
    JS_ForInIteratorDelete(stale, nullptr, nullptr, 1, &notIterator);
    EXPECT_FALSE(TakeError().empty());
    // Deleting undefined is accepted silently, unlike deleting the number above.
    RValue undefined = Undefined();
    JS_ForInIteratorDelete(stale, nullptr, nullptr, 1, &undefined);
    EXPECT_TRUE(Errors().empty());
}

// The callback JS_ObjectToJson uses for each member's value: numbers become JSON doubles and
// everything else becomes its text.
json_object* ConvertNumbers(const RValue* v)
{
    return RValue_Kind(v) == KIND_NUMBER ? json_object_new_double(v->val) : json_object_new_string(JSTest::Text(*v).c_str());
}

TEST_F(Enumeration, ObjectsToJsonListEnumerableOwnMembers)
{
    OBObjectBase* base = Literal({{"inherited", Num(1)}});
    OBObjectBase* o = Literal({{"n", Num(2)}, {"s", Str("t")}});
    o->prototype = base;
    RValue hidden = Num(3);
    // Without any attribute bits the member is not enumerable. The result therefore holds n and s
    // only, without hidden and without the prototype's inherited.
    hidden.flags = 0;
    JS_DefineOwnProperty(o, "hidden", &hidden, false);
    RValue value = Obj(o);
    json_object* json = JS_ObjectToJson(&value, ConvertNumbers);
    EXPECT_EQ(json_object_object_length(json), 2);
    json_object* n = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(json, "n", &n));
    EXPECT_EQ(json_object_get_double(n), 2);
    EXPECT_FALSE(json_object_object_get_ex(json, "inherited", nullptr));
    // This releases the whole tree. The n fetched above is borrowed from it and must not be used
    // afterwards.
    json_object_put(json);
}

TEST_F(GlobalObject, StandardMembersAndTheBuiltinsObject)
{
    EXPECT_EQ(Kind(Get(Global(), "undefined")), KIND_UNDEFINED);
    // Get would answer undefined for a missing member too. Own answers unset for one that is
    // absent, so only this line proves that the member exists.
    EXPECT_EQ(Kind(Own(Global(), "undefined")), KIND_UNDEFINED); // present, holding undefined
    EXPECT_TRUE(std::isnan(Get(Global(), "NaN").val));
    EXPECT_EQ(Get(Global(), "Infinity").val, INFINITY);
    EXPECT_EQ(Get(Global(), "global").pObj, Global());
    EXPECT_EQ(Own(Global(), "global").flags, JS_ENUMERABLE);
    EXPECT_EQ(Global()->prototype, g_JSLayer.objectPrototype);
    OBObjectBase* builtins = GetObject(Global(), "vl");
    ASSERT_EQ(builtins, g_JSLayer.builtins);
    // Scopes are chained from the global object to the built-ins object, where the chain ends.
    EXPECT_EQ(Global()->outerScope, builtins);
    EXPECT_EQ(builtins->outerScope, nullptr);
    for (const char* name : {"Object", "Function", "Array", "String", "Number", "Boolean", "Math", "Error", "TypeError"})
        EXPECT_EQ(Own(Global(), name).flags, 0u) << name;
}

// Doubles its first argument, or gives 0 without one. It serves as a plain built-in here and as a
// getter in LiteralHooks.
void Twice(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(&result, argc > 0 ? args[0].val * 2 : 0);
}

TEST_F(GlobalObject, BuiltinFunctionsAndConstantsReachScriptsThroughTheBuiltinsObject)
{
    // A new start of the layer over a table of built-ins and constants.
    GC_FreeAllObjects();
    // The order matters: the old objects go first, then the tables are filled and a new global
    // object is set, and JS_Init comes last because it builds the built-ins object from them.
    Function_FreeTable();
    Function_Add("twice", Twice, 1, 0);
    Function_Add("any_count", Twice, -1, 0);
    RValue global = Num(7), other = Num(8);
    Constant_Add("global", &global);
    Constant_Add("my_constant", &other);
    Variable_SetGlobalObject(OBObjectBase::Alloc(JS_MemberCount(), KIND_UNSET, false));
    JS_Init();
    // The built-ins object is read again after the start, since the earlier one went with the
    // freed objects.
    OBObjectBase* builtins = g_JSLayer.builtins;
    RValue twice = Get(builtins, "twice");
    ASSERT_EQ(Kind(twice), KIND_OBJECT);
    EXPECT_EQ(Get(twice.pObj, "length").val, 1);
    // The argument count becomes the function's length unchanged, even the -1 registered for
    // any_count.
    EXPECT_EQ(Get(ObjectOf(Get(builtins, "any_count")), "length").val, -1);
    EXPECT_EQ(Own(builtins, "twice").flags, JS_ENUMERABLE);
    EXPECT_EQ(CallFunction(Global(), twice, {Num(21)}).val, 42);
    EXPECT_EQ(Get(builtins, "my_constant").val, 8);
    // The constant named "global" is not copied: global stays the global object.
    EXPECT_EQ(Kind(Own(builtins, "global")), KIND_UNSET);
    EXPECT_EQ(Get(Global(), "global").pObj, Global());
    // The function and constant tables outlive the test, so they are emptied to keep these entries
    // out of later ones.
    Function_FreeTable();
    Constant_FreeAll();
}

// This test uses no fixture and sets up the variable tables itself, once for each case.
TEST(LayerStart, TheFixedMemberSlotsAreNamedWhateverAGamesTableAlreadyMaps)
{
    // A game's instance table may map a fixed name already, at the only index
    // it holds or past its end; the layer still names both fixed slots (a load
    // of such a game looped for ever).
    struct Case {
        const char* name;
        int capacity, index;
    };
    // The first case maps [[Elements]] to 0, the only index of a table of one, although its fixed
    // slot is 1. The other two map a name past the end of an empty table, at 5 and at 3.
    for (const Case& c : {Case{"[[Elements]]", 1, 0}, Case{"prototype", 0, 5}, Case{"[[Elements]]", 0, 3}}) {
        SCOPED_TRACE(c.name);
        Variable_InitTables(0, c.capacity);
        Variable_Define(c.name, -1, c.index);
        // The answer is 2 whatever was mapped before, and slot 1 carries [[Elements]] in every
        // case.
        EXPECT_EQ(JS_MemberCount(), 2);
        EXPECT_STREQ(Variable_InstanceName(1), "[[Elements]]");
    }
    // Empty tables are left behind, so the last case's mapping does not reach other tests.
    Variable_InitTables(0, 0);
}

TEST_F(GlobalObject, HookBuiltinsAreRegisteredInTheirOrder)
{
    Function_FreeTable();
    JS_RegisterHookBuiltins();
    const char* const names[] = {
        "$PRINT", "$FAIL", "$ERROR", "ERROR", "testFailed", "@@typeof@@", "@@new@@", "@@delete@@", "@@try_hook@@",
        "@@try_unhook@@", "@@throw@@", "@@finish_catch@@", "@@finish_finally@@", "@@script_ref@@", "@@instanceof@@",
        "@@This@@", "@@Null@@", "@@Other@@", "@@GlobalScope@@", "@@NewVLSArray@@", "@@NewArray@@", "@@NewObject@@",
        "@@NewProperty@@", "@@ForInIterator@@", "@@ForInIteratorGetNext@@", "@@ForInIteratorDelete@@",
    };
    // Runs parallel to the names by index: the 2 at index 8 belongs to @@try_hook@@ and the one at
    // index 14 to @@instanceof@@. A new hook needs an entry at the same place in both lists, and
    // the number 26 below changes with them.
    const int counts[] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(Function_Count(), 26);
    for (int i = 0; i < 26; ++i) {
        EXPECT_STREQ(Function_Get(i)->name, names[i]);
        EXPECT_EQ(Function_Get(i)->argumentCount, counts[i]) << names[i];
        EXPECT_EQ(Function_Get(i)->flag, 1) << names[i];
    }
    // $FAIL and its kind stop with the text as a fatal error.
    RValue result = Undefined(), text = Str("broken");
    // Index 1 is $FAIL in the list above.
    Function_Get(1)->handler(result, nullptr, nullptr, 1, &text);
    EXPECT_EQ(TakeError(), "broken");
    Function_FreeTable();
}

TEST_F(GlobalObject, LiteralHooks)
{
    int index = -1;
    Function_FreeTable();
    JS_RegisterHookBuiltins();
    // Looks a hook up by name and returns its handler, so the calls below pass their own argument
    // counts directly, whatever count was registered.
    auto hook = [&](const char* name) {
        EXPECT_TRUE(Function_Find(name, &index)) << name;
        return Function_Get(index)->handler;
    };
    RValue result = Undefined();
    // Names and values alternate. The name a comes twice and the later value wins, 2 over 1; the
    // seventh entry, odd, has no value after it and makes no member.
    RValue pairs[] = {Str("a"), Num(1), Str("a"), Num(2), Str("b"), Str("text"), Str("odd")};
    hook("@@NewObject@@")(result, nullptr, nullptr, 7, pairs);
    Keep(result);
    EXPECT_EQ(Get(result.pObj, "a").val, 2);
    EXPECT_EQ(Own(result.pObj, "a").flags, JS_ATTRIBUTES);
    EXPECT_EQ(Text(Get(result.pObj, "b")), "text");
    EXPECT_EQ(Kind(Own(result.pObj, "odd")), KIND_UNSET);
    // An accessor from (setter, getter); a value that is no function gives an empty slot.
    RValue getter = Obj(JS_NewBuiltinFunction(Twice, 0, false));
    // The arguments come as setter, getter, but the accessor stores the getter in slot 0 and the
    // setter in slot 1. The number 1 is no function, so slot 1 stays null.
    RValue accessorArgs[] = {Num(1), getter};
    RValue accessor = Undefined();
    hook("@@NewProperty@@")(accessor, nullptr, nullptr, 2, accessorArgs);
    ASSERT_TRUE(JS_IsAccessorProperty(&accessor));
    EXPECT_EQ(accessor.pObj->slots[0].pObj, getter.pObj);
    EXPECT_EQ(accessor.pObj->slots[1].pObj, nullptr);
    RValue array = Undefined();
    // Only the first two entries of pairs are passed, and here they are plain elements: "a" and 1.
    hook("@@NewArray@@")(array, nullptr, nullptr, 2, pairs);
    Keep(array);
    EXPECT_EQ(JS_Array_Length(array.pObj), 2u);
    EXPECT_EQ(JS_ElementStore(array.pObj)->slotCapacity, 8);
    RValue engineArray = Undefined();
    // This hook makes the engine's own array, a value of kind KIND_ARRAY and not a script object,
    // so it is released with RValue_Free instead of being handed to Keep.
    hook("@@NewVLSArray@@")(engineArray, nullptr, nullptr, 2, pairs);
    EXPECT_EQ(Kind(engineArray), KIND_ARRAY);
    RValue_Free(&engineArray);
    RValue self = Obj(JS_NewPlainObject());
    // The object comes back from the self parameter, with no arguments at all. The global scope
    // and null hooks below need no self either.
    hook("@@This@@")(result, JS_AsSelf(self.pObj), nullptr, 0, nullptr);
    EXPECT_EQ(result.pObj, self.pObj);
    hook("@@GlobalScope@@")(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(result.pObj, Global());
    hook("@@Null@@")(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(Kind(result), KIND_NULL);
    Function_FreeTable();
}

} // namespace
