#pragma once
// The stepping cores of the motion built-ins: moving an instance one unit
// step at a time up to contact or out of a collision, and bouncing. Tests are
// against solid instances (solidOnly) or all instances; a place is tested by
// moving the instance there and back (place_free, place_empty).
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
