#pragma once
// Bounding boxes, shape tests and motion of instances: the integer box from
// the collision sprite (mask or sprite), scale, angle and position; point,
// rectangle, ellipse, line and instance-against-instance tests that reject by
// the box before any precise test; friction, gravity, motion_add and movement
// along a path.
#include <cstdint>

class CInstance;

// Box rounding: nearest with halves to even, or truncation toward zero when
// collision tracking is on and the bounding-box mode option is off.
bool Motion_BoxTruncates();

// A position as a box coordinate: truncated toward zero and held within
// +-(2^30 - 1), so that box edges, their sums and differences stay in 32 bits
// whatever a script or a save put there; a NaN counts as the low end.
int32_t Motion_BoxCoordinate(double value);

// Recomputes the box (clears bboxDirty); with updateTracking the old and new
// boxes go to collision tracking.
void Compute_BoundingBox(CInstance* instance, bool updateTracking);
// The box, recomputed first when stale.
void Instance_RefreshBox(CInstance* instance);

// Shape tests (the instance's own methods in other words): true when the shape
// touches the instance. An instance marked for deletion never collides.
bool Instance_CollisionPoint(CInstance* instance, float px, float py, bool precise);
bool Instance_CollisionRectangle(CInstance* instance, float x1, float y1, float x2, float y2, bool precise);
bool Instance_CollisionEllipse(CInstance* instance, float x1, float y1, float x2, float y2, bool precise);
bool Instance_CollisionLine(CInstance* instance, float x1, float y1, float x2, float y2, bool precise);
// The two instances overlap; never for self or an instance marked for deletion.
bool Collision_Instance(CInstance* self, CInstance* other, bool precise);
// Whether the integer point lies in the ellipse inscribed in the box
// {left, top, right, bottom}.
bool Ellipse_ContainsPoint(const int32_t box[4], int32_t x, int32_t y);

// motion_add and gravity: adds the vector and recomputes direction and speed.
void Instance_AddMotion(CInstance* instance, float direction, float amount);
// Once per step: friction toward zero speed (negative friction speeds up), then gravity.
void Instance_ApplyFrictionGravity(CInstance* instance);
// path_start: see the path fields of the instance.
void Instance_StartPath(CInstance* instance, int32_t path, float speed, float scale, float orientation, bool relative,
                        int32_t endAction);
// One step along the path; true when an end was reached with a non-zero path speed.
bool Instance_AdvancePath(CInstance* instance);

// The motion stage over the current room's instances: friction and gravity,
// the path (Path End for instances created up to the kept dispatch serial),
// then the move by hspeed and vspeed.
void Room_MoveInstances(uint64_t dispatchSerial);
