#pragma once
// The stepping cores of the motion built-ins: moving an instance one unit
// step at a time up to contact or out of a collision, and bouncing. Tests are
// against solid instances (solidOnly) or all instances; a place is tested by
// moving the instance there and back (place_free, place_empty).
#include <cstdint>

class CInstance;

// Unit steps (cos d, -sin d) while the next place is free, at most
// nearest(maxDistance) steps (1000 when maxDistance is 0 or less); nothing
// when the current place is not free.
void Motion_MoveContact(CInstance* instance, float direction, float maxDistance, bool solidOnly);
// Unit steps while the current place is not free, at most as many as above.
void Motion_MoveOutside(CInstance* instance, float direction, float maxDistance, bool solidOnly);
// Back to the previous position when the current place is not free; then the
// direction turns away from what blocks (advanced: by probing directions ten
// degrees apart on both sides), or the blocked speed components are negated.
void Motion_MoveBounce(CInstance* instance, bool advanced, bool solidOnly);

// Up to tries random places on the snap grid (a snap of 0 or less: none) that
// keep the instance's box inside the current room (the whole room without a
// sprite or mask); the first free of solid instances is taken, else the
// instance stays.
void Motion_MoveRandom(CInstance* instance, int32_t hsnap, int32_t vsnap, int tries);
// The coordinate lies on the snap grid to within 0.001; always for a snap of 0 or less.
bool Motion_OnGrid(double coordinate, double snap);

// --- Motion planning ---------------------------------------------------------------------
class CPath;

struct PotentialSettings {
    float maxRotation = 30; // degrees per step
    float rotationStep = 10;
    float ahead = 3;        // look-ahead, in steps
    bool onSpot = true;     // turn on the spot when every direction is blocked
};
extern PotentialSettings g_PotentialSettings;

// A place is free of the target: with all (-3), of solid instances (of every
// instance with checkAll); with an object or an instance, of its live instances.
bool Motion_IsFree(CInstance* instance, float x, float y, int32_t target, bool checkAll);
// One step of at most stepSize towards the goal, taken when its end is free;
// true when the goal is (or would be) reached.
bool Motion_LinearStep(CInstance* instance, float xgoal, float ygoal, float stepSize, int32_t target, bool checkAll);
// The straight walk's points into the path (the instance stays where it is);
// false when it stops short of the goal, for a missing path or a step of 0 or less.
bool Motion_LinearPath(CInstance* instance, CPath* path, float xgoal, float ygoal, float stepSize, int32_t target,
                       bool checkAll);
// A step that turns away from what blocks, in growing angles either side.
bool Motion_PotentialStep(CInstance* instance, float xgoal, float ygoal, float stepSize, int32_t target, bool checkAll);
// The potential walk's points into the path; fails when it grows longer than
// factor times the straight distance or stalls.
bool Motion_PotentialPath(CInstance* instance, CPath* path, float xgoal, float ygoal, float stepSize, float factor,
                          int32_t target, bool checkAll);
