#pragma once
// The drag-and-drop action group of built-ins ("Action.."): the 136 names
// beginning with action_, registered in their fixed order.

// Registers the group.
void InitActionFunctions();
