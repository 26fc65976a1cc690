#pragma once
// Inside the action group: the relative flag's rules shared by the motion and
// instance actions (Function_Action.cpp) and the score, drawing and effect
// actions (Function_ActionDraw.cpp), the call of another built-in by name, and
// the handlers the registration takes from the second file.
//
// Their shared rules in Function_ActionGroup.h: the relative flag g_ArgumentRelative, which every
// event's run clears and restores, and Action_Call, which runs another built-in of the table by
// name.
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

// The score, drawing, particle and window actions (Function_ActionDraw.cpp).
ACTION_HANDLER(F_ActionMessage);
ACTION_HANDLER(F_ActionShowInfo);
ACTION_HANDLER(F_ActionShowVideo);
ACTION_HANDLER(F_ActionSetScore);
ACTION_HANDLER(F_ActionIfScore);
ACTION_HANDLER(F_ActionDrawScore);
ACTION_HANDLER(F_ActionHighscoreShow);
ACTION_HANDLER(F_ActionHighscoreClear);
ACTION_HANDLER(F_ActionSetLife);
ACTION_HANDLER(F_ActionIfLife);
ACTION_HANDLER(F_ActionDrawLife);
ACTION_HANDLER(F_ActionDrawLifeImages);
ACTION_HANDLER(F_ActionSetHealth);
ACTION_HANDLER(F_ActionIfHealth);
ACTION_HANDLER(F_ActionDrawHealth);
ACTION_HANDLER(F_ActionSetCaption);
ACTION_HANDLER(F_ActionPartsystCreate);
ACTION_HANDLER(F_ActionPartsystDestroy);
ACTION_HANDLER(F_ActionPartsystClear);
ACTION_HANDLER(F_ActionParttypeCreateOld);
ACTION_HANDLER(F_ActionParttypeCreate);
ACTION_HANDLER(F_ActionParttypeColour);
ACTION_HANDLER(F_ActionParttypeLife);
ACTION_HANDLER(F_ActionParttypeSpeed);
ACTION_HANDLER(F_ActionParttypeGravity);
ACTION_HANDLER(F_ActionParttypeSecondary);
ACTION_HANDLER(F_ActionPartemitCreate);
ACTION_HANDLER(F_ActionPartemitDestroy);
ACTION_HANDLER(F_ActionPartemitBurst);
ACTION_HANDLER(F_ActionPartemitStream);
ACTION_HANDLER(F_ActionCdPlay);
ACTION_HANDLER(F_ActionCdStop);
ACTION_HANDLER(F_ActionCdPause);
ACTION_HANDLER(F_ActionCdResume);
ACTION_HANDLER(F_ActionCdPresent);
ACTION_HANDLER(F_ActionCdPlaying);
ACTION_HANDLER(F_ActionSetCursor);
ACTION_HANDLER(F_ActionWebpage);
ACTION_HANDLER(F_ActionDrawSprite);
ACTION_HANDLER(F_ActionDrawBackground);
ACTION_HANDLER(F_ActionDrawText);
ACTION_HANDLER(F_ActionDrawTextTransformed);
ACTION_HANDLER(F_ActionDrawRectangle);
ACTION_HANDLER(F_ActionDrawGradientHor);
ACTION_HANDLER(F_ActionDrawGradientVert);
ACTION_HANDLER(F_ActionDrawEllipse);
ACTION_HANDLER(F_ActionDrawEllipseGradient);
ACTION_HANDLER(F_ActionDrawLine);
ACTION_HANDLER(F_ActionDrawArrow);
ACTION_HANDLER(F_ActionColour);
ACTION_HANDLER(F_ActionFont);
ACTION_HANDLER(F_ActionFullscreen);
ACTION_HANDLER(F_ActionSnapshot);
ACTION_HANDLER(F_ActionEffect);

// The action particle system and both of its tables back to none.
void Action_ResetParticles();
