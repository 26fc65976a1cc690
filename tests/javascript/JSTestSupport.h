#pragma once
// The object layer started as a game of the object mode starts it, without a
// container: fresh name tables, a global object, the collector in the object
// mode, the interpreter's services, JS_Init. Uncaught exceptions and runtime
// errors are recorded instead of ending the process. Every object is freed at
// the end of each test.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/IO/JSON_Convert.h"
#include "Files/Object/Object_Base.h"
#include "Files/Run/GameData.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Global.h"
#include "files/javascript/JS_GlobalFunctions.h"
#include "files/javascript/JS_Object.h"
#include "files/javascript/JS_RegExp.h"

class JSTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousHandler = RuntimeError_SetHandler(&JSTest::RecordError);
        Errors().clear();
        m_savedHooks = RValue_ObjectHooks();
        RValue_SetObjectHooks(JS_ValueObjectHooks());
        Variable_InitTables(8, 8);
        for (const char* name : {"prototype", "[[Elements]]"})
            Variable_FindOrAddSlot(nullptr, name);
        g_GameHeader.objectMode = true;
        GC_SetObjectMode(true);
        g_GCRoots.forgetObjectLayer = JS_ForgetLayer;
        g_GCRoots.markObjectLayer = JS_MarkLayer;
        g_ObjectLayerHooks.callDispose = JS_CallDispose;
        g_ObjectLayerHooks.releaseRegex = JS_RegExp_Release;
        g_JSJson.fromValue = JSON_FromValue;
        g_JSInterpreter = VM_ObjectLayerServices();
        Variable_SetGlobalObject(OBObjectBase::Alloc(JS_MemberCount(), KIND_UNSET, false));
        JS_Init();
    }

    void TearDown() override
    {
        GC_FreeAllObjects();
        OBObjectBase::ClearFreeList();
        Variable_SetGlobalObject(nullptr);
        GC_SetObjectMode(false);
        g_GameHeader.objectMode = false;
        g_GCRoots.forgetObjectLayer = nullptr;
        g_GCRoots.markObjectLayer = nullptr;
        g_ObjectLayerHooks.callDispose = nullptr;
        g_ObjectLayerHooks.releaseRegex = nullptr;
        g_JSJson.fromValue = nullptr;
        RValue_SetObjectHooks(m_savedHooks);
        RuntimeError_SetHandler(m_previousHandler);
        g_RuntimeErrors.scriptErrorFlag = false;
    }

    static std::vector<std::string>& Errors()
    {
        static std::vector<std::string> errors;
        return errors;
    }
    // The first recorded runtime error (removed), or "".
    static std::string TakeError()
    {
        if (Errors().empty())
            return "";
        std::string first = Errors().front();
        Errors().erase(Errors().begin());
        return first;
    }
    // The report of an uncaught exception whose text is given.
    static std::string Uncaught(const std::string& text) { return "Unable to find a handler for exception " + text + "\n\n"; }

public:
    // --- values -------------------------------------------------------------------
    static uint32_t Kind(const RValue& v) { return RValue_Kind(&v); }
    static OBObjectBase* ObjectOf(RValue v) { return JS_ObjectIn(&v); }
    static RValue Num(double d)
    {
        RValue v;
        RValue_SetReal(&v, d);
        return v;
    }
    static RValue Bool(bool b)
    {
        RValue v;
        RValue_SetBool(&v, b);
        return v;
    }
    static RValue Undefined()
    {
        RValue v;
        RValue_SetUndefined(&v);
        return v;
    }
    static RValue Null()
    {
        RValue v = Undefined();
        v.kind = KIND_NULL;
        return v;
    }
    static RValue Unset()
    {
        RValue v;
        JS_SetUnset(&v);
        return v;
    }
    static RValue I32(int32_t i)
    {
        RValue v = Undefined();
        v.v32 = i;
        v.kind = KIND_INT32;
        return v;
    }
    // A string value kept until the end of the test.
    RValue Str(const char* text)
    {
        RValue v;
        RValue_CreateString(&v, text);
        m_strings.push_back(v);
        return v;
    }
    static RValue Obj(OBObjectBase* o)
    {
        RValue v;
        JS_SetObject(&v, o);
        return v;
    }
    static std::string Text(const RValue& v)
    {
        const char* t = RValue_GetStringText(&v);
        return t != nullptr ? t : (RValue_Kind(&v) == KIND_STRING ? "" : "<not a string>");
    }

    // --- objects ------------------------------------------------------------------
    static OBObjectBase* Global() { return Variable_GlobalObject(); }
    // [[Get]] (owned result, released with Keep).
    RValue Get(OBObjectBase* object, const char* name)
    {
        RValue v = Undefined();
        JS_Get(object, &v, name);
        return Keep(v);
    }
    OBObjectBase* GetObject(OBObjectBase* object, const char* name) { return JS_ObjectIn(&m_values.emplace_back(Get(object, name))); }
    // A value released at the end of the test.
    RValue Keep(const RValue& v)
    {
        m_values.push_back(v);
        return v;
    }
    // Calls the member function of an object with the arguments (result owned).
    RValue Call(OBObjectBase* object, const char* name, std::initializer_list<RValue> args = {})
    {
        RValue f = Get(object, name);
        return CallFunction(object, f, args);
    }
    RValue CallFunction(OBObjectBase* self, const RValue& f, std::initializer_list<RValue> args = {})
    {
        std::vector<RValue> list(args);
        RValue result = Undefined();
        EXPECT_NE(JS_CallValue(self, &result, &f, int(list.size()), list.data()), 1) << "not a function";
        return Keep(result);
    }
    // new on a constructor value.
    RValue Construct(const RValue& constructor, std::initializer_list<RValue> args = {})
    {
        CScriptRef* f = static_cast<CScriptRef*>(JS_ObjectIn(&constructor));
        RValue result = Undefined();
        if (f == nullptr || f->construct == nullptr) {
            ADD_FAILURE() << "not a constructor";
            return result;
        }
        std::vector<RValue> list(args);
        f->construct(result, JS_AsSelf(f), nullptr, int(list.size()), list.data());
        return Keep(result);
    }
    // A global standard object's member: Global("Math"), then its function.
    RValue Std(const char* object, const char* member)
    {
        OBObjectBase* o = GetObject(Global(), object);
        EXPECT_NE(o, nullptr) << object;
        return o != nullptr ? Get(o, member) : Undefined();
    }
    // Calls a static function of a standard object (Object.keys, Math.max, ...).
    RValue CallStatic(const char* object, const char* member, std::initializer_list<RValue> args = {})
    {
        OBObjectBase* o = GetObject(Global(), object);
        return CallFunction(o, Get(o, member), args);
    }
    // A new plain object with data members (attribute bits 7).
    OBObjectBase* Literal(std::initializer_list<std::pair<const char*, RValue>> members)
    {
        OBObjectBase* o = JS_NewPlainObject();
        for (const auto& [name, value] : members) {
            RValue member = value;
            member.flags = JS_ATTRIBUTES;
            JS_DefineOwnProperty(o, name, &member, false);
        }
        return o;
    }
    // The member of that name as the object's map holds it, hooks or not (unset when none).
    static RValue Member(OBObjectBase* object, const char* name)
    {
        const RValue* cell = JS_FindMember(object, Variable_FindSlot(object, name));
        RValue v;
        if (cell != nullptr)
            v = *cell;
        else
            JS_SetUnset(&v);
        return v;
    }
    // The own property's raw view (kind unset when absent).
    static RValue Own(OBObjectBase* object, const char* name)
    {
        RValue v;
        JS_GetOwnProperty(object, &v, name);
        return v;
    }
    // The text a value converts to (ToString).
    std::string AsText(const RValue& v)
    {
        RValue t;
        if (JS_ToString(&t, &v) != JS_DONE)
            return "<no text>";
        std::string s = Text(t);
        RValue_Free(&t);
        return s;
    }

protected:
    void ReleaseKept()
    {
        for (RValue& v : m_values)
            RValue_Free(&v);
        for (RValue& v : m_strings)
            RValue_Free(&v);
        m_values.clear();
        m_strings.clear();
    }
    ~JSTest() override { ReleaseKept(); }

private:
    static void RecordError(const char* message) { Errors().push_back(message); }
    RuntimeErrorHandler m_previousHandler = nullptr;
    RValueObjectHooks m_savedHooks{};
    std::vector<RValue> m_values;
    std::vector<RValue> m_strings;
};
