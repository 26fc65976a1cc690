#pragma once
// Inside the action group: the relative flag's rules shared by the motion and
// instance actions (Function_Action.cpp) and the score, drawing and effect
// actions (Function_ActionDraw.cpp), the call of another built-in by name, and
// the handlers the registration takes from the second file.
#include <cstdint>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"

#define ACTION_HANDLER(name) \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// The relative flag (argument_relative) is set.
bool Action_Relative();
// With the relative flag set, the point moves by self's position (each sum in
// double, kept in single precision); without a self it stays.
void Action_RelativePoint(const CInstance* self, float* x, float* y);
// With the relative flag set, value + current; else the value.
float Action_RelativeAmount(float value, float current);
double Action_RelativeAmount(double value, double current);
// The comparing actions' operation codes: 1 smaller, 2 larger, any other equal.
bool Action_Compare(double value, double against, int32_t operation);
// Runs the registered built-in of that name with these arguments for self and
// other; its reports name the running action. Nothing when no built-in has
// the name.
void Action_Call(const char* name, RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
