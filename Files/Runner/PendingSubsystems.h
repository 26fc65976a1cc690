#pragma once
// Calls the start-up, the frame and the step make into subsystems that are not
// built yet. Each is an empty placeholder in PendingSubsystems.cpp with the name
// its owner will give it; the change that builds the owner deletes the
// placeholder there and declares the function in the owner's header.
// docs/ARCHITECTURE.md lists them.
#include <cstdint>

#include "Files/Code/Code_Constant.h"

class CInstance;


// Input, files and OS services.
void FileSystem_Init();


// Objects, scripts, constants, events.



// Game file companions and the compiled game's link record.
void Buffer_RegisterContainer(uint8_t* data, uint32_t size);

