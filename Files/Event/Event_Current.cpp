/*
 * Defines the running event's identity as plain globals that start at zero.
 */
#include "Files/Event/Event_Current.h"

int32_t g_CurrentEventObject = 0;
int32_t g_CurrentEventType = 0;
int32_t g_CurrentEventNumber = 0;
int32_t g_CurrentActionNumber = 0;
