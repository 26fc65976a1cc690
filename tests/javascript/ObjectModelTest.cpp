// The object model: attributes, the standard hooks, [[Get]], [[CanPut]],
// [[Put]], [[DefineOwnProperty]], [[Delete]], descriptors, accessors and
// Arguments objects.
#include "javascript/JSTestSupport.h"

#include "files/javascript/JS_Array.h"
#include "files/javascript/JS_Operators.h"

namespace {

using ObjectModel = JSTest;

// A data descriptor: the value with the attribute bits.
RValue Data(RValue v, uint32_t bits)
{
    // The value comes in by copy, so stamping the attribute bits here leaves the caller's RValue
    // alone. The tests rely on that when they build several descriptors from the same kind of
    // value.
    v.flags = bits;
    return v;
}

void CountCall(RValue& result, CInstance* self, CInstance*, int argc, RValue* args);
// Written by CountCall across tests and not reset by it, so a test that compares the count sets it
// to 0 first.
int g_calls = 0;
RValue g_lastArgument;
OBObjectBase* g_lastSelf = nullptr;
// A native function that serves as getter, setter and callee alike: it notes the call, the object
// passed as this and the first argument, then answers 42 so that a read through it can be
// recognised.
void CountCall(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    ++g_calls;
    g_lastSelf = JS_ObjectOf(self);
    // Cleared first, so that a getter call, which brings no argument, doesn't leave the value of
    // an earlier setter call to be mistaken for its own.
    RValue_SetUndefined(&g_lastArgument);
    if (argc > 0)
        g_lastArgument = args[0];
    // The result slot may come in holding a value, so it is released before the number is written
    // over it.
    RValue_Free(&result);
    RValue_SetReal(&result, 42);
}

// Leaves the result untouched: the exception is the only outcome, and the test finds it in
// g_JSException once the read has returned.
void ThrowingGetter(RValue&, CInstance*, CInstance*, int, RValue*) { JS_ThrowRangeError("from the getter"); }

// An accessor property value over native getter and setter handlers (either null).
RValue Accessor(BuiltinHandler getter, BuiltinHandler setter, uint32_t bits)
{
    // Slot 0 holds the getter and slot 1 the setter, each marked KIND_ACCESSOR. A null handler
    // leaves its slot as JS_NewAccessorObject made it, which is how the tests get a property with
    // only one half.
    OBObjectBase* accessor = JS_NewAccessorObject();
    if (getter != nullptr) {
        accessor->slots[0].pObj = JS_NewBuiltinFunction(getter, 0, false);
        accessor->slots[0].kind = KIND_ACCESSOR;
    }
    if (setter != nullptr) {
        accessor->slots[1].pObj = JS_NewBuiltinFunction(setter, 1, false);
        accessor->slots[1].kind = KIND_ACCESSOR;
    }
    RValue v = JSTest::Obj(accessor);
    // The attribute bits belong to the property value that refers to the accessor object, not to
    // the object itself, so they are set on the wrapping RValue.
    v.flags = bits;
    return v;
}

// Tells apart two kinds of nothing: KIND_UNDEFINED for a member that exists and holds undefined,
// KIND_UNSET for a name that isn't there. Writes treat both as a new member, so the extensible
// flag decides and the member's own bits don't.
TEST_F(ObjectModel, UndefinedMembersExistForLookupsButCountAsAbsentForWrites)
{
    OBObjectBase* o = JS_NewPlainObject();
    RValue undefined = Data(Undefined(), 0); // neither writable nor configurable
    ASSERT_EQ(JS_DefineOwnProperty(o, "u", &undefined, false), 1);
    RValue found;
    JS_GetProperty(o, &found, "u");
    EXPECT_EQ(RValue_Kind(&found), KIND_UNDEFINED);
    JS_GetProperty(o, &found, "absent");
    EXPECT_EQ(RValue_Kind(&found), KIND_UNSET);
    // A member holding undefined is writable whatever its bits while the object is extensible...
    EXPECT_TRUE(JS_CanPut(o, "u"));
    RValue five = Data(Num(5), JS_ATTRIBUTES);
    EXPECT_EQ(JS_DefineOwnProperty(o, "u", &five, false), 1);
    EXPECT_EQ(Get(o, "u").val, 5);
    // ...and refused once it is not.
    ASSERT_EQ(JS_DefineOwnProperty(o, "v", &undefined, false), 1);
    // From here "v" still exists with undefined in it, but giving it a value counts as adding a
    // member, which a non-extensible object refuses.
    o->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    EXPECT_FALSE(JS_CanPut(o, "v"));
    EXPECT_EQ(JS_DefineOwnProperty(o, "v", &five, false), 0);
    // The answers of JS_DefineOwnProperty: 1 is accepted, 0 is refused quietly, and 2 is refused
    // when the throw flag is set.
    EXPECT_EQ(JS_DefineOwnProperty(o, "v", &five, true), 2);
    // The same refusal taken through the script-level Object.defineProperty, where it has to
    // surface as a TypeError.
    RValue descriptor = Obj(Literal({{"value", Num(1)}}));
    CallStatic("Object", "defineProperty", {Obj(o), Str("v"), descriptor});
    EXPECT_EQ(TakeError(), Uncaught("TypeError: NoMessage"));
}

TEST_F(ObjectModel, AttributeRulesOfDefineOwnProperty)
{
    // One row per rule: a member is made with the current value and bits, then redefined with the
    // descriptor. Bits can be dropped more freely than gained: enumerable to non-enumerable is
    // accepted on a non-configurable member, the reverse is refused. An equal number passes as
    // unchanged, while an equal bool is refused.
    struct Case {
        const char* what;
        uint32_t currentBits;
        RValue current;
        uint32_t descriptorBits;
        RValue descriptor;
        int answer;          // without the throw flag
        uint32_t bitsAfter;  // when accepted
    } cases[] = {
        {"non-enumerable over non-configurable enumerable", JS_ENUMERABLE | JS_WRITABLE, Num(1), JS_WRITABLE, Num(1), 1,
         JS_WRITABLE},
        {"enumerable over non-configurable non-enumerable", JS_WRITABLE, Num(1), JS_ENUMERABLE | JS_WRITABLE, Num(1), 0, 0},
        {"configurable over non-configurable", JS_WRITABLE, Num(1), JS_CONFIGURABLE | JS_WRITABLE, Num(1), 0, 0},
        {"a new value of a non-writable non-configurable", 0, Num(1), 0, Num(2), 0, 0},
        {"writable over non-writable non-configurable", 0, Num(1), JS_WRITABLE, Num(1), 0, 0},
        {"the same number, same bits", 0, Num(1), 0, Num(1), 1, 0},
        {"a bool of the same value and bits", 0, Bool(true), 0, Bool(true), 0, 0},
        {"anything over a configurable member", JS_CONFIGURABLE, Num(1), JS_ENUMERABLE, Str("x"), 1, JS_ENUMERABLE},
        {"a new value of a writable non-configurable", JS_WRITABLE, Num(1), JS_WRITABLE, Num(7), 1, JS_WRITABLE},
    };
    for (Case& c : cases) {
        // A fresh object for each row, so the first definition meets no earlier member and is
        // accepted whatever its bits.
        OBObjectBase* o = JS_NewPlainObject();
        RValue current = Data(c.current, c.currentBits);
        ASSERT_EQ(JS_DefineOwnProperty(o, "p", &current, false), 1) << c.what;
        RValue descriptor = Data(c.descriptor, c.descriptorBits);
        EXPECT_EQ(JS_DefineOwnProperty(o, "p", &descriptor, false), c.answer) << c.what;
        // The descriptor is applied a second time, now with the throw flag. After an accepted row
        // the member already matches it, so this also checks that repeating a definition is
        // harmless: the configurable row has become a non-configurable "x" by then, and "x" again
        // still gives 1. Refused rows turn from 0 into 2.
        EXPECT_EQ(JS_DefineOwnProperty(o, "p", &descriptor, true), c.answer == 1 ? 1 : 2) << c.what;
        if (c.answer == 1)
            EXPECT_EQ(Own(o, "p").flags, c.bitsAfter) << c.what;
        else
            EXPECT_EQ(Own(o, "p").flags, c.currentBits) << c.what;
    }
}

TEST_F(ObjectModel, PutHonoursWritableAndExtensibleAndThrowsOnlyWithTheFlag)
{
    OBObjectBase* o = JS_NewPlainObject();
    // Enumerable only: without JS_WRITABLE an assignment must leave the 1 in place, quietly or
    // with a TypeError depending on the last argument of JS_Put.
    RValue fixed = Data(Num(1), JS_ENUMERABLE);
    JS_DefineOwnProperty(o, "fixed", &fixed, false);
    RValue two = Num(2);
    JS_Put(o, &two, "fixed", false);
    EXPECT_EQ(Get(o, "fixed").val, 1);
    EXPECT_TRUE(Errors().empty());
    JS_Put(o, &two, "fixed", true);
    EXPECT_EQ(TakeError(), Uncaught("TypeError: NoMessage"));
    // New members by assignment get all three bits; existing ones keep theirs.
    JS_Put(o, &two, "fresh", true);
    EXPECT_EQ(Own(o, "fresh").flags, JS_ATTRIBUTES);
    RValue w = Data(Num(0), JS_WRITABLE);
    JS_DefineOwnProperty(o, "w", &w, false);
    JS_Put(o, &two, "w", true);
    EXPECT_EQ(Own(o, "w").flags, JS_WRITABLE);
    EXPECT_EQ(Own(o, "w").val, 2);
    // Over a writable member: a text replaces the number, then the same text
    // again and a number replace it, the member's bits kept throughout.
    for (const char* text : {"first", "first"}) {
        RValue s;
        RValue_SetString(&s, text);
        JS_Put(o, &s, "w", true);
        // The local text is released before the member is read back, so the member has to hold the
        // text on its own account.
        RValue_Free(&s);
        const RValue own = Own(o, "w");
        // An assertion rather than an expectation, because the next line reads the value as a
        // text.
        ASSERT_EQ(Kind(own), KIND_STRING);
        EXPECT_STREQ(RValue_GetStringText(&own), "first");
        EXPECT_EQ(own.flags, JS_WRITABLE);
    }
    JS_Put(o, &two, "w", true);
    EXPECT_EQ(Own(o, "w").val, 2);
    EXPECT_EQ(Own(o, "w").flags, JS_WRITABLE);
    EXPECT_TRUE(Errors().empty());
    // An inherited read-only member blocks the assignment on the heir.
    OBObjectBase* heir = JS_NewPlainObject();
    heir->prototype = o;
    // The heir has no "fixed" of its own, yet the read-only one on its prototype decides: the
    // assignment is dropped instead of making an own member that hides it.
    JS_Put(heir, &two, "fixed", false);
    EXPECT_EQ(Kind(Own(heir, "fixed")), KIND_UNSET);
    o->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    JS_Put(o, &two, "more", false);
    EXPECT_EQ(Kind(Own(o, "more")), KIND_UNSET);
}

TEST_F(ObjectModel, AccessorsCallTheirGetterAndSetterWithTheObjectAsThis)
{
    OBObjectBase* o = JS_NewPlainObject();
    RValue both = Accessor(CountCall, CountCall, JS_ENUMERABLE);
    ASSERT_EQ(JS_DefineOwnProperty(o, "a", &both, false), 1);
    // Reset after the definition, so the counts below cover only reads and writes of the property.
    g_calls = 0;
    RValue v = Get(o, "a");
    EXPECT_EQ(v.val, 42);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_lastSelf, o);
    // JS_GetProperty gives the accessor itself; nothing is called.
    RValue raw;
    JS_GetProperty(o, &raw, "a");
    EXPECT_TRUE(JS_IsAccessorProperty(&raw));
    EXPECT_EQ(g_calls, 1);
    RValue seven = Num(7);
    JS_Put(o, &seven, "a", true);
    // One getter call and one setter call so far: the write runs the setter without reading the
    // old value through the getter first.
    EXPECT_EQ(g_calls, 2);
    EXPECT_EQ(g_lastArgument.val, 7);
    // An heir calls the inherited accessor with itself as this.
    OBObjectBase* heir = JS_NewPlainObject();
    heir->prototype = o;
    JS_Put(heir, &seven, "a", true);
    EXPECT_EQ(g_calls, 3);
    // The accessor was found on the prototype, but this must be the object the assignment was made
    // on. No own member appears on the heir either.
    EXPECT_EQ(g_lastSelf, heir);
    EXPECT_EQ(Kind(Own(heir, "a")), KIND_UNSET);
}

TEST_F(ObjectModel, AnInheritedAccessorWithoutSetterIgnoresAssignments)
{
    OBObjectBase* base = JS_NewPlainObject();
    RValue getterOnly = Accessor(CountCall, nullptr, 0);
    JS_DefineOwnProperty(base, "g", &getterOnly, false);
    OBObjectBase* heir = JS_NewPlainObject();
    heir->prototype = base;
    // JS_CanPut answers true although the assignment will have no effect. The write below
    // therefore raises no error even with the throw flag, and the getter isn't run in the setter's
    // place.
    EXPECT_TRUE(JS_CanPut(heir, "g"));
    RValue v = Num(1);
    g_calls = 0;
    JS_Put(heir, &v, "g", true);
    EXPECT_EQ(g_calls, 0);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Kind(Own(heir, "g")), KIND_UNSET);
    // An accessor without a getter reads as undefined.
    RValue setterOnly = Accessor(nullptr, CountCall, 0);
    JS_DefineOwnProperty(base, "s", &setterOnly, false);
    EXPECT_EQ(Kind(Get(heir, "s")), KIND_UNDEFINED);
}

TEST_F(ObjectModel, AGetterThatThrowsLeavesTheExceptionPending)
{
    OBObjectBase* o = JS_NewPlainObject();
    RValue a = Accessor(ThrowingGetter, nullptr, 0);
    JS_DefineOwnProperty(o, "boom", &a, false);
    // The value read is ignored; what matters is that the exception outlives the read and is still
    // pending for the caller to see.
    Get(o, "boom");
    EXPECT_TRUE(g_JSException.pending);
    EXPECT_EQ(TakeError(), Uncaught("RangeError: from the getter"));
}

// Each deletion reports twice: the return code is 1, 0 or 2 as for definitions, and the answer
// receives the bool a script would see. A refusal gives false in both the quiet and the throwing
// form.
TEST_F(ObjectModel, DeleteRefusesNonConfigurableMembersAndThrowsOnlyWithTheFlag)
{
    OBObjectBase* o = Literal({{"a", Num(1)}});
    RValue fixed = Data(Num(2), JS_ENUMERABLE);
    JS_DefineOwnProperty(o, "fixed", &fixed, false);
    RValue answer;
    EXPECT_EQ(JS_DeleteProperty(o, &answer, "a", false), 1);
    EXPECT_EQ(answer.kind, KIND_BOOL);
    EXPECT_EQ(answer.val, 1);
    EXPECT_EQ(Kind(Own(o, "a")), KIND_UNSET);
    // A name that doesn't exist counts as deleted, so the answer is true.
    EXPECT_EQ(JS_DeleteProperty(o, &answer, "never", false), 1);
    EXPECT_EQ(answer.val, 1);
    EXPECT_EQ(JS_DeleteProperty(o, &answer, "fixed", false), 0);
    EXPECT_EQ(answer.val, 0);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(JS_DeleteProperty(o, &answer, "fixed", true), 2);
    EXPECT_EQ(answer.val, 0);
    EXPECT_EQ(TakeError(), Uncaught("TypeError: Trying to delete a non-configurable variable in a strict mode script."));
    EXPECT_EQ(Own(o, "fixed").val, 2);
}

TEST_F(ObjectModel, DeletingArrayElementsLeavesHolesOfUndefinedAndTheLength)
{
    // The constructor is called directly and writes the new array into this slot, which must
    // therefore hold a valid value beforehand.
    RValue array = Undefined();
    // Two arguments become two elements, 10 and 11; a single number would mean a length in
    // JavaScript.
    RValue a = Num(10), b = Num(11);
    RValue args[] = {a, b};
    JS_Array_Construct(array, nullptr, nullptr, 2, args);
    OBObjectBase* o = array.pObj;
    RValue answer;
    // Index 3 lies past the length of 2 and answers false, unlike a missing name on a plain
    // object, which answers true.
    JS_DeleteProperty(o, &answer, "3", false);
    EXPECT_EQ(answer.val, 0);
    JS_DeleteProperty(o, &answer, "1", false);
    EXPECT_EQ(answer.val, 1);
    EXPECT_EQ(JS_Array_Length(o), 2u);
    // The deleted element keeps its place in the store as undefined without the enumerable bit, so
    // the length stays 2 and the slot reads as KIND_UNDEFINED rather than KIND_UNSET.
    RValue element = Own(o, "1");
    EXPECT_EQ(RValue_Kind(&element), KIND_UNDEFINED);
    EXPECT_EQ(element.flags & JS_ENUMERABLE, 0u);
}

TEST_F(ObjectModel, DescriptorsToAndFromObjects)
{
    RValue d;
    // Malformed descriptors.
    RValue notObject = Num(1);
    // Here 1 means the descriptor is malformed and 0 that it was converted, the opposite sense to
    // the accepted answer of JS_DefineOwnProperty.
    EXPECT_EQ(JS_ToPropertyDescriptor(&d, &notObject), 1);
    RValue badGetter = Obj(Literal({{"get", Num(1)}}));
    EXPECT_EQ(JS_ToPropertyDescriptor(&d, &badGetter), 1);
    RValue f = Obj(JS_NewBuiltinFunction(CountCall, 0, false));
    RValue mixed = Obj(Literal({{"value", Num(1)}, {"get", f}}));
    EXPECT_EQ(JS_ToPropertyDescriptor(&d, &mixed), 1);
    // The presence of the field is what clashes with a setter, not its value: writable is false
    // here and the mix is still refused.
    RValue writableAndSet = Obj(Literal({{"writable", Bool(false)}, {"set", f}}));
    EXPECT_EQ(JS_ToPropertyDescriptor(&d, &writableAndSet), 1);
    // A data descriptor; inherited fields count.
    OBObjectBase* base = Literal({{"enumerable", Bool(true)}});
    // The fields are converted to truth values, so the number 1 sets the writable bit. Enumerable
    // comes from the prototype and configurable is missing, which leaves exactly the two bits
    // expected below.
    OBObjectBase* holder = Literal({{"value", Str("v")}, {"writable", Num(1)}});
    holder->prototype = base;
    RValue data = Obj(holder);
    ASSERT_EQ(JS_ToPropertyDescriptor(&d, &data), 0);
    EXPECT_EQ(Text(d), "v");
    EXPECT_EQ(d.flags, JS_ENUMERABLE | JS_WRITABLE);
    Keep(d);
    // An accessor descriptor with undefined as setter.
    RValue accessor = Obj(Literal({{"get", f}, {"set", Undefined()}, {"configurable", Bool(true)}}));
    ASSERT_EQ(JS_ToPropertyDescriptor(&d, &accessor), 0);
    ASSERT_TRUE(JS_IsAccessorProperty(&d));
    EXPECT_EQ(d.flags, JS_CONFIGURABLE);
    EXPECT_EQ(d.pObj->slots[0].pObj, f.pObj);
    // A setter given as undefined is recorded as an accessor slot with a null pointer, so the kind
    // alone doesn't say that there is a function to call.
    EXPECT_EQ(d.pObj->slots[1].kind, KIND_ACCESSOR);
    EXPECT_EQ(d.pObj->slots[1].pObj, nullptr);
    // Back to an object.
    RValue back;
    JS_FromPropertyDescriptor(&back, &d);
    OBObjectBase* o = JS_ObjectIn(&back);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(Get(o, "get").pObj, f.pObj);
    // The null setter comes back as an object value with a null pointer, not as undefined; code
    // that reads such a field has to test the pointer as well as the kind.
    EXPECT_EQ(Kind(Get(o, "set")), KIND_OBJECT);
    EXPECT_EQ(Get(o, "set").pObj, nullptr);
    EXPECT_EQ(Get(o, "configurable").val, 1);
    EXPECT_EQ(Get(o, "enumerable").val, 0);
    RValue plain = Data(Num(3), JS_WRITABLE);
    JS_FromPropertyDescriptor(&back, &plain);
    o = JS_ObjectIn(&back);
    EXPECT_EQ(Get(o, "value").val, 3);
    EXPECT_EQ(Get(o, "writable").kind, KIND_BOOL);
    EXPECT_EQ(Get(o, "writable").val, 1);
    // An unset value stands for a property that doesn't exist, and its descriptor is undefined
    // instead of an object.
    RValue absent = Unset();
    JS_FromPropertyDescriptor(&back, &absent);
    EXPECT_EQ(RValue_Kind(&back), KIND_UNDEFINED);
}

TEST_F(ObjectModel, ArgumentsObjectsServeTheirElementsByDigitNames)
{
    // The callee declares three parameters but the call below passes two, so that the length (2)
    // and the room in the element store (3) can be told apart.
    CScriptRef* callee = JS_NewBuiltinFunction(CountCall, 3, false);
    RValue args[] = {Str("first"), Num(2)};
    RValue made;
    JS_MakeArgumentsObject(&made, callee, 2, args, false);
    OBObjectBase* arguments = made.pObj;
    EXPECT_STREQ(arguments->className, "Arguments");
    EXPECT_EQ(Get(arguments, "length").val, 2);
    // The length is writable and configurable but not enumerable, so a listing of the enumerable
    // members would leave it out.
    EXPECT_EQ(Own(arguments, "length").flags, JS_CONFIGURABLE | JS_WRITABLE);
    EXPECT_EQ(Get(arguments, "callee").pObj, callee);
    EXPECT_EQ(Text(Get(arguments, "0")), "first");
    EXPECT_EQ(Get(arguments, "01").val, 2); // digits by value
    // The store has room for the declared three; the third is absent.
    EXPECT_EQ(JS_ElementStore(arguments)->slotCount, 3);
    EXPECT_EQ(Kind(Own(arguments, "2")), KIND_UNSET);
    EXPECT_EQ(Kind(Own(arguments, "3")), KIND_UNSET);
    // The empty name goes to the ordinary members.
    RValue named = Data(Num(9), JS_ATTRIBUTES);
    JS_DefineOwnProperty(arguments, "", &named, false);
    EXPECT_EQ(Get(arguments, "").val, 9);
    // Writes to an existing element go to the store.
    RValue changed = Num(5);
    // Replacing element 1 changes the store in place and leaves the length at 2.
    JS_Put(arguments, &changed, "1", true);
    EXPECT_EQ(Get(arguments, "1").val, 5);
    EXPECT_EQ(Get(arguments, "length").val, 2);
    RValue strict;
    // The last argument asks for the strict form, which here has no callee member of its own. It
    // also covers a call with no arguments and a null array.
    JS_MakeArgumentsObject(&strict, callee, 0, nullptr, true);
    EXPECT_EQ(Kind(Own(strict.pObj, "callee")), KIND_UNSET);
}

TEST_F(ObjectModel, RecycledObjectsStartWithoutTheirFormerHooksAndBits)
{
    OBObjectBase* o = JS_NewPlainObject();
    // Dirties the object before it is freed, so that a leftover bit would show up in the next
    // object made from the same memory.
    o->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    OBObjectBase::Free(o);
    OBObjectBase* again = OBObjectBase::Alloc(4, KIND_UNSET, false);
    // The checks below mean something only if the allocator handed back the same memory; o is
    // compared as an address here and not read after the free.
    ASSERT_EQ(again, o);
    EXPECT_TRUE(again->IsExtensible());
    // The object comes straight from Alloc and not from JS_NewPlainObject, so nothing has
    // installed hooks on it and a non-null one would be left over from its former life.
    EXPECT_EQ(again->getOwnProperty, nullptr);
    EXPECT_EQ(again->defineOwnProperty, nullptr);
    EXPECT_NE(again->AddReal("x", 1, 0), nullptr);
}

} // namespace
