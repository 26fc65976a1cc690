// The compiled game's link record. The game's scripts, object events and data
// container are not compiled in yet: the link is left empty, so the runner
// reads "data.win" beside it or the "-game" file.
#include "Files/Run/GameLink.h"

void CompiledGame_FillLink(CompiledGameLink* link) { *link = CompiledGameLink(); }
