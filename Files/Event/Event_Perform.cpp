/*
 * Finds and runs the code of an event. PerformInstanceEvent and PerformEventAll go through
 * PerformEventGuarded, which drops what may not run during a room change and hands the rest to
 * PerformEvent. That looks the event up, counts the nesting and sets the current-event values
 * while the code executes. Timeline moments set the same values but run their action directly,
 * outside the nesting count.
 */
#include "Files/Event/Event_Perform.h"

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Dispatch.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Base/RunState.h"
#include "Files/Script/Script_Main.h"
#include "Files/Timeline/TimeLine_Main.h"

namespace {
int32_t g_depth = 0;

// Saves the three current-event values and restores them on the way out.
class CurrentEventScope {
public:
    CurrentEventScope(int32_t object, int32_t type, int32_t number)
        : m_object(g_CurrentEventObject), m_type(g_CurrentEventType), m_number(g_CurrentEventNumber)
    {
        g_CurrentEventObject = object;
        g_CurrentEventType = type;
        g_CurrentEventNumber = number;
    }
    // Events nest, so leaving an inner one must bring back the outer one's values for the code
    // that continues after it.
    ~CurrentEventScope()
    {
        g_CurrentEventObject = m_object;
        g_CurrentEventType = m_type;
        g_CurrentEventNumber = m_number;
    }

private:
    int32_t m_object, m_type, m_number;
};
} // namespace

int32_t PerformEvent_Depth() { return g_depth; }

CEvent* FindObjectEvent(int32_t objectIndex, int type, int subtype, int32_t* foundIn)
{
    *foundIn = objectIndex;
    const CObjectDef* object = Object_Get(objectIndex);
    return object != nullptr ? object->GetEventRecursive(type, subtype, foundIn) : nullptr;
}

// A missing event returns before the depth is counted. Thirty-two nested calls run; the 33rd is
// reported and refused.
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int type, int subtype)
{
    int32_t foundIn = objectIndex;
    CEvent* event = FindObjectEvent(objectIndex, type, subtype, &foundIn);
    if (!event)
        return;
    if (++g_depth > PERFORM_EVENT_DEPTH_LIMIT) {
        RuntimeError_Report(
            "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting", true);
        // The refused call takes back its own step, so the calls still running can unwind to 0.
        --g_depth;
        return;
    }
    {
        // Records the object whose code runs, not the instance's own: if object 7 inherits the
        // event from object 3, g_CurrentEventObject is 3 meanwhile.
        CurrentEventScope scope(foundIn, type, subtype);
        event->Execute(self, other);
    }
    --g_depth;
}

void PerformEventGuarded(CInstance* self, CInstance* other, int32_t objectIndex, int type, int subtype)
{
    // Cleanup depends on the script error flag alone, so it still runs while a room change is
    // pending.
    if (type == ev_cleanup) {
        if (g_RuntimeErrors.scriptErrorFlag)
            return;
    } else if (Run_PendingRoom != ROOM_CHANGE_NONE) {
        // Both tests must pass: a persistent instance or room, then one of the five types below. A
        // step event is therefore dropped even for a persistent instance. A null self counts as
        // not persistent.
        if (!(self && self->persistent) && !(g_DispatchRoom.persistent && g_DispatchRoom.persistent()))
            return;
        if (type != ev_create && type != ev_destroy && type != ev_alarm && type != ev_other && type != ev_pre_create)
            return;
    }
    PerformEvent(self, other, objectIndex, type, subtype);
}

void PerformInstanceEvent(CInstance* instance, CInstance* other, int type, int subtype)
{
    if (instance)
        PerformEventGuarded(instance, other, instance->objectIndex, type, subtype);
}

void PerformEventAll(int type, int subtype)
{
    RoomInstances* room = Instance_RoomLists();
    if (Run_PendingRoom != ROOM_CHANGE_NONE || !room)
        return;
    for (CInstance* instance = room->active.head; instance;) {
        // Read before the event runs, so the walk does not depend on the instance's link
        // afterwards. If an event requests a room change, the loop goes on, but the guard judges
        // each later instance by the new state.
        CInstance* next = instance->next;
        if (!instance->markedForDeletion && !instance->deactivated)
            PerformEventGuarded(instance, instance, instance->objectIndex, type, subtype);
        instance = next;
    }
}

void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timelineIndex, int moment)
{
    if (Run_PendingRoom != ROOM_CHANGE_NONE)
        return;
    CTimeLine* timeline = TimeLine_Get(timelineIndex);
    if (!timeline)
        return;
    TimeLineAction action = timeline->GetEvent(moment);
    if (action == 0)
        return;
    // The timeline's index takes the place of the object, and the moment's time that of the
    // subtype.
    CurrentEventScope scope(timelineIndex, EVENT_TIMELINE_MOMENT, timeline->GetTime(moment));
    if (TimeLineAction_IsScript(action)) {
        RValue result;
        // Gives the result a defined value before the script runs, so it can be freed afterwards;
        // what the script returns is discarded.
        RValue_SetUndefined(&result);
        Script_Perform(TimeLineAction_Script(action), self, other, 0, &result, nullptr);
        RValue_Free(&result);
    } else {
        TimeLineAction_Event(action)->Execute(self, other);
    }
}
