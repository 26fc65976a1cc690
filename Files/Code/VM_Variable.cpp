// Variable push and store by target: the ".v" push of DoPush and the two
// store forms of DoPop. The operand names the variable id, where the element
// index and the target come from (the immediate or the stack) and whether
// 100000 is added to the target.
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Base.h"
#include "Files/Object/Object_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "files/javascript/JS_Conversions.h"

namespace {

bool s_ignoreBadReferences = false;

constexpr uint32_t kRefNoIndex = 0x80000000u;
constexpr uint32_t kRefAddInstance = 0x40000000u;
constexpr uint32_t kRefImmediateTarget = 0x20000000u;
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

const char* VariableName(VMExec* f, int32_t target, int32_t id) { return Variable_GetName(f->codeName, target, id); }

int32_t NamedTarget(VMExec* f, int32_t target)
{
    return target == -1 && f->self != nullptr ? f->self->id : target;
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

// The member id (100000 + slot) that a key value names in an object: the key
// as a text is the member's name; a name no object has gives -1 (added when
// adding is set). False for an array object (id -1) or a key without a text
// form (id -2).
bool MemberIdByKey(OBObjectBase* object, const RValue* key, bool adding, int32_t* id)
{
    *id = -1;
    if (object->className != nullptr && std::strcmp(object->className, "Array") == 0) return false;
    RValue text;
    if (JS_ToString(&text, key) != JS_DONE || RValue_Kind(&text) != KIND_STRING) {
        RValue_Free(&text);
        *id = -2;
        return false;
    }
    const char* name = text.pRefString && text.pRefString->text ? text.pRefString->text : "";
    const int slot = adding ? Variable_FindOrAddSlot(object, name) : Variable_FindSlot(object, name);
    RValue_Free(&text);
    if (slot >= 0) *id = 100000 + slot;
    return true;
}

// The object a container value names (pointer or object kinds), or null.
OBObjectBase* ContainerObject(const RValue* c)
{
    const uint32_t k = RValue_Kind(c);
    return k == KIND_OBJECT || k == KIND_PTR ? static_cast<OBObjectBase*>(c->pObj) : nullptr;
}

} // namespace

void VM_SetIgnoreBadReferences(bool on) { s_ignoreBadReferences = on; }
bool VM_IgnoreBadReferences() { return s_ignoreBadReferences; }

// --- the variable push ---------------------------------------------------------------

uint8_t* VM_PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* f)
{
    // An argument of the running call that holds a number (a script reading
    // its arguments): copied bit for bit, without the general decoding.
    if (int16_t(word & 0xffff) == -13 && (word & 0x40000000u)) {
        const uint32_t ref = VM_Read<uint32_t>(operand);
        const int32_t k = int32_t(ref & 0xff);
        if ((ref & (kRefNoIndex | kRefImmediateTarget | kRefAddInstance | 0xff00u)) == (kRefNoIndex | kRefImmediateTarget) &&
            k < f->argumentCount) {
            const uint32_t kind = RValue_Kind(&f->arguments[k]);
            if (kind == KIND_NUMBER || kind == KIND_BOOL || kind == KIND_INT32 || kind == KIND_INT64) {
                VM_RESERVE(16);
                sp -= 16;
                std::memcpy(sp, &f->arguments[k], 16);
                VM_TagValue(f, sp);
                return sp;
            }
        }
    }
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
    int32_t memberId = r.id; // -10: the member the key names
    g_VariableNotFound = 0;
    g_ArrayIndexFault.fault = 0;
    const char* thrown = nullptr; // an object-layer error (reported as the run's error)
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
        if (RValue* slot = LocalsSlot(f->locals, r.id)) found = RValue_GetIndexed(&result, slot, r.index);
        break;
    case -8:
        // The local when the locals object holds it set, else self's variable.
        if (RValue* slot = LocalsSlot(f->locals, r.id); slot != nullptr && RValue_Kind(slot) != KIND_UNSET) {
            found = RValue_GetIndexed(&result, slot, r.index);
            break;
        }
        found = f->self != nullptr && Variable_Get(f->self, r.id, r.index, &result);
        break;
    case -4: g_VariableNotFound = 1; break;
    case -11: thrown = "Push :: Execution Error - the scope chain of object mode is not available"; break;
    case -12:
        for (OBObjectBase* o = f->locals; o != nullptr && RValue_Kind(&result) == KIND_UNSET; o = o->outerScope)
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
    case -10: {
        const uint32_t kind = RValue_Kind(&container);
        if (r.target == -10 && kind == KIND_ARRAY) {
            found = RValue_GetIndexed(&result, &container, Real_ToInt32Trunc(key.val));
            break;
        }
        if (kind == KIND_UNDEFINED && r.target == -9 && s_ignoreBadReferences) {
            RValue_SetUndefined(&result);
            found = true;
            break;
        }
        OBObjectBase* object = ContainerObject(&container);
        if (kind == KIND_UNDEFINED || kind == KIND_UNSET) {
            thrown = "cannot be resolved";
        } else if (object == nullptr) {
            thrown = "unable to convert to object";
        } else if (r.target == -10 && !MemberIdByKey(object, &key, false, &memberId)) {
            thrown = memberId == -2 ? "could not convert array-style access key to a string"
                                    : "Push :: Execution Error - elements of array objects need the object layer";
        } else {
            found = true;
            if (RValue* cell = memberId < 0 ? nullptr : FindMember(object, memberId)) {
                if (RValue_Kind(cell) == KIND_ACCESSOR)
                    thrown = "Push :: Execution Error - accessors need the object layer";
                else
                    RValue_GetIndexed(&result, cell, r.index);
            }
            if (RValue_Kind(&result) == KIND_UNSET) RValue_SetUndefined(&result);
        }
        break;
    }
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
    if (thrown != nullptr) {
        RValue_Free(&result);
        if (std::strcmp(thrown, "cannot be resolved") == 0)
            VM_RuntimeError(f, "Variable %s.%s(%d, %d) cannot be resolved.", ObjectName(f, r.target),
                            VariableName(f, r.target, r.id), r.id, r.index);
        else
            VM_RuntimeError(f, "%s", thrown);
        return sp;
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
    if (RValue_Kind(&result) == KIND_ARRAY && result.pRefArray != nullptr && result.pRefArray->owner == nullptr)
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
        std::memcpy(&container, p, 16);
        if (count == 2) std::memcpy(&key, p + 16, 16);
        p += 16 * count;
    }
    if (!valueFirst) {
        if (type2 == VM_NONE) {
            isDelete = true;
            if ((r.target == -9 || r.target == -10) && RValue_Kind(&container) == KIND_UNSET) {
                VM_RuntimeError(f, "Cannot find variable to delete");
                return sp;
            }
        } else if (type2 == VM_UNDEFINED) {
            if (r.target == -12) {
                if (r.id != 100000) {
                    if (RValue* slot = LocalsSlot(f->locals, r.id)) {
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
        VM_RuntimeError(f, "Attempting to set variable %s to an invalid value", VariableName(f, r.target, r.id));
        return sp;
    }

    g_ArrayIndexFault.fault = 0;
    bool ok = false;
    bool pushBool = false, boolValue = false; // a delete's answer
    bool pushZero = false;                     // a delete on a null member container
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
        RValue* slot = LocalsSlot(f->locals, r.id);
        if (isDelete) {
            pushBool = true;
            boolValue = slot != nullptr && RValue_Kind(slot) == KIND_UNDEFINED;
            ok = true;
        } else if (slot != nullptr) {
            GCContextStack_PopScope context(f->locals);
            RValue_SetIndexed(slot, &value, r.index);
            ok = true;
        } else {
            // Without locals (or with none of them) nothing is stored; an id
            // past the locals object's slots is a failed store.
            ok = f->locals == nullptr || f->locals->slotCount == 0;
        }
        break;
    }
    case -11: failure = "Pop :: Execution Error - the scope chain of object mode is not available"; break;
    case -12:
        for (OBObjectBase* o = f->locals; o != nullptr; o = o->outerScope) {
            RValue* slot = LocalsSlot(o, r.id);
            if (slot == nullptr || RValue_Kind(slot) == KIND_UNSET) continue;
            if (isDelete) {
                pushBool = true;
                boolValue = (slot->flags & 2u) != 0;
                if (boolValue) {
                    RValue undefined;
                    RValue_SetUndefined(&undefined);
                    RValue_SetIndexed(slot, &undefined, r.index);
                }
            } else {
                GCContextStack_PopScope context(o);
                RValue_SetIndexed(slot, &value, r.index);
            }
            ok = true;
            break;
        }
        break;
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
            // the stack value owns the array, else into a copy.
            RValue* stackSlot = reinterpret_cast<RValue*>(p - 32);
            if (container.pRefArray != nullptr && container.pRefArray->owner == stackSlot)
                container.pRefArray->owner = &container;
            RValue_SetIndexed(&container, &value, Real_ToInt32Trunc(key.val));
            if (container.pRefArray != nullptr && container.pRefArray->owner == &container)
                container.pRefArray->owner = stackSlot;
            std::memcpy(p - 32, &container, 16);
            ok = true;
            break;
        }
        OBObjectBase* object = ContainerObject(&container);
        if (object == nullptr) {
            if (s_ignoreBadReferences || ((kind == KIND_OBJECT || kind == KIND_PTR) && r.target == -9)) {
                ok = true;
                pushZero = isDelete;
                break;
            }
            failure = "cannot be resolved";
            break;
        }
        if (isDelete) {
            failure = "Pop :: Execution Error - deleting members needs the object layer";
            break;
        }
        int32_t memberId = r.id;
        if (r.target == -10 && !MemberIdByKey(object, &key, true, &memberId)) {
            failure = memberId == -2 ? "could not convert array-style access key to a string"
                                     : "Pop :: Execution Error - elements of array objects need the object layer";
            break;
        }
        RValue* cell = FindMember(object, memberId);
        if (cell != nullptr && RValue_Kind(cell) == KIND_ACCESSOR) {
            failure = "Pop :: Execution Error - accessors need the object layer";
            break;
        }
        GCContextStack_PopScope context(object);
        const int64_t slot = int64_t(memberId) - 100000;
        RValue* own = slot < 0 ? nullptr
                      : object->slots != nullptr ? (slot < object->slotCount ? &object->slots[slot] : nullptr)
                                                 : object->SlotRef(int(slot));
        ok = true;
        if (own == nullptr) break;
        const bool wasUnset = RValue_Kind(own) == KIND_UNSET;
        if (wasUnset ? !object->IsExtensible() : (own->flags & 4u) == 0) break;
        const uint32_t flags = wasUnset ? 7u : own->flags;
        RValue copy;
        RValue_Copy(&copy, &value);
        RValue_Free(own);
        *own = copy;
        own->flags = flags;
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
        if (std::strcmp(failure, "cannot be resolved") == 0)
            VM_RuntimeError(f, r.target == -9 ? "Variable %s.%s(%d, %d) cannot be resolved."
                                               : "Variable %s[%s](%d, %d) cannot be resolved.",
                            ObjectName(f, r.target), VariableName(f, r.target, r.id), r.id, r.index);
        else
            VM_RuntimeError(f, "%s", failure);
        return sp;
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
    if (!pushBool && !pushZero) return p;
    uint8_t* room = VM_Reserve(f, p, 16);
    if (room == nullptr) return p;
    RValue answer;
    if (pushZero)
        RValue_SetReal(&answer, 0.0);
    else
        RValue_SetBool(&answer, boolValue);
    return VM_PushValue(f, room, answer);
}
