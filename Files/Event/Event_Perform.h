#pragma once
// Performing events: lookup through the object's parents, the current-event
// values scripts and error reports read, and the nesting limit of 32.
#include <cstdint>

#include "Files/Event/Event_Current.h"

class CInstance;
class CEvent;

constexpr int32_t PERFORM_EVENT_DEPTH_LIMIT = 32;

// The event of the object, or of its nearest ancestor that has one; a
// collision event written for an ancestor of the other object also answers.
// foundIn names the object where it was found.
CEvent* FindObjectEvent(int32_t objectIndex, int type, int subtype, int32_t* foundIn);
// Runs the event for self and other, at most 32 deep.
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int type, int subtype);
// PerformEvent with the rules of a pending room change and of a runtime error.
void PerformEventGuarded(CInstance* self, CInstance* other, int32_t objectIndex, int type, int subtype);
void PerformInstanceEvent(CInstance* instance, CInstance* other, int type, int subtype);
// The event for every instance of the current room (self = other = the instance).
void PerformEventAll(int type, int subtype);
void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timelineIndex, int moment);
// The nesting depth of PerformEvent calls in progress (0 at rest).
int32_t PerformEvent_Depth();
