#pragma once
// The texts by which events are named in error reports.

// The event's text; lives in a static buffer that the next call overwrites.
const char* Event_GetName(int kind, int subtype);
const char* Key_GetName(int keyCode);
const char* MouseEvent_GetName(int subtype);
const char* OtherEvent_GetName(int subtype);
const char* AsyncEvent_GetName(int subtype);
// Names the other object of a collision event (kind 4); "<undefined>" until set.
void Event_SetObjectNameLookup(const char* (*lookup)(int objectIndex));
