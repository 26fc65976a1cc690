#pragma once
// The global block of built-in variables (room, score, views, the window and
// the system's facts), whose getters and setters reach the floors up to the
// built-ins, and the registration of every built-in variable.

// Clears the table, makes its name map and registers both blocks.
void Variable_InitBuiltins();
void Variable_RegisterGlobalBuiltins();
// The six read-only operating-system variables (a Windows desktop that is
// no browser).
void OS_RegisterBuiltinVariables();
