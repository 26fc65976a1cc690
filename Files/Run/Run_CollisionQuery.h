#pragma once
// Which instances of the current room lie at a point, overlap a shape, would
// overlap an instance put elsewhere, are nearest or furthest, or how many
// there are. Filters: -3 all, 0..99999 an object (with its descendants),
// 100000 and up an instance id. Rectangle, line and place queries search the
// collision tree when collision tracking is on; the rest scan instance lists.
#include <cstdint>

class CInstance;

constexpr int32_t QUERY_ALL = -3;

// 1 tree, 2 scan, -1 nothing to search.
int Collision_ChooseSearch(int32_t filter);

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t filter, bool precise, bool notMe);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t filter, bool precise,
                                      bool notMe);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t filter, bool precise,
                                    bool notMe);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t filter, bool precise,
                                 bool notMe);
// The first instance of the filter that self would overlap at (x, y).
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t filter);
bool Motion_PlaceMeeting(CInstance* self, int32_t filter, float x, float y);
// No instance (place_empty) or no solid instance (place_free) overlaps self at (x, y).
bool Motion_PlaceEmpty(CInstance* self, float x, float y);
bool Motion_PlaceFree(CInstance* self, float x, float y);

int Command_InstanceNumber(int32_t filter);
// The live instance at position n (from 0) in the order the instance iterator
// walks the filter (pending object changes and activations last), or null.
CInstance* Command_InstanceFind(int32_t filter, int n);
CInstance* Command_InstancePosition(float x, float y, int32_t filter);
bool Command_PositionMeeting(float x, float y, int32_t filter);
CInstance* Command_InstanceNearest(float x, float y, int32_t filter);
CInstance* Command_InstanceFurthest(float x, float y, int32_t filter);
