#pragma once
// Performing events: lookup through the object's parents, the current-event
// values scripts and error reports read, and the nesting limit of 32.
#include <cstdint>

class CInstance;
class CEvent;

// The event being run; a timeline moment sets the type to EVENT_TIMELINE_MOMENT
// and the number to the moment's time; a shader compilation sets the type to -1.
extern int32_t g_CurrentEventObject;
extern int32_t g_CurrentEventType;
extern int32_t g_CurrentEventNumber;
extern int32_t g_CurrentActionNumber;
constexpr int32_t EVENT_TIMELINE_MOMENT = 100000;
constexpr int32_t EVENT_SHADER = -1;
constexpr int32_t PERFORM_EVENT_DEPTH_LIMIT = 32;
