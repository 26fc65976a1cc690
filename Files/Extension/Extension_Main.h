#pragma once
// Extension packages (EXTN): the chunk reader, the lookup of an extension
// function by name and its call by id. Preparation (DLL definitions, init and
// final functions) belongs to the extension subsystem; this keeps the records
// as read.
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
// Calls the extension function of that id (packages named "Ombra" take no
// part) with the arguments into out. No library is loaded yet (that is the extension subsystem's
// preparation), so a call of a known id leaves out as it was, as a call of a
// function whose library failed to load does. False, out untouched, for an id
// that names no function.
bool Extension_Call(int id, int argc, RValue* args, RValue* out);
