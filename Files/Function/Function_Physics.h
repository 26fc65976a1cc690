#pragma once
// The physics built-ins (registered after "Physics.." by InitVLSFunctions), in
// their fixed order; the joint and particle entries hold their places through
// Function_NotBuilt.
void InitPhysicsFunctions();
