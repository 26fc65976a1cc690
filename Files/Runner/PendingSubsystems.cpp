// Empty placeholders for subsystems not built yet (see PendingSubsystems.h).
// Whoever builds one of these deletes its placeholder here.
#include "Files/Runner/PendingSubsystems.h"

#include "Files/Debug/Debug_Profiler.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Run/Run_Score.h"



void FileSystem_Init() {}






void Buffer_RegisterContainer(uint8_t*, uint32_t) {}
