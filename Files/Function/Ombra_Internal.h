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
// Empties the queue, loads the cache file and turns the service off.
void Ombra_InitAchievementCache();
