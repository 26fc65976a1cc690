#pragma once
// The physics built-ins (registered after "Physics.." by InitVLSFunctions), in
// their fixed order.
void InitPhysicsFunctions();
