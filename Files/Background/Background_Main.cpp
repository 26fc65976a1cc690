/*
 * Keeps the program's backgrounds in a table and hands them out by index. Background_Load fills it
 * from the container and Background_InitTextures then gives the backgrounds what they draw from;
 * later additions append slots. Files are decoded at once, while a download carries the slot's
 * index and decodes into that slot when it finishes. Deleting leaves an empty slot, so the other
 * indices stay valid.
 */
#include "Files/Background/Background_Main.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Background/Background_Class.h"
#include "Files/Code/Code_Value.h"
#include "Files/IO/Http_Request.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Run/GameData.h"
#include "Platform/MemoryManager.h"

namespace {

// The two vectors have the same length and share their indices. A null background marks an empty
// slot. The table owns both the objects and the name strings.
std::vector<CBackground*> s_backgrounds;
std::vector<char*> s_names;

void FreeName(size_t index)
{
    MemoryManager::Free(s_names[index]);
    // Null here keeps Background_DeleteAll from freeing the same string again after a single
    // delete.
    s_names[index] = nullptr;
}

// The index is the table's length before the push, so with 12 slots the new one is 12, named
// "__newbackground12". Growing may move the vectors: references to slots die, CBackground pointers
// do not.
int AppendSlot()
{
    const size_t index = s_backgrounds.size();
    char name[256];
    std::snprintf(name, sizeof name, "__newbackground%d", int(index));
    s_backgrounds.push_back(new CBackground());
    s_names.push_back(String_Duplicate(name));
    return int(index);
}

// The file of a script's name, "" for a null name, a download or a missing file.
std::string ResolveFile(const char* name)
{
    return name == nullptr || Http_IsUrl(name) ? std::string() : LoadSave_ExistingPath(name);
}

// A download's settings, kept until its image arrives.
struct BackgroundDownload {
    // An index and not a pointer, because the background may be deleted while the download runs.
    int index;
    bool transparent, smooth, preload;
};

// The finished download: the image-loaded event's map, and the image decoded
// into the slot when the server answered 200 with data. No instance is told.
int Background_DownloadDone(HTTP_REQ_CONTEXT* record, void* payload, int32_t* mapIndex)
{
    // The map is made whatever the outcome. "status" tells only whether bytes came, so a 404 with
    // a body gives status 0 and http_status 404, and the slot is left alone. So it is when the
    // slot was emptied meanwhile, or when decoding fails.
    const auto* d = static_cast<const BackgroundDownload*>(payload);
    *mapIndex = DsMap_CreateFromEntries(4, "filename", 0.0, record->url, "id", double(d->index), nullptr,
                                        "http_status", double(record->httpStatus), nullptr, "status",
                                        record->bytesReceived > 0 ? 0.0 : -1.0, nullptr);
    CBackground* background = Background_Get(d->index);
    if (record->httpStatus == 200 && record->bytesReceived > 0 && background != nullptr)
        background->Decode(record->url, record->buffer, size_t(record->bytesReceived), d->transparent, d->smooth,
                           d->preload, !d->transparent);
    return ASYNC_EVENT_IMAGE_LOADED;
}

void Background_DownloadCleanup(HTTP_REQ_CONTEXT* record) { delete static_cast<BackgroundDownload*>(record->payload); }

void StartDownload(const char* url, const BackgroundDownload& download)
{
    Http_SetErrorLogging(true);
    // The settings are copied to the heap because they must outlive this call;
    // Background_DownloadCleanup deletes them.
    LoadSave_HttpGet(url, Background_DownloadDone, Background_DownloadCleanup, new BackgroundDownload(download));
}

int AddFromFile(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    const std::string path = ResolveFile(name);
    // Tested before AppendSlot, so a missing file uses up no slot. URLs resolve to an empty path
    // too, which means the alpha variants do not download.
    if (path.empty()) return -1;
    const int index = AppendSlot();
    s_backgrounds[size_t(index)]->LoadFromFile(path, transparent, smooth, preload, keepAlpha);
    return index;
}

bool ReplaceFromFile(int index, const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    if (index < 0 || size_t(index) >= s_backgrounds.size()) return false;
    const std::string path = ResolveFile(name);
    if (path.empty()) return false;
    CBackground*& slot = s_backgrounds[size_t(index)];
    if (!slot) slot = new CBackground();
    return slot->LoadFromFile(path, transparent, smooth, preload, keepAlpha);
}

} // namespace

void Background_DeleteAll()
{
    for (size_t i = 0; i < s_backgrounds.size(); ++i) {
        delete s_backgrounds[i];
        FreeName(i);
    }
    s_backgrounds.clear();
    s_names.clear();
}

void Background_Load(const GameChunk& chunk)
{
    const GameDataList list = chunk.NamedRecordList(20, "background record");
    Background_DeleteAll();
    s_backgrounds.assign(list.count, nullptr);
    s_names.assign(list.count, nullptr);
    for (uint32_t i = 0; i < list.count; ++i) {
        const uint32_t at = chunk.Record(list, i, 20, "background record");
        // A zero record leaves its slot empty, which keeps later backgrounds at their container
        // indices.
        if (at == 0) continue;
        auto* background = new CBackground();
        s_backgrounds[i] = background;
        background->LoadFromRecord(chunk, at, g_GameHeader.newFormat);
        s_names[i] = String_Duplicate(chunk.NamedString(chunk.U32(at), "background name"));
    }
}

void Background_InitTextures()
{
    for (CBackground* background : s_backgrounds) {
        if (!background) continue;
        // The texture comes first because an owned entry records its id. Data backgrounds have no
        // bitmap, so their id stays -1.
        background->CreateTexture();
        background->BuildEntry();
    }
}

void Background_Shutdown()
{
    // FreeTexture sets the id to -1, so the destructor's Clear does not pass the same texture id
    // again.
    for (CBackground* background : s_backgrounds)
        if (background) background->FreeTexture();
    Background_DeleteAll();
}

int Background_Count() { return int(s_backgrounds.size()); }

bool Background_Exists(int index) { return Background_Get(index) != nullptr; }

CBackground* Background_Get(int index)
{
    return index >= 0 && size_t(index) < s_backgrounds.size() ? s_backgrounds[size_t(index)] : nullptr;
}

const char* Background_GetName(int index) { return Background_Exists(index) ? s_names[size_t(index)] : "<undefined>"; }

int Background_Find(const char* name)
{
    if (!name) return -1;
    // A slot emptied and then refilled by a replace or an assign has a background but a null name,
    // which strcmp cannot take.
    for (size_t i = 0; i < s_backgrounds.size(); ++i)
        if (s_backgrounds[i] && s_names[i] && std::strcmp(s_names[i], name) == 0) return int(i);
    return -1;
}

int Background_AddNew() { return AppendSlot(); }

int Background_AddColour(int width, int height, uint32_t colour, bool preload)
{
    const int index = AppendSlot();
    s_backgrounds[size_t(index)]->CreateColour(width, height, colour, preload);
    return index;
}

int Background_AddGradient(int width, int height, uint32_t colour1, uint32_t colour2, int kind, bool preload)
{
    const int index = AppendSlot();
    s_backgrounds[size_t(index)]->CreateGradient(width, height, colour1, colour2, kind, preload);
    return index;
}

int Background_AddFromImage(const char* name, const uint8_t* bytes, size_t size, bool transparent, bool smooth,
                            bool preload)
{
    const int index = AppendSlot();
    s_backgrounds[size_t(index)]->Decode(name, bytes, size, transparent, smooth, preload, !transparent);
    return index;
}

int Background_Add(const char* name, bool transparent, bool smooth, bool preload)
{
    if (Http_IsUrl(name)) {
        // The slot stays a background without an image until the image arrives.
        const int index = AppendSlot();
        StartDownload(name, {index, transparent, smooth, preload});
        return index;
    }
    return AddFromFile(name, transparent, smooth, preload, !transparent);
}

// Transparent and keepAlpha are both true here, whereas Background_Add makes one the opposite of
// the other.
int Background_AddAlpha(const char* name, bool preload) { return AddFromFile(name, true, false, preload, true); }

bool Background_Replace(int index, const char* name, bool transparent, bool smooth, bool preload)
{
    if (index >= 0 && size_t(index) < s_backgrounds.size() && Http_IsUrl(name)) {
        // The finished download skips an empty slot, so it needs a background now. A slot already
        // filled keeps its old image until then.
        if (!s_backgrounds[size_t(index)]) s_backgrounds[size_t(index)] = new CBackground();
        StartDownload(name, {index, transparent, smooth, preload});
        return false; // the background changes when the image arrives
    }
    return ReplaceFromFile(index, name, transparent, smooth, preload, !transparent);
}

bool Background_ReplaceAlpha(int index, const char* name, bool preload)
{
    return ReplaceFromFile(index, name, true, false, preload, true);
}

int Background_Duplicate(int index)
{
    const CBackground* source = Background_Get(index);
    if (!source) return -1;
    const int copy = AppendSlot();
    // Assign shares a container entry with the source. ReadBack then replaces it, and does nothing
    // when the source had a bitmap to copy.
    s_backgrounds[size_t(copy)]->Assign(*source);
    // A data background's copy becomes a bitmap of its own.
    s_backgrounds[size_t(copy)]->ReadBack();
    return copy;
}

bool Background_Assign(int destination, int source)
{
    const CBackground* from = Background_Get(source);
    if (!from || destination < 0 || size_t(destination) >= s_backgrounds.size()) return false;
    // Assign clears its target first, so assigning a background to itself would lose the image.
    if (destination == source) return true;
    CBackground*& slot = s_backgrounds[size_t(destination)];
    if (!slot) slot = new CBackground();
    slot->Assign(*from);
    return true;
}

bool Background_Delete(int index)
{
    if (!Background_Exists(index)) return false;
    delete s_backgrounds[size_t(index)];
    s_backgrounds[size_t(index)] = nullptr;
    FreeName(size_t(index));
    return true;
}
