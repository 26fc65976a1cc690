#pragma once
// The object layer started once for its fuzz targets as a game of the object
// mode starts it (fresh name tables, a global object, the collector in the
// object mode, the layer's hooks), without a container or a window; uncaught
// exceptions are reported quietly. After each input the collector frees what
// the input made.
#include <cstdlib>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/IO/JSON_Convert.h"
#include "Files/Object/Object_Base.h"
#include "Files/Run/GameData.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Global.h"
#include "files/javascript/JS_GlobalFunctions.h"
#include "files/javascript/JS_Object.h"
#include "files/javascript/JS_RegExp.h"

namespace layerfuzz {

inline void IgnoreError(const char*) {}

inline void Start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    static DummyConsole quiet;
    dbg_csol = rel_csol = &quiet;
    g_RuntimeErrors.quietError = true;
    RuntimeError_SetHandler(IgnoreError);
    RValue_SetObjectHooks(JS_ValueObjectHooks());
    Variable_InitTables(8, 8);
    for (const char* name : {"prototype", "[[Elements]]"})
        Variable_FindOrAddSlot(nullptr, name);
    g_GameHeader.objectMode = true;
    GC_SetObjectMode(true);
    g_GCRoots.globalObject = Variable_GlobalObject;
    g_GCRoots.forgetObjectLayer = JS_ForgetLayer;
    g_GCRoots.markObjectLayer = JS_MarkLayer;
    g_ObjectLayerHooks.callDispose = JS_CallDispose;
    g_ObjectLayerHooks.releaseRegex = JS_RegExp_Release;
    g_JSJson.fromValue = JSON_FromValue;
    g_JSInterpreter = VM_ObjectLayerServices();
    Variable_SetGlobalObject(OBObjectBase::Alloc(JS_MemberCount(), KIND_UNSET, false));
    JS_Init();
}

// Calls the function value with this and the arguments; the result is released.
inline void CallAndDrop(OBObjectBase* self, const RValue& f, int argc, RValue* args)
{
    RValue result;
    RValue_SetUndefined(&result);
    JS_CallValue(self, &result, &f, argc, args);
    RValue_Free(&result);
}

// The member of a standard object (owned).
inline RValue Member(OBObjectBase* object, const char* name)
{
    RValue v;
    RValue_SetUndefined(&v);
    JS_Get(object, &v, name);
    return v;
}

// Frees what the input made (nothing the layer keeps refers to it).
inline void Finish() { GC_Collect(); }

} // namespace layerfuzz
