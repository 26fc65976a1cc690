// Games of the object mode read from a container by the runner's own passes
// (the harness connects the runner's hooks): the layer is built while the
// header is read, the resource object after the last chunk, and bytecode runs
// function objects, try blocks and throws through the interpreter.
#include <gtest/gtest.h>

#include <string>

#include "Assembler.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Run/GameData.h"
#include "Files/Variable/Variable_Access.h"
#include "Platform/MemoryManager.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Object.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace {

constexpr uint32_t kObjectModeFlag = 0x8000;

// Runtime errors recorded for the test's life.
class Errors {
public:
    Errors()
    {
        m_previous = RuntimeError_SetHandler([](const char* m) { List().push_back(m); });
        List().clear();
    }
    ~Errors()
    {
        RuntimeError_SetHandler(m_previous);
        g_RuntimeErrors.scriptErrorFlag = false;
    }
    static std::vector<std::string>& List()
    {
        static std::vector<std::string> list;
        return list;
    }

private:
    RuntimeErrorHandler m_previous = nullptr;
};

// A game of scripts and code entries; objectMode sets the header's flag.
vlpack::GameDescription Game(bool objectMode, const std::vector<std::pair<std::string, std::string>>& entries,
                             const std::vector<std::pair<std::string, std::string>>& scripts = {})
{
    vlpack::GameDescription game;
    if (objectMode)
        game.header.infoFlags |= kObjectModeFlag;
    game.objects = {MakeObject("obj_a", {})};
    game.rooms = {MakeRoom("room0", {})};
    // The scripts are function bodies: code that starts past the top-level
    // entry (a game of the object mode runs every top-level script once at start).
    for (const auto& [name, source] : scripts) {
        game.scripts.push_back({name});
        const int entry = vlpack::Assemble(game, vlpack::ScriptFunctionName(name), "exit.i\n" + source);
        game.bytecode.entries[size_t(entry)].startOffset = 4;
    }
    for (const auto& [name, source] : entries)
        vlpack::Assemble(game, name, source);
    game.bytecode.localCount = 4;
    game.bytecode.globalCount = 4;
    game.bytecode.instanceCount = 4;
    const char* const instanceNames[] = {"prototype", "[[Elements]]", "value", "other"};
    for (int i = 0; i < 4; ++i) {
        game.bytecode.variables.push_back({instanceNames[i], -1, i, {}});
        game.bytecode.variables.push_back({"gv" + std::to_string(i), -5, i, {}});
    }
    return game;
}

// Runs code entry index into result; false on a runtime error.
bool RunEntry(int index, RValue* result)
{
    CCode code(index, false);
    return VM_Execute(&code, nullptr, nullptr, result, nullptr, 0, nullptr);
}

std::string Text(const RValue& v)
{
    const char* t = RValue_GetStringText(&v);
    return t != nullptr ? t : "<not a string>";
}

RValue Global(int slot)
{
    RValue v;
    v.v64 = 0, v.flags = 0, v.kind = KIND_UNSET;
    Variable_GetGlobal(100000 + slot, ARRAY_NO_INDEX, &v);
    return v;
}

uint32_t GlobalKind(int slot)
{
    RValue v = Global(slot);
    uint32_t kind = RValue_Kind(&v);
    RValue_Free(&v);
    return kind;
}

// The text a global slot holds (the copy read is released).
std::string GlobalText(int slot)
{
    RValue v = Global(slot);
    std::string text = Text(v);
    RValue_Free(&v);
    return text;
}

OBObjectBase* Member(OBObjectBase* o, const char* name)
{
    RValue v;
    JS_GetProperty(o, &v, name);
    return JS_ObjectIn(&v);
}

TEST(ObjectModeGame, StartUpBuildsTheGlobalObjectTheLayerAndTheResources)
{
    GameHarness harness;
    vlpack::GameDescription game = Game(true, {});
    game.sprites.resize(2);
    game.sprites[0].name = "shared_name";
    game.sprites[1].name = "spr_only";
    game.rooms = {MakeRoom("room0", {}), MakeRoom("shared_name", {})};
    ASSERT_TRUE(harness.LoadBytecode(game)) << harness.Error();
    ASSERT_TRUE(g_JSLayer.initialised);
    OBObjectBase* global = Variable_GlobalObject();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->prototype, g_JSLayer.objectPrototype);
    for (const char* name : {"Object", "Function", "Array", "String", "Number", "Boolean", "Math", "Error", "TypeError"})
        EXPECT_NE(Member(global, name), nullptr) << name;
    OBObjectBase* resources = Member(global, "resource");
    ASSERT_NE(resources, nullptr);
    RValue v;
    JS_GetProperty(resources, &v, "spr_only");
    EXPECT_EQ(v.val, 1);
    JS_GetProperty(resources, &v, "obj_a");
    EXPECT_EQ(v.val, 0);
    // A sprite and a room of one name: the room, added later, wins.
    JS_GetProperty(resources, &v, "shared_name");
    EXPECT_EQ(v.val, 1);
    JS_GetProperty(resources, &v, "room0");
    EXPECT_EQ(v.val, 0);
    // The built-ins object reaches the engine's functions.
    OBObjectBase* builtins = Member(global, "vl");
    ASSERT_NE(builtins, nullptr);
    EXPECT_NE(Member(builtins, "show_debug_message"), nullptr);
    int index = -1;
    EXPECT_TRUE(Function_Find("@@try_hook@@", &index));
}

TEST(ObjectModeGame, WithoutTheFlagTheLayerIsIdleButItsHooksAreRegistered)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game(false, {}))) << harness.Error();
    EXPECT_FALSE(GC_ObjectMode());
    RValue v;
    JS_GetProperty(Variable_GlobalObject(), &v, "Object");
    EXPECT_EQ(RValue_Kind(&v), KIND_UNSET);
    JS_GetProperty(Variable_GlobalObject(), &v, "resource");
    EXPECT_EQ(RValue_Kind(&v), KIND_UNSET);
    int index = -1;
    for (const char* hook : {"$PRINT", "@@typeof@@", "@@try_hook@@", "@@ForInIteratorDelete@@"})
        EXPECT_TRUE(Function_Find(hook, &index)) << hook;
}

// Argument texts as the built-ins read them: a number gives its text form,
// which goes with the call (so many calls with a number keep no more memory
// than with the text); undefined is the argument's script error and, when the
// error handler returns, an empty text, never an abort. Error constructs
// through @@new@@; variable_global_exists and asset_get_index are built-ins.
TEST(ObjectModeGame, ArgumentTextsOfNumbersAndUndefined)
{
    const char* const calls[] = {"push.v scope 100004\ncall.i @@new@@ 2\nret.v",
                                 "call.i variable_global_exists 1\nret.v", "call.i asset_get_index 1\nret.v"};
    const std::string arguments[] = {"push.s \"5\"\nconv.s.v\n", "push.d 5\nconv.d.v\n", "push.v global 100001\n"};
    std::vector<std::pair<std::string, std::string>> entries;
    for (const char* call : calls)
        for (const std::string& argument : arguments) entries.emplace_back("case" + std::to_string(entries.size()), argument + call);
    vlpack::GameDescription game = Game(true, entries);
    game.bytecode.variables.push_back({"Error", -1, 4, {}});
    game.bytecode.instanceCount = 5;
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(game)) << harness.Error();
    RValue undefined;
    RValue_SetUndefined(&undefined);
    Variable_SetGlobal(100001, ARRAY_NO_INDEX, &undefined);
    auto run = [](int index) {
        RValue result;
        RValue_SetUndefined(&result);
        const bool ok = RunEntry(index, &result);
        return std::make_pair(ok, result);
    };
    auto message = [](const RValue& error) {
        RValue text;
        RValue_SetUndefined(&text);
        // Borrowed: the member keeps the reference.
        if (OBObjectBase* o = JS_ObjectIn(&error)) JS_GetProperty(o, &text, "message");
        return Text(text);
    };
    {
        Errors errors;
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(entries[size_t(i)].first);
            auto [ok, result] = run(i);
            if (i % 3 != 2) {
                EXPECT_TRUE(ok);
                EXPECT_TRUE(Errors::List().empty()) << Errors::List().front();
            } else {
                ASSERT_EQ(Errors::List().size(), 1u);
                EXPECT_NE(Errors::List().front().find("argument 1 incorrect type (undefined) expecting a String (OBGS)"),
                          std::string::npos)
                    << Errors::List().front();
                Errors::List().clear();
            }
            if (i < 3) EXPECT_EQ(message(result), i == 2 ? "" : "5");
            if (i >= 3 && i < 6) EXPECT_EQ(result.val, 0) << "no global variable is named 5";
            if (i >= 6) EXPECT_EQ(result.val, -1) << "no asset is named 5";
            RValue_Free(&result);
        }
    }
    // Blocks in use after many calls with the number, against as many with the
    // text (the error objects stay until the collector runs, alike for both).
    auto inUse = [] {
        int64_t blocks = MemoryManager::HeapBlocks();
        for (size_t size : {8, 16, 32, 64, 128, 256}) {
            MemoryManager::PoolInfo info{};
            if (MemoryManager::GetPoolInfo(size, &info)) blocks += info.inUse;
        }
        return blocks;
    };
    for (int call = 0; call < 3; ++call) {
        SCOPED_TRACE(calls[call]);
        int64_t kept[2];
        for (int form = 0; form < 2; ++form) {
            const int64_t before = inUse();
            for (int n = 0; n < 200; ++n) {
                auto [ok, result] = run(call * 3 + form);
                EXPECT_TRUE(ok);
                RValue_Free(&result);
            }
            kept[form] = inUse() - before;
        }
        EXPECT_LT(kept[1] - kept[0], 100) << "a text form kept for every other call or more";
    }
}

// A call four levels deep: the outer call catches, the middle one has only a
// finally block, the innermost throws.
const std::vector<std::pair<std::string, std::string>> kUnwinding = {
    {"thrower", R"(
        push.s "deep"
        conv.s.v
        call.i @@throw@@ 1
        popz.v
        push.s "after the throw"
        conv.s.v
        pop.v.v global 100003
        exit.i
    )"},
    {"passes", "call.i thrower 0\npopz.v\nexit.i"},
    {"middle", R"(
        push.i @fin
        conv.i.v
        push.i -1
        conv.i.v
        call.i @@try_hook@@ 2
        popz.v
        call.i passes 0
        popz.v
        call.i @@try_unhook@@ 0
        popz.v
    fin:
        call.i @@try_unhook@@ 0
        popz.v
        push.s "middle finally"
        conv.s.v
        pop.v.v global 100000
        call.i @@finish_finally@@ 0
        popz.v
        push.s "after the finally"
        conv.s.v
        pop.v.v global 100001
        exit.i
    )"},
};

TEST(ObjectModeGame, AThrowThreeCallsDeepRunsTheMiddleFinallyAndReachesTheOuterCatch)
{
    Errors errors;
    GameHarness harness;
    const int handles = VMString_Count();
    ASSERT_TRUE(harness.LoadBytecode(Game(true,
                                          {{"outer", R"(
        push.i -1
        conv.i.v
        push.i @catch
        conv.i.v
        call.i @@try_hook@@ 2
        popz.v
        push.s "pending on the stack"
        conv.s.v
        call.i middle 0
        popz.v
        call.i @@try_unhook@@ 0
        popz.v
        push.s "no exception"
        conv.s.v
        ret.v
    catch:
        call.i @@try_unhook@@ 0
        popz.v
        call.i @@finish_catch@@ 0
        popz.v
        call.i @@finish_finally@@ 0
        popz.v
        ret.v
    )"}},
                                          kUnwinding)))
        << harness.Error();
    RValue result;
    RValue_SetUndefined(&result);
    const int outer = int(g_GameData.codeCount) - 1;
    ASSERT_TRUE(RunEntry(outer, &result));
    EXPECT_EQ(Text(result), "deep");
    RValue_Free(&result);
    EXPECT_EQ(GlobalText(0), "middle finally");
    EXPECT_EQ(GlobalKind(1), KIND_UNSET) << "the finally block unwound further";
    EXPECT_EQ(GlobalKind(3), KIND_UNSET) << "nothing after the throw ran";
    EXPECT_FALSE(g_JSException.pending);
    EXPECT_FALSE(g_JSException.unwinding);
    EXPECT_TRUE(Errors::List().empty()) << (Errors::List().empty() ? "" : Errors::List().front());
    EXPECT_EQ(VMString_Count(), handles);
}

TEST(ObjectModeGame, AnExceptionNobodyCatchesIsTheFatalError)
{
    Errors errors;
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game(true, {{"top", "call.i middle 0\npopz.v\nexit.i"}}, kUnwinding)))
        << harness.Error();
    RValue result;
    RValue_SetUndefined(&result);
    RunEntry(int(g_GameData.codeCount) - 1, &result);
    RValue_Free(&result);
    ASSERT_FALSE(Errors::List().empty());
    EXPECT_EQ(Errors::List().front(), "Unable to find a handler for exception deep\nNO CALLSTACK\n");
    // The middle finally ran before the search went on and found nothing.
    EXPECT_EQ(GlobalText(0), "middle finally");
    EXPECT_EQ(GlobalKind(3), KIND_UNSET);
}

TEST(ObjectModeGame, AHandlerOffsetThatIsNoInstructionIsNotJumpedTo)
{
    Errors errors;
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game(true, {{"forged", R"(
        push.i -1
        conv.i.v
        push.i 6
        conv.i.v
        call.i @@try_hook@@ 2
        popz.v
        push.s "x"
        conv.s.v
        call.i @@throw@@ 1
        popz.v
        exit.i
    )"}})))
        << harness.Error();
    RValue result;
    RValue_SetUndefined(&result);
    RunEntry(int(g_GameData.codeCount) - 1, &result);
    ASSERT_FALSE(Errors::List().empty());
    EXPECT_EQ(Errors::List().front(), "Unable to find a handler for exception x\nNO CALLSTACK\n");
}

// Script functions: bodies that start past their entry's first word, with
// the declared argument count and flags of the entry's argument word (flag 1:
// the body uses an Arguments object).
struct Body {
    std::string name;
    uint16_t arguments;
    uint16_t flags;
    std::string source;
};

class ScriptFunctions : public ::testing::Test {
protected:
    void Load(const std::vector<Body>& bodies)
    {
        vlpack::GameDescription game = Game(true, {});
        for (size_t i = 0; i < bodies.size(); ++i) {
            const Body& b = bodies[i];
            game.scripts.push_back({b.name});
            const int entry = vlpack::Assemble(game, vlpack::ScriptFunctionName(b.name), "exit.i\n" + b.source);
            game.bytecode.entries[size_t(entry)].startOffset = 4;
            game.bytecode.entries[size_t(entry)].argumentWord = uint16_t(b.arguments | b.flags << 13);
            // An entry that makes the script's function object.
            vlpack::Assemble(game, "make_" + b.name,
                             "push.d " + std::to_string(100000 + i) + "\nconv.d.v\ncall.i @@script_ref@@ 1\nret.v");
        }
        ASSERT_TRUE(m_harness.LoadBytecode(game)) << m_harness.Error();
        m_scriptCount = int(bodies.size());
    }
    // The function object of script i.
    CScriptRef* Function(int i)
    {
        RValue made;
        RValue_SetUndefined(&made);
        EXPECT_TRUE(RunEntry(2 * i + 1, &made));
        OBObjectBase* f = JS_ObjectIn(&made);
        EXPECT_TRUE(f != nullptr && f->kind == ObjectKind_ScriptRef);
        return static_cast<CScriptRef*>(f);
    }
    RValue CallWith(CScriptRef* f, std::vector<RValue> args)
    {
        RValue result;
        RValue_SetUndefined(&result);
        EXPECT_EQ(JS_CallFunctionObject(Variable_GlobalObject(), &result, f, int(args.size()), args.data()), 0);
        return result;
    }
    Errors m_errors;
    GameHarness m_harness;
    int m_scriptCount = 0;
};

RValue Number(double d)
{
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

TEST_F(ScriptFunctions, MissingArgumentsAreUndefinedAndTheArgumentsObjectCountsTheGivenOnes)
{
    Load({{"third", 3, 0, "push.v arg 2\nret.v"},
          {"arguments", 3, 1, "push.v local 100000\nret.v"},
          {"fifth", 0, 0, "push.v arg 4\nret.v"}});
    RValue third = CallWith(Function(0), {Number(1)});
    EXPECT_EQ(RValue_Kind(&third), KIND_UNDEFINED);
    RValue arguments = CallWith(Function(1), {Number(1)});
    OBObjectBase* object = JS_ObjectIn(&arguments);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->className, "Arguments");
    RValue length;
    JS_GetProperty(object, &length, "length");
    EXPECT_EQ(length.val, 1);
    OBObjectBase* store = JS_ElementStore(object);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->slotCount, 3);
    EXPECT_EQ(store->slots[0].val, 1);
    EXPECT_EQ(RValue_Kind(&store->slots[1]), KIND_UNSET);
    EXPECT_EQ(RValue_Kind(&store->slots[2]), KIND_UNSET);
    // A script that sets "length" to 5 gets five arguments.
    CScriptRef* fifth = Function(2);
    RValue five = Number(5);
    five.flags = 0;
    RValue* cell = fifth->MemberCell(Variable_FindSlot(fifth, "length"));
    ASSERT_NE(cell, nullptr);
    *cell = five;
    RValue padded = CallWith(fifth, {});
    EXPECT_EQ(RValue_Kind(&padded), KIND_UNDEFINED);
    EXPECT_TRUE(Errors::List().empty());
}

TEST_F(ScriptFunctions, NewYieldsTheNewObjectWhateverTheBodyReturns)
{
    Load({{"returns_an_object", 0, 0, "call.i @@This@@ 0\npopz.v\ncall.i @@GlobalScope@@ 0\nret.v"}});
    CScriptRef* f = Function(0);
    RValue made;
    RValue_SetUndefined(&made);
    JS_ScriptFunction_Construct(made, JS_AsSelf(f), nullptr, 0, nullptr);
    OBObjectBase* o = JS_ObjectIn(&made);
    ASSERT_NE(o, nullptr);
    EXPECT_NE(o, Variable_GlobalObject());
    // The new object inherits from the function's prototype slot ("FunctionPrototype").
    ASSERT_NE(o->prototype, nullptr);
    EXPECT_STREQ(o->prototype->className, "FunctionPrototype");
    RValue constructor;
    JS_GetProperty(o, &constructor, "constructor");
    EXPECT_EQ(constructor.pObj, f);
    RValue instance;
    JS_SetObject(&instance, o);
    EXPECT_EQ(JS_HasInstance(f, &instance), 1);
    // A prototype slot holding a number: the new object has no prototype, and
    // instanceof has nothing to compare with.
    RValue* slot = f->MemberCell(JS_PROTOTYPE_SLOT);
    RValue_SetReal(slot, 3);
    JS_ScriptFunction_Construct(made, JS_AsSelf(f), nullptr, 0, nullptr);
    EXPECT_EQ(JS_ObjectIn(&made)->prototype, nullptr);
    EXPECT_EQ(JS_HasInstance(f, &instance), 2);
    RValue number = Number(1);
    EXPECT_EQ(JS_HasInstance(f, &number), 0);
}

TEST_F(ScriptFunctions, GettersGetAnArgumentsObjectOnlyWhenTheirCodeUsesOne)
{
    Load({{"plain_getter", 0, 0, "push.v local 100000\nret.v"}, {"arguments_getter", 0, 1, "push.v local 100000\nret.v"}});
    OBObjectBase* host = JS_NewPlainObject();
    for (int i = 0; i < 2; ++i) {
        OBObjectBase* accessor = JS_NewAccessorObject();
        accessor->slots[0].pObj = Function(i);
        accessor->slots[0].kind = KIND_ACCESSOR;
        RValue property;
        JS_SetObject(&property, accessor);
        RValue got;
        RValue_SetUndefined(&got);
        JS_CallGetter(host, &got, &property);
        OBObjectBase* arguments = JS_ObjectIn(&got);
        if (i == 0) {
            EXPECT_EQ(arguments, nullptr);
        } else {
            ASSERT_NE(arguments, nullptr);
            EXPECT_STREQ(arguments->className, "Arguments");
        }
    }
}

} // namespace
