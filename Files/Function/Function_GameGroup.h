#pragma once
// Inside the motion-and-instance group: the instance targets, the live test
// and the registration of each family, called in the group's order by
// InitGameFunctions.
#include <cstdint>

#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"

constexpr int32_t TARGET_SELF = -1;
constexpr int32_t TARGET_OTHER = -2;
constexpr int32_t TARGET_ALL = -3;
constexpr int32_t TARGET_NOONE = -4;
constexpr int32_t TARGET_FIRST_ID = 100000;

// An instance query's result: the instance's id, or noone.
inline void Instance_SetIdResult(RValue& result, const CInstance* instance)
{
    RValue_SetReal(&result, instance != nullptr ? instance->id : TARGET_NOONE);
}

void Activation_RegisterFunctions();
void Motion_RegisterFunctions();
void Collision_RegisterFunctions();
void MotionPlanning_RegisterFunctions();
void RoomControl_RegisterFunctions();
