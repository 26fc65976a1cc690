/*
 * Finds the instances that listen for an event and performs it on them. Most handlers take a
 * serial from a shared counter, then walk the object list of a kind and subtype, skipping
 * instances that are deleted, deactivated or stamped with a later serial. Alarms, room and view
 * bounds, joysticks and async events add their own tests on top of that walk, while timelines walk
 * the room's active instances instead. Room, input and async facts come through service tables of
 * callbacks, and an unset callback skips the work that depends on it.
 */
#include "Files/Event/Event_Dispatch.h"

#include "Files/Base/Thread.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Value.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_ObjectLists.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Timeline/TimeLine_Main.h"

#include <algorithm>
#include <cmath>

DispatchRoomServices g_DispatchRoom;
DispatchInputServices g_DispatchInput;
DispatchAsyncServices g_DispatchAsync;

namespace {

uint64_t g_serial = 0;
// Bits 0 and 1 record whether joysticks 0 and 1 were present at the last poll. Bit 16 starts set
// so that the first Joystick_Events that gets past its early return polls before reading them.
uint32_t g_joystickFlags = 0x10000; // bit 16: a presence poll is pending
int g_legacyJoystickEvents = -1;     // computed on first use

bool Eligible(const CInstance* instance, uint64_t serial)
{
    return !instance->markedForDeletion && !instance->deactivated && instance->createSerial <= serial;
}

// The dispatch rule over the object list of (kind, subtype).
template <class Visit>
void ForEachListedInstance(int kind, int subtype, uint64_t serial, Visit&& visit)
{
    // Count and pointer are read once, so the walk relies on this object list staying in place
    // while the visits run.
    int32_t count = ObjectLists_Count(kind, subtype);
    const int32_t* objects = ObjectLists_Objects(kind, subtype);
    for (int32_t i = 0; i < count; ++i) {
        CObjectDef* object = Object_Get(objects[i]);
        if (!object)
            continue;
        for (ObjectInstanceNode* node = object->instances.oldest; node;) {
            // The successor is read before the visit, because the event may unlink the current
            // node.
            ObjectInstanceNode* next = node->newer;
            CInstance* instance = node->instance;
            // A node without an instance ends the walk of this object only; the outer loop goes on
            // with the next object.
            if (!instance)
                break;
            if (Eligible(instance, serial))
                visit(instance);
            node = next;
        }
    }
}

void Dispatch(int kind, int subtype)
{
    uint64_t serial = Event_AdvanceDispatchSerial();
    ForEachListedInstance(kind, subtype, serial,
                          [&](CInstance* instance) { PerformInstanceEvent(instance, instance, kind, subtype); });
}

// An instance has a shape when its sprite or mask names an existing sprite.
bool HasShape(CInstance* instance)
{
    // Without the sprite service nothing has a shape, and the callers fall back to testing the
    // instance's x and y.
    if (!g_InstanceServices.spriteFacts)
        return false;
    SpriteFacts facts;
    return g_InstanceServices.spriteFacts(instance->spriteIndex, &facts) ||
           g_InstanceServices.spriteFacts(instance->maskIndex, &facts);
}

// Integer extents of a view in room coordinates. For a turned view they enclose the rotated
// rectangle, and only then are the corners filled in.
struct ViewBounds {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool turned = false;
    float corners[4][2] = {};
};

// Returns false, leaving the bounds untouched, when the view service is unset, the view cannot be
// read or it is not visible.
bool ComputeView(int index, ViewBounds* bounds)
{
    DispatchView view;
    if (!g_DispatchRoom.view || !g_DispatchRoom.view(index, &view) || !view.visible)
        return false;
    if (view.angle <= 0.0001f) {
        // In the default rounding mode nearbyint takes halves to the even number: x = 10.5 gives
        // left 10, and 11.5 gives 12.
        bounds->left = Real_ToInt32Trunc(std::nearbyint(view.x));
        bounds->top = Real_ToInt32Trunc(std::nearbyint(view.y));
        bounds->right = Real_ToInt32Trunc(std::nearbyint(view.x + view.width));
        bounds->bottom = Real_ToInt32Trunc(std::nearbyint(view.y + view.height));
        bounds->turned = false;
        return true;
    }
    // Turns the four corners about the view's centre. A 200 by 100 view at (0, 0) with angle 90
    // has its centre at (100, 50) and ends up covering about x 50 to 150 and y -50 to 150.
    double theta = -view.angle * 0.017453292;
    double c = std::cos(theta), s = std::sin(theta);
    double hw = view.width / 2.0, hh = view.height / 2.0;
    double cx = view.x + hw, cy = view.y + hh;
    double corners[4][2] = {{cx - hw * c + hh * s, cy + hw * s + hh * c},
                            {cx + hw * c + hh * s, cy - hw * s + hh * c},
                            {cx + hw * c - hh * s, cy - hw * s - hh * c},
                            {cx - hw * c - hh * s, cy + hw * s - hh * c}};
    double minX = corners[0][0], maxX = minX, minY = corners[0][1], maxY = minY;
    for (auto& corner : corners) {
        minX = std::min(minX, corner[0]);
        maxX = std::max(maxX, corner[0]);
        minY = std::min(minY, corner[1]);
        maxY = std::max(maxY, corner[1]);
    }
    for (int i = 0; i < 4; ++i) {
        bounds->corners[i][0] = static_cast<float>(corners[i][0]);
        bounds->corners[i][1] = static_cast<float>(corners[i][1]);
    }
    bounds->left = Real_ToInt32Trunc(minX);
    bounds->top = Real_ToInt32Trunc(minY);
    bounds->right = Real_ToInt32Trunc(maxX);
    bounds->bottom = Real_ToInt32Trunc(maxY);
    bounds->turned = true;
    return true;
}

// Which side of the turned rectangle's edge a point lies on: > 0 outside, 0 on
// the edge. The corners run bottom-left, bottom-right, top-right, top-left for
// every angle, so the inside is always on the negative side.
double EdgeSide(const ViewBounds& view, int edge, double px, double py)
{
    const float* a = view.corners[edge];
    const float* b = view.corners[(edge + 1) % 4];
    // This is the cross product of the edge with the line from its start to the point. For an edge
    // from (0, 100) to (200, 100), the point (50, 120) gives 200 * 20 = 4000, outside, and (50,
    // 50) gives -10000, inside.
    return (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]);
}

bool PointOutsideTurned(const ViewBounds& view, double px, double py)
{
    // The rectangle is convex, so lying beyond a single edge is enough to be outside.
    for (int edge = 0; edge < 4; ++edge)
        if (EdgeSide(view, edge, px, py) > 0)
            return true;
    return false;
}

void BoxCorners(const CInstance* instance, double corners[4][2])
{
    double l = instance->bbox[0], t = instance->bbox[1], r = instance->bbox[2], b = instance->bbox[3];
    double pts[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
    std::copy(&pts[0][0], &pts[0][0] + 8, &corners[0][0]);
}

// The box lies wholly on the outer side of (or on) one edge of the turned rectangle.
bool BoxWhollyOutsideTurned(const CInstance* instance, const ViewBounds& view)
{
    double corners[4][2];
    BoxCorners(instance, corners);
    for (int edge = 0; edge < 4; ++edge) {
        bool allOut = true;
        for (auto& corner : corners)
            if (EdgeSide(view, edge, corner[0], corner[1]) < 0)
                allOut = false;
        if (allOut)
            return true;
    }
    return false;
}

// The box lies wholly inside the turned rectangle (corners on an edge count as inside).
bool BoxWhollyInsideTurned(const CInstance* instance, const ViewBounds& view)
{
    double corners[4][2];
    BoxCorners(instance, corners);
    for (auto& corner : corners)
        for (int edge = 0; edge < 4; ++edge)
            if (EdgeSide(view, edge, corner[0], corner[1]) > 0)
                return false;
    return true;
}

bool BoxOverlaps(const CInstance* instance, const ViewBounds& view)
{
    // The comparisons are inclusive, so a box that only touches the view's edge counts as
    // overlapping.
    return instance->bbox[2] >= view.left && view.right >= instance->bbox[0] && instance->bbox[3] >= view.top &&
           view.bottom >= instance->bbox[1];
}

bool LegacyJoystickEvents()
{
    // The answer is cached for the rest of the run, so the object lists must be filled before the
    // first call; listeners added later do not change it.
    if (g_legacyJoystickEvents < 0) {
        int total = 0;
        // The subtypes counted are those JoystickDispatch can raise: 16 to 19 and 31 to 34 for the
        // axes, 21 to 28 and 36 to 43 for the buttons. The gaps at 20, 29, 30 and 35 are skipped.
        for (int s = 16; s <= 43; ++s)
            if ((s >= 16 && s <= 19) || (s >= 21 && s <= 28) || (s >= 31 && s <= 34) || (s >= 36 && s <= 43))
                total += ObjectLists_Count(ev_mouse, s);
        g_legacyJoystickEvents = total > 0 ? 1 : 0;
    }
    return g_legacyJoystickEvents == 1;
}

void JoystickDispatch(int joystick, int axisBase, int buttonBase)
{
    LegacyJoystickState state;
    if (!g_DispatchInput.joystickRead || !g_DispatchInput.joystickRead(joystick, &state))
        return;
    // Readings from 20000 to 44000 count as centred and raise nothing. The events are raised again
    // on each call while the stick is held over.
    if (state.x < 20000)
        Event_DispatchMouse(axisBase);
    if (state.x > 44000)
        Event_DispatchMouse(axisBase + 1);
    if (state.y < 20000)
        Event_DispatchMouse(axisBase + 2);
    if (state.y > 44000)
        Event_DispatchMouse(axisBase + 3);
    // Bit 0 is button 1. For joystick 1, with button base 35, a set bit 2 means button 3 and
    // raises mouse subtype 38.
    for (int button = 1; button <= 8; ++button)
        if (state.buttons & (1u << (button - 1)))
            Event_DispatchMouse(buttonBase + button);
}

} // namespace

uint64_t Event_DispatchSerial() { return g_serial; }
// Returns the old value and then moves the counter on. With the counter at 7 the dispatch gets 7,
// and an instance whose createSerial is 8 has to wait for a later dispatch.
uint64_t Event_AdvanceDispatchSerial() { return g_serial++; }

void HandleStep(int subtype) { Dispatch(ev_step, subtype); }

void Event_DispatchMouse(int subtype) { Dispatch(ev_mouse, subtype); }

void Event_Dispatch(int kind, int subtype) { Dispatch(kind, subtype); }

void Event_ForEachListedInstance(int kind, int subtype, uint64_t serial, void (*visit)(CInstance* instance, void* data),
                                 void* data)
{
    // The caller supplies the serial, so several lists can be walked under one serial and share
    // the same cut-off for new instances.
    ForEachListedInstance(kind, subtype, serial, [&](CInstance* instance) { visit(instance, data); });
}

void HandleAlarm()
{
    // One serial covers all twelve alarms, so an instance stamped later than this is passed over
    // for every alarm in this call.
    uint64_t serial = Event_AdvanceDispatchSerial();
    for (int alarm = 0; alarm < 12; ++alarm) {
        ForEachListedInstance(ev_alarm, alarm, serial, [&](CInstance* instance) {
            if (instance->alarm[alarm] < 0)
                return;
            // An alarm at 1 drops to 0 and fires; one at 0 drops to -1 silently and then rests.
            // The count is lowered before the event runs, so a new value assigned by the event is
            // kept.
            if (--instance->alarm[alarm] == 0)
                PerformInstanceEvent(instance, instance, ev_alarm, alarm);
        });
    }
}

void TimeLine_StepInstances()
{
    uint64_t serial = Event_AdvanceDispatchSerial();
    RoomInstances* room = Instance_RoomLists();
    if (!room)
        return;
    for (CInstance* instance = room->active.head; instance;) {
        CInstance* next = instance->next;
        CTimeLine* timeline = nullptr;
        if (Eligible(instance, serial) && instance->timelineRunning && instance->timelineIndex >= 0)
            timeline = TimeLine_Get(instance->timelineIndex);
        if (timeline && timeline->GetCount() > 0) {
            float old = instance->timelinePosition;
            float speed = instance->timelineSpeed;
            float position = old + speed;
            int32_t index = instance->timelineIndex;
            // A moment may delete its own timeline (the table then shifts):
            // the walk stops as soon as the index no longer holds it.
            auto still = [&] { return TimeLine_Get(index) == timeline; };
            // At speed 0 the old and new positions are equal and their range would be empty, so
            // the walk starts from timelinePrevious. With that at 3 and the position moved to 6,
            // moments at times 3 to 5 run; the next step has both at 6 and runs none.
            if (speed == 0.0f) {
                for (int m = timeline->FindAtOrAfter(instance->timelinePrevious); m < timeline->FindAtOrAfter(position);) {
                    PerformTimelineMoment(instance, instance, index, m++);
                    if (!still())
                        break;
                }
            } else if (speed > 0.0f) {
                // The new position is excluded: from 4 at speed 2, moments at 4 and 5 run and one
                // at 6 waits for the next step. The end is looked up again on each pass because a
                // moment may change the timeline.
                for (int m = timeline->FindAtOrAfter(old); m < timeline->FindAtOrAfter(position);) {
                    PerformTimelineMoment(instance, instance, index, m++);
                    if (!still())
                        break;
                }
            } else {
                // Backwards the moments passed are those with position < time <= old.
                for (int m = timeline->FindAtOrBefore(old); m > timeline->FindAtOrBefore(position);) {
                    PerformTimelineMoment(instance, instance, index, m--);
                    if (!still())
                        break;
                }
            }
            // Dropping the pointer keeps the loop handling below from reading a timeline that a
            // moment has deleted.
            if (!still())
                timeline = nullptr;
            // The position moves on only if no moment changed it, so a jump made by a moment wins
            // over the normal advance.
            if (instance->timelinePosition == old)
                instance->timelinePosition = position;
            instance->timelinePrevious = old;
            if (timeline && instance->timelineLoop && timeline->GetCount() > 0) {
                int32_t last = timeline->GetTime(timeline->GetCount() - 1);
                // The wrap waits until the position is past the last moment. With that at 10 and
                // speed 1, position 10 stays so that its moment runs next step, and 11 then
                // becomes 0.
                if (speed >= 0.0f && instance->timelinePosition > last)
                    instance->timelinePosition = 0;
                else if (speed < 0.0f && instance->timelinePosition < 0)
                    instance->timelinePosition = static_cast<float>(last);
            }
        }
        instance = next;
    }
}

void HandleOther()
{
    int roomWidth = 0, roomHeight = 0;
    if (!g_DispatchRoom.roomSize || !g_DispatchRoom.roomSize(&roomWidth, &roomHeight))
        return;

    uint64_t serial = Event_AdvanceDispatchSerial();
    ForEachListedInstance(ev_other, 0, serial, [&](CInstance* instance) {
        bool inside;
        if (HasShape(instance)) {
            // The box is refreshed before its edges are read, since they are compared with the
            // room straight afterwards.
            instance->RefreshBox();
            inside = instance->bbox[2] >= 0 && instance->bbox[0] <= roomWidth && instance->bbox[3] >= 0 &&
                     instance->bbox[1] <= roomHeight;
        } else {
            inside = instance->x >= 0 && instance->x <= roomWidth && instance->y >= 0 && instance->y <= roomHeight;
        }
        if (inside) {
            instance->wasOutside = 0;
            return;
        }
        // The event fires only on the change from inside to outside. The flag is set after the
        // event and cleared once the instance is back inside, which arms it again.
        if (!instance->wasOutside)
            PerformInstanceEvent(instance, instance, ev_other, 0);
        instance->wasOutside = 1;
    });

    serial = Event_AdvanceDispatchSerial();
    ForEachListedInstance(ev_other, 1, serial, [&](CInstance* instance) {
        bool within;
        if (HasShape(instance)) {
            instance->RefreshBox();
            within = instance->bbox[0] >= 0 && instance->bbox[2] <= roomWidth && instance->bbox[1] >= 0 &&
                     instance->bbox[3] <= roomHeight;
        } else {
            within = instance->x >= 0 && instance->x <= roomWidth && instance->y >= 0 && instance->y <= roomHeight;
        }
        // No flag is kept here, so the event repeats on each call while any part of the box is
        // past the room's edge; a box from x = -1 to 31 qualifies.
        if (!within)
            PerformInstanceEvent(instance, instance, ev_other, 1);
    });

    if (!g_DispatchRoom.usesViews || !g_DispatchRoom.usesViews())
        return;
    // The views are captured before any view event runs, so an event that moves a view does not
    // affect the tests until the next call.
    ViewBounds views[8];
    bool visible[8];
    for (int j = 0; j < 8; ++j)
        visible[j] = ComputeView(j, &views[j]);

    serial = Event_AdvanceDispatchSerial();
    for (int j = 0; j < 8; ++j) {
        if (!visible[j])
            continue;
        const ViewBounds& view = views[j];
        ForEachListedInstance(ev_other, 40 + j, serial, [&](CInstance* instance) {
            bool outside;
            if (HasShape(instance)) {
                instance->RefreshBox();
                // The extents alone would accept a box sitting in the empty corner beside a turned
                // view, so the view's own edges are tested too. Between them the two tests cover
                // the edge directions of both rectangles.
                outside = !BoxOverlaps(instance, view) || (view.turned && BoxWhollyOutsideTurned(instance, view));
            } else {
                outside = instance->x < view.left || instance->x > view.right || instance->y < view.top ||
                          instance->y > view.bottom || (view.turned && PointOutsideTurned(view, instance->x, instance->y));
            }
            if (outside)
                PerformInstanceEvent(instance, instance, ev_other, 40 + j);
        });
    }

    serial = Event_AdvanceDispatchSerial();
    for (int j = 0; j < 8; ++j) {
        if (!visible[j])
            continue;
        const ViewBounds& view = views[j];
        ForEachListedInstance(ev_other, 50 + j, serial, [&](CInstance* instance) {
            // An instance without a shape is a single point here and gets no view boundary event.
            if (!HasShape(instance))
                return;
            instance->RefreshBox();
            if (!BoxOverlaps(instance, view))
                return;
            bool fire;
            // The strict comparisons make a box that touches the edge from inside fire: a left
            // side of 0 against a view starting at 0 is enough. For a turned view, touching from
            // inside does not fire.
            if (!view.turned)
                fire = !(instance->bbox[0] > view.left && instance->bbox[2] < view.right &&
                         instance->bbox[1] > view.top && instance->bbox[3] < view.bottom);
            else
                fire = !BoxWhollyInsideTurned(instance, view) && !BoxWhollyOutsideTurned(instance, view);
            if (fire)
                PerformInstanceEvent(instance, instance, ev_other, 50 + j);
        });
    }
}

void Event_PerformAsync(int subtype)
{
    // Other subtypes, such as 65 and 66, are dropped before a serial is taken.
    bool dispatched = (subtype >= 60 && subtype <= 64) || (subtype >= 67 && subtype <= 75);
    if (!dispatched)
        return;
    uint64_t serial = Event_AdvanceDispatchSerial();
    ForEachListedInstance(ev_other, subtype, serial, [&](CInstance* instance) {
        PerformEvent(instance, instance, instance->objectIndex, ev_other, subtype);
    });
}

void Async_Process()
{
    // Queued calls and thread reaping run before the mutex is taken; only the handling of ready
    // requests holds it.
    if (g_DispatchAsync.runQueuedCalls)
        g_DispatchAsync.runQueuedCalls();
    if (g_DispatchAsync.reapWorkerThreads)
        g_DispatchAsync.reapWorkerThreads();
    DsMutex().Lock();
    if (g_DispatchAsync.processReadyRequests)
        g_DispatchAsync.processReadyRequests();
    DsMutex().Unlock();
}

// Only marks the poll as due; the next Joystick_Events that gets past its early return carries it
// out.
void Joystick_RequestPoll() { g_joystickFlags |= 0x10000; }

void Joystick_Poll()
{
    if (!LegacyJoystickEvents())
        return;
    // Both presence bits are cleared first, so a joystick that has been unplugged drops out.
    g_joystickFlags &= ~3u;
    for (int j = 0; j < 2; ++j)
        if (g_DispatchInput.joystickPresent && g_DispatchInput.joystickPresent(j))
            g_joystickFlags |= 1u << j;
}

void Joystick_Events()
{
    if (g_Options.noDirectInput || !LegacyJoystickEvents())
        return;
    if (g_joystickFlags & 0x10000) {
        g_joystickFlags &= ~0x10000u;
        Joystick_Poll();
    }
    if ((g_joystickFlags & 3) == 0)
        return;
    // The bases keep the two joysticks apart: joystick 0 uses subtypes 16 to 28 and joystick 1
    // uses 31 to 43.
    if (g_joystickFlags & 1)
        JoystickDispatch(0, 16, 20);
    if (g_joystickFlags & 2)
        JoystickDispatch(1, 31, 35);
}
