#include "Files/Buffer/Buffer_Async.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/IO/Async_Request.h"
#include "Files/IO/LoadSave.h"

namespace {

constexpr int kSaveLoadEvent = 72;

// One file of a request. A load names its target buffer by index and holds
// it (in-use count) until the request is done, so the script cannot delete
// it in between.
struct Entry {
    std::string name;
    std::vector<uint8_t> data; // saves: the bytes taken when the save was asked for
    int32_t bufferIndex = -1;  // loads
    IBuffer* buffer = nullptr; // loads: the buffer held
    int32_t size = -1;         // loads: bytes to take from the file, -1 all
    int32_t offset = 0;        // saves: where the bytes came from; loads: where they go

    Entry() = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry()
    {
        // The table may have freed the buffer at shutdown (Buffer_FreeAll).
        if (buffer && Buffer_Get(bufferIndex) == buffer)
            Buffer_EndUse(bufferIndex);
    }
};
using EntryList = std::vector<std::unique_ptr<Entry>>; // oldest first

struct GroupState {
    bool open = false;
    std::string name;
    EntryList saves, loads;
    std::string subtitle, slotTitle;
    bool showDialog = false;
    int32_t savePadIndex = 0, saveSlotSize = 0, outOfSpaceMessage = 0;
} g_group;

class ASYNC_SAVE_LOAD_REQ_CONTEXT final : public HTTP_REQ_CONTEXT {
public:
    ASYNC_SAVE_LOAD_REQ_CONTEXT(EntryList entries, std::string group, bool save, bool fromGroup);

    EntryList entries;
    std::string groupName;
    int32_t saveFlag;
    int32_t status = 1;
    int32_t error = 0;
    uint8_t groupFlag;
};

int ResultMap(HTTP_REQ_CONTEXT* base, void*, int32_t* mapIndex)
{
    auto* record = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    *mapIndex = DsMap_CreateFromEntries(3, "id", double(record->id), nullptr, "status", double(record->status),
                                        nullptr, "error", double(record->error), nullptr);
    return kSaveLoadEvent;
}

// Reads a file from the save area, else from beside the game.
bool ReadEither(const std::string& name, std::vector<uint8_t>* bytes)
{
    if (LoadSave_SaveFileExists(name.c_str()) && LoadSave_ReadSaveFile(name.c_str(), bytes))
        return true;
    return LoadSave_ReadBundleFile(name.c_str(), bytes);
}

void Process(HTTP_REQ_CONTEXT* base)
{
    auto* record = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    if (record->state == ASYNC_STATE_FINISHED)
        return;
    if (record->saveFlag) {
        // Newest first, as the files were gathered.
        for (auto it = record->entries.rbegin(); it != record->entries.rend(); ++it) {
            const std::string path = record->groupName + "/" + (*it)->name;
            if (!LoadSave_WriteSaveFile(path.c_str(), (*it)->data.data(), (*it)->data.size()))
                record->status = 0;
        }
    } else {
        for (auto it = record->entries.rbegin(); it != record->entries.rend(); ++it) {
            Entry& entry = **it;
            std::vector<uint8_t> bytes;
            if (!ReadEither(record->groupName + "/" + entry.name, &bytes) && !ReadEither(entry.name, &bytes)) {
                record->status = 0;
                continue;
            }
            IBuffer* buffer = Buffer_Get(entry.bufferIndex);
            if (buffer != entry.buffer || buffer == nullptr) {
                record->status = 0;
                continue;
            }
            // The request's own hold ends here, so that the copy may resize the
            // buffer unless another reader still uses it.
            buffer->RemoveUser();
            entry.buffer = nullptr;
            if (IBuffer_CopyFromMemory(buffer, bytes.data(), int64_t(bytes.size()), 0, entry.size, entry.offset, true,
                                       false, false) < 0)
                record->status = 0;
        }
    }
    // The loads' buffers are free to go now.
    record->entries.clear();
    record->state = ASYNC_STATE_FINISHED;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(EntryList list, std::string group, bool save, bool fromGroup)
    : HTTP_REQ_CONTEXT(nullptr, 0, ResultMap, nullptr, nullptr, false), entries(std::move(list)),
      groupName(std::move(group)), saveFlag(save ? 1 : 0), groupFlag(fromGroup ? 1 : 0)
{
    progressHook = Process;
}

// Creates the request for a list (the pending lists are emptied); -1 when a
// load list mixes files beside the game with files elsewhere.
int32_t Submit(bool save, EntryList entries, const std::string& group, bool fromGroup)
{
    g_group.saves.clear();
    g_group.loads.clear();
    if (!save) {
        int found = 0;
        for (const auto& entry : entries) {
            dbg_csol->Output("LOAD: checking file %s\n", entry->name.c_str());
            if (LoadSave_BundleFileExists(entry->name.c_str()))
                ++found;
        }
        dbg_csol->Output("LOAD: numFiles %d, numBundleFiles %d\n", int(entries.size()), found);
        if (found != 0 && found != int(entries.size())) {
            RuntimeError("Do not mix buffer loads from bundle and savedata in one group.");
            return -1;
        }
    }
    auto* record = new ASYNC_SAVE_LOAD_REQ_CONTEXT(std::move(entries), group, save, fromGroup);
    return record->id;
}

void SetReal(RValue& result, double d)
{
    RValue_Release(&result);
    RValue_SetReal(&result, d);
}

// The buffer a save or load names; null after the report when there is none,
// or after the error when the open group gathers requests of the other kind.
IBuffer* RequestBuffer(RValue* args, const EntryList& otherKind)
{
    IBuffer* buffer = Buffer_Get(OBGI32(args, 0));
    if (!buffer) {
        RuntimeError_Report("Illegal Buffer Index", false);
        return nullptr;
    }
    if (g_group.open && !otherKind.empty()) {
        RuntimeError("mixing async save and loads in the same group");
        return nullptr;
    }
    return buffer;
}

} // namespace

void F_BufferSaveAsync(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetReal(result, -1.0);
    IBuffer* buffer = RequestBuffer(args, g_group.loads);
    if (!buffer)
        return;
    ArgText name(args, 1);
    auto entry = std::make_unique<Entry>();
    entry->name = name.c_str();
    entry->offset = OBGI32(args, 2);
    // Only the part of the range that lies inside the buffer is taken.
    const uint8_t* bytes = nullptr;
    int64_t length = 0;
    if (buffer->CopyRange(entry->offset, OBGI32(args, 3), &bytes, &length))
        entry->data.assign(bytes, bytes + length);
    g_group.saves.push_back(std::move(entry));
    if (!g_group.open)
        SetReal(result, Submit(true, std::move(g_group.saves), "default", false));
}

void F_BufferLoadAsync(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetReal(result, -1.0);
    const int32_t index = OBGI32(args, 0);
    IBuffer* buffer = RequestBuffer(args, g_group.saves);
    if (!buffer)
        return;
    ArgText name(args, 1);
    auto entry = std::make_unique<Entry>();
    entry->name = name.c_str();
    entry->bufferIndex = index;
    entry->buffer = buffer;
    buffer->AddUser();
    entry->offset = OBGI32(args, 2);
    entry->size = OBGI32(args, 3);
    g_group.loads.push_back(std::move(entry));
    if (!g_group.open)
        SetReal(result, Submit(false, std::move(g_group.loads), "default", false));
}

void F_BufferAsyncGroupBegin(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (g_group.open) {
        RuntimeError("only one buffer group at a time");
        return;
    }
    ArgText name(args, 0);
    const std::string text = name.c_str();
    if (text.find_first_of(" \t\r\n\\/") != std::string::npos) {
        RuntimeError("Group name should not contain whitespace or slash characters.");
        return;
    }
    g_group.open = true;
    g_group.name = text;
}

void F_BufferAsyncGroupEnd(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SetReal(result, -1.0);
    if (!g_group.open) {
        RuntimeError("no matching buffer_group_begin");
        return;
    }
    const std::string name = g_group.name;
    g_group.open = false;
    g_group.name.clear();
    if (!g_group.loads.empty())
        SetReal(result, Submit(false, std::move(g_group.loads), name, true));
    else if (!g_group.saves.empty())
        SetReal(result, Submit(true, std::move(g_group.saves), name, true));
    else
        RuntimeError("no content in group to save");
}

void F_BufferAsyncGroupOption(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetReal(result, 0.0);
    ArgText option(args, 0);
    const std::string name = option.c_str();
    if (name == "subtitle" || name == "slottitle") {
        ArgText value(args, 1);
        (name == "subtitle" ? g_group.subtitle : g_group.slotTitle) = value.c_str();
        SetReal(result, 1.0);
    } else if (name == "showdialog") {
        g_group.showDialog = OBGB(args, 1);
        SetReal(result, 1.0);
    } else if (name == "temprloc") {
        // Only a folder of the save area may take later saves: any other
        // would let one call move every later save anywhere.
        ArgText value(args, 1);
        if (LoadSave_IsSaveAreaFolder(value.c_str()))
            DialogPathList_Add(&g_SaveDialogPaths, (LoadSave_AbsolutePath(value.c_str()) + "/").c_str(), true);
        else
            dbg_csol->Output("temprloc refused: %s is not a folder of the save area\n", value.c_str());
    } else if (name == "savepadindex") {
        g_group.savePadIndex = OBGI32(args, 1);
    } else if (name == "saveslotsize") {
        g_group.saveSlotSize = OBGI32(args, 1);
    } else if (name == "vita_outofspace_msg") {
        g_group.outOfSpaceMessage = OBGI32(args, 1);
    } else {
        dbg_csol->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", name.c_str());
    }
}

void BufferAsync_Reset() { g_group = GroupState(); }
