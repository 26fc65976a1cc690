// The gesture_* built-ins: eleven setters and eleven getters of the gesture
// thresholds. Times are seconds to scripts and microseconds inside.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/IO/Gesture_Main.h"

namespace {

// Both macros expand to the head of a lambda whose body follows in braces at the place of use. A
// setter names just args and a getter just result, so neither can touch the other's parameter by
// mistake. The lambdas capture nothing and work on the global g_GestureSettings.
#define SETTER [](RValue&, CInstance*, CInstance*, int, RValue* args)
#define GETTER [](RValue & result, CInstance*, CInstance*, int, RValue*)

// Takes argument 0 in seconds and drops any fraction of a microsecond: 0.25 becomes 250000.
int64_t Microseconds(RValue* args) { return static_cast<int64_t>(OBGR(args, 0) * 1000000.0); }
// The inverse for the getters: 250000 gives 0.25.
double Seconds(int64_t microseconds) { return static_cast<double>(microseconds) / 1000000.0; }

// One row of the registration table: the name scripts call, its handler and the number of
// arguments it takes.
struct Entry {
    const char* name;
    BuiltinHandler handler;
    int argumentCount;
};

} // namespace

// Registers the setters with one argument and the getters with none. The gesture code reads
// g_GestureSettings at the moment of each check, so a new threshold also applies to gestures
// already running.
void InitGestureFunctions()
{
    // A time must pass through Microseconds on the way in and Seconds on the way out, or the
    // script would read back a different unit from the one it set. Distances, speeds and angles
    // are stored as given, and the tap count switch is returned as 1 or 0.
    const Entry entries[] = {
        {"gesture_drag_time", SETTER { g_GestureSettings.dragTime = Microseconds(args); }, 1},
        {"gesture_drag_distance", SETTER { g_GestureSettings.dragDistance = OBGF(args, 0); }, 1},
        {"gesture_flick_speed", SETTER { g_GestureSettings.flickSpeed = OBGF(args, 0); }, 1},
        {"gesture_double_tap_time", SETTER { g_GestureSettings.doubleTapTime = Microseconds(args); }, 1},
        {"gesture_double_tap_distance", SETTER { g_GestureSettings.doubleTapDistance = OBGF(args, 0); }, 1},
        {"gesture_pinch_distance", SETTER { g_GestureSettings.pinchDistance = OBGF(args, 0); }, 1},
        {"gesture_pinch_angle_towards", SETTER { g_GestureSettings.pinchTowardsAngle = OBGF(args, 0); }, 1},
        {"gesture_pinch_angle_away", SETTER { g_GestureSettings.pinchAwayAngle = OBGF(args, 0); }, 1},
        {"gesture_rotate_time", SETTER { g_GestureSettings.rotateTime = Microseconds(args); }, 1},
        {"gesture_rotate_angle", SETTER { g_GestureSettings.rotateAngle = OBGF(args, 0); }, 1},
        {"gesture_tap_count", SETTER { g_GestureSettings.tapCount = OBGB(args, 0); }, 1},
        {"gesture_get_drag_time", GETTER { RValue_SetReal(&result, Seconds(g_GestureSettings.dragTime)); }, 0},
        {"gesture_get_drag_distance", GETTER { RValue_SetReal(&result, g_GestureSettings.dragDistance); }, 0},
        {"gesture_get_flick_speed", GETTER { RValue_SetReal(&result, g_GestureSettings.flickSpeed); }, 0},
        {"gesture_get_double_tap_time", GETTER { RValue_SetReal(&result, Seconds(g_GestureSettings.doubleTapTime)); }, 0},
        {"gesture_get_double_tap_distance", GETTER { RValue_SetReal(&result, g_GestureSettings.doubleTapDistance); }, 0},
        {"gesture_get_pinch_distance", GETTER { RValue_SetReal(&result, g_GestureSettings.pinchDistance); }, 0},
        {"gesture_get_pinch_angle_towards", GETTER { RValue_SetReal(&result, g_GestureSettings.pinchTowardsAngle); }, 0},
        {"gesture_get_pinch_angle_away", GETTER { RValue_SetReal(&result, g_GestureSettings.pinchAwayAngle); }, 0},
        {"gesture_get_rotate_time", GETTER { RValue_SetReal(&result, Seconds(g_GestureSettings.rotateTime)); }, 0},
        {"gesture_get_rotate_angle", GETTER { RValue_SetReal(&result, g_GestureSettings.rotateAngle); }, 0},
        {"gesture_get_tap_count", GETTER { RValue_SetReal(&result, g_GestureSettings.tapCount ? 1 : 0); }, 0},
    };
    for (const Entry& e : entries)
        Function_Add(e.name, e.handler, e.argumentCount, 1);
}
