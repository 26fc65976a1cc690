/*
 * Recognises touch gestures from the held state and position of ten pointer devices and runs the
 * game's gesture events for them. Gesture_Step drives a pass: it samples the touch tracks, updates
 * the running gestures, dispatches the events they queued and then looks for new gestures. A
 * finger starts as CGestureUnknown, which hands over to a tap or a drag, while pinches and
 * rotations are detected from pairs of tracks and run beside the single-finger gestures. The
 * tracks, gestures and events are shared through g_gestures. An event's map lives until the next
 * Gesture_Step or Gesture_Shutdown.
 */
#include "Files/IO/Gesture_Main.h"

#include "Files/Base/Timing.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Dispatch.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/Motion/Motion_Instance.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Runner/Platform_Services.h"
#include "Files/Support/Support_DsMutex.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include <algorithm>
#include <cmath>
#include <vector>

GestureSettings g_GestureSettings;

namespace {

constexpr int kTouchDevices = 10;
constexpr float kPi = 3.1415927410125732f;

// The screen's dots per inch, read once per step.
struct StepFacts {
    // Divisors of the inch conversions, so they must not be zero; 96 holds until the first
    // Gesture_Step replaces it.
    float dpiX = 96, dpiY = 96;
} g_step;

float InchesX(int32_t pixels) { return static_cast<float>(pixels) / g_step.dpiX; }
float InchesY(int32_t pixels) { return static_cast<float>(pixels) / g_step.dpiY; }
float Length(float x, float y) { return std::sqrt(x * x + y * y); }

bool Held(int device) { return IO_MouseDown(1, device); }

struct Point {
    int32_t x = 0, y = 0;
    bool operator==(const Point& other) const { return x == other.x && y == other.y; }
    bool operator!=(const Point& other) const { return !(*this == other); }
};
Point RawPosition(int device) { return {Mouse_GetRawX(device), Mouse_GetRawY(device)}; }

// A point in room coordinates (through a view, or the topmost view under it
// when the view is -1) and in GUI coordinates.
struct Converted {
    double roomX = 0, roomY = 0, guiX = 0, guiY = 0;
};
// Starts from the raw pixels as room coordinates, so a point keeps them when no view is given and
// the window has no room mapping. The raw position is cut to whole pixels for the room, but the
// GUI position keeps its fraction.
Converted Gesture_ConvertPoint(float rawX, float rawY, int view)
{
    Converted c;
    int roomX = static_cast<int>(rawX), roomY = static_cast<int>(rawY);
    if (view >= 0)
        GR_Window_PointToViewRoom(view, static_cast<int>(rawX), static_cast<int>(rawY), &roomX, &roomY);
    else if (g_WindowMapping.hasRoom)
        GR_Window_PointToRoom(static_cast<int>(rawX), static_cast<int>(rawY), &roomX, &roomY);
    c.roomX = roomX;
    c.roomY = roomY;
    // A 2 by 3 affine matrix, identity unless the service fills it. With {0.5, 0, 0, 0.5, 10, 20}
    // the raw point (100, 40) becomes (60, 40) in GUI coordinates.
    float m[6] = {1, 0, 0, 1, 0, 0};
    if (g_VirtualKeyServices.windowToGui)
        g_VirtualKeyServices.windowToGui(m);
    c.guiX = rawX * m[0] + rawY * m[2] + m[4];
    c.guiY = rawX * m[1] + rawY * m[3] + m[5];
    return c;
}

// The topmost view under a window point (-1 for none).
int ViewAt(float x, float y) { return GR_Window_ViewAtPoint(static_cast<int>(x), static_cast<int>(y)); }

// --- Events --------------------------------------------------------------------------------

struct GestureEvent {
    int kind = 0;
    int32_t map = -1;
    // A copy made when the event is queued, so instances the gesture collects later do not reach
    // an event already waiting.
    std::vector<int32_t> targets;
    uint64_t mapSerial = 0; // the map's identity (a script may destroy it and reuse its id)
};

struct MapEntry {
    const char* key;
    double value;
};
// One lock covers the creation and the filling, and it is released before the id is returned;
// AddToMap takes it again for a late key.
int32_t MakeMap(std::initializer_list<MapEntry> entries)
{
    DsMutexGuard lock;
    const int32_t map = DsMap_CreateFromEntries(0);
    for (const MapEntry& e : entries)
        DsMap_AddRealLocked(map, e.key, e.value);
    return map;
}
void AddToMap(int32_t map, const char* key, double value)
{
    DsMutexGuard lock;
    DsMap_AddRealLocked(map, key, value);
}

// The event's map goes with it, unless the game already destroyed it (and
// perhaps made a map of its own in the same id).
void DestroyEvent(GestureEvent& event)
{
    DsMap_DestroyRef({event.map, event.mapSerial});
    event.map = -1;
}

// The ids of the live instances under a window point whose object has the
// instance form of the event; with keep, the list is extended without repeats.
void Gesture_CollectTargets(int kind, float rawX, float rawY, std::vector<int32_t>& list, bool keep)
{
    if (!keep)
        list.clear();
    // Targets are looked for through the topmost view under the point, whatever view the gesture
    // has settled on for its own coordinates.
    const Converted room = Gesture_ConvertPoint(rawX, rawY, -1);
    // The callback captures nothing and gets its inputs through a void pointer, so they are
    // bundled here. The bundle and the list it points to outlive the call.
    struct Search {
        float x, y;
        std::vector<int32_t>* list;
        bool keep;
    } search{static_cast<float>(room.roomX), static_cast<float>(room.roomY), &list, keep};
    Event_ForEachListedInstance(
        ev_gesture, kind, Event_AdvanceDispatchSerial(),
        [](CInstance* instance, void* data) {
            Search& s = *static_cast<Search*>(data);
            if (!Instance_CollisionPoint(instance, s.x, s.y, true))
                return;
            if (s.keep && std::find(s.list->begin(), s.list->end(), instance->id) != s.list->end())
                return;
            s.list->push_back(instance->id);
        },
        &search);
}

// --- Gestures ------------------------------------------------------------------------------

enum GestureKind { KIND_UNKNOWN, KIND_TAP, KIND_DOUBLE_TAP, KIND_DRAG, KIND_PINCH, KIND_ROTATE };

// Declared early because GestureState holds pointers to gestures, while the CGesture constructor
// needs g_gestures for its id.
class CGesture;

// Owns its tracks and gestures through plain pointers. UpdateTracks and UpdateGestures delete them
// one by one and Gesture_Shutdown deletes the rest. Ids count upwards and are not reused when a
// track or gesture goes, so a stale touch id finds nothing.
struct GestureState {
    std::vector<TouchTrack*> tracks;
    std::vector<CGesture*> gestures;
    std::vector<GestureEvent> events;
    int32_t nextTrackId = 0;
    int32_t nextGestureId = 0;
} g_gestures;

// Base of the gestures. Update runs once per pass and moves the gesture on; setting state to -1
// asks UpdateGestures to delete it after the loop. The virtual destructor is needed because that
// deletion goes through this type.
class CGesture {
public:
    CGesture(int kind, int64_t now) : id(g_gestures.nextGestureId++), kind(kind), startTime(now), lastTime(now) {}
    virtual ~CGesture() = default;
    virtual void Update(int64_t now) = 0;
    virtual bool UsesDevice(int device) const = 0;
    virtual bool UsesTouch(int32_t touchId) const = 0;
    virtual int TouchCount() const = 0;

    int32_t id;
    int kind;
    std::vector<int32_t> targets;
    int state = 0; // 0 new, positive while running, -1 finished
    int64_t startTime;
    int64_t lastTime;

protected:
    // Stores the map's serial along with its id, so that DestroyEvent can later tell this map from
    // another one under the same id.
    void QueueEvent(int eventKind, int32_t map)
    {
        g_gestures.events.push_back({eventKind, map, targets, DsMap_Ref(map).serial});
    }
};

void AddGesture(CGesture* gesture) { g_gestures.gestures.push_back(gesture); }

TouchTrack* FindTrack(int32_t touchId)
{
    for (TouchTrack* track : g_gestures.tracks)
        if (track->id == touchId)
            return track;
    return nullptr;
}

// Follows one device, not a track: it polls the device's held state and position itself. start is
// the point where the gesture began, and current and previous are the last two positions seen
// while held.
class CSingleFingerGesture : public CGesture {
public:
    CSingleFingerGesture(int kind, int finger, int64_t now, Point current, Point start)
        : CGesture(kind, now), finger(finger), current(current), previous(current), start(start)
    {
    }
    bool UsesDevice(int device) const override { return device == finger; }
    // Not tied to a track id, so a running tap or drag does not keep its finger out of a pinch or
    // rotation.
    bool UsesTouch(int32_t) const override { return false; }
    int TouchCount() const override { return 1; }

    // While the finger is held: the previous point takes the current one, the
    // current one the device's position, and the step's movement is their difference.
    void UpdatePosition()
    {
        // After the release nothing here changes, so current, previous and move still describe the
        // last step in which the finger was down. The flick test depends on that.
        if (Held(finger)) {
            previous = current;
            current = RawPosition(finger);
            move = {current.x - previous.x, current.y - previous.y};
        }
        // Tried again in later steps until a view is found, then kept, so the coordinates of one
        // gesture do not jump when the finger crosses into another view.
        if (view == -1)
            view = ViewAt(static_cast<float>(current.x), static_cast<float>(current.y));
    }
    // at and before give the position and the difference. The room and GUI differences are taken
    // after converting both points, so view scaling is included in them, while the raw ones are
    // plain pixel differences.
    virtual int32_t MakeEventMap(Point at, Point before)
    {
        const Converted cur = Gesture_ConvertPoint(static_cast<float>(at.x), static_cast<float>(at.y), view);
        const Converted prev = Gesture_ConvertPoint(static_cast<float>(before.x), static_cast<float>(before.y), view);
        const Converted begin = Gesture_ConvertPoint(static_cast<float>(start.x), static_cast<float>(start.y), view);
        return MakeMap({{"gesture", static_cast<double>(id)},
                        {"touch", static_cast<double>(finger)},
                        {"posX", cur.roomX},
                        {"posY", cur.roomY},
                        {"rawposX", static_cast<double>(at.x)},
                        {"rawposY", static_cast<double>(at.y)},
                        {"guiposX", cur.guiX},
                        {"guiposY", cur.guiY},
                        {"diffX", cur.roomX - prev.roomX},
                        {"diffY", cur.roomY - prev.roomY},
                        {"rawdiffX", static_cast<double>(at.x - before.x)},
                        {"rawdiffY", static_cast<double>(at.y - before.y)},
                        {"guidiffX", cur.guiX - prev.guiX},
                        {"guidiffY", cur.guiY - prev.guiY},
                        {"rawstartposX", static_cast<double>(start.x)},
                        {"rawstartposY", static_cast<double>(start.y)},
                        {"guistartposX", begin.guiX},
                        {"guistartposY", begin.guiY},
                        {"viewstartposX", begin.roomX},
                        {"viewstartposY", begin.roomY}});
    }

    int finger;
    int view = -1;
    Point current, previous, start;
    Point move;

protected:
    // Time counts from startTime, but the distance is that of the latest step's move, not the way
    // from start. Passing either limit turns a held finger into a drag.
    bool MovedTooFarOrTooLong(int64_t now) const
    {
        return now - startTime > g_GestureSettings.dragTime ||
               Gesture_InchDistance(move.x, move.y) > g_GestureSettings.dragDistance;
    }
};

// A drag that is already decided: the first Update reports the start at the original press point,
// the following ones report movement while held, and the release reports the end and perhaps a
// flick. The gesture then finishes.
class CGestureDrag : public CSingleFingerGesture {
public:
    CGestureDrag(int finger, int64_t now, Point from) : CSingleFingerGesture(KIND_DRAG, finger, now, from, from) {}

    void Update(int64_t now) override
    {
        UpdatePosition();
        if (state == 0) {
            // The first kind clears the list and the others extend it, so targets become the
            // instances under the start point that have any of the four events. They stay the
            // drag's targets even when the finger leaves them.
            for (int k : {GESTURE_DRAG_START, GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK})
                Gesture_CollectTargets(k, static_cast<float>(start.x), static_cast<float>(start.y), targets,
                                       k != GESTURE_DRAG_START);
            QueueEvent(GESTURE_DRAG_START, MakeEventMap(start, start));
            state = 1;
            return;
        }
        if (Held(finger)) {
            // A finger at rest sends no event, but the drag goes on.
            if (current != previous)
                QueueEvent(GESTURE_DRAGGING, MakeEventMap(current, previous));
            return;
        }
        // Released: the last step's movement over the time since the last update, in whole pixels per second.
        float releaseSpeed = 0;
        // lastTime is the previous pass, so this is the length of one step; the check avoids a
        // division by zero. With a move of 3 pixels in 31250 microseconds the speed is 96 pixels
        // per second, which is 1 inch per second at 96 dots per inch.
        if (now > lastTime) {
            const double seconds = static_cast<double>(now - lastTime) / 1000000.0;
            releaseSpeed = Gesture_InchDistance(static_cast<int>(move.x / seconds), static_cast<int>(move.y / seconds));
        }
        const bool flick = releaseSpeed > g_GestureSettings.flickSpeed;
        const int32_t endMap = MakeEventMap(current, previous);
        AddToMap(endMap, "isflick", flick ? 1 : 0);
        // Queued before the flick targets are added, so the end event goes to the drag's own
        // instances, and it comes before the flick.
        QueueEvent(GESTURE_DRAG_END, endMap);
        if (flick) {
            // Extends the list with instances under the release point, so a flick reaches both
            // those and the ones the drag started on.
            Gesture_CollectTargets(GESTURE_FLICK, static_cast<float>(current.x), static_cast<float>(current.y), targets,
                                   true);
            QueueEvent(GESTURE_FLICK, MakeEventMap(current, previous));
        }
        state = -1;
    }
};

// Created after a first press was released, to decide whether more taps follow. start is the point
// of that first press and current the point of its release. It has two ways of working, chosen by
// the tapCount setting in Update.
class CGestureTap : public CSingleFingerGesture {
public:
    CGestureTap(int finger, int64_t now, Point current, Point start, int kind = KIND_TAP)
        : CSingleFingerGesture(kind, finger, now, current, start)
    {
    }

    void Update(int64_t now) override;
    // QueuePointEvent reaches this through the virtual call, so both tap and double tap events
    // carry "tapcount".
    int32_t MakeEventMap(Point at, Point before) override
    {
        const int32_t map = CSingleFingerGesture::MakeEventMap(at, before);
        AddToMap(map, "tapcount", tapCount);
        return map;
    }

    int32_t tapCount = 0;

protected:
    // A tap-family event at a point, to the instances under it.
    void QueuePointEvent(int eventKind, Point at, Point before)
    {
        // Targets are collected afresh for this event, unlike a drag, which keeps those of its
        // start.
        Gesture_CollectTargets(eventKind, static_cast<float>(at.x), static_cast<float>(at.y), targets, false);
        QueueEvent(eventKind, MakeEventMap(at, before));
    }
    void QueueSingleTap(Point at, Point before)
    {
        tapCount = 1;
        QueuePointEvent(GESTURE_TAP, at, before);
    }
    bool NearStart() const
    {
        // Measured from the first press of the series, so a chain of taps cannot wander away
        // little by little.
        return Gesture_InchDistance(current.x - start.x, current.y - start.y) < g_GestureSettings.doubleTapDistance;
    }
};

// Begins with the second press and waits for its release, which makes the double tap. A press that
// lasts too long or moves too far becomes a drag instead.
class CGestureDoubleTap : public CGestureTap {
public:
    CGestureDoubleTap(int finger, int64_t now, Point at) : CGestureTap(finger, now, at, at, KIND_DOUBLE_TAP)
    {
        tapCount = 2;
    }

    void Update(int64_t now) override
    {
        UpdatePosition();
        if (Held(finger)) {
            if (!MovedTooFarOrTooLong(now))
                return;
            // Without tap counting the first tap was held back, so it is reported now. Its event
            // is queued before the new drag is updated later in the pass, and the game sees the
            // tap before the drag start. With tap counting CGestureTap has already sent the tap
            // and makes the drag itself.
            if (!g_GestureSettings.tapCount) {
                AddGesture(new CGestureDrag(finger, now, start));
                QueueSingleTap(start, start);
            }
            state = -1;
            return;
        }
        QueuePointEvent(GESTURE_DOUBLE_TAP, current, previous);
        state = -1;
    }
};

// Without tap counting the tap is withheld until doubleTapTime has passed or a second press
// decides the matter. With tap counting a tap is reported at once and the gesture stays alive:
// state 1 waits for the next press and state 2 for its release. It is defined here because it
// creates CGestureDoubleTap, which derives from this class.
void CGestureTap::Update(int64_t now)
{
    UpdatePosition();
    const GestureSettings& s = g_GestureSettings;
    if (!s.tapCount) {
        if (now - startTime <= s.doubleTapTime) {
            // Still inside the waiting time with the finger up: nothing is decided yet.
            if (!Held(finger))
                return;
            if (NearStart()) {
                AddGesture(new CGestureDoubleTap(finger, now, current));
                state = -1;
                return;
            }
        }
        QueueSingleTap(current, previous);
        state = -1;
        return;
    }
    switch (state) {
    case 0:
        QueueSingleTap(current, previous);
        // The wait for the next press counts from this tap, not from the moment the gesture was
        // made.
        startTime = now;
        state = 1;
        break;
    case 1:
        if (now - startTime > s.doubleTapTime) {
            state = -1;
        } else if (Held(finger)) {
            if (NearStart()) {
                // From here startTime marks the press, which MovedTooFarOrTooLong needs to measure
                // how long it is held.
                startTime = now;
                state = 2;
                // Only the second press of a series starts a double tap. Three quick taps send tap
                // events with counts 1, 2 and 3, and one double tap event beside the second.
                if (tapCount == 1)
                    AddGesture(new CGestureDoubleTap(finger, now, current));
            } else {
                state = -1;
            }
        }
        break;
    case 2:
        if (Held(finger)) {
            if (MovedTooFarOrTooLong(now)) {
                AddGesture(new CGestureDrag(finger, now, start));
                state = -1;
            }
        } else {
            // Raised before the event is made, since MakeEventMap writes the count into the map.
            // Back in state 1 the gesture waits for a further tap.
            ++tapCount;
            QueuePointEvent(GESTURE_TAP, current, previous);
            startTime = now;
            state = 1;
        }
        break;
    default:
        break;
    }
}

// The first stage of a touch. While the finger stays within the time and movement limits nothing
// is reported; passing one of them makes a drag, and a release before that makes a tap. The
// successor is updated in the same pass, so the handover costs no step.
class CGestureUnknown : public CSingleFingerGesture {
public:
    CGestureUnknown(int finger, int64_t now, Point at) : CSingleFingerGesture(KIND_UNKNOWN, finger, now, at, at) {}

    void Update(int64_t now) override
    {
        UpdatePosition();
        if (Held(finger)) {
            if (!MovedTooFarOrTooLong(now))
                return;
            // Passes the press point, so the drag start is reported where the finger went down and
            // not where the limit was passed.
            AddGesture(new CGestureDrag(finger, now, start));
        } else {
            AddGesture(new CGestureTap(finger, now, current, start));
        }
        state = -1;
    }
};

// The latest samples of a gesture's two touches.
struct TouchPair {
    // Borrowed pointers into the track list and its rings, good for the current pass. A sample
    // that is not null implies its track is not null, and Live relies on that.
    const TouchTrack* track1 = nullptr;
    const TouchTrack* track2 = nullptr;
    const TouchSample* sample1 = nullptr;
    const TouchSample* sample2 = nullptr;
    // Both tracks are there with samples and neither is released.
    bool Live() const { return sample1 && sample2 && !track1->released && !track2->released; }
};
// Looks tracks up by id each time because UpdateTracks may have deleted them since; a missing
// track gives null samples.
TouchPair ReadPair(int32_t touch1, int32_t touch2)
{
    TouchPair pair;
    pair.track1 = FindTrack(touch1);
    pair.track2 = FindTrack(touch2);
    pair.sample1 = TouchTrack_Latest(pair.track1);
    pair.sample2 = TouchTrack_Latest(pair.track2);
    return pair;
}

// The angle of the vector from one inch position to another: arccos(dy / length),
// mirrored to 2π − θ when dx < 0; false for a zero length.
bool PairAngle(const TouchSample& a, const TouchSample& b, float* angle)
{
    // A vector along +y gives 0, one along +x gives π/2, one along -y gives π and one along -x
    // gives 3π/2, so the result covers the full circle.
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = Length(dx, dy);
    if (length <= 0)
        return false;
    // Rounding can push the quotient just outside -1 to 1, where acos returns NaN; the clamp
    // prevents that.
    float theta = std::acos(std::clamp(dy / length, -1.0f, 1.0f));
    if (dx < 0)
        theta = 2 * kPi - theta;
    *angle = theta;
    return true;
}

float WrapChange(float change) { return change > kPi ? change - 2 * kPi : change; }

// Follows two touches by track id and keeps copies of their last samples. Derived gestures call
// Read first in Update, then Begin once, and after that report changes until a touch is gone.
class CTwoTouchGesture : public CGesture {
public:
    CTwoTouchGesture(int kind, int32_t touch1, int32_t touch2, int64_t now)
        : CGesture(kind, now), touch1(touch1), touch2(touch2)
    {
    }
    bool UsesTouch(int32_t touchId) const override { return touchId == touch1 || touchId == touch2; }
    bool UsesDevice(int device) const override
    {
        // The device is known through the track, so a touch whose track has been deleted no longer
        // claims one.
        const TouchTrack* a = FindTrack(touch1);
        const TouchTrack* b = FindTrack(touch2);
        return (a && a->device == device) || (b && b->device == device);
    }
    int TouchCount() const override { return 2; }

    int32_t touch1, touch2;
    int view = -1;

protected:
    // Reads the touches and keeps what is there, so that the end event of a
    // touch whose track has gone reports where it was last seen.
    bool Read()
    {
        const TouchPair pair = ReadPair(touch1, touch2);
        if (pair.sample1) {
            sample1 = *pair.sample1;
            device1 = pair.track1->device;
        }
        if (pair.sample2) {
            sample2 = *pair.sample2;
            device2 = pair.track2->device;
        }
        moved = Moved(pair.track1) || Moved(pair.track2);
        return pair.Live();
    }
    // The start: the centre of the latest points (the pinch's midpoint or the
    // rotation's pivot, reported throughout), the instances under it that have
    // any of the events (each once) and the view under it.
    void Begin(std::initializer_list<int> eventKinds)
    {
        // Both samples are filled by now: detection needs two unreleased tracks, and a track stays
        // in the list through the pass that releases it.
        centreX = (sample1.rawX + sample2.rawX) / 2.0f;
        centreY = (sample1.rawY + sample2.rawY) / 2.0f;
        // False for the first kind, which clears the list, and true for the others, which extend
        // it.
        bool keep = false;
        for (int eventKind : eventKinds) {
            Gesture_CollectTargets(eventKind, centreX, centreY, targets, keep);
            keep = true;
        }
        view = ViewAt(centreX, centreY);
    }
    // The keys common to pinch and rotate events; the centre point's keys follow under the given names.
    int32_t MakePairMap(const char* const centreKeys[6], const char* key1, double value1, const char* key2,
                        double value2) const
    {
        // The three points go through the view found by Begin, so positions in successive events
        // stay comparable.
        const Converted p1 = Gesture_ConvertPoint(static_cast<float>(sample1.rawX), static_cast<float>(sample1.rawY), view);
        const Converted p2 = Gesture_ConvertPoint(static_cast<float>(sample2.rawX), static_cast<float>(sample2.rawY), view);
        const Converted c = Gesture_ConvertPoint(centreX, centreY, view);
        return MakeMap({{"gesture", static_cast<double>(id)},
                        {"touch1", static_cast<double>(device1)},
                        {"touch2", static_cast<double>(device2)},
                        {"posX1", p1.roomX},
                        {"posY1", p1.roomY},
                        {"rawposX1", static_cast<double>(sample1.rawX)},
                        {"rawposY1", static_cast<double>(sample1.rawY)},
                        {"guiposX1", p1.guiX},
                        {"guiposY1", p1.guiY},
                        {"posX2", p2.roomX},
                        {"posY2", p2.roomY},
                        {"rawposX2", static_cast<double>(sample2.rawX)},
                        {"rawposY2", static_cast<double>(sample2.rawY)},
                        {"guiposX2", p2.guiX},
                        {"guiposY2", p2.guiY},
                        {centreKeys[0], c.roomX},
                        {centreKeys[1], c.roomY},
                        {centreKeys[2], static_cast<double>(centreX)},
                        {centreKeys[3], static_cast<double>(centreY)},
                        {centreKeys[4], c.guiX},
                        {centreKeys[5], c.guiY},
                        {key1, value1},
                        {key2, value2}});
    }

    TouchSample sample1, sample2;
    int32_t device1 = 0, device2 = 0;
    float centreX = 0, centreY = 0;
    bool moved = false; // a touch's latest sample differs in position from the one before

private:
    static bool Moved(const TouchTrack* track)
    {
        // Two neighbouring samples are needed; a track with a single sample counts as not moved.
        // Raw pixels are compared, which avoids float noise.
        const TouchSample* latest = TouchTrack_Latest(track);
        const TouchSample* before = TouchTrack_Previous(track, latest);
        return latest && before && (latest->rawX != before->rawX || latest->rawY != before->rawY);
    }
};

// In the order MakePairMap fills them: room x and y, raw x and y, then GUI x and y. kPivotKeys
// follows the same order.
const char* const kMidpointKeys[6] = {"midpointX", "midpointY", "rawmidpointX", "rawmidpointY", "guimidpointX",
                                      "guimidpointY"};
const char* const kPivotKeys[6] = {"pivotX", "pivotY", "rawpivotX", "rawpivotY", "guipivotX", "guipivotY"};

float InchDistanceBetween(const TouchSample& a, const TouchSample& b) { return Length(b.x - a.x, b.y - a.y); }

class CGesturePinch : public CTwoTouchGesture {
public:
    CGesturePinch(int32_t touch1, int32_t touch2, int64_t now) : CTwoTouchGesture(KIND_PINCH, touch1, touch2, now) {}

    void Update(int64_t) override
    {
        const bool live = Read();
        // The start is sent even if a finger was lifted since the detection; the next Update then
        // finds the pair no longer live and sends the matching end.
        if (state == 0) {
            Begin({GESTURE_PINCH_IN, GESTURE_PINCH_OUT, GESTURE_PINCH_START, GESTURE_PINCH_END});
            startDistance = lastDistance = InchDistanceBetween(sample1, sample2);
            QueueEvent(GESTURE_PINCH_START, Map(1, 1));
            state = 1;
            return;
        }
        // UpdateTracks marks a lifted touch before the gestures run, so the end is noticed in the
        // pass of the release. The event shows the last known positions with both scales at 1.
        if (!live) {
            QueueEvent(GESTURE_PINCH_END, Map(1, 1));
            state = -1;
            return;
        }
        if (!moved)
            return;
        const float d = InchDistanceBetween(sample1, sample2);
        if (startDistance > 0)
            absoluteScale = d / startDistance;
        if (!(lastDistance > 0))
            return;
        const float relative = d / lastDistance;
        lastDistance = d;
        // A relative scale of exactly 1 sends nothing, for example when both fingers slide
        // together at the same distance.
        if (relative > 1)
            QueueEvent(GESTURE_PINCH_OUT, Map(relative, absoluteScale));
        else if (relative < 1)
            QueueEvent(GESTURE_PINCH_IN, Map(relative, absoluteScale));
    }

private:
    int32_t Map(double relative, double absolute) const
    {
        return MakePairMap(kMidpointKeys, "relativescale", relative, "absolutescale", absolute);
    }
    float startDistance = 0, lastDistance = 0;
    float absoluteScale = 1;
};

// Reports the turning of the line between two touches around a pivot that stays where the gesture
// began. The relative angle is the turn since the last reported angle, and the absolute angle is
// the sum of those turns; both are sent in degrees.
class CGestureRotate : public CTwoTouchGesture {
public:
    CGestureRotate(int32_t touch1, int32_t touch2, int64_t now) : CTwoTouchGesture(KIND_ROTATE, touch1, touch2, now) {}

    void Update(int64_t) override
    {
        const bool live = Read();
        if (state == 0) {
            Begin({GESTURE_ROTATING, GESTURE_ROTATE_START, GESTURE_ROTATE_END});
            PairAngle(sample1, sample2, &lastAngle);
            QueueEvent(GESTURE_ROTATE_START, Map(0, 0));
            state = 1;
            return;
        }
        if (!live) {
            QueueEvent(GESTURE_ROTATE_END, Map(0, Degrees(accumulated)));
            state = -1;
            return;
        }
        float angle = lastAngle;
        // Touches at the same spot have no angle, so that step is passed over and lastAngle stays
        // for the next comparison.
        if (!PairAngle(sample1, sample2, &angle) || angle == lastAngle)
            return;
        const float change = WrapChange(angle - lastAngle);
        accumulated += change;
        QueueEvent(GESTURE_ROTATING, Map(Degrees(change), Degrees(accumulated)));
        lastAngle = angle;
    }

private:
    static double Degrees(float radians) { return radians * 180.0f / kPi; }
    int32_t Map(double relative, double absolute) const
    {
        return MakePairMap(kPivotKeys, "relativeangle", relative, "absoluteangle", absolute);
    }
    float lastAngle = 0, accumulated = 0;
};

// --- The pass ------------------------------------------------------------------------------

bool DeviceUsed(int device)
{
    // Two-touch gestures count as well, so a finger in a pinch or rotation does not start a new
    // single-finger gesture.
    for (const CGesture* gesture : g_gestures.gestures)
        if (gesture->state != -1 && gesture->UsesDevice(device))
            return true;
    return false;
}

void UpdateTracks(int64_t now)
{
    auto& tracks = g_gestures.tracks;
    // Tracks released in the previous pass go now. That one pass of delay lets two-touch gestures
    // see the released flag and the last samples, and it gives a new press on the same device a
    // new track and id.
    for (TouchTrack*& track : tracks)
        if (track->released) {
            delete track;
            track = nullptr;
        }
    tracks.erase(std::remove(tracks.begin(), tracks.end(), nullptr), tracks.end());
    // Indexed by device number, so a track's device must stay below kTouchDevices.
    bool hasTrack[kTouchDevices] = {};
    for (TouchTrack* track : tracks) {
        hasTrack[track->device] = true;
        if (Held(track->device)) {
            const Point p = RawPosition(track->device);
            TouchTrack_AddSample(track, now, p.x, p.y);
        } else {
            // No sample is added on release; the newest one remains the last position while the
            // finger was down.
            track->released = true;
            track->releaseTime = now;
        }
    }
    for (int device = 0; device < kTouchDevices; ++device) {
        if (!Held(device) || hasTrack[device])
            continue;
        auto* track = new TouchTrack();
        track->device = device;
        track->id = g_gestures.nextTrackId++;
        const Point p = RawPosition(device);
        TouchTrack_AddSample(track, now, p.x, p.y);
        // A copy, because the ring drops old samples; PinchStarts measures the whole movement of
        // the touch from it.
        track->first = *TouchTrack_Latest(track);
        tracks.push_back(track);
    }
}

void UpdateGestures(int64_t now)
{
    auto& gestures = g_gestures.gestures;
    // Successors made by an Update join the end of the list and are updated in this pass.
    for (size_t i = 0; i < gestures.size(); ++i) {
        // The gesture is fetched by index and the size is read again in each round, since
        // AddGesture may reallocate the vector during Update. The gesture object itself does not
        // move.
        CGesture* gesture = gestures[i];
        gesture->Update(now);
        gesture->lastTime = now;
    }
    // Finished gestures are deleted after the loop, so no index shifts while it runs.
    for (CGesture*& gesture : gestures)
        if (gesture->state == -1) {
            delete gesture;
            gesture = nullptr;
        }
    gestures.erase(std::remove(gestures.begin(), gestures.end(), nullptr), gestures.end());
}

void Gesture_DispatchEvents()
{
    for (size_t i = 0; i < g_gestures.events.size(); ++i) {
        // The game's code runs between these reads; the record is read by index, its targets copied.
        const int kind = g_gestures.events[i].kind;
        const int32_t map = g_gestures.events[i].map;
        const std::vector<int32_t> targets = g_gestures.events[i].targets;
        // Instances with a later creation serial were made after this event's dispatch began and
        // do not receive it.
        const uint64_t stamp = Event_AdvanceDispatchSerial();
        g_BuiltinGlobals.eventData = map;
        // Targets are ids, not pointers, because a handler may have removed an instance since they
        // were collected; each one is looked up and checked again before its event runs.
        for (int32_t id : targets) {
            CInstance* instance = Instance_FindById(id);
            if (!instance || instance->markedForDeletion || instance->deactivated || instance->createSerial > stamp)
                continue;
            // A drag or two-touch gesture has one target list for several kinds, so an instance
            // may be listed that does not handle this kind.
            if (!instance->objectDef || !instance->objectDef->HasEvent(ev_gesture, kind))
                continue;
            PerformInstanceEvent(instance, instance, ev_gesture, kind);
        }
        // After the targets, the global form of the event goes to the instances listed for it,
        // wherever they are. The lambda gets the subtype by pointer because it captures nothing.
        int subtype = Gesture_EventSubtype(kind, true);
        Event_ForEachListedInstance(
            ev_gesture, subtype, stamp,
            [](CInstance* instance, void* data) {
                PerformInstanceEvent(instance, instance, ev_gesture, *static_cast<int*>(data));
            },
            &subtype);
        // The map is visible to scripts through eventData only while its own event is being run.
        g_BuiltinGlobals.eventData = -1;
    }
}

// Runs after the updates, so a finger whose gesture has just handed over to a successor is already
// in use and gets no second one.
void StartSingleFingerGestures(int64_t now)
{
    for (int device = 0; device < kTouchDevices; ++device)
        if (Held(device) && !DeviceUsed(device))
            AddGesture(new CGestureUnknown(device, now, RawPosition(device)));
}

// Whether a pair of touches may start a two-touch gesture of the kind: not
// when a two-touch gesture holds exactly one of them or one of that kind holds both.
bool PairFree(int32_t touch1, int32_t touch2, int kind)
{
    // With a pinch running on touches 1 and 2, the pair 1 and 3 is refused, but a rotation on 1
    // and 2 may start beside it, and so may a pinch on 3 and 4.
    for (const CGesture* gesture : g_gestures.gestures) {
        if (gesture->state == -1 || gesture->TouchCount() != 2)
            continue;
        const bool uses1 = gesture->UsesTouch(touch1), uses2 = gesture->UsesTouch(touch2);
        if (uses1 != uses2)
            return false;
        if (uses1 && uses2 && gesture->kind == kind)
            return false;
    }
    return true;
}

float Dot(float ax, float ay, float bx, float by) { return ax * bx + ay * by; }

// Decides from the movement of two touches since they went down. At least one must have travelled
// further than pinchDistance, and the movement must run along the line between them, inwards or
// outwards, within the set angles.
bool PinchStarts(const TouchTrack& t1, const TouchTrack& t2)
{
    const GestureSettings& s = g_GestureSettings;
    const TouchSample* l1 = TouchTrack_Latest(&t1);
    const TouchSample* l2 = TouchTrack_Latest(&t2);
    if (!l1 || !l2)
        return false;
    const float m1x = l1->x - t1.first.x, m1y = l1->y - t1.first.y;
    const float m2x = l2->x - t2.first.x, m2y = l2->y - t2.first.y;
    // Squared lengths are compared, which needs no square root at this stage.
    const float pinch2 = s.pinchDistance * s.pinchDistance;
    if (!(Dot(m1x, m1y, m1x, m1y) > pinch2 || Dot(m2x, m2y, m2x, m2y) > pinch2))
        return false;
    const float ux0 = l2->x - l1->x, uy0 = l2->y - l1->y;
    const float ul = Length(ux0, uy0);
    if (ul <= 0)
        return false;
    // Unit vector from the first touch to the second. Touches at the same spot have none, hence
    // the return above.
    const float ux = ux0 / ul, uy = uy0 / ul;
    const float len1 = Length(m1x, m1y), len2 = Length(m2x, m2y);
    // Directions of movement with length 1, so the dot products below are cosines. A touch that
    // has not moved gets a zero vector.
    const float d1x = len1 > 0 ? m1x / len1 : 0, d1y = len1 > 0 ? m1y / len1 : 0;
    const float d2x = len2 > 0 ? m2x / len2 : 0, d2y = len2 > 0 ? m2y / len2 : 0;
    const float ct = std::cos(s.pinchTowardsAngle * kPi / 180.0f);
    const float ca = std::cos(s.pinchAwayAngle * kPi / 180.0f);
    const float cp = std::cos(s.pinchParallelAngle * kPi / 180.0f);
    const float a2 = Dot(d2x, d2y, -ux, -uy);
    // a is 1 for a touch heading straight at the other and -1 for one heading straight away. With
    // a towards angle of 45 degrees the bound is about 0.707: a path 30 degrees off the line gives
    // 0.866 and passes, one 60 degrees off gives 0.5 and does not.
    auto qualifies = [&](float a) { return a > ct || a < -ca; };
    // One finger rests, so its direction means nothing and the moving finger alone decides.
    if (len1 < 0.001f && len2 >= len1)
        return qualifies(a2);
    const float a1 = Dot(d1x, d1y, ux, uy);
    if (len2 < 0.001f)
        return qualifies(a1);
    // When both fingers move they must go in roughly opposite directions; two fingers swiping the
    // same way give a value near 1 and are refused here.
    if (!(Dot(d1x, d1y, d2x, d2y) < -cp))
        return false;
    return qualifies(a1) || qualifies(a2);
}

// Walks both sample rings back from the newest entries and adds up the changes of the pair's
// angle. A rotation starts when the history reaches back at least rotateTime without a change of
// direction and the sum exceeds rotateAngle.
bool RotationStarts(const TouchTrack& t1, const TouchTrack& t2, int64_t now)
{
    const int64_t limit = now - g_GestureSettings.rotateTime;
    const TouchSample* s1 = TouchTrack_Latest(&t1);
    const TouchSample* s2 = TouchTrack_Latest(&t2);
    bool havePrevious = false;
    float previous = 0, sum = 0;
    // Stays at the maximum if a track has no sample, which makes the final time test fail.
    int64_t olderOfLast = INT64_MAX;
    while (s1 && s2) {
        olderOfLast = std::min(s1->time, s2->time);
        float angle;
        // Angles of 1.0, 0.8 and 0.5 radians, newest first, add 0.2 and 0.3 to a sum of 0.5, about
        // 28.6 degrees. Samples at the same spot are passed over.
        if (PairAngle(*s1, *s2, &angle)) {
            if (havePrevious) {
                // Walking back in time: the later angle minus the earlier one.
                const float change = WrapChange(previous - angle);
                const float next = sum + change;
                // The sum would change sign, so the turn went the other way earlier. The walk
                // stops without adding that step, and unless it has already reached the limit the
                // final time test refuses the rotation.
                if ((sum > 0 && next < 0) || (sum < 0 && next > 0))
                    break;
                sum = next;
            }
            previous = angle;
            havePrevious = true;
        }
        if (s1->time < limit && s2->time < limit)
            break;
        // Steps back the track whose sample is newer, or both when the times are equal, so the
        // compared samples stay close in time. Running out of samples gives null and ends the
        // loop.
        if (s1->time > s2->time) {
            s1 = TouchTrack_Previous(&t1, s1);
        } else if (s2->time > s1->time) {
            s2 = TouchTrack_Previous(&t2, s2);
        } else {
            s1 = TouchTrack_Previous(&t1, s1);
            s2 = TouchTrack_Previous(&t2, s2);
        }
    }
    return olderOfLast <= limit && std::fabs(sum) > g_GestureSettings.rotateAngle * kPi / 180.0f;
}

void DetectTwoTouchGestures(int64_t now)
{
    const auto& tracks = g_gestures.tracks;
    // The inner loops visit each pair of tracks once per kind. A gesture added here counts at once
    // in PairFree, so it blocks overlapping pairs later in the same call.
    for (int kind : {KIND_PINCH, KIND_ROTATE})
        for (size_t i = 0; i < tracks.size(); ++i)
            for (size_t j = i + 1; j < tracks.size(); ++j) {
                const TouchTrack& t1 = *tracks[i];
                const TouchTrack& t2 = *tracks[j];
                if (t1.released || t2.released || !PairFree(t1.id, t2.id, kind))
                    continue;
                if (kind == KIND_PINCH && PinchStarts(t1, t2))
                    AddGesture(new CGesturePinch(t1.id, t2.id, now));
                else if (kind == KIND_ROTATE && RotationStarts(t1, t2, now))
                    AddGesture(new CGestureRotate(t1.id, t2.id, now));
            }
}

void DeleteEvents()
{
    for (GestureEvent& event : g_gestures.events)
        DestroyEvent(event);
    g_gestures.events.clear();
}

} // namespace

// Instance events use the kind itself and global events lie 64 higher: kind 3 gives 3 or 67. A
// kind outside the range gives -1.
int Gesture_EventSubtype(int kind, bool global)
{
    if (kind < 0 || kind >= GESTURE_EVENT_KINDS)
        return -1;
    return global ? 64 + kind : kind;
}

// Each axis is scaled by its own dots per inch before the length is taken. At 96 on both axes, 72
// by 96 pixels is 0.75 by 1 inch, a distance of 1.25.
float Gesture_InchDistance(int dx, int dy)
{
    const float x = InchesX(dx), y = InchesY(dy);
    const float xx = x * x, yy = y * y;
    const float sum = xx + yy;
    return std::sqrt(sum);
}

// Appends to a ring in which head is the next slot to write and tail the oldest sample. The inch
// position uses the DPI of the current step and is not recalculated for older samples.
void TouchTrack_AddSample(TouchTrack* track, int64_t time, int32_t rawX, int32_t rawY)
{
    TouchSample sample;
    sample.time = time;
    sample.rawX = rawX;
    sample.rawY = rawY;
    sample.x = InchesX(rawX);
    sample.y = InchesY(rawY);
    // Velocity is in inches per second against the sample before: half an inch in 250000
    // microseconds is 2. For a first sample or an equal time it is left as constructed, which
    // avoids a division by zero.
    if (const TouchSample* earlier = TouchTrack_Latest(track); earlier && earlier->time != time) {
        const float seconds = static_cast<float>(time - earlier->time) / 1000000.0f;
        sample.velocityX = (sample.x - earlier->x) / seconds;
        sample.velocityY = (sample.y - earlier->y) / seconds;
    }
    track->ring[track->head] = sample;
    track->head = (track->head + 1) % kTouchRingSlots;
    // Equal head and tail mean empty, so when head catches up the oldest sample is dropped. The
    // ring therefore holds at most kTouchRingSlots - 1 samples.
    if (track->head == track->tail)
        track->tail = (track->tail + 1) % kTouchRingSlots;
}

const TouchSample* TouchTrack_Latest(const TouchTrack* track)
{
    if (!track || track->head == track->tail)
        return nullptr;
    // Adding kTouchRingSlots before the modulo keeps the index from going negative when head is 0.
    return &track->ring[(track->head + kTouchRingSlots - 1) % kTouchRingSlots];
}

const TouchSample* TouchTrack_Previous(const TouchTrack* track, const TouchSample* sample)
{
    if (!track || !sample || track->head == track->tail)
        return nullptr;
    // The sample must point into this track's own ring, because its slot is worked out from the
    // pointer; a copy is refused.
    if (sample < track->ring || sample >= track->ring + kTouchRingSlots)
        return nullptr;
    const int slot = static_cast<int>(sample - track->ring);
    const int before = (slot + kTouchRingSlots - 1) % kTouchRingSlots;
    // Occupied slots run from the tail up to, not including, the head.
    const int offset = (before - track->tail + kTouchRingSlots) % kTouchRingSlots;
    // In a ring of 8 slots with tail 6 and head 2, slots 6, 7, 0 and 1 are used. Before slot 0
    // comes slot 7 at offset 1, which is valid; before slot 6 comes slot 5 at offset 7, which is
    // not, so the oldest sample has no predecessor.
    const int used = (track->head - track->tail + kTouchRingSlots) % kTouchRingSlots;
    if (offset >= used || slot == track->tail)
        return nullptr;
    return &track->ring[before];
}

// The order matters. The DPI comes first because samples and distances use it, and tracks come
// before gestures because two-touch updates read the new samples and released flags. New gestures
// are looked for last, so their first Update comes in the next step.
void Gesture_Step()
{
    const int64_t now = static_cast<int64_t>(Timing_GetMicroseconds());
    g_step.dpiX = Platform_GetDpiX();
    g_step.dpiY = Platform_GetDpiY();
    // Destroys the maps of the previous step's events, which were kept until now, and empties the
    // queue for this pass.
    DeleteEvents();
    UpdateTracks(now);
    UpdateGestures(now);
    Gesture_DispatchEvents();
    StartSingleFingerGestures(now);
    DetectTwoTouchGestures(now);
}

// Deletes everything g_gestures owns without sending end events to gestures still running. The id
// counters and the settings are left as they are.
void Gesture_Shutdown()
{
    for (CGesture* gesture : g_gestures.gestures)
        delete gesture;
    for (TouchTrack* track : g_gestures.tracks)
        delete track;
    DeleteEvents();
    g_gestures.gestures.clear();
    g_gestures.tracks.clear();
}

// Includes tracks released in the latest step, which stay listed until the next one.
int Gesture_TrackCount() { return static_cast<int>(g_gestures.tracks.size()); }
const TouchTrack* Gesture_Track(int index)
{
    // Null for an index out of range. The track still belongs to the list, so the pointer lasts
    // only until a later step or Gesture_Shutdown deletes it.
    return index >= 0 && index < Gesture_TrackCount() ? g_gestures.tracks[index] : nullptr;
}
int Gesture_Count() { return static_cast<int>(g_gestures.gestures.size()); }
