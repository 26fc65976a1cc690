#pragma once
// Extension packages (EXTN): the chunk reader and the lookup of an extension
// function by name. Preparation (DLL definitions, init and final functions)
// belongs to the extension subsystem; this keeps the records as read.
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
