#pragma once
// The main window of the runner over the host window service. Headless runs
// use the null backend; a run that cannot open a display falls back to it.

// Creates the main window with the header's size; false when none can be made.
bool GR_Window_Create(int width, int height);
void RunnerWindow_Focus();
// Destroys the window and drops the events still queued for it.
void RunnerWindow_Destroy();
