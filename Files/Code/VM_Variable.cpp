// Variable push and store by target: the ".v" push of DoPush and the two
// store forms of DoPop. The operand names the variable id, where the element
// index and the target come from (the immediate or the stack) and whether
// 100000 is added to the target.
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Short.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Base.h"
#include "Files/Object/Object_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "files/javascript/JS_Array.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Global.h"
#include "files/javascript/JS_Object.h"

namespace {

bool s_ignoreBadReferences = false;

constexpr uint32_t kRefNotDeletable = 0x10000000u;

// The parts of a variable reference, read from the stack at p onwards.
struct Reference {
    int32_t id = -1;
    int32_t target = 0;
    int32_t index = ARRAY_NO_INDEX;
};

// Takes the element index and the target the reference asks for from the
// stack at *p (index first); false when they are not int32 items.
bool ReadReference(VMExec* f, uint32_t word, const uint8_t* operand, uint8_t** p, Reference* r)
{
    r->target = int16_t(word & 0xffff);
    if ((word & 0x40000000u) == 0) return true;
    const uint32_t ref = VM_Read<uint32_t>(operand);
    r->id = int32_t(ref & 0x0fffffffu);
    if ((ref & kRefNoIndex) == 0) {
        if (*p + 4 > f->stackBase || !VM_IsPlain(f, *p, 4)) return false;
        r->index = VM_Read<int32_t>(*p);
        *p += 4;
    }
    if ((ref & kRefImmediateTarget) == 0) {
        if (*p + 4 > f->stackBase || !VM_IsPlain(f, *p, 4)) return false;
        r->target = VM_Read<int32_t>(*p);
        *p += 4;
    }
    if (ref & kRefAddInstance) r->target = int32_t(uint32_t(r->target) + 100000u);
    return true;
}

RValue Unset()
{
    RValue v;
    v.v64 = 0, v.flags = 0, v.kind = KIND_UNSET;
    return v;
}

// The locals slot of an id, or null outside the locals object's slots.
RValue* LocalsSlot(OBObjectBase* locals, int32_t id)
{
    const int64_t slot = int64_t(id) - 100000;
    if (locals == nullptr || locals->slots == nullptr || slot < 0 || slot >= locals->slotCount) return nullptr;
    return &locals->slots[slot];
}

// The slot of a local id among the frame's locals (its locals object's, or
// those kept in the frame), or null.
RValue* FrameLocal(VMExec* f, int32_t id) { return VM_LocalSlot(VM_LocalsView(f), uint32_t(id)); }

// The slot a read of a local id finds: as FrameLocal, but none while the
// locals kept in the frame hold no value yet (before its first store a code
// has no locals to read, as when its locals object was made by that store).
RValue* FrameLocalForRead(VMExec* f, int32_t id)
{
    RValue* slot = FrameLocal(f, id);
    if (slot == nullptr || RValue_Kind(slot) != KIND_UNSET || f->locals != nullptr) return slot;
    uint32_t count;
    const RValue* kept = VM_KeptLocals(f, &count);
    for (uint32_t i = 0; i < count; ++i)
        if (RValue_Kind(&kept[i]) != KIND_UNSET) return slot;
    return nullptr;
}

// The slot a store to a local id writes: as FrameLocal, with the locals
// object made first when the frame keeps no slot for the id (a code whose
// locals are not kept in the frame).
RValue* FrameLocalForStore(VMExec* f, int32_t id)
{
    RValue* slot = FrameLocal(f, id);
    if (slot == nullptr && f->locals == nullptr && !f->localsBorrowed) {
        VM_FrameLocals(f);
        slot = FrameLocal(f, id);
    }
    return slot;
}

const char* VariableName(VMExec* f, int32_t target, int32_t id) { return Variable_GetName(f->codeName, target, id); }

int32_t NamedTarget(VMExec* f, int32_t target)
{
    // In the object mode self may be any object; only an instance has an id.
    const OBObjectBase* self = JS_ObjectOf(f->self);
    return target == -1 && self != nullptr && self->kind == ObjectKind_Instance ? f->self->id : target;
}

const char* ObjectName(VMExec* f, int32_t target) { return Variable_TargetObjectName(NamedTarget(f, target)); }

// A member of an object value: its own cell, else the first prototype's
// cell that is set; null when none holds it.
RValue* FindMember(OBObjectBase* object, int32_t id)
{
    const int64_t slot = int64_t(id) - 100000;
    if (slot < 0) return nullptr;
    for (OBObjectBase* o = object; o != nullptr; o = o->prototype) {
        RValue* cell = o->slots != nullptr ? (slot < o->slotCount ? &o->slots[slot] : nullptr) : o->FindCell(int(slot));
        if (cell != nullptr && RValue_Kind(cell) != KIND_UNSET) return cell;
    }
    return nullptr;
}

// The object a container value names (pointer or object kinds), or null.
OBObjectBase* ContainerObject(const RValue* c)
{
    const uint32_t k = RValue_Kind(c);
    return k == KIND_OBJECT || k == KIND_PTR ? static_cast<OBObjectBase*>(c->pObj) : nullptr;
}

// The text of a member key (JS_ToString); false when the instruction ends: a
// key without text throws a TypeError, or the conversion left an exception
// pending.
bool KeyName(const RValue* key, std::string* name)
{
    RValue text;
    const int status = JS_ToString(&text, key);
    if (status == JS_DONE) *name = RValue_GetStringText(&text) != nullptr ? RValue_GetStringText(&text) : "";
    RValue_Free(&text);
    if (status == JS_NOT_CONVERTIBLE) JS_ThrowTypeError("could not convert array-style access key to a string");
    return status == JS_DONE;
}

// The TypeError (or, for an unset container, the ReferenceError) of a member
// access whose container cannot be resolved; bracket: the key form's text.
void ThrowUnresolved(VMExec* f, int type, bool bracket, int32_t target, int32_t id, int32_t index)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  bracket ? "Variable %s[%s](%d, %d) cannot be resolved." : "Variable %s.%s(%d, %d) cannot be resolved.",
                  ObjectName(f, target), VariableName(f, target, id), id, index);
    JS_ThrowError(type, text);
}

// The read of a member of a value on the stack (targets -9 and -10) into
// result: false when the instruction ends with an exception thrown or pending.
bool ReadMember(VMExec* f, int32_t target, int32_t id, int32_t index, const RValue* container, const RValue* key,
                RValue* result, bool* found)
{
    const uint32_t kind = RValue_Kind(container);
    if (target == -10 && kind == KIND_ARRAY) {
        *found = RValue_GetIndexed(result, const_cast<RValue*>(container), Real_ToInt32Trunc(key->val));
        return true;
    }
    OBObjectBase* object = ContainerObject(container);
    if (object == nullptr) {
        if (kind == KIND_UNDEFINED && target == -9 && s_ignoreBadReferences) {
            RValue_SetUndefined(result);
            *found = true;
            return true;
        }
        if (kind == KIND_UNSET || kind == KIND_UNDEFINED || kind == KIND_OBJECT || kind == KIND_PTR) {
            ThrowUnresolved(f, kind == KIND_UNSET ? JS_REFERENCE_ERROR : JS_TYPE_ERROR, false, target, id, index);
            return false;
        }
        RValue wrapped;
        RValue_SetUndefined(&wrapped);
        if (F_JS_ToObject(&wrapped, container) != JS_DONE || (object = JS_ObjectIn(&wrapped)) == nullptr) {
            JS_ThrowTypeError("unable to convert to object");
            return false;
        }
    }
    *found = true;
    if (target == -9) {
        if (const RValue* cell = FindMember(object, id)) {
            if (JS_IsAccessorProperty(cell))
                JS_CallGetter(object, result, cell);
            else
                RValue_GetIndexed(result, const_cast<RValue*>(cell), index);
        }
    } else if (object->className != nullptr && std::strcmp(object->className, "Array") == 0 &&
               RValue_Kind(key) != KIND_STRING) {
        // An Array object's element by a number key; a text key names a member
        // ("length", a method) or, as digits, an element through the array's hooks.
        RValue objectValue, element;
        JS_SetObject(&objectValue, object);
        JS_SetUnset(&element);
        JS_Array_GetIndex(&objectValue, key, &element);
        RValue_Copy(result, &element);
    } else {
        std::string name;
        if (!KeyName(key, &name)) return false;
        JS_Get(object, result, name.c_str());
    }
    if (JS_Unwinding()) {
        RValue_Free(result);
        return false;
    }
    if (RValue_Kind(result) == KIND_UNSET) RValue_SetUndefined(result);
    return true;
}

// A store or delete of a member of an object value on the stack (targets -9
// and -10; an engine array's element is written by the caller): false when
// the instruction ends with an exception thrown or pending. A delete's answer
// goes into answer; it stays unset when nothing is to be pushed.
bool WriteMember(VMExec* f, int32_t target, int32_t id, int32_t index, const RValue* container, const RValue* key,
                 const RValue* value, bool isDelete, RValue* answer)
{
    const uint32_t kind = RValue_Kind(container);
    OBObjectBase* object = target == -9 || kind == KIND_OBJECT ? ContainerObject(container) : nullptr;
    if (object == nullptr) {
        if (s_ignoreBadReferences || ((kind == KIND_OBJECT || kind == KIND_PTR) && target == -9)) {
            if (isDelete) RValue_SetReal(answer, 0.0);
            return true;
        }
        ThrowUnresolved(f, JS_TYPE_ERROR, target == -10, target, id, index);
        return false;
    }
    GCContextStack_PopScope context(object);
    if (target == -10) {
        std::string name;
        if (!KeyName(key, &name)) return false;
        if (isDelete) {
            JS_DeleteProperty(object, answer, name.c_str(), false);
        } else if (const RValue* cell = JS_FindMember(object, Variable_FindSlot(object, name.c_str()));
                   cell != nullptr && JS_IsAccessorProperty(cell)) {
            JS_CallSetter(object, value, cell);
        } else {
            JS_Put(object, value, name.c_str(), false);
        }
        return !JS_Unwinding();
    }
    const int slot = id - VARIABLE_ID_USER;
    const char* name = Variable_InstanceName(slot);
    const RValue* own = JS_FindMember(object, slot);
    const RValue* accessor = own != nullptr && JS_IsAccessorProperty(own) ? own : nullptr;
    if (own == nullptr || RValue_Kind(own) == KIND_UNSET) {
        for (OBObjectBase* o = object->prototype; o != nullptr && accessor == nullptr; o = o->prototype) {
            const RValue* cell = JS_FindMember(o, slot);
            if (cell == nullptr || RValue_Kind(cell) == KIND_UNSET) continue;
            if (JS_IsAccessorProperty(cell)) accessor = cell;
            break;
        }
    }
    if (accessor != nullptr && !isDelete) {
        JS_CallSetter(object, value, accessor);
        return !JS_Unwinding();
    }
    if (isDelete) {
        if (name != nullptr) JS_DeleteProperty(object, answer, name, false);
        else RValue_SetBool(answer, true);
        return !JS_Unwinding();
    }
    if (name != nullptr && !JS_CanPut(object, name)) return true;
    RValue* cell = object->MemberCell(slot);
    if (cell == nullptr) return true;
    const bool wasUnset = RValue_Kind(cell) == KIND_UNSET;
    if (wasUnset ? !object->IsExtensible() : (cell->flags & JS_WRITABLE) == 0) return true;
    const uint32_t flags = wasUnset ? JS_ATTRIBUTES : cell->flags;
    RValue copy;
    RValue_Copy(&copy, value);
    RValue_Free(cell);
    *cell = copy;
    cell->flags = flags;
    return true;
}

} // namespace

void VM_SetIgnoreBadReferences(bool on) { s_ignoreBadReferences = on; }
bool VM_IgnoreBadReferences() { return s_ignoreBadReferences; }

// --- the variable push ---------------------------------------------------------------

uint8_t* VM_PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* f)
{
    if (int16_t(word & 0xffff) == -13 && (word & 0x40000000u))
        if (uint8_t* done = VM_PushArgumentShort(operand, sp, f)) return done;
    GCContextStack_PopScope context(nullptr);
    uint8_t* p = sp;
    Reference r;
    if (!ReadReference(f, word, operand, &p, &r)) return VM_BadItem(f, sp, "Push");
    RValue container = Unset(), key = Unset();
    if (r.target == -9 || r.target == -10) {
        const int count = r.target == -9 ? 1 : 2;
        for (int i = 0; i < count; ++i)
            if (p + 16 * (i + 1) > f->stackBase || !VM_IsValue(f, p + 16 * i)) return VM_BadItem(f, sp, "Push");
        std::memcpy(&container, p, 16);
        if (count == 2) std::memcpy(&key, p + 16, 16);
        p += 16 * count;
    }
    RValue result = Unset();
    bool found = false;
    g_VariableNotFound = 0;
    g_ArrayIndexFault.fault = 0;
    bool thrown = false; // the object layer threw: the taken items leave, nothing is pushed
    switch (r.target) {
    case -1:
    case -2: {
        CInstance* instance = r.target == -1 ? f->self : f->other;
        found = instance != nullptr && Variable_Get(instance, r.id, r.index, &result);
        break;
    }
    case -5: found = Variable_GetGlobal(r.id, r.index, &result); break;
    case -6:
        found = Variable_IsGlobalVar(r.id) ? Variable_GetGlobal(r.id, r.index, &result)
                                           : f->self != nullptr && Variable_Get(f->self, r.id, r.index, &result);
        break;
    case -7:
        if (RValue* slot = FrameLocalForRead(f, r.id)) found = RValue_GetIndexed(&result, slot, r.index);
        break;
    case -8:
        // The local when the locals hold it set, else self's variable.
        if (RValue* slot = FrameLocalForRead(f, r.id); slot != nullptr && RValue_Kind(slot) != KIND_UNSET) {
            found = RValue_GetIndexed(&result, slot, r.index);
            break;
        }
        found = f->self != nullptr && Variable_Get(f->self, r.id, r.index, &result);
        break;
    case -4: g_VariableNotFound = 1; break;
    case -11:
        found = VM_ScopeGet(r.id, r.index, &result);
        thrown = JS_Unwinding();
        break;
    case -12:
        // The frame's locals, then their outer scopes, until one holds it set.
        if (RValue* slot = FrameLocalForRead(f, r.id)) found = RValue_GetIndexed(&result, slot, r.index);
        for (OBObjectBase* o = f->locals != nullptr ? f->locals->outerScope : nullptr;
             o != nullptr && RValue_Kind(&result) == KIND_UNSET; o = o->outerScope)
            if (RValue* slot = LocalsSlot(o, r.id)) found = RValue_GetIndexed(&result, slot, r.index);
        break;
    case -13: {
        const int k = r.id & 0xff, n = (r.id >> 8) & 0xff;
        const RValue* source = nullptr;
        if (n == 0) {
            if (k < f->argumentCount) source = &f->arguments[k];
        } else {
            OBObjectBase* o = f->locals;
            for (int i = 0; i < n && o != nullptr; ++i) o = o->outerScope;
            OBObjectBase* held = nullptr;
            if (o != nullptr && o->slots != nullptr && o->slotCount > 0) held = ContainerObject(&o->slots[0]);
            OBObjectBase* values = nullptr;
            if (held != nullptr && held->slots != nullptr && held->slotCount > 1) values = ContainerObject(&held->slots[1]);
            if (values != nullptr && values->slots != nullptr && k < values->slotCount) source = &values->slots[k];
        }
        if (source != nullptr) {
            RValue_Copy(&result, source);
            found = true;
        }
        break;
    }
    case -14: found = true; break;
    case -9:
    case -10: thrown = !ReadMember(f, r.target, r.id, r.index, &container, &key, &result, &found); break;
    default:
        if (r.target == -3 || r.target >= 0) {
            found = Variable_GetOnTarget(r.target, r.id, r.index, &result);
            if (!found && !g_ArrayIndexFault.fault && g_VariableNotFound) {
                VM_RuntimeError(f, "Unable to find any instance for object index '%d' name '%s'", r.target,
                                Object_GetName(r.target));
                return sp;
            }
        }
        break;
    }
    if (thrown) {
        RValue_Free(&result);
        VM_ReleaseRange(f, sp, p);
        VM_SetTags(f, sp, int(p - sp), VM_TAG_PLAIN);
        return p;
    }
    if (RValue_Kind(&result) == KIND_UNSET && !GC_ObjectMode()) {
        VM_RuntimeError(f, "Variable %s.%s(%d, %d) not set before reading it.", ObjectName(f, r.target),
                        VariableName(f, r.target, r.id), r.id, r.index);
        return sp;
    }
    if (!found) {
        RValue_Free(&result);
        const ArrayIndexFault& fault = g_ArrayIndexFault;
        if (fault.fault)
            VM_RuntimeError(f, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                            fault.row, fault.column, fault.rowCount, fault.rowLength, r.target,
                            VariableName(f, r.target, r.id), r.id, r.index);
        else if (g_VariableNotFound)
            VM_RuntimeError(f, "Unable to find any instance for object index '%d' name '%s'", r.target,
                            ObjectName(f, r.target));
        else
            VM_RuntimeError(f, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", NamedTarget(f, r.target),
                            VariableName(f, r.target, r.id), r.id, r.index);
        return sp;
    }
    // The taken items (index, target, container and key) leave; the result takes their place.
    VM_ReleaseRange(f, sp, p);
    VM_SetTags(f, sp, int(p - sp), VM_TAG_PLAIN);
    uint8_t* room = VM_Reserve(f, p, 16);
    if (room == nullptr) {
        RValue_Free(&result);
        return p;
    }
    p = VM_PushValue(f, room, result);
    // An array that no value owns, or that the copy above took as its owner,
    // is owned by its stack item (result does not outlive this call).
    if (RValue_Kind(&result) == KIND_ARRAY && result.pRefArray != nullptr &&
        (result.pRefArray->owner == nullptr || result.pRefArray->owner == &result))
        result.pRefArray->owner = reinterpret_cast<RValue*>(p);
    return p;
}

// --- the stores ---------------------------------------------------------------------

namespace {

// The value of a store from the item of that type at p (no reference taken:
// the stack item keeps its own until the store's items are released).
bool StoreValue(VMExec* f, int type, const uint8_t* p, bool int64Kept, RValue* v)
{
    if (p + VM_StackItemSize(type) > f->stackBase || !VM_IsItem(f, p, type)) return false;
    *v = Unset();
    switch (type) {
    case VM_DOUBLE: RValue_SetReal(v, VM_Read<double>(p)); return true;
    case VM_INT32: RValue_SetReal(v, VM_Read<int32_t>(p)); return true;
    case VM_INT64:
        if (int64Kept) {
            v->v64 = VM_Read<int64_t>(p), v->kind = KIND_INT64;
        } else {
            RValue_SetReal(v, double(VM_Read<int64_t>(p)));
        }
        return true;
    case VM_BOOL: RValue_SetBool(v, VM_Read<int32_t>(p) != 0); return true;
    case VM_STRING: v->pRefString = VMString_Get(VM_Read<uint32_t>(p)), v->kind = KIND_STRING; return true;
    case VM_VARIABLE: std::memcpy(v, p, 16); return true;
    default: return false;
    }
}

bool Storable(int type)
{
    return type == VM_DOUBLE || type == VM_INT32 || type == VM_INT64 || type == VM_BOOL || type == VM_STRING ||
           type == VM_VARIABLE;
}

} // namespace

uint8_t* VM_StoreVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* f)
{
    const bool valueFirst = ((word >> 16) & 0xf) == VM_INT32;
    const int type2 = int((word >> 20) & 0xf);
    uint8_t* p = sp;
    RValue value = Unset();
    bool isDelete = false;
    uint8_t* containerAt = nullptr; // the container's stack item (targets -9 and -10)
    if (valueFirst) {
        if (!Storable(type2)) {
            VM_RuntimeError(f, "Pop :: Execution Engine");
            return sp;
        }
        if (!StoreValue(f, type2, p, false, &value)) return VM_BadItem(f, sp, "Pop");
        p += VM_StackItemSize(type2);
        if ((word & 0x40000000u) && (VM_Read<uint32_t>(operand) & kRefNotDeletable)) value.flags &= ~2u;
    }
    Reference r;
    if (!ReadReference(f, word, operand, &p, &r)) return VM_BadItem(f, sp, "Pop");
    RValue container = Unset(), key = Unset();
    if (r.target == -9 || r.target == -10) {
        const int count = r.target == -9 ? 1 : 2;
        for (int i = 0; i < count; ++i)
            if (p + 16 * (i + 1) > f->stackBase || !VM_IsValue(f, p + 16 * i)) return VM_BadItem(f, sp, "Pop");
        containerAt = p;
        std::memcpy(&container, p, 16);
        if (count == 2) std::memcpy(&key, p + 16, 16);
        p += 16 * count;
    }
    if (!valueFirst) {
        if (type2 == VM_NONE) {
            isDelete = true;
            if ((r.target == -9 || r.target == -10) && RValue_Kind(&container) == KIND_UNSET) {
                JS_ThrowReferenceError("Cannot find variable to delete");
                VM_ReleaseRange(f, sp, p);
                VM_SetTags(f, sp, int(p - sp), VM_TAG_PLAIN);
                return p;
            }
        } else if (type2 == VM_UNDEFINED) {
            if (r.target == -12) {
                if (r.id != 100000) {
                    if (RValue* slot = FrameLocalForStore(f, r.id)) {
                        GCContextStack_PopScope context(f->locals);
                        RValue undefined;
                        RValue_SetUndefined(&undefined);
                        RValue_SetIndexed(slot, &undefined, r.index);
                    }
                }
                VM_ReleaseRange(f, sp, p);
                return p;
            }
        } else if (!Storable(type2)) {
            VM_RuntimeError(f, "Pop :: Execution Engine");
            return sp;
        } else {
            if (!StoreValue(f, type2, p, true, &value)) return VM_BadItem(f, sp, "Pop");
            p += VM_StackItemSize(type2);
        }
    }
    if (GC_ObjectMode() && RValue_Kind(&value) == KIND_UNSET && !isDelete) {
        char text[512];
        std::snprintf(text, sizeof text, "Attempting to set variable %s to an invalid value", VariableName(f, r.target, r.id));
        JS_ThrowReferenceError(text);
        VM_ReleaseRange(f, sp, p);
        VM_SetTags(f, sp, int(p - sp), VM_TAG_PLAIN);
        return p;
    }

    g_ArrayIndexFault.fault = 0;
    bool ok = false;
    bool pushBool = false, boolValue = false; // a delete's answer
    bool pushZero = false;                     // a delete on a null member container
    RValue answer = Unset();                   // a member or scope delete's answer (pushed when set)
    bool thrown = false;                       // the object layer threw: nothing is stored or pushed
    const char* failure = nullptr;
    switch (r.target) {
    case -1:
    case -2: {
        CInstance* instance = r.target == -1 ? f->self : f->other;
        ok = !isDelete && instance != nullptr && Variable_Set(instance, r.id, r.index, &value);
        break;
    }
    case -5:
        if (!isDelete) Variable_SetGlobal(r.id, r.index, &value);
        ok = true;
        break;
    case -6:
    case -8:
        if (isDelete) break;
        if (Variable_IsGlobalVar(r.id)) {
            Variable_SetGlobal(r.id, r.index, &value);
            ok = true;
        } else {
            ok = f->self != nullptr && Variable_Set(f->self, r.id, r.index, &value);
        }
        break;
    case -7: {
        RValue* slot = isDelete ? FrameLocal(f, r.id) : FrameLocalForStore(f, r.id);
        if (isDelete) {
            pushBool = true;
            boolValue = slot != nullptr && RValue_Kind(slot) == KIND_UNDEFINED;
            ok = true;
        } else if (slot != nullptr) {
            GCContextStack_PopScope context(f->locals);
            RValue_SetIndexed(slot, &value, r.index);
            // A store that leaves the local unset still makes the locals
            // readable (FrameLocalForRead): they move into their object.
            if (RValue_Kind(slot) == KIND_UNSET) VM_FrameLocals(f);
            ok = true;
        } else {
            // Without locals (or with none of them) nothing is stored; an id
            // past the locals object's slots is a failed store.
            ok = f->locals == nullptr || f->locals->slotCount == 0;
        }
        break;
    }
    case -11:
        if (isDelete)
            RValue_SetBool(&answer, VM_ScopeDelete(r.id, r.index));
        else
            VM_ScopeSet(r.id, r.index, &value);
        thrown = JS_Unwinding();
        ok = true;
        break;
    case -12: {
        // The first that holds it set: the frame's locals, then their outer scopes.
        auto storeIn = [&](RValue* slot, OBObjectBase* scope) {
            if (slot == nullptr || RValue_Kind(slot) == KIND_UNSET) return false;
            if (isDelete) {
                pushBool = true;
                boolValue = (slot->flags & 2u) != 0;
                if (boolValue) {
                    RValue undefined;
                    RValue_SetUndefined(&undefined);
                    RValue_SetIndexed(slot, &undefined, r.index);
                }
            } else {
                GCContextStack_PopScope context(scope);
                RValue_SetIndexed(slot, &value, r.index);
            }
            return true;
        };
        ok = storeIn(FrameLocal(f, r.id), f->locals);
        for (OBObjectBase* o = f->locals != nullptr ? f->locals->outerScope : nullptr; o != nullptr && !ok;
             o = o->outerScope)
            ok = storeIn(LocalsSlot(o, r.id), o);
        break;
    }
    case -13: {
        if (isDelete) {
            pushBool = true;
            ok = true;
            break;
        }
        const int k = r.id & 0xff, n = (r.id >> 8) & 0xff;
        RValue* slot = nullptr;
        if (n == 0) {
            if (k < f->argumentCount) slot = &f->arguments[k];
        } else {
            OBObjectBase* o = f->locals;
            for (int i = 0; i < n && o != nullptr; ++i) o = o->outerScope;
            if (o == nullptr) {
                VM_RuntimeError(f, "Unable to find any instance for argument scope '%d / %d'", k, n);
                return sp;
            }
            OBObjectBase* held = o->slots != nullptr && o->slotCount > 0 ? ContainerObject(&o->slots[0]) : nullptr;
            OBObjectBase* values =
                held != nullptr && held->slots != nullptr && held->slotCount > 1 ? ContainerObject(&held->slots[1]) : nullptr;
            if (values != nullptr && values->slots != nullptr && k < values->slotCount) slot = &values->slots[k];
        }
        if (slot != nullptr) {
            RValue copy;
            RValue_Copy(&copy, &value);
            RValue_Free(slot);
            *slot = copy;
            ok = true;
        }
        break;
    }
    case -9:
    case -10: {
        const uint32_t kind = RValue_Kind(&container);
        if (r.target == -10 && kind == KIND_ARRAY && !isDelete) {
            // The element of the array value on the stack: written in place when
            // the stack value owns the array, else into a copy. The container
            // goes back to its own item (in the reference-first form the value
            // lies under it, so the item is not the last one taken).
            RValue* stackSlot = reinterpret_cast<RValue*>(containerAt);
            if (container.pRefArray != nullptr && container.pRefArray->owner == stackSlot)
                container.pRefArray->owner = &container;
            RValue_SetIndexed(&container, &value, Real_ToInt32Trunc(key.val));
            if (container.pRefArray != nullptr && container.pRefArray->owner == &container)
                container.pRefArray->owner = stackSlot;
            std::memcpy(containerAt, &container, 16);
            ok = true;
            break;
        }
        thrown = !WriteMember(f, r.target, r.id, r.index, &container, &key, &value, isDelete, &answer);
        ok = true;
        break;
    }
    case -3:
    case -4:
        VM_RuntimeError(f, "Pop :: Execution Error - Variable references invalid object (%d).%s", r.target,
                        VariableName(f, r.target, r.id));
        return sp;
    default:
        if (r.target >= 0) ok = !isDelete && Variable_SetOnTarget(r.target, r.id, r.index, &value);
        break;
    }
    if (failure != nullptr) {
        VM_RuntimeError(f, "%s", failure);
        return sp;
    }
    if (thrown) {
        RValue_Free(&answer);
        VM_ReleaseRange(f, sp, p);
        VM_SetTags(f, sp, int(p - sp), VM_TAG_PLAIN);
        return p;
    }
    if (!ok || g_ArrayIndexFault.fault) {
        const ArrayIndexFault& fault = g_ArrayIndexFault;
        if (fault.fault)
            VM_RuntimeError(f, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                            fault.row, fault.column, fault.rowCount, fault.rowLength, r.target,
                            VariableName(f, r.target, r.id), r.id, r.index);
        else
            VM_RuntimeError(f, "Pop :: Execution Error - Variable set failed %s - read only variable?",
                            VariableName(f, r.target, r.id));
        return sp;
    }
    // Stores copied the value: every taken item (the value's reference included) is released.
    VM_ReleaseRange(f, sp, p);
    VM_SetTags(f, sp, int(p - sp), VM_TAG_PLAIN);
    if (!pushBool && !pushZero && RValue_Kind(&answer) == KIND_UNSET) return p;
    uint8_t* room = VM_Reserve(f, p, 16);
    if (room == nullptr) {
        RValue_Free(&answer);
        return p;
    }
    if (pushZero)
        RValue_SetReal(&answer, 0.0);
    else if (pushBool)
        RValue_SetBool(&answer, boolValue);
    return VM_PushValue(f, room, answer);
}
