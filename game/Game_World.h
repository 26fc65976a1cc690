#pragma once
// The world's waits for neighbours whose events are not built yet. An object
// whose own Create event is not built runs its parent's, so most placed
// objects start with their parents' variables; what only their own events set
// stays unset, and the world's steps that read it wait (the rest of the world
// runs). A wait is over once the named functions are off the unbuilt list; tests
// that give the neighbours' variables themselves can assume every wait over.
#include <initializer_list>

#include "game/Game_Runtime.h"

class GameWorldWait {
public:
    // Waits for the named compiled functions.
    GameWorldWait(std::initializer_list<const char*> functions);
    bool Over() const;
    // The named functions are built (whatever the tests assume).
    bool Built() const { return m_built; }

private:
    bool m_built;
};

// The camera's Create event: its projection, zoom, menu and arena, read by the
// music mix, the sounds in the world and every ground drawing.
bool GameWorld_CameraBuilt();
// The characters' Create event: it keeps them out of culling (a culled player
// would stop every step that reads the player's position).
bool GameWorld_CharactersBuilt();
void GameWorld_AssumeNeighboursBuilt(bool assumed);

// Chains of pieces linked by nearness (set_hek_next): Clear sets `next` and
// `prev` of every live piece of the object (and its descendants) to noone;
// Link runs set_hek_next for every live piece in the with-loop's order
// (exact: the object's own pieces alone are candidates); Relink is Clear then
// Link, so the chains come out of the current positions alone.
void GameChain_Clear(CInstance* self, CInstance* other, int object);
void GameChain_Link(CInstance* self, CInstance* other, int object, double reach, bool exact);
void GameChain_Relink(CInstance* self, CInstance* other, int object, double reach, bool exact);
