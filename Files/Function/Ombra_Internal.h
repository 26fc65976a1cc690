#pragma once
// The registration groups of the service built-ins (Ombra_*.cpp) and what
// the groups share; OmbraServices_Init calls them in their order.

// Achievements (and the leaderboard-service aliases among them) and cloud.
void Ombra_RegisterAchievementFunctions();
void Ombra_RegisterCloudFunctions();
// Base64 and the digests.
void Ombra_RegisterDigestFunctions();
// Services this platform lacks, group by group.
void Ombra_RegisterAdvertisingFunctions();
void Ombra_RegisterLeaderboardServiceFunctions();
void Ombra_RegisterSocialFunctions();
void Ombra_RegisterPhoneTileFunctions();
void Ombra_RegisterConsoleFunctions();
// The shared fixed answers: the result untouched, 0, -1.
#include "Files/Code/Code_Function.h"
void Ombra_Untouched(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void Ombra_ResultZero(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void Ombra_ResultMinusOne(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Empties the queue, loads the cache file and turns the service off.
void Ombra_InitAchievementCache();
