#pragma once
// The event being run, as scripts and error reports read it. Event dispatch
// (Event_Perform.h) sets it; it sits below the code runner so that error
// reports and objects can read it without reaching up to dispatch.
#include <cstdint>

// The event being run; a timeline moment sets the type to EVENT_TIMELINE_MOMENT
// and the number to the moment's time; a shader compilation sets the type to -1.
extern int32_t g_CurrentEventObject;
extern int32_t g_CurrentEventType;
extern int32_t g_CurrentEventNumber;
extern int32_t g_CurrentActionNumber;
constexpr int32_t EVENT_TIMELINE_MOMENT = 100000;
constexpr int32_t EVENT_SHADER = -1;
