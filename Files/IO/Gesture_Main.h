#pragma once
// Touch gestures: the held left buttons of mouse devices 0-9 are touches, and
// once per step (inside the mouse stage, new-format games only) their tracks
// are sampled, the running gestures advance, and what they recognised is
// performed as Gesture events: tap, double tap, drag start, dragging, drag
// end, flick, pinch start/in/out/end and rotate start/rotating/end. Each event
// carries a map (`event_data` while it runs) and goes first to the instances
// under the touch that have its instance form, then to every instance whose
// object has its global form (64 + kind). Main thread only.
//
// Touch gestures (Gesture_Main.h: the left buttons of mouse devices 0-9 as touches (device 0 the
// mouse, 1-9 a touch screen's further fingers), their tracks with 63-sample rings, the tap,
// double-tap, drag, flick, pinch and rotate recognisers, Gesture_Step run first in HandleMouse in
// new-format games, its events with event_data maps to the instances under the touch and then to
// the global forms, Gesture_Shutdown first in Runner_Shutdown; the gesture_* settings built-ins,
// Gesture_Functions.cpp, registered at the end of the interaction group in new-format games only).
#include <cstdint>

// The thresholds (process-wide; the gesture_* built-ins set them).
struct GestureSettings {
    int64_t dragTime = 160000;      // µs a touch is held before it becomes a drag
    float dragDistance = 0.1f;      // inches in one step that make a touch a drag
    float flickSpeed = 2.0f;        // inches per second at release: a drag end is also a flick
    int64_t doubleTapTime = 100000; // µs: the longest wait for a second tap
    float doubleTapDistance = 0.1f; // inches between the two taps
    float pinchDistance = 0.1f;     // inches one touch moves before a pinch starts
    float pinchTowardsAngle = 45, pinchAwayAngle = 45, pinchParallelAngle = 45; // degrees
    int64_t rotateTime = 160000; // µs of history looked at for a rotation
    float rotateAngle = 5.0f;    // degrees that start a rotation
    bool tapCount = true;        // repeated taps are counted
};
extern GestureSettings g_GestureSettings;

// Event kinds 0-12 (ev_gesture_tap ... ev_gesture_rotate_end).
enum GestureEventKind {
    GESTURE_TAP, GESTURE_DOUBLE_TAP, GESTURE_DRAG_START, GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK,
    GESTURE_PINCH_START, GESTURE_PINCH_IN, GESTURE_PINCH_OUT, GESTURE_PINCH_END, GESTURE_ROTATE_START,
    GESTURE_ROTATING, GESTURE_ROTATE_END, GESTURE_EVENT_KINDS
};
// The event subtype of a kind: the kind itself, 64 + kind for the global
// form, -1 for a kind outside 0-12.
int Gesture_EventSubtype(int kind, bool global);
// Inches of a pixel movement by the screen's dots per inch, in single precision.
float Gesture_InchDistance(int dx, int dy);

// The whole per-step pass (called by the mouse stage).
void Gesture_Step();
// Deletes every touch track, gesture and queued event (runner shutdown).
void Gesture_Shutdown();
// Registers the 22 gesture_* built-ins: the setters, then the getters.
void InitGestureFunctions();

// One sample of a touch.
struct TouchSample {
    int64_t time = 0;            // µs of the program clock
    int32_t rawX = 0, rawY = 0;  // window pixels
    float x = 0, y = 0;          // inches
    float velocityX = 0, velocityY = 0; // inches per second since the previous sample
};
constexpr int kTouchRingSlots = 64;
// One touch from the step its button goes down until the step after it is let go.
struct TouchTrack {
    int32_t device = 0;
    int32_t id = 0;
    TouchSample first;
    TouchSample ring[kTouchRingSlots];
    int32_t head = 0; // the slot the next sample goes to
    int32_t tail = 0; // the oldest sample's slot; head == tail: empty (so at most 63 samples)
    bool released = false;
    int64_t releaseTime = 0;
};
void TouchTrack_AddSample(TouchTrack* track, int64_t time, int32_t rawX, int32_t rawY);
// The newest sample, or null when the ring is empty.
const TouchSample* TouchTrack_Latest(const TouchTrack* track);
// The sample before the given one, or null (none given, empty ring, a sample
// outside the ring, or the oldest one held).
const TouchSample* TouchTrack_Previous(const TouchTrack* track, const TouchSample* sample);
// The current tracks, oldest first (for tests and inspection).
int Gesture_TrackCount();
const TouchTrack* Gesture_Track(int index);
// The running gestures' count (for tests).
int Gesture_Count();
