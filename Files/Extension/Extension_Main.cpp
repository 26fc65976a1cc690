#include "Files/Extension/Extension_Main.h"

#include <cstring>

#include "Files/Run/GameData.h"

namespace {
std::vector<ExtensionPackageRecord> s_packages;

std::string Text(const GameChunk& chunk, uint32_t at, const char* what)
{
    const char* text = chunk.String(at, what);
    if (text == nullptr)
        return std::string();
    const size_t length = std::strlen(text);
    GameData_Charge(chunk, length, 1, what);
    return std::string(text, length);
}
} // namespace

void Extension_Load(const GameChunk& chunk)
{
    s_packages.clear();
    GameDataList packages = chunk.ChunkList("package list");
    s_packages.resize(packages.count);
    for (uint32_t i = 0; i < packages.count; ++i) {
        uint32_t at = chunk.Record(packages, i, 16, "package record");
        if (at == 0) continue;
        ExtensionPackageRecord& package = s_packages[i];
        package.present = true;
        package.name = Text(chunk, chunk.U32(at), "package name");
        package.text2 = Text(chunk, chunk.U32(at + 4), "package text");
        package.text3 = Text(chunk, chunk.U32(at + 8), "package text");
        GameDataList files = chunk.List(uint64_t(at) + 12, "file list");
        GameData_Charge(chunk, files.count, sizeof(ExtensionFileRecord), "extension files");
        package.files.resize(files.count);
        for (uint32_t j = 0; j < files.count; ++j) {
            uint32_t fileAt = chunk.Record(files, j, 20, "file record");
            if (fileAt == 0) continue;
            ExtensionFileRecord& file = package.files[j];
            file.fileName = Text(chunk, chunk.U32(fileAt), "file name");
            file.finalName = Text(chunk, chunk.U32(fileAt + 4), "finalisation name");
            file.initName = Text(chunk, chunk.U32(fileAt + 8), "initialisation name");
            file.kind = chunk.S32(fileAt + 12);
            GameDataList functions = chunk.List(uint64_t(fileAt) + 16, "function list");
            GameData_Charge(chunk, functions.count, sizeof(ExtensionFunctionRecord), "extension functions");
            file.functions.resize(functions.count);
            for (uint32_t k = 0; k < functions.count; ++k) {
                uint32_t fnAt = chunk.Record(functions, k, 24, "function record");
                if (fnAt == 0) GameData_Fail(chunk.Name(), "function record %u of file %u is missing", k, j);
                ExtensionFunctionRecord& fn = file.functions[k];
                fn.name = Text(chunk, chunk.U32(fnAt), "function name");
                fn.id = chunk.S32(fnAt + 4);
                fn.kind = chunk.S32(fnAt + 8);
                fn.returnType = chunk.S32(fnAt + 12);
                fn.externalName = Text(chunk, chunk.U32(fnAt + 16), "external name");
                fn.argumentCount = chunk.S32(fnAt + 20);
                uint32_t stored = fn.argumentCount < 0 ? 0 : uint32_t(fn.argumentCount);
                chunk.Bytes(uint64_t(fnAt) + 24, uint64_t(stored) * 4, "argument types");
                for (uint32_t l = 0; l < stored && l < 16; ++l) fn.argumentTypes[l] = chunk.S32(fnAt + 24 + l * 4);
            }
        }
    }
}

// The first function of the package with that name, in file and function order.
static const ExtensionFunctionRecord* FindInPackage(const ExtensionPackageRecord& package, const char* name)
{
    for (const ExtensionFileRecord& file : package.files)
        for (const ExtensionFunctionRecord& fn : file.functions)
            if (fn.name == name) return &fn;
    return nullptr;
}

int Extension_FindFunction(const char* name)
{
    if (name == nullptr) return -1;
    for (const ExtensionPackageRecord& package : s_packages) {
        if (!package.present) continue;
        const ExtensionFunctionRecord* fn = FindInPackage(package, name);
        if (fn != nullptr && fn->id >= 0) return fn->id;
    }
    return -1;
}

const std::vector<ExtensionPackageRecord>& Extension_Packages() { return s_packages; }

bool Extension_Call(int id, int, RValue*, RValue*)
{
    for (const ExtensionPackageRecord& package : s_packages) {
        if (!package.present || package.name == "Ombra") continue;
        for (const ExtensionFileRecord& file : package.files)
            for (const ExtensionFunctionRecord& fn : file.functions)
                if (fn.id == id) return true;
    }
    return false;
}
