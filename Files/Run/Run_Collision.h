#pragma once
// The collision pass of the step and the collision tracking behind it.
//
// With the game's collision-tree option on, every tracked instance's box lives
// in one R-tree; instances that move or change go on a refresh list (box
// recomputed lazily before the next tree query) and a test list (searched in
// the next pass). With the option off, every pair of objects with a collision
// event is tested instance against instance each step. Either way both
// collision events of an overlapping pair run, and solid partners go back to
// where they were before the step's motion.
#include <cstdint>

#include "Files/Room/RTree.h"

class CInstance;

using CollisionTree = RTree<CInstance*, int32_t, float, 6, 2>;

// Fills the instance layer's hooks (box recomputation, tracking of changed
// and destroyed instances); called once at start-up.
void Collision_Init();

// Collision tracking is on (the collision-tree option).
bool Collision_TrackingOn();
// The collision tree, or null while none exists.
CollisionTree* Collision_Tree();
// Drops the tree (after many instance changes, or at the end of the game).
void Collision_FreeTree();

void Collision_AddInstance(CInstance* instance);
// The box changed from previousBox {left, top, right, bottom}.
void Collision_UpdateInstance(CInstance* instance, const int32_t previousBox[4]);
void Collision_RemoveInstance(CInstance* instance);
void Collision_MarkInstanceDirty(CInstance* instance);
void Collision_MarkToTest(CInstance* instance);
// Recomputes the stale boxes of the refresh list (before any tree query).
void Collision_RefreshBoxes();
// A new tree filled from the current room's active list.
void Collision_RebuildTree();
// Lets the tree-query callbacks skip an instance; false for every instance.
bool Collision_IsExcluded(CInstance* instance);
// The instance's box as a tree rectangle (corners ordered).
CollisionTree::Rect Collision_NormalisedBox(const CInstance* instance);

// The collision stage of the step.
void HandleCollision();

// Counts for tests and benchmarks: instances on the refresh and test lists,
// and the number of the last pass.
int Collision_RefreshListCount();
int Collision_TestListCount();
int32_t Collision_PassNumber();
