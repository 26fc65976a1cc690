#pragma once
// The drag-and-drop action group of built-ins ("Action.."): the 136 names
// beginning with action_, registered in their fixed order.

// Registers the group; the action particle system and its tables are set to none first.
void InitActionFunctions();
