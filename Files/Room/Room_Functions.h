#pragma once
// The room built-ins: the room-definition family of the "Resource.." group
// (Room_Functions.cpp) and the layer built-ins (Layer_Functions.cpp).

// Registers the room-definition family of the "Resource.." group.
void Room_RegisterFunctions();
// Registers the 151 layer built-ins in their fixed order.
void InitLayerFunctions();
