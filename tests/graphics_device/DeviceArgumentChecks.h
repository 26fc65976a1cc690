#pragma once
// Arguments both graphics backends must refuse (ERR_INVALIDCALL): formats and
// pools, counts and ranges that wrap in 32 bits. Runs on any device inside a
// scene whose render target 0 is at least 16 x 16.
#include "Host/Graphics/HostGraphicsDevice.h"

#include <string>

// The description of the first call the device accepted though it must not,
// or "" when every call was refused.
std::string FirstAcceptedBadCall(Host::GraphicsDevice* device);
