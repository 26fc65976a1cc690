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
