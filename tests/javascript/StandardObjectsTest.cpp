// Object and Object.prototype, Function.prototype (call, apply, bind,
// toString) and the Function constructor, and the Error types.
#include "javascript/JSTestSupport.h"

#include <algorithm>
#include <string>

#include "files/javascript/JS_Array.h"

namespace {

using ObjectConstructor = JSTest;
using FunctionPrototype = JSTest;
using ErrorTypes = JSTest;

// Keys of an Array object's elements, in order.
std::vector<std::string> Elements(OBObjectBase* array)
{
    std::vector<std::string> keys;
    // A null store gives an empty list, which is what the checks for an object without listed keys
    // compare against.
    OBObjectBase* store = JS_ElementStore(array);
    for (int i = 0; store != nullptr && i < store->slotCount; ++i)
        keys.push_back(JSTest::Text(store->slots[i]));
    return keys;
}

// Records this and the arguments of its calls; returns its argument count.
OBObjectBase* g_this = nullptr;
// Holds the arguments of the latest call. It is not cleared between tests or when a call is
// refused, so a check has to come right after a call that did reach RecordCall.
std::vector<RValue> g_args;
void RecordCall(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    g_this = JS_ObjectOf(self);
    g_args.assign(args, args + argc);
    // The old value is released before the number is written over it, since a value that owns
    // something would otherwise be lost.
    RValue_Free(&result);
    RValue_SetReal(&result, argc);
}

// The declared length is a parameter here because bind works out the length of its result from it.
RValue Function(BuiltinHandler h, int length) { return JSTest::Obj(JS_NewBuiltinFunction(h, length, false)); }

TEST_F(ObjectConstructor, PrototypeMethods)
{
    OBObjectBase* o = Literal({{"a", Num(1)}, {"u", Undefined()}});
    EXPECT_EQ(Text(Call(o, "toString")), "[object Object]");
    // The shared prototype has a class name of its own, so its text differs from that of an
    // ordinary object.
    EXPECT_EQ(Text(Call(g_JSLayer.objectPrototype, "toString")), "[object [[Object]]]");
    EXPECT_EQ(Call(o, "valueOf").pObj, o);
    // The member u exists but holds undefined. hasOwnProperty goes by presence and says yes, while
    // propertyIsEnumerable below says no for the same member.
    RValue has = Call(o, "hasOwnProperty", {Str("u")});
    EXPECT_EQ(has.kind, KIND_BOOL);
    EXPECT_EQ(has.val, 1);
    EXPECT_EQ(Call(o, "hasOwnProperty", {Str("toString")}).val, 0);
    RValue enumerable = Call(o, "propertyIsEnumerable", {Str("a")});
    // This method answers with a number where hasOwnProperty and isPrototypeOf answer with a
    // boolean, so the raw kind is checked as well as the value.
    EXPECT_EQ(enumerable.kind, KIND_NUMBER);
    EXPECT_EQ(enumerable.val, 1);
    EXPECT_EQ(Call(o, "propertyIsEnumerable", {Str("u")}).val, 0); // undefined counts as not enumerable
    EXPECT_EQ(Call(o, "propertyIsEnumerable", {Str("toString")}).val, 0);
    RValue isPrototype = Call(g_JSLayer.objectPrototype, "isPrototypeOf", {Obj(o)});
    EXPECT_EQ(isPrototype.kind, KIND_BOOL);
    EXPECT_EQ(isPrototype.val, 1);
    // The search starts at the prototype of the argument, so an object is not its own prototype. A
    // primitive argument gives false and no error.
    EXPECT_EQ(Call(o, "isPrototypeOf", {Obj(o)}).val, 0);
    EXPECT_EQ(Call(o, "isPrototypeOf", {Num(1)}).val, 0);
    EXPECT_EQ(Text(Call(o, "toLocaleString")), "[object Object]");
    RValue args[] = {Num(1)};
    RValue arguments;
    JS_MakeArgumentsObject(&arguments, nullptr, 1, args, true);
    EXPECT_EQ(Text(Call(arguments.pObj, "toString")), "[object Arguments]");
}

TEST_F(ObjectConstructor, FunctionsThatCallEachOtherWithoutEndStopWithARangeError)
{
    // toString is toLocaleString, which calls toString: a conversion to text never ends.
    OBObjectBase* o = JS_NewPlainObject();
    RValue method = Get(g_JSLayer.objectPrototype, "toLocaleString");
    // JS_DefineOwnProperty takes the attributes of the new member from the flags word of the
    // value. The flags that came with the prototype's member are therefore replaced first.
    method.flags = JS_ATTRIBUTES;
    JS_DefineOwnProperty(o, "toString", &method, false);
    RValue value = Obj(o), text;
    // toString now runs toLocaleString, which calls toString on the same object again. The limit
    // on call depth has to turn this into a script error before the native stack runs out.
    JS_ToString(&text, &value);
    RValue_Free(&text);
    EXPECT_EQ(TakeError(), Uncaught("RangeError: Maximum call stack size exceeded"));
}

TEST_F(ObjectConstructor, CalledAndConstructed)
{
    RValue object = Get(Global(), "Object");
    EXPECT_EQ(Get(JS_ObjectIn(&object), "length").val, 1);
    // Without an argument a call makes a new plain object, just as new does.
    RValue made = CallFunction(Global(), object);
    ASSERT_NE(JS_ObjectIn(&made), nullptr);
    EXPECT_EQ(made.pObj->prototype, g_JSLayer.objectPrototype);
    RValue wrapped = CallFunction(Global(), object, {Num(3)});
    EXPECT_STREQ(JS_ObjectIn(&wrapped)->className, "Number");
    OBObjectBase* o = JS_NewPlainObject();
    // An object argument comes back as the same object and not a copy, for a call and for new
    // alike. Primitives are wrapped instead: 3 becomes a Number and "s" a String.
    EXPECT_EQ(CallFunction(Global(), object, {Obj(o)}).pObj, o);
    EXPECT_EQ(Construct(object, {Obj(o)}).pObj, o);
    EXPECT_STREQ(Construct(object, {Str("s")}).pObj->className, "String");
    EXPECT_NE(Construct(object, {Null()}).pObj, nullptr);
    EXPECT_STREQ(Construct(object).pObj->className, "Object");
}

TEST_F(ObjectConstructor, CreateWithPropertiesLeavesThePrototypeUnchanged)
{
    OBObjectBase* p = Literal({{"inherited", Num(2)}});
    // The outer object maps member names to descriptors, so x needs an object of its own that
    // holds the value.
    RValue properties = Obj(Literal({{"x", Obj(Literal({{"value", Num(1)}}))}}));
    RValue made = CallStatic("Object", "create", {Obj(p), properties});
    OBObjectBase* o = JS_ObjectIn(&made);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->prototype, p);
    EXPECT_EQ(Get(o, "x").val, 1);
    EXPECT_EQ(Own(o, "x").flags, 0u); // not configurable, enumerable or writable
    EXPECT_EQ(Get(o, "inherited").val, 2);
    // The new member must land on the created object. If it were put on p, reading it through o
    // would still give 1, so p is checked by itself.
    EXPECT_EQ(Kind(Own(p, "x")), KIND_UNSET);
    // Null is a valid prototype and makes an object that inherits nothing. A number or a missing
    // argument is refused.
    RValue none = CallStatic("Object", "create", {Null()});
    EXPECT_EQ(JS_ObjectIn(&none)->prototype, nullptr);
    CallStatic("Object", "create", {Num(1)});
    EXPECT_EQ(TakeError(), Uncaught("TypeError: NoMessage"));
    CallStatic("Object", "create");
    EXPECT_EQ(TakeError(), Uncaught("TypeError: NoMessage"));
}

TEST_F(ObjectConstructor, DefinePropertiesReadsEveryDescriptorFirst)
{
    OBObjectBase* o = JS_NewPlainObject();
    RValue good = Obj(Literal({{"value", Num(1)}, {"enumerable", Bool(true)}}));
    // A getter has to be a function, so this descriptor is refused when it is read.
    RValue bad = Obj(Literal({{"get", Num(1)}}));
    RValue list = Obj(Literal({{"first", good}, {"second", bad}}));
    CallStatic("Object", "defineProperties", {Obj(o), list});
    EXPECT_EQ(TakeError(), Uncaught("TypeError: NoMessage"));
    // The first descriptor is valid, but it must not have been applied when the second one fails.
    // A version that read and defined the members one by one could leave the object half changed.
    EXPECT_EQ(Kind(Own(o, "first")), KIND_UNSET);
    CallStatic("Object", "defineProperties", {Obj(o), Num(1)});
    EXPECT_EQ(TakeError(), Uncaught("TypeError: NoMessage"));
    RValue fine = Obj(Literal({{"first", good}}));
    EXPECT_EQ(CallStatic("Object", "defineProperties", {Obj(o), fine}).pObj, o);
    // Attributes the descriptor leaves out count as false, so just the enumerable flag is set.
    EXPECT_EQ(Own(o, "first").flags, JS_ENUMERABLE);
}

TEST_F(ObjectConstructor, DefinePropertyAndDescriptors)
{
    OBObjectBase* o = JS_NewPlainObject();
    // The descriptor names neither enumerable nor configurable, so p gets neither. The refusal
    // further down depends on this, because a configurable p could be redefined.
    RValue descriptor = Obj(Literal({{"value", Str("v")}, {"writable", Bool(true)}}));
    EXPECT_EQ(CallStatic("Object", "defineProperty", {Obj(o), Str("p"), descriptor}).pObj, o);
    RValue back = CallStatic("Object", "getOwnPropertyDescriptor", {Obj(o), Str("p")});
    OBObjectBase* d = JS_ObjectIn(&back);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Text(Get(d, "value")), "v");
    EXPECT_EQ(Get(d, "writable").val, 1);
    EXPECT_EQ(Get(d, "enumerable").val, 0);
    // An unknown member gives undefined, not an empty descriptor and not an error.
    EXPECT_EQ(Kind(CallStatic("Object", "getOwnPropertyDescriptor", {Obj(o), Str("none")})), KIND_UNDEFINED);
    // Redefining a non-configurable member as configurable is refused.
    RValue configurable = Obj(Literal({{"configurable", Bool(true)}}));
    CallStatic("Object", "defineProperty", {Obj(o), Str("p"), configurable});
    EXPECT_EQ(TakeError(), Uncaught("TypeError: NoMessage"));
    CallStatic("Object", "defineProperty", {Num(1), Str("p"), descriptor});
    EXPECT_EQ(TakeError(), Uncaught("TypeError: NoMessage"));
    CallStatic("Object", "defineProperty", {Obj(o), Str("q"), Num(1)});
    EXPECT_EQ(TakeError(), Uncaught("TypeError: NoMessage"));
    EXPECT_EQ(CallStatic("Object", "getPrototypeOf", {Obj(o)}).pObj, g_JSLayer.objectPrototype);
    // The object prototype ends the chain, so the result holds a null object pointer.
    EXPECT_EQ(CallStatic("Object", "getPrototypeOf", {Obj(g_JSLayer.objectPrototype)}).pObj, nullptr);
}

TEST_F(ObjectConstructor, KeysAndOwnPropertyNames)
{
    OBObjectBase* o = Literal({{"b", Num(1)}, {"a", Num(2)}});
    RValue hidden = Num(3);
    // Writable alone leaves the member out of Object.keys, while getOwnPropertyNames still lists
    // it: two names against three.
    hidden.flags = JS_WRITABLE;
    JS_DefineOwnProperty(o, "hidden", &hidden, false);
    RValue keys = CallStatic("Object", "keys", {Obj(o)});
    ASSERT_STREQ(JS_ObjectIn(&keys)->className, "Array");
    std::vector<std::string> listed = Elements(keys.pObj);
    EXPECT_EQ(listed.size(), 2u);
    // The two keys are searched for and not compared by position, since their order does not
    // follow the literal.
    EXPECT_NE(std::find(listed.begin(), listed.end(), "a"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "b"), listed.end());
    EXPECT_EQ(Get(keys.pObj, "length").val, 2);
    RValue names = CallStatic("Object", "getOwnPropertyNames", {Obj(o)});
    EXPECT_EQ(Elements(names.pObj).size(), 3u);
    OBObjectBase* onlyHidden = JS_NewPlainObject();
    JS_DefineOwnProperty(onlyHidden, "h", &hidden, false);
    EXPECT_EQ(Elements(CallStatic("Object", "keys", {Obj(onlyHidden)}).pObj).size(), 0u);
    EXPECT_EQ(Elements(CallStatic("Object", "getOwnPropertyNames", {Obj(onlyHidden)}).pObj),
              std::vector<std::string>{"h"});
    // Keys are listed in the member map's table order (member index plus one,
    // modulo the table's eight entries), not in the order of assignment.
    for (int start = 0; start < 8; ++start) {
        OBObjectBase* ordered = JS_NewPlainObject();
        // The number gives each round its own pair of names, so the order check does not rest on
        // the table positions of a single pair.
        const std::string first = "first" + std::to_string(start), second = "second" + std::to_string(start);
        RValue v = Num(1);
        JS_Put(ordered, &v, first.c_str(), false);
        JS_Put(ordered, &v, second.c_str(), false);
        // The mask 7 is the remainder by eight. A member at index 6 gets position 7, and one at
        // index 7 wraps round to 0 and is listed first.
        const int a = (Variable_FindSlot(ordered, first.c_str()) + 1) & 7;
        const int b = (Variable_FindSlot(ordered, second.c_str()) + 1) & 7;
        std::vector<std::string> order = Elements(CallStatic("Object", "keys", {Obj(ordered)}).pObj);
        ASSERT_EQ(order.size(), 2u);
        EXPECT_EQ(order.front(), a < b ? first : second);
    }
}

TEST_F(ObjectConstructor, SealFreezeAndTheirTests)
{
    // preventExtensions alone leaves the member configurable and writable, so the object counts as
    // neither sealed nor frozen. Sealing takes away the first attribute and freezing both.
    struct Case {
        const char* function;
        bool sealed, frozen;
    } cases[] = {{"seal", true, false}, {"freeze", true, true}, {"preventExtensions", false, false}};
    for (const Case& c : cases) {
        OBObjectBase* o = Literal({{"a", Num(1)}});
        EXPECT_EQ(CallStatic("Object", c.function, {Obj(o)}).pObj, o);
        EXPECT_EQ(CallStatic("Object", "isExtensible", {Obj(o)}).val, 0) << c.function;
        EXPECT_EQ(CallStatic("Object", "isSealed", {Obj(o)}).val, c.sealed ? 1 : 0) << c.function;
        EXPECT_EQ(CallStatic("Object", "isFrozen", {Obj(o)}).val, c.frozen ? 1 : 0) << c.function;
        RValue two = Num(2);
        // The put to an existing member separates frozen from sealed: a stays 1 after freeze and
        // becomes 2 after the other two. The put of a new member b has to fail in all three cases.
        JS_Put(o, &two, "a", false);
        EXPECT_EQ(Get(o, "a").val, c.frozen ? 1 : 2) << c.function;
        JS_Put(o, &two, "b", false);
        EXPECT_EQ(Kind(Own(o, "b")), KIND_UNSET) << c.function;
    }
    // Only enumerable members are examined: one non-enumerable configurable member.
    OBObjectBase* o = JS_NewPlainObject();
    RValue quiet = Num(1);
    quiet.flags = JS_CONFIGURABLE | JS_WRITABLE;
    JS_DefineOwnProperty(o, "quiet", &quiet, false);
    CallStatic("Object", "preventExtensions", {Obj(o)});
    // The member is configurable and writable, so examining it would make both answers 0. Because
    // it is not enumerable it is passed over, and both are 1.
    EXPECT_EQ(CallStatic("Object", "isSealed", {Obj(o)}).val, 1);
    EXPECT_EQ(CallStatic("Object", "isFrozen", {Obj(o)}).val, 1);
    EXPECT_EQ(CallStatic("Object", "isExtensible", {Obj(JS_NewPlainObject())}).val, 1);
}

TEST_F(FunctionPrototype, CallAndApply)
{
    RValue f = Function(RecordCall, 0);
    OBObjectBase* fo = JS_ObjectIn(&f);
    // Without arguments there is no this to pass on, so the function runs with the global object;
    // an explicit null does the same below.
    Call(fo, "call");
    EXPECT_EQ(g_this, Global());
    EXPECT_TRUE(g_args.empty());
    OBObjectBase* target = JS_NewPlainObject();
    Call(fo, "call", {Obj(target), Num(1), Num(2)});
    EXPECT_EQ(g_this, target);
    ASSERT_EQ(g_args.size(), 2u);
    // A primitive this is wrapped, so the function receives a Number object and not the number 7.
    Call(fo, "call", {Num(7)});
    EXPECT_STREQ(g_this->className, "Number");
    Call(fo, "call", {Null()});
    EXPECT_EQ(g_this, Global());
    // Any object with a length serves as the argument list. The length says 2 but just "0" exists,
    // so the second argument arrives as undefined instead of being dropped.
    RValue list = Obj(Literal({{"length", Num(2)}, {"0", Str("a")}}));
    EXPECT_EQ(Call(fo, "apply", {Obj(target), list}).val, 2);
    ASSERT_EQ(g_args.size(), 2u);
    EXPECT_EQ(Text(g_args[0]), "a");
    EXPECT_EQ(Kind(g_args[1]), KIND_UNDEFINED);
    // A null list means no arguments, while another primitive, such as 5, is a type error.
    EXPECT_EQ(Call(fo, "apply", {Obj(target), Null()}).val, 0);
    Call(fo, "apply", {Obj(target), Num(5)});
    EXPECT_EQ(TakeError(), Uncaught("TypeError: Second argument to Function.prototype.apply is not an object"));
    // The object has no elements at all; its length alone has to cause the refusal, before space
    // for that many arguments is taken.
    RValue huge = Obj(Literal({{"length", Num(1e9)}}));
    Call(fo, "apply", {Obj(target), huge});
    EXPECT_EQ(TakeError(), Uncaught("RangeError: Function.prototype.apply: too many arguments"));
    // Here the plain object itself is the this of call, so there is no function to run.
    CallFunction(target, Get(g_JSLayer.functionPrototype, "call"));
    EXPECT_EQ(TakeError(), Uncaught("TypeError: Using Function.prototype.call on a non-callable object"));
    CallFunction(target, Get(g_JSLayer.functionPrototype, "apply"));
    EXPECT_EQ(TakeError(), Uncaught("TypeError: Using Function.prototype.apply on a non-callable object"));
}

TEST_F(FunctionPrototype, BindLengthsThisAndRefusedMembers)
{
    RValue f = Function(RecordCall, 3);
    OBObjectBase* fo = JS_ObjectIn(&f);
    OBObjectBase* target = JS_NewPlainObject();
    // The length is that of the target, 3, less the bound arguments, where the first argument is
    // the new this and does not count. One bound argument gives 2, and four give 0 and not -1.
    struct Case {
        std::vector<RValue> args;
        double length;
    } cases[] = {
        {{Obj(target), Num(1)}, 2}, {{Obj(target), Num(1), Num(2), Num(3), Num(4)}, 0}, {{}, 3}, {{Obj(target)}, 3},
    };
    for (Case& c : cases) {
        RValue bindFunction = Get(fo, "bind");
        RValue bound = Undefined();
        // bind is called directly because the argument count varies by row. In the row without
        // arguments the count is 0, and the data pointer must not be read.
        JS_CallValue(fo, &bound, &bindFunction, int(c.args.size()), c.args.data());
        Keep(bound);
        OBObjectBase* b = JS_ObjectIn(&bound);
        ASSERT_NE(b, nullptr);
        // Bound functions have no hooks: scripts reach their members through the map.
        EXPECT_EQ(Kind(Get(b, "length")), KIND_UNSET);
        EXPECT_EQ(Member(b, "length").val, c.length) << c.args.size() << " arguments";
        // Without a construct hook a bound function can't be used with new, and without a
        // prototype it inherits nothing, call and apply included.
        EXPECT_EQ(static_cast<CScriptRef*>(b)->construct, nullptr);
        EXPECT_EQ(b->prototype, nullptr);
    }
    RValue bindFunction = Get(fo, "bind");
    RValue args[] = {Obj(target), Num(5)};
    RValue bound = Undefined();
    JS_CallValue(fo, &bound, &bindFunction, 2, args);
    Keep(bound);
    // Native calls run the target with the bound this; the bound arguments stay in "[[BoundArgs]]".
    CallFunction(JS_NewPlainObject(), bound, {Num(9)});
    // The call passes a fresh object as this, but the bound one has to win.
    EXPECT_EQ(g_this, target);
    ASSERT_EQ(g_args.size(), 1u);
    EXPECT_EQ(g_args[0].val, 9);
    OBObjectBase* boundArgs = ObjectOf(Member(bound.pObj, "[[BoundArgs]]"));
    ASSERT_NE(boundArgs, nullptr);
    EXPECT_EQ(JS_Array_Length(boundArgs), 1u); // the number 5 is an element, not a length
    EXPECT_EQ(JS_ElementStore(boundArgs)->slots[0].val, 5);
    for (const char* refused : {"caller", "arguments"}) {
        RValue accessor = Member(bound.pObj, refused);
        // The accessor is needed by the two calls below, so the test stops here if the member is a
        // plain value. Reading and writing are tried separately, since getter and setter both have
        // to throw.
        ASSERT_TRUE(JS_IsAccessorProperty(&accessor)) << refused;
        RValue read = Undefined();
        JS_CallGetter(bound.pObj, &read, &accessor);
        EXPECT_EQ(TakeError(), Uncaught("TypeError: NoMessage")) << refused;
        RValue one = Num(1);
        JS_CallSetter(bound.pObj, &one, &accessor);
        EXPECT_EQ(TakeError(), Uncaught("TypeError: NoMessage")) << refused;
    }
    RValue result = Undefined();
    // The same bind function now runs with the global object as its this, which is not callable.
    JS_CallValue(Global(), &result, &bindFunction, 0, nullptr);
    Keep(result);
    EXPECT_EQ(TakeError(), Uncaught("TypeError: Using Function.prototype.bind on a non-callable object"));
}

TEST_F(FunctionPrototype, ToStringAndTheFunctionConstructor)
{
    const std::string text = Text(Call(ObjectOf(Function(RecordCall, 0)), "toString"));
    EXPECT_EQ(text.substr(0, 9), "function ");
    EXPECT_EQ(text.substr(text.size() - 5), "() {}");
    // The prefix "function " is nine characters long, so the handle has to start right behind it.
    EXPECT_EQ(text.find("0x004"), 9u); // a handle, not the handler's address
    // The function prototype can be called, as shown below, but its own toString refuses it.
    Call(g_JSLayer.functionPrototype, "toString");
    EXPECT_EQ(TakeError(), Uncaught("TypeError: NoMessage"));
    // Function("x") and new Function("x") make nothing.
    RValue function = Get(Global(), "Function");
    EXPECT_EQ(Kind(CallFunction(Global(), function, {Str("x")})), KIND_UNDEFINED);
    EXPECT_EQ(Kind(Construct(function, {Str("x")})), KIND_UNDEFINED);
    // Calling the function prototype does nothing and returns undefined, without an error.
    EXPECT_EQ(Kind(CallFunction(Global(), Obj(g_JSLayer.functionPrototype))), KIND_UNDEFINED);
    EXPECT_EQ(Get(g_JSLayer.functionPrototype, "length").val, 0);
}

TEST_F(ErrorTypes, ConstructedAndCalledAlike)
{
    RValue typeError = Get(Global(), "TypeError");
    // Both ways of making an error go through the same checks, so a difference between new and a
    // plain call shows up here.
    for (bool construct : {true, false}) {
        RValue e = construct ? Construct(typeError, {Str("x")}) : CallFunction(Global(), typeError, {Str("x")});
        OBObjectBase* o = JS_ObjectIn(&e);
        ASSERT_NE(o, nullptr);
        // The class name is "Error" even for a TypeError; the specific type shows in the name
        // member and in the prototype.
        EXPECT_STREQ(o->className, "Error");
        EXPECT_EQ(Text(Own(o, "name")), "TypeError");
        EXPECT_EQ(Own(o, "name").flags, 0u);
        EXPECT_EQ(Text(Own(o, "message")), "x");
        EXPECT_EQ(Kind(Own(o, "callstack")), KIND_STRING);
        EXPECT_EQ(Text(Call(o, "toString")), "TypeError: x");
        EXPECT_EQ(o->prototype, g_JSLayer.errorPrototypes[JS_TYPE_ERROR]);
    }
    RValue plain = Construct(Get(Global(), "Error"));
    // Without an argument the message is still an own member and holds an empty text. toString
    // then leaves out the colon and gives just the name.
    EXPECT_EQ(Text(Own(plain.pObj, "message")), "");
    EXPECT_EQ(Text(Call(plain.pObj, "toString")), "Error");
    // The specific error prototypes inherit from the general one, and that one from the object
    // prototype, which makes a RangeError an Error as well.
    EXPECT_EQ(g_JSLayer.errorPrototypes[JS_RANGE_ERROR]->prototype, g_JSLayer.errorPrototypes[JS_ERROR]);
    EXPECT_EQ(g_JSLayer.errorPrototypes[JS_ERROR]->prototype, g_JSLayer.objectPrototype);
    Call(g_JSLayer.errorPrototypes[JS_ERROR], "toString");
    EXPECT_EQ(TakeError(), Uncaught("TypeError: NoMessage"));
    for (const char* name : {"Error", "EvalError", "RangeError", "ReferenceError", "SyntaxError", "TypeError", "URIError"})
        EXPECT_EQ(Kind(Get(Global(), name)), KIND_OBJECT) << name;
}

TEST_F(ErrorTypes, UncaughtThrowsReportTheirTextAndCallstack)
{
    RValue n = Num(12.5);
    JS_Throw(&n);
    EXPECT_EQ(TakeError(), "Unable to find a handler for exception 12.5\nNO CALLSTACK\n");
    // Once the uncaught value is reported the engine must no longer be unwinding, or later calls
    // would run as if an exception were still pending.
    EXPECT_FALSE(g_JSException.unwinding);
    // An object with no primitive form is reported by its error fields.
    OBObjectBase* bare = Literal({{"name", Str("Custom")}, {"message", Str("no text")}});
    // Without a prototype the object has neither toString nor valueOf, so it can't be turned into
    // text. The report then joins its name and message members, and the failed conversion must not
    // raise an error of its own.
    bare->prototype = nullptr;
    RValue b = Obj(bare);
    JS_Throw(&b);
    EXPECT_EQ(TakeError(), "Unable to find a handler for exception Custom: no text\nNO CALLSTACK\n");
}

} // namespace
