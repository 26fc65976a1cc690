#pragma once
// The instance built-ins of the "Game.." group (registered while the header
// chunk is read).
void InitGameFunctions();
