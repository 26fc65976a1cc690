/*
 * Turns the extension chunk into package, file and function records, then into two tables indexed
 * by function id that calls go through. Extension_Load fills s_packages and leaves the id tables
 * alone; Extension_Prepare rebuilds them from the records, so it has to run after each load and
 * before any call. Extension_Call looks only at the tables, while look-ups by name walk the
 * records. The initialisation and finalisation runs use both: a name is resolved to a script or a
 * record, and a record is called by its id.
 */
#include "Files/Extension/Extension_Main.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Extension/Extension_DLL.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Run/GameData.h"
#include "Files/Script/Script_Main.h"

namespace {
std::vector<ExtensionPackageRecord> s_packages;
// By extension id, after preparation: the external function's id (-1: none)
// and the kind (-1: no function of that id, 0: an external library function).
std::vector<int> s_externalIds;
std::vector<int> s_kinds;

// Copies a string out of the chunk; a null from chunk.String becomes an empty string. The length
// is charged before the copy is allocated, so the order of the two last steps matters.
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
    // A second load starts from nothing. References handed out by Extension_Packages to single
    // records do not survive this.
    s_packages.clear();
    GameDataList packages = chunk.ChunkList("package list");
    s_packages.resize(packages.count);
    for (uint32_t i = 0; i < packages.count; ++i) {
        uint32_t at = chunk.Record(packages, i, 16, "package record");
        // An empty slot keeps its place with present still false, and every later loop tests that
        // flag before using the record.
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
            // A missing file record stays in the list with empty names and no functions, so later
            // loops pass over it without a special case.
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
                // Unlike a missing package or file, a missing function is an error in the game
                // data, because no default record could stand for it.
                if (fnAt == 0) GameData_Fail(chunk.Name(), "function record %u of file %u is missing", k, j);
                ExtensionFunctionRecord& fn = file.functions[k];
                fn.name = Text(chunk, chunk.U32(fnAt), "function name");
                fn.id = chunk.S32(fnAt + 4);
                fn.kind = chunk.S32(fnAt + 8);
                fn.returnType = chunk.S32(fnAt + 12);
                fn.externalName = Text(chunk, chunk.U32(fnAt + 16), "external name");
                fn.argumentCount = chunk.S32(fnAt + 20);
                // A negative count means that no types are stored, and it must not reach the
                // unsigned size below, where -1 would turn into about four billion entries. The
                // record itself keeps the negative value.
                uint32_t stored = fn.argumentCount < 0 ? 0 : uint32_t(fn.argumentCount);
                // The whole stored array is checked before any of it is read, including types that
                // are not kept. With a count of 20, 80 bytes must lie in the chunk, yet only the
                // first 16 types are copied.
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
        // Packages emptied by Extension_Prepare are skipped here too, so their function names stop
        // resolving after start-up.
        if (!package.present) continue;
        const ExtensionFunctionRecord* fn = FindInPackage(package, name);
        if (fn != nullptr && fn->id >= 0) return fn->id;
    }
    return -1;
}

// Gives the live list rather than a copy, so a caller sees the slots that Extension_Prepare has
// emptied.
const std::vector<ExtensionPackageRecord>& Extension_Packages() { return s_packages; }

bool Extension_Prepare()
{
    int largest = 0;
    for (ExtensionPackageRecord& package : s_packages) {
        if (package.present && package.name == "Ombra")
            package = ExtensionPackageRecord(); // an empty slot from now on
        if (!package.present)
            continue;
        for (const ExtensionFileRecord& file : package.files)
            for (const ExtensionFunctionRecord& fn : file.functions)
                largest = std::max(largest, fn.id);
    }
    // One entry per id from 0 to the largest, so a largest id of 7 gives 8 entries. Ids that no
    // function uses keep -1 in both tables. With no functions at all the tables still hold one
    // unused entry.
    s_externalIds.assign(size_t(largest) + 1, -1);
    s_kinds.assign(size_t(largest) + 1, -1);
    for (const ExtensionPackageRecord& package : s_packages) {
        if (!package.present)
            continue;
        for (const ExtensionFileRecord& file : package.files)
            for (const ExtensionFunctionRecord& fn : file.functions) {
                // A negative id cannot index the tables, so such a function is never defined and
                // cannot be called by id.
                if (fn.id < 0)
                    continue;
                int types[16] = {};
                // Only type 1 is passed on as 1. Every other value becomes 0, including the
                // default 2 of slots the record did not fill.
                for (int i = 0; i < 16; ++i)
                    types[i] = fn.argumentTypes[i] == 1 ? 1 : 0;
                // When two functions share an id, the later one in package, file and function
                // order replaces the earlier.
                s_externalIds[size_t(fn.id)] = DLL_Define(file.fileName.c_str(), fn.externalName.c_str(), 0,
                                                          fn.argumentCount, types, fn.returnType == 1);
                s_kinds[size_t(fn.id)] = 0;
            }
    }
    return true;
}

bool Extension_Call(int id, int argc, RValue* args, RValue* out)
{
    // The range test must come before the table read. Before Extension_Prepare has run the tables
    // are empty and every id is refused here.
    if (id < 0 || size_t(id) >= s_kinds.size() || s_kinds[size_t(id)] != 0)
        return false;
    DLL_Call(s_externalIds[size_t(id)], argc, args, out);
    return true;
}

namespace {

// Runs each file's initialisation or finalisation function with a temporary
// instance as self and other.
bool RunFileFunctions(bool init)
{
    for (const ExtensionPackageRecord& package : s_packages) {
        if (!package.present)
            continue;
        for (const ExtensionFileRecord& file : package.files) {
            const std::string& name = init ? file.initName : file.finalName;
            if (name.empty())
                continue;
            // A fresh instance for each function, so nothing one function stores in it reaches the
            // next. It is deleted below on the failing paths as well.
            CInstance* temporary = new CInstance(0, 0, 0, 0, false);
            RValue result;
            // Gives the result a defined state before the call, since RValue_Free below runs even
            // when nothing was written to it.
            RValue_SetUndefined(&result);
            bool ok = true;
            const int script = Script_Find(name.c_str());
            // Scripts win over extension functions of the same name, and only the file's own
            // package is searched after that.
            if (script >= 0) {
                if (!Script_Perform(script, temporary, temporary, 0, &result, nullptr)) {
                    RuntimeError_Show(RuntimeError_RunErrorText(), true);
                    ok = false;
                }
            } else if (const ExtensionFunctionRecord* fn = FindInPackage(package, name.c_str())) {
                Extension_Call(fn->id, 0, nullptr, &result);
            } else {
                char text[1100];
                // Both formats take the one name. A name too long for the buffer is cut, not
                // overrun.
                std::snprintf(text, sizeof text,
                              init ? "Could not locate initialization function %s"
                                   : "Could not locate finalization function %s",
                              name.c_str());
                RuntimeError_Show(text, true);
                ok = false;
            }
            RValue_Free(&result);
            delete temporary;
            // The test waits until the result and the instance are released, so stopping early
            // leaks neither.
            if (!ok)
                return false;
        }
    }
    return true;
}

} // namespace

bool Extension_RunInitFunctions() { return RunFileFunctions(true); }
bool Extension_RunFinalFunctions() { return RunFileFunctions(false); }
