// The interpreter's paths into the object layer in a game of the object mode:
// members of values on the stack (targets -9 and -10) with accessors and
// deletes, the scope chain (target -11), and the errors of operators,
// comparisons and stores thrown as exceptions that try blocks catch.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "Assembler.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/VM_DebugState.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Run/GameData.h"
#include "Files/Variable/Variable_Access.h"
#include "files/javascript/JS_Array.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Object.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace {

// Instance variable names (member ids 100000 + index).
const char* const kNames[] = {"prototype", "[[Elements]]", "value", "other", "debug_mode"};
constexpr int kValue = 100002;

// Wraps a body in a try block whose catch returns the thrown value.
std::string Caught(const std::string& body)
{
    // The catch label pushes nothing, so its ret.v returns the thrown value left on the stack. A
    // body that finishes without throwing returns the text "nothing thrown", which Message turns
    // into "<not an object>". Bodies pop whatever they produce.
    return "push.i -1\nconv.i.v\npush.i @catch\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\n" + body +
           "\ncall.i @@try_unhook@@ 0\npopz.v\npush.s \"nothing thrown\"\nconv.s.v\nret.v\n"
           "catch:\ncall.i @@try_unhook@@ 0\npopz.v\ncall.i @@finish_catch@@ 0\npopz.v\nret.v\n";
}

// Each test calls Load once, puts its objects into global slots, then runs entries by index.
// Runtime errors that no script catches end up in Messages, so an empty list at the end means
// every exception was caught.
class InterpreterObjects : public ::testing::Test {
protected:
    // The order of the entries fixes the index that Run takes: the first is 0. The ASSERT at the
    // end returns from Load alone, not from the calling test.
    void Load(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        // A lambda passed as a plain function pointer can't capture the fixture, so it reaches the
        // list through the static Messages().
        m_previous = RuntimeError_SetHandler([](const char* m) { Messages().push_back(m); });
        Messages().clear();
        vlpack::GameDescription game;
        game.header.infoFlags |= 0x8000;
        game.objects = {MakeObject("obj_a", {})};
        game.rooms = {MakeRoom("room0", {})};
        for (const auto& [name, source] : entries)
            vlpack::Assemble(game, name, source);
        game.bytecode.localCount = 4;
        game.bytecode.globalCount = 4;
        game.bytecode.instanceCount = int32_t(std::size(kNames));
        // The index becomes the variable's id, which the sources write as 100000 + id: "value" at
        // index 2 is member 100002 and "debug_mode" at index 4 is scope 100004. Reordering kNames
        // breaks those numbers.
        for (int i = 0; i < int(std::size(kNames)); ++i)
            game.bytecode.variables.push_back({kNames[i], -1, i, {}});
        // Globals count from 0 as well, so the same number names two things: "global 100001" is
        // gv1, while "member 100001" would be the second entry of kNames.
        for (int i = 0; i < 4; ++i)
            game.bytecode.variables.push_back({"gv" + std::to_string(i), -5, i, {}});
        ASSERT_TRUE(m_harness.LoadBytecode(game)) << m_harness.Error();
    }
    void TearDown() override
    {
        // The results are released here, while the harness still exists; the fixture's members are
        // destroyed after TearDown has run.
        for (RValue& v : m_results)
            RValue_Free(&v);
        RuntimeError_SetHandler(m_previous);
        g_RuntimeErrors.scriptErrorFlag = false;
    }
    static std::vector<std::string>& Messages()
    {
        // The list outlives a single test, which is why Load clears it.
        static std::vector<std::string> messages;
        return messages;
    }
    // Runs code entry i; its returned value (kept until the end).
    RValue Run(int i)
    {
        CCode code(i, false);
        RValue result;
        RValue_SetUndefined(&result);
        VM_Execute(&code, nullptr, nullptr, &result, nullptr, 0, nullptr);
        // TearDown frees this value, so callers read what Run returns and must not free it
        // themselves.
        m_results.push_back(result);
        return result;
    }
    // Global variable slot (as the code's "push.v global" reads it).
    static void SetGlobal(int slot, RValue v) { Variable_SetGlobal(100000 + slot, ARRAY_NO_INDEX, &v); }
    static RValue Obj(OBObjectBase* o)
    {
        RValue v;
        JS_SetObject(&v, o);
        return v;
    }
    static uint32_t Kind(const RValue& v) { return RValue_Kind(&v); }
    static std::string Text(const RValue& v)
    {
        // Building a std::string from a null pointer is undefined, so a value without text becomes
        // a marker that fails a comparison readably.
        const char* t = RValue_GetStringText(&v);
        return t != nullptr ? t : "<not a string>";
    }
    // The message of an error object value.
    static std::string Message(const RValue& v)
    {
        OBObjectBase* o = JS_ObjectIn(&v);
        if (o == nullptr)
            return "<not an object>";
        RValue m;
        JS_GetProperty(o, &m, "message");
        return Text(m);
    }
    static std::string ErrorName(const RValue& v)
    {
        RValue n;
        JS_GetProperty(JS_ObjectIn(&v), &n, "name");
        return Text(n);
    }
    GameHarness m_harness;
    RuntimeErrorHandler m_previous = nullptr;
    std::vector<RValue> m_results;
};

// The handlers are plain functions without a context argument, so what the setter saw is kept in
// globals. A test resets the count before the write it measures.
int g_setterCalls = 0;
double g_setterValue = 0;
void Getter(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 42); }
void Setter(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    ++g_setterCalls;
    // The -1 marks a call without an argument and can't be mistaken for the 7 the test writes.
    g_setterValue = argc > 0 ? args[0].val : -1;
}
void ThrowingGetter(RValue&, CInstance*, CInstance*, int, RValue*) { JS_ThrowRangeError("from a getter"); }

// Either handler may be null: the throwing accessor has no setter. No writable bit is set, since a
// JavaScript accessor property has none.
RValue AccessorValue(BuiltinHandler getter, BuiltinHandler setter)
{
    OBObjectBase* accessor = JS_MakeBuiltinAccessor(getter, setter);
    RValue v;
    JS_SetObject(&v, accessor, JS_ENUMERABLE | JS_CONFIGURABLE);
    return v;
}

TEST_F(InterpreterObjects, MembersOfValuesCallAccessorsAndDelete)
{
    // A member write takes the value first and the object on top of it, then pops both. The 0
    // pushed afterwards just gives ret.v something to return. A delete leaves its answer on the
    // stack, and that is what the entry returns.
    Load({
        {"read", "push.v global 100001\npush.v member 100002\nret.v"},
        {"write", "push.d 7\nconv.d.v\npush.v global 100001\npop.v.v member 100002\npush.d 0\nconv.d.v\nret.v"},
        {"delete", "push.v global 100001\npop.v.~ member 100003\nret.v"},
        {"read other", "push.v global 100001\npush.v member 100003\nret.v"},
        {"throwing getter", Caught("push.v global 100002\npush.v member 100002\npopz.v")},
        {"member of undefined", Caught("push.v global 100003\npush.v member 100002\npopz.v")},
        {"member of a number", "push.d 5\nconv.d.v\npush.v member 100002\nret.v"},
    });
    OBObjectBase* o = JS_NewPlainObject();
    RValue accessor = AccessorValue(Getter, Setter);
    JS_DefineOwnProperty(o, "value", &accessor, false);
    RValue other;
    RValue_SetReal(&other, 3);
    other.flags = JS_ATTRIBUTES;
    JS_DefineOwnProperty(o, "other", &other, false);
    // Slot 1 is gv1, the "global 100001" of the first four entries. They share this object, so the
    // delete in entry 2 has to run before entry 3 reads "other".
    SetGlobal(1, Obj(o));
    EXPECT_EQ(Run(0).val, 42);
    g_setterCalls = 0;
    Run(1);
    // One store must run the setter exactly once; a store that replaced the accessor with plain
    // data would leave the count at 0.
    EXPECT_EQ(g_setterCalls, 1);
    EXPECT_EQ(g_setterValue, 7);
    RValue answer = Run(2);
    EXPECT_EQ(RValue_Kind(&answer), KIND_BOOL);
    EXPECT_EQ(answer.val, 1);
    EXPECT_EQ(Kind(Run(3)), KIND_UNDEFINED) << "deleted";
    // A getter's exception unwinds to the script's catch.
    OBObjectBase* throwing = JS_NewPlainObject();
    RValue bad = AccessorValue(ThrowingGetter, nullptr);
    JS_DefineOwnProperty(throwing, "value", &bad, false);
    SetGlobal(2, Obj(throwing));
    RValue caught = Run(4);
    EXPECT_EQ(ErrorName(caught), "RangeError");
    EXPECT_EQ(Message(caught), "from a getter");
    RValue undefined;
    RValue_SetUndefined(&undefined);
    // gv3 gets an explicit undefined so that the member read, and not the read of the global, is
    // what throws.
    SetGlobal(3, undefined);
    caught = Run(5);
    EXPECT_EQ(ErrorName(caught), "TypeError");
    EXPECT_NE(Message(caught).find("cannot be resolved."), std::string::npos) << Message(caught);
    // A primitive's members are its wrapper's (a number has no "value").
    EXPECT_EQ(Kind(Run(6)), KIND_UNDEFINED);
    // The streamed front() is evaluated when the check fails, and then the list has an element, so
    // an empty list is never dereferenced here.
    EXPECT_TRUE(Messages().empty()) << Messages().front();
}

// A catch is entered with the try's stack and the thrown value, not with the
// items the path before it put there: after a resume the loop runs no
// instruction as proved from that path, and the handler reports what the
// stack holds.
TEST_F(InterpreterObjects, ACatchResumedWithTheThrownValueRunsNothingAsProvedFromThePathBeforeIt)
{
    // The throw jumps over the two pushes, so the add at the catch finds the thrown 5 alone where
    // it needs two values. The second entry has the same code without the throw.
    Load({
        {"caught", "push.i -1\nconv.i.v\npush.i @catch\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\n"
                   "push.d 5\nconv.d.v\ncall.i @@throw@@ 1\npopz.v\n"
                   "pushi 1\nconv.i.v\npushi 2\nconv.i.v\ncatch:\nadd.v.v\nret.v"},
        {"not thrown", "push.i -1\nconv.i.v\npush.i @catch\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\n"
                       "pushi 1\nconv.i.v\npushi 2\nconv.i.v\ncatch:\nadd.v.v\nret.v"},
    });
    // Run isn't used here because its CCode dies on return, and the bytecode is inspected below.
    CCode code(0, false);
    RValue result;
    RValue_SetUndefined(&result);
    VM_Execute(&code, nullptr, nullptr, &result, nullptr, 0, nullptr);
    m_results.push_back(result);
    // The add at the catch was proved from the two pushes before it.
    const VMBuffer* buffer = code.bytecode;
    // The map is indexed by 4-byte words, so size / 4 is the end of the code. Two instructions
    // back from there is the add, with ret.v after it.
    const int32_t add = buffer->offsetMap[buffer->size / 4] - 2;
    // This guards the test itself: if the add had no separate proved form, the error below would
    // show nothing about the resume.
    EXPECT_NE(buffer->provedKinds[add], buffer->runKinds[add]);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "DoAdd :: Execution Error - the stack holds no item of the instruction's type");
    Messages().clear();
    // Without the throw the two pushes reach the add.
    const RValue sum = Run(1);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Kind(sum), KIND_NUMBER);
    EXPECT_EQ(sum.val, 3);
}

TEST_F(InterpreterObjects, ArrayObjectsByKeyAndMembersByName)
{
    // A key access expects the key below the object, and a write has the value below both: "five",
    // then 5, then the array. The same target takes a number or a name such as "length".
    Load({
        {"read 1", "push.d 1\nconv.d.v\npush.v global 100001\npush.v key 0\nret.v"},
        {"write 5", "push.s \"five\"\nconv.s.v\npush.d 5\nconv.d.v\npush.v global 100001\npop.v.v key 0\n"
                    "push.d 0\nconv.d.v\nret.v"},
        {"delete 0", "push.d 0\nconv.d.v\npush.v global 100001\npop.v.~ key 0\nret.v"},
        {"by name", "push.s \"length\"\nconv.s.v\npush.v global 100001\npush.v key 0\nret.v"},
    });
    RValue array;
    RValue_SetUndefined(&array);
    RValue elements[2];
    RValue_SetReal(&elements[0], 10);
    RValue_SetReal(&elements[1], 11);
    // A built-in handler called directly: the result, two instances that are null here, then the
    // count and the arguments. It makes [10, 11], so key 1 reads 11.
    JS_NewArrayLiteral(array, nullptr, nullptr, 2, elements);
    SetGlobal(1, array);
    EXPECT_EQ(Run(0).val, 11);
    Run(1);
    // Writing index 5 to an array of two grows it to 5 + 1 = 6, leaving 2 to 4 without a stored
    // element.
    EXPECT_EQ(JS_Array_Length(array.pObj), 6u);
    EXPECT_EQ(Run(3).val, 6) << "the length accessor, read by a key";
    RValue deleted = Run(2);
    EXPECT_EQ(deleted.val, 1);
    // Deleting an element doesn't shift the others or shorten the array.
    EXPECT_EQ(JS_Array_Length(array.pObj), 6u);
    EXPECT_TRUE(Messages().empty()) << Messages().front();
}

TEST_F(InterpreterObjects, TheScopeChainRunsFromTheGlobalObjectToTheBuiltins)
{
    Load({
        {"read value", "push.v scope 100002\nret.v"},
        {"write value", "push.d 9\nconv.d.v\npop.v.v scope 100002\npush.d 0\nconv.d.v\nret.v"},
        {"delete value", "pop.v.~ scope 100002\nret.v"},
        {"debug mode", "push.v scope 100004\nret.v"},
    });
    // Nothing holds "value" yet: reading it is the interpreter's error, and a
    // write goes to the head of the chain, the global object.
    Run(0);
    ASSERT_FALSE(Messages().empty());
    // A find result of 0 means the message starts with this text; a missing text gives npos and
    // fails too.
    EXPECT_EQ(Messages().front().find("Push :: Execution Error - Variable Get"), 0u) << Messages().front();
    // The expected error is removed so that the check at the end sees just the later runs.
    Messages().clear();
    Run(1);
    RValue own;
    JS_GetProperty(Variable_GlobalObject(), &own, "value");
    EXPECT_EQ(own.val, 9);
    // A member created by a scope write gets the full attribute set, which is what allows the
    // delete below.
    EXPECT_EQ(own.flags, JS_ATTRIBUTES);
    EXPECT_EQ(Run(0).val, 9);
    // The 9 has to leave the global object first, as it would hide the 12 that the built-ins
    // object is given next.
    EXPECT_EQ(Run(2).val, 1);
    // The built-ins object is next: its global-variable accessors run their getters.
    RValue inBuiltins;
    RValue_SetReal(&inBuiltins, 12);
    inBuiltins.flags = JS_ATTRIBUTES;
    JS_DefineOwnProperty(g_JSLayer.builtins, "value", &inBuiltins, false);
    EXPECT_EQ(Run(0).val, 12);
    RValue debugMode = Run(3);
    EXPECT_EQ(RValue_Kind(&debugMode), KIND_NUMBER);
    EXPECT_TRUE(Messages().empty()) << Messages().front();
}

TEST_F(InterpreterObjects, OperatorComparisonAndStoreErrorsAreCaughtAsExceptions)
{
    // Entry i must raise row i of the expected table below, so the two lists are kept in the same
    // order. The last two entries push gv1 twice, as the object and as its key.
    Load({
        {"unset operand", Caught("push.v none 0\npush.d 1\nconv.d.v\nsub.v.v |0x100\npopz.v")},
        {"no primitive", Caught("push.v global 100001\npush.d 1\nconv.d.v\nset.v.v 12\npopz.v")},
        {"in a number", Caught("push.s \"a\"\nconv.s.v\npush.d 1\nconv.d.v\nset.v.v 11\npopz.v")},
        {"invalid store", Caught("push.v none 0\npop.v.v global 100000")},
        {"new of a number", Caught("push.d 3\nconv.d.v\ncall.i @@new@@ 1\npopz.v")},
        {"read by a key without text", Caught("push.v global 100001\npush.v global 100001\npush.v key 0\npopz.v")},
        {"write by a key without text",
         Caught("push.d 1\nconv.d.v\npush.v global 100001\npush.v global 100001\npop.v.v key 0")},
    });
    OBObjectBase* stubborn = JS_NewPlainObject();
    // One object serves three entries: it can't become a primitive for the comparison, nor text
    // when used as a key for the read and the write.
    stubborn->prototype = nullptr; // no valueOf or toString at all
    SetGlobal(1, Obj(stubborn));
    const struct {
        const char* name;
        const char* message;
    } expected[] = {
        {"ReferenceError", "could not find variable before '-'"},
        {"TypeError", "Failed to convert left-hand-side of == to a primitive."},
        {"TypeError", "right-hand side of in operator must be an object"},
        {"ReferenceError", "Attempting to set variable gv0 to an invalid value"},
        {"TypeError", "Trying to construct something which isn't an object"},
        {"TypeError", "could not convert array-style access key to a string"},
        {"TypeError", "could not convert array-style access key to a string"},
    };
    for (int i = 0; i < int(std::size(expected)); ++i) {
        RValue caught = Run(i);
        EXPECT_EQ(ErrorName(caught), expected[i].name) << i;
        EXPECT_EQ(Message(caught), expected[i].message) << i;
    }
    EXPECT_TRUE(Messages().empty()) << Messages().front();
    // A caught exception must be cleared; one left pending could surface in code that runs later.
    EXPECT_FALSE(g_JSException.pending);
}

} // namespace

namespace {

// The debugger's object properties: every own property of an object as the
// object layer lists them, with its name and its own value (an accessor as
// its accessor object: no getter runs).
TEST_F(InterpreterObjects, TheDebuggersObjectPropertiesAreNamesWithTheirValues)
{
    // {value: 42, other: "x"}
    Load({{"make", "push.s \"x\"\nconv.s.v\npush.s \"other\"\nconv.s.v\npush.d 42\nconv.d.v\n"
                   "push.s \"value\"\nconv.s.v\ncall.i @@NewObject@@ 4\nret.v"}});
    // The arguments are pushed last to first, so the call sees "value", 42, "other", "x": each
    // name followed by its value.
    const RValue made = Run(0);
    ASSERT_EQ(Kind(made), KIND_OBJECT) << (Messages().empty() ? "" : Messages().front());
    Buffer_Standard buffer{0, eBuffer_Grow, 1};
    VM_WriteObjectProperties(&buffer, made.pObj, true);
    const std::vector<uint8_t> bytes(buffer.Data(), buffer.Data() + buffer.UsedSize());
    size_t at = 0;
    // Past the end this yields 0 but still advances, so a truncated payload makes the final size
    // check fail instead of reading outside the vector.
    auto word = [&]() {
        uint32_t w = 0;
        if (at + 4 <= bytes.size()) std::memcpy(&w, &bytes[at], 4);
        at += 4;
        return w;
    };
    std::map<std::string, std::string> found; // name -> kind and value as text
    const uint32_t count = word();
    for (uint32_t i = 0; i < count && at < bytes.size(); ++i) {
        const uint32_t length = word();
        ASSERT_LE(at + length, bytes.size());
        // Lengths include the terminating zero: "value" is stored as 6 and read as 5 characters.
        // With its kind and double, that entry takes 4 + 6 + 4 + 8 = 22 bytes.
        const std::string name(reinterpret_cast<const char*>(&bytes[at]), length - 1);
        at += length;
        const uint32_t kind = word();
        if (kind == KIND_NUMBER) {
            double d = 0;
            std::memcpy(&d, &bytes[at], 8);
            at += 8;
            found[name] = "number " + std::to_string(int(d));
        } else if (kind == KIND_STRING) {
            // A string has its own length word, again with the zero: "x" is stored as 2.
            const uint32_t textLength = word();
            found[name] = "string " + std::string(reinterpret_cast<const char*>(&bytes[at]), textLength - 1);
            at += textLength;
        } else {
            found[name] = "kind " + std::to_string(kind);
            // Object, array and pointer kinds carry 8 more bytes and the remaining kinds none.
            // Skipping the wrong amount would misread every later entry.
            at += kind == KIND_OBJECT || kind == KIND_ARRAY || kind == KIND_PTR ? 8 : 0;
        }
    }
    EXPECT_EQ(at, bytes.size()) << "the count names every entry";
    EXPECT_EQ(found["value"], "number 42");
    EXPECT_EQ(found["other"], "string x");
    // The debugger link's reply to command 8 is this payload.
    ASSERT_NE(g_DebugLinkHooks.writeObjectProperties, nullptr);
    Buffer_Standard linked{0, eBuffer_Grow, 1};
    g_DebugLinkHooks.writeObjectProperties(&linked, made.pObj);
    EXPECT_EQ(std::vector<uint8_t>(linked.Data(), linked.Data() + linked.UsedSize()), bytes);
    // Switched off: the empty list.
    Buffer_Standard off{0, eBuffer_Grow, 1};
    VM_WriteObjectProperties(&off, made.pObj, false);
    // Four bytes is the count word alone.
    EXPECT_EQ(off.UsedSize(), 4);
}

} // namespace
