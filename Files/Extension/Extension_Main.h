#pragma once
// Extension packages (EXTN): the chunk reader, the preparation that defines
// every extension function as an external library function (Extension_DLL.h),
// the lookup of an extension function by name, its call by id, and the
// initialisation and finalisation functions run at each game start and end.
// A package named "Ombra" takes no part.
//
// Scripts, timelines, paths, extensions (Extension_Main: the EXTN records, preparation at start-up
// that defines every function of every package but the maker's "Ombra", calls by id, the init and
// final functions run by Game_Start and Game_End; Extension_DLL: functions of shared libraries
// loaded only from the program's folder through Host/Library (LoadSave_MakeLibraryPath: never from
// the save area nor from a file dialog's pick), called with up to 4 mixed number and text
// arguments or up to 16 numbers, the callbacks a library's "RegisterCallbacks" function receives,
// connected at start-up), game options (OPTN).
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Run/GameChunk.h"

struct ExtensionFunctionRecord {
    std::string name;
    int32_t id = 0;
    int32_t kind = 0;
    int32_t returnType = 2;
    std::string externalName;
    int32_t argumentCount = -1;
    int32_t argumentTypes[16] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
};
struct ExtensionFileRecord {
    std::string fileName;
    std::string finalName;
    std::string initName;
    int32_t kind = 0;
    std::vector<ExtensionFunctionRecord> functions;
};
struct ExtensionPackageRecord {
    bool present = false; // false for an empty slot
    std::string name;
    std::string text2;
    std::string text3;
    std::vector<ExtensionFileRecord> files;
};

void Extension_Load(const GameChunk& chunk);
// The extension id of the first function of that name (packages in slot
// order, files and functions in order) whose id is 0 or more; -1 when none.
int Extension_FindFunction(const char* name);
const std::vector<ExtensionPackageRecord>& Extension_Packages();
struct RValue;
// Start-up: drops the "Ombra" packages and defines every function of every
// file of the others (its library loaded once per file); a function whose
// library or entry point is missing answers 0. True.
bool Extension_Prepare();
// Calls the extension function of that id with the arguments into out (0 when
// its library failed to load). False, out untouched, for an id that names no
// function.
bool Extension_Call(int id, int argc, RValue* args, RValue* out);
// At each game start (end): every file's initialisation (finalisation)
// function, in package and file order: a script of that name, else the
// package's function of that name. False after the fatal error of a missing
// function or a failed script; the rest are not run.
bool Extension_RunInitFunctions();
bool Extension_RunFinalFunctions();
