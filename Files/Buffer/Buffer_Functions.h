#pragma once
// The "buffer_" built-ins over the buffer table (Files/Buffer/Buffer_Manager.h),
// with the copies between buffers and surfaces.
#include "Files/Buffer/Buffer_Manager.h"

// Registers the buffer built-ins in their fixed order.
void InitBufferFunctions();
