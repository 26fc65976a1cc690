#pragma once
// Steam cloud files, screenshots, the overlay and the user's and
// application's identity: the operations the steam_* built-ins call while the
// layer is initialised and the interface they use is present.
#include <cstdint>
#include <string>

double RemoteStorage_CloudEnabledForApp();
double RemoteStorage_CloudEnabledForAccount();
double RemoteStorage_FilePersisted(const char* name);
// The total (true) or the free bytes.
double RemoteStorage_Quota(bool total);
double RemoteStorage_WriteFile(const char* name, const void* data, int32_t size);
double RemoteStorage_WriteLocalFile(const char* cloudName, const char* localName);
// False (no text) when the file is missing, empty or reads short.
bool RemoteStorage_ReadFile(const char* name, std::string* text);
double RemoteStorage_FileDelete(const char* name);
double RemoteStorage_FileExists(const char* name);
double RemoteStorage_FileSize(const char* name);
double RemoteStorage_ShareFile(const char* name);
double RemoteStorage_PublishWorkshopFile(const char* file, const char* preview, const char* title,
                                         const char* description);

// The requested flag, cleared as it is read.
double Screenshots_TakeRequested();
// The screenshot's handle, or -1 when the file is found nowhere.
double Screenshots_Send(const char* file, int32_t width, int32_t height);

double Overlay_Enabled();
double Overlay_Activated();
// 0 for a dialog index outside 0 to 5 or without the friends interface.
double Overlay_Activate(int32_t dialog);
double Overlay_ActivateBrowser(const char* url);
double Overlay_ActivateUser(const char* dialog, uint64_t steamId);
double Overlay_ActivateStore(uint32_t appId);

// "Unknown" without the friends interface.
std::string Friends_PersonaName();
// A new request id; when the name is known already its event is posted.
double Friends_RequestPersonaName(uint64_t steamId);
double User_LoggedOn();
uint64_t User_SteamId();
double User_AccountId();
double Utils_AppId();
std::string Apps_CurrentLanguage();
std::string Apps_AvailableLanguages();
