#pragma once
// The gamepad group of built-ins: presence, descriptions, thresholds, button
// and axis reads with the standard gamepad constants, vibration and the
// controller mapping database.

// Registers the group (one call in InitVLSFunctions), then fills the mapping
// database and loads the controller interface.
void InitGamepadFunctions();
