#pragma once
// The "DS.." group of built-in functions (stacks, queues, lists, maps,
// priority queues, grids) over the data structures' id tables
// (Files/Support/Support_DsTables.h).
#include "Files/Support/Support_DsTables.h"

// Registers the group's 130 built-ins in their fixed order.
void InitDSFunctions();

// Binds ds_grid_set and ds_grid_get to the checked handlers (true) or the
// unchecked release-mode ones (false).
void DsGrid_BindAccessors(bool checked);
