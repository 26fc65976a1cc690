#pragma once
// The world's shared helpers: the chains of pieces linked by nearness.
#include "game/Game_Runtime.h"

// Chains of pieces linked by nearness (set_hek_next): Clear sets `next` and
// `prev` of every live piece of the object (and its descendants) to noone;
// Link runs set_hek_next for every live piece in the with-loop's order
// (exact: the object's own pieces alone are candidates); Relink is Clear then
// Link, so the chains come out of the current positions alone.
void GameChain_Clear(CInstance* self, CInstance* other, int object);
void GameChain_Link(CInstance* self, CInstance* other, int object, double reach, bool exact);
void GameChain_Relink(CInstance* self, CInstance* other, int object, double reach, bool exact);
