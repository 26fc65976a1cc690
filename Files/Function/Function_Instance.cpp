#include "Files/Function/Function_Instance.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Run/Run_CollisionQuery.h"

namespace {

constexpr int32_t kSelf = -1;
constexpr int32_t kOther = -2;
constexpr int32_t kNoone = -4;

// instance_find(target, n): the id of the n-th (from 0) live instance that the
// target names, in the order the target's instances are walked; noone when
// there is none.
void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    int32_t target = OBGI32(args, 0);
    int n = OBGI32(args, 1);
    if (target == kSelf || target == kOther) {
        CInstance* named = target == kSelf ? self : other;
        target = named != nullptr ? named->id : kNoone;
    }
    CInstance* found = Command_InstanceFind(target, n);
    RValue_SetReal(&result, found != nullptr ? found->id : kNoone);
}

} // namespace

void InitGameFunctions() { Function_Add("instance_find", F_InstanceFind, 2, 1); }
