#pragma once
// The Steam sub-layers' start-up, step and shutdown (run by Steam_Main) and
// the operations the steam_* built-ins call while the layer is initialised.
#include <cstdint>
#include <string>

// Statistics, achievements and leaderboards (steam_userstats.cpp).
void Steam_UserStats_Init();
void Steam_UserStats_Update();
void Steam_UserStats_Shutdown();
double Steam_SetAchievement(const char* name);
double Steam_ClearAchievement(const char* name);
double Steam_GetAchievement(const char* name);
double Steam_SetStatInt(const char* name, int32_t value);
double Steam_SetStatFloat(const char* name, double value);
double Steam_SetStatAvgRate(const char* name, double count, double duration);
double Steam_GetStatInt(const char* name);
double Steam_GetStatFloat(const char* name);
double Steam_ResetAllStats(bool achievementsToo);
double Steam_StatsReady();
double Leaderboard_FindOrCreate(const char* name, int32_t sortMethod, int32_t displayType);
// bufferIndex -1: no details.
double Leaderboard_UploadScore(const char* name, int32_t score, int32_t bufferIndex, bool force);
double Leaderboard_DownloadScores(const char* name, int32_t type, int32_t start, int32_t end);
// The entries text of a download (the request record's receive area).
std::string Leaderboard_EntriesText(const uint8_t* downloadArea);

// Cloud files, screenshots, overlay and user information (steam_remotestorage.cpp).
void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Shutdown();
void Steam_Screenshots_Init();
void Steam_Screenshots_Shutdown();
void Steam_Friends_Init();
void Steam_Friends_Shutdown();
