#pragma once
// The external-library built-ins: external_define (and its fixed-arity forms)
// checks the script's arguments and defines a function of a library beside
// the game (Files/Extension/Extension_DLL.h); external_call calls it;
// external_free releases the library.

// Registers them (the event-and-variable group does, unless external calls
// are forbidden).
void InitExternalFunctions();
