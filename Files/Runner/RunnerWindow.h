#pragma once
// The runner's hold on the main window (made by GR_Window_Create): focus at
// the start of the main loop and the tear-down at the end of a pass.

void RunnerWindow_Focus();
// Prints the frame statistics, releases the device, destroys the window and
// drops the events still queued for it.
void RunnerWindow_Destroy();
