#include "Files/Sprite/Sprite_Main.h"

#include "Files/Animation/SkeletonAnimation_Class.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Value.h"
#include "Files/IO/Http_Request.h"
#include "Files/IO/LoadSave.h"
#include "Files/Motion/Motion_Mask.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Run/GameData.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Files/Support/Support_DsTables.h"
#include "Platform/HashMap.h"
#include "Platform/MemoryManager.h"

namespace {

std::vector<CSprite*> s_sprites;
std::vector<char*> s_names;
CHashMap<const char*, int32_t>& NameMap()
{
    static CHashMap<const char*, int32_t> map;
    return map;
}

void FreeName(int32_t index)
{
    MemoryManager::Free(s_names[size_t(index)]);
    s_names[size_t(index)] = nullptr;
}

// Removes the name map's entry for the slot's name when it is that slot's.
void ForgetName(int32_t index)
{
    const char* name = s_names[size_t(index)];
    if (name == nullptr)
        return;
    const int entry = NameMap().Find(name);
    if (entry >= 0 && (NameMap().At(entry).key == name || NameMap().At(entry).value == index))
        NameMap().RemoveAt(entry);
}

void SetIdentity(int32_t index)
{
    CSprite* sprite = s_sprites[size_t(index)];
    sprite->m_index = index;
    sprite->m_name = s_names[size_t(index)];
}

// Grows the table by one slot holding a new empty sprite named "__newsprite<n>".
int32_t Grow(bool enterName)
{
    const int32_t index = int32_t(s_sprites.size());
    char name[256];
    std::snprintf(name, sizeof name, "__newsprite%d", index);
    s_sprites.push_back(new CSprite());
    s_names.push_back(String_Duplicate(name));
    if (enterName)
        NameMap().Insert(s_names.back(), index);
    SetIdentity(index);
    return index;
}

// Takes the last slot back after a failed add. Its name leaves the name map
// too: the map's key is the copy freed here.
void Shrink()
{
    const int32_t index = int32_t(s_sprites.size()) - 1;
    ForgetName(index);
    delete s_sprites.back();
    s_sprites.pop_back();
    FreeName(index);
    s_names.pop_back();
}

// A download's settings, kept until its image arrives.
struct SpriteDownload {
    int32_t index;
    int frames;
    bool precise, transparent, smooth, preload;
    int originX, originY;
};

// The finished download: the image-loaded event's map, and the image decoded
// into the slot when the server answered 200 with data.
int Sprite_DownloadDone(HTTP_REQ_CONTEXT* record, void* payload, int32_t* mapIndex)
{
    const auto* d = static_cast<const SpriteDownload*>(payload);
    *mapIndex = DsMap_CreateFromEntries(4, "filename", 0.0, record->url, "id", double(d->index), nullptr,
                                        "http_status", double(record->httpStatus), nullptr, "status",
                                        record->bytesReceived > 0 ? 0.0 : -1.0, nullptr);
    CSprite* sprite = Sprite_Get(d->index);
    if (record->httpStatus != 200 || record->bytesReceived <= 0 || sprite == nullptr)
        return ASYNC_EVENT_IMAGE_LOADED;
    if (!sprite->LoadFromImageData(record->buffer, size_t(record->bytesReceived), d->frames, d->precise,
                                   d->transparent, d->smooth, d->originX, d->originY, !d->transparent))
        dbg_csol->Output("Failed to decode data in Sprite_Add %s\n", record->url);
    else
        sprite->m_preload = d->preload;
    SetIdentity(d->index);
    Instance_RefreshSpriteBBoxes(d->index);
    return ASYNC_EVENT_IMAGE_LOADED;
}

void Sprite_DownloadCleanup(HTTP_REQ_CONTEXT* record) { delete static_cast<SpriteDownload*>(record->payload); }

void StartDownload(const char* url, const SpriteDownload& download)
{
    Http_SetErrorLogging(true);
    LoadSave_HttpGet(url, Sprite_DownloadDone, Sprite_DownloadCleanup, new SpriteDownload(download));
}

// The path of a file named by a script: in the save area when it is there,
// else beside the game; empty when it is in neither.
std::string ResolveFile(const char* name) { return LoadSave_ExistingPath(name); }

bool EndsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(uint8_t(text[text.size() - n + i])) != tail[i])
            return false;
    return true;
}

// An image file into the sprite: false (sprite unchanged) when it cannot be
// read or decoded. A ".json" file with its ".atlas" beside it makes a
// skeleton sprite (else it is tried as an image). Only sprite_add reads
// ".obs" vector files; the replacing and alpha forms try them as images.
bool LoadFile(CSprite* sprite, const std::string& path, int frames, bool precise, bool transparent, bool smooth,
              int originX, int originY, bool keepAlpha)
{
    if (path.size() > 4 && EndsWith(path, ".json")) {
        auto skeleton = std::make_unique<CSkeletonSprite>();
        if (skeleton->LoadFromFile(path.c_str()) && skeleton->IsValid()) {
            const char* name = sprite->m_name;
            const int32_t index = sprite->m_index;
            sprite->Clear();
            sprite->m_name = name;
            sprite->m_index = index;
            sprite->m_kind = kSpriteKindSkeleton;
            sprite->m_frameCount = 2147483647;
            sprite->m_skeleton = skeleton.release();
            return true;
        }
    }
    std::vector<uint8_t> bytes;
    if (!LoadSave_ReadFile(path, &bytes) || bytes.empty())
        return false;
    return sprite->LoadFromImageData(bytes.data(), bytes.size(), frames, precise, transparent, smooth, originX,
                                     originY, keepAlpha);
}

// The slot a replace loads into (an empty slot gets a new sprite) once the file
// is found; null for an index outside the table, a download or a missing file.
CSprite* ReplaceTarget(int32_t index, const char* name, std::string* path)
{
    if (index < 0 || size_t(index) >= s_sprites.size() || name == nullptr || Http_IsUrl(name))
        return nullptr;
    *path = ResolveFile(name);
    if (path->empty())
        return nullptr;
    if (s_sprites[size_t(index)] == nullptr)
        s_sprites[size_t(index)] = new CSprite();
    return s_sprites[size_t(index)];
}

} // namespace

// Instances that show or collide with the sprite recompute their boxes.
void Instance_RefreshSpriteBBoxes(int32_t index)
{
    RoomInstances* lists = Instance_RoomLists();
    if (lists == nullptr)
        return;
    for (InstanceList* list : {&lists->active, &lists->deactivated})
        for (CInstance* i = list->head; i != nullptr; i = i->next)
            if (i->spriteIndex == index || i->maskIndex == index)
                i->MarkBoxDirty();
}

namespace {

// --- services of the instance layer and the collision code ---------------------------------

bool Facts(int32_t index, SpriteFacts* facts)
{
    const CSprite* s = Sprite_Get(index);
    if (s == nullptr)
        return false;
    facts->width = s->m_width, facts->height = s->m_height;
    facts->xorigin = s->m_originX, facts->yorigin = s->m_originY;
    facts->frames = s->m_frameCount;
    facts->kind = s->m_kind;
    facts->skeletonFrames = 0;
    facts->playbackSpeed = s->m_playbackSpeed;
    facts->playbackSpeedType = s->m_playbackSpeedType;
    return true;
}

bool CollisionInfo(int32_t index, CollisionSpriteInfo* info)
{
    const CSprite* s = Sprite_Get(index);
    if (s == nullptr)
        return false;
    std::copy(s->m_bbox, s->m_bbox + 4, info->bbox);
    info->xorigin = s->m_originX, info->yorigin = s->m_originY;
    info->precise = s->m_precise;
    info->frames = s->m_frameCount;
    return true;
}

SpritePlacement Place(const MaskPlacement& at)
{
    SpritePlacement p;
    p.frame = at.image;
    std::copy(at.bbox, at.bbox + 4, p.bbox);
    p.x = at.x, p.y = at.y;
    p.xscale = at.xscale, p.yscale = at.yscale;
    p.angle = at.angle;
    return p;
}

// Segment and point coordinates reach the mask tests as whole numbers (truncated).
int32_t Whole(float v) { return std::fabs(v) < 2.0e9f ? int32_t(v) : (v < 0 ? INT32_MIN : INT32_MAX); }

bool PointTest(int32_t index, const MaskPlacement& at, float px, float py)
{
    CSprite* s = Sprite_Get(index);
    return s != nullptr && s->CollisionPoint(Place(at), Whole(px), Whole(py));
}

bool RectangleTest(int32_t index, const MaskPlacement& at, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    CSprite* s = Sprite_Get(index);
    const int32_t rectangle[4] = {x1, y1, x2, y2};
    return s != nullptr && s->CollisionRectangle(Place(at), rectangle);
}

bool EllipseTest(int32_t index, const MaskPlacement& at, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    CSprite* s = Sprite_Get(index);
    const int32_t rectangle[4] = {x1, y1, x2, y2};
    return s != nullptr && s->CollisionEllipse(Place(at), rectangle);
}

bool LineTest(int32_t index, const MaskPlacement& at, float x1, float y1, float x2, float y2)
{
    CSprite* s = Sprite_Get(index);
    return s != nullptr && s->CollisionLine(Place(at), Whole(x1), Whole(y1), Whole(x2), Whole(y2));
}

bool InstancesTest(int32_t index1, const MaskPlacement& at1, int32_t index2, const MaskPlacement& at2)
{
    return PreciseCollision(Sprite_Get(index1), Place(at1), Sprite_Get(index2), Place(at2));
}

} // namespace

bool Sprite_Load(const GameChunk& chunk)
{
    GameDataList list = chunk.ChunkList("sprite list");
    const bool newFormat = g_GameHeader.newFormat;
    // Every record, and every vector record's data block, is checked before the table changes.
    std::vector<SpriteRecordLayout> records(list.count);
    std::vector<std::unique_ptr<VectorModel>> models(list.count);
    for (uint32_t i = 0; i < list.count; ++i) {
        const uint32_t at = GameChunk::Entry(list, i);
        if (at == 0)
            continue;
        records[i] = SpriteRecord_Read(chunk, at, i, newFormat);
        if (records[i].kind != kSpriteKindVector)
            continue;
        models[i] = std::make_unique<VectorModel>();
        std::string error;
        if (!VectorModel_Read(chunk.base + records[i].bodyAt, records[i].bodyEnd - records[i].bodyAt, models[i].get(),
                              &error))
            GameData_Fail(chunk.Name(), "the vector data of sprite %u: %s", i, error.c_str());
    }
    Sprite_DeleteAll();
    s_sprites.assign(list.count, nullptr);
    s_names.assign(list.count, nullptr);
    for (uint32_t i = 0; i < list.count; ++i) {
        if (records[i].at == 0)
            continue;
        auto* sprite = new CSprite();
        sprite->LoadFromRecord(chunk, records[i]);
        if (models[i] != nullptr)
            sprite->AdoptVectorModel(models[i].release(), records[i].originX, records[i].originY);
        s_names[i] = String_Duplicate(records[i].name);
        NameMap().Insert(s_names[i], int32_t(i));
        s_sprites[i] = sprite;
        SetIdentity(int32_t(i));
    }
    return true;
}

void Sprite_FreeAll()
{
    for (CSprite* sprite : s_sprites)
        delete sprite;
    s_sprites.clear();
}

void Sprite_DeleteAll()
{
    Sprite_FreeAll();
    for (char* name : s_names)
        MemoryManager::Free(name);
    s_names.clear();
    NameMap().Init();
}

void Sprite_Shutdown()
{
    // The map's keys are the names freed here: it is emptied with them.
    NameMap().Init();
    for (char* name : s_names)
        MemoryManager::Free(name);
    s_names.clear();
    for (CSprite* sprite : s_sprites)
        if (sprite != nullptr)
            sprite->FreeTextures();
    Sprite_FreeAll();
}

void Sprite_InitTextures()
{
    for (CSprite* sprite : s_sprites)
        if (sprite != nullptr) {
            sprite->CreateTextures();
            sprite->BuildFrameEntries();
        }
}

int32_t Sprite_Count() { return int32_t(s_sprites.size()); }

bool Sprite_Exists(int32_t index) { return Sprite_Get(index) != nullptr; }

CSprite* Sprite_Get(int32_t index)
{
    return index >= 0 && size_t(index) < s_sprites.size() ? s_sprites[size_t(index)] : nullptr;
}

const char* Sprite_GetName(int32_t index)
{
    if (!Sprite_Exists(index))
        return "<undefined>";
    // A slot filled again after a delete has lost its name.
    return s_names[size_t(index)] ? s_names[size_t(index)] : "";
}

int32_t Sprite_Find(const char* name)
{
    if (name == nullptr)
        return -1;
    const int32_t* value = NameMap().FindValue(name);
    return value ? *value : -1;
}

int32_t Sprite_AddNew() { return Grow(true); }

int32_t Sprite_Add(const char* name, int frames, bool precise, bool transparent, bool smooth, bool preload,
                   int originX, int originY)
{
    if (name == nullptr)
        return -1;
    if (Http_IsUrl(name)) {
        // The slot stays an empty sprite until the image arrives.
        const int32_t index = Grow(true);
        StartDownload(name, {index, frames, precise, transparent, smooth, preload, originX, originY});
        return index;
    }
    const int32_t index = Grow(false);
    const std::string path = ResolveFile(name);
    CSprite* sprite = s_sprites[size_t(index)];
    const bool loaded = !path.empty() && (EndsWith(path, ".obs") ? sprite->LoadVectorFile(path, originX, originY)
                                                                  : LoadFile(sprite, path, frames, precise, transparent,
                                                                             smooth, originX, originY, !transparent));
    if (!loaded) {
        Shrink();
        return -1;
    }
    // Image loading always makes the textures at once; the flag is kept for sprite_get_preload.
    s_sprites[size_t(index)]->m_preload = preload;
    SetIdentity(index);
    NameMap().Insert(s_names[size_t(index)], index);
    return index;
}

int32_t Sprite_AddAlpha(const char* name, int frames, bool precise, bool preload, int originX, int originY)
{
    (void)preload;
    if (name == nullptr)
        return -1;
    const std::string path = ResolveFile(name);
    if (path.empty())
        return -1;
    const int32_t index = Grow(true);
    if (!LoadFile(s_sprites[size_t(index)], path, frames, precise, true, false, originX, originY, true)) {
        Shrink();
        return -1;
    }
    SetIdentity(index);
    return index;
}

bool Sprite_Replace(int32_t index, const char* name, int frames, bool precise, bool transparent, bool smooth,
                    bool preload, int originX, int originY)
{
    if (index >= 0 && size_t(index) < s_sprites.size() && Http_IsUrl(name)) {
        if (s_sprites[size_t(index)] == nullptr) {
            s_sprites[size_t(index)] = new CSprite();
            SetIdentity(index);
        }
        StartDownload(name, {index, frames, precise, transparent, smooth, preload, originX, originY});
        return false; // the sprite changes when the image arrives
    }
    std::string path;
    CSprite* sprite = ReplaceTarget(index, name, &path);
    if (sprite == nullptr)
        return false;
    const bool loaded = LoadFile(sprite, path, frames, precise, transparent, smooth, originX, originY, !transparent);
    if (loaded)
        sprite->m_preload = preload;
    SetIdentity(index);
    if (s_names[size_t(index)] != nullptr)
        NameMap().Insert(s_names[size_t(index)], index);
    Instance_RefreshSpriteBBoxes(index);
    return loaded;
}

bool Sprite_ReplaceAlpha(int32_t index, const char* name, int frames, bool precise, bool preload, int originX,
                         int originY)
{
    (void)preload;
    std::string path;
    CSprite* sprite = ReplaceTarget(index, name, &path);
    if (sprite == nullptr)
        return false;
    const bool loaded = LoadFile(sprite, path, frames, precise, true, false, originX, originY, true);
    SetIdentity(index);
    return loaded;
}

int32_t Sprite_Duplicate(int32_t index)
{
    const CSprite* source = Sprite_Get(index);
    if (source == nullptr)
        return -1;
    const int32_t copyIndex = Grow(true);
    CSprite* copy = s_sprites[size_t(copyIndex)];
    copy->Assign(*source);
    if (copy->m_bitmaps.empty() && copy->ReadBackFrames()) {
        // The copy's frames were read back from the source's (shared) page
        // entries: it gets textures and entries of its own.
        std::vector<TexturePageEntry> old(copy->m_entries.size(), TexturePageEntry());
        for (size_t f = 0; f < old.size(); ++f)
            if (copy->m_entries[f] != nullptr)
                old[f] = *copy->m_entries[f];
        copy->m_entries.clear();
        copy->CreateTextures();
        copy->BuildFrameEntries();
        for (size_t f = 0; f < old.size() && f < copy->m_entries.size(); ++f) {
            const TexturePageEntry* t = &old[f];
            // Frames read back from a scaled-down page keep their drawn size. An
            // entry of width 0, or a crop below its width, counts as unscaled
            // (the division would be by zero, or the size would become 0).
            const int width = t->width;
            const int k = width > 0 ? std::max(1, t->cropWidth / width) : 1;
            TexturePageEntry* e = copy->m_entries[f];
            const int16_t cw = int16_t(e->cropWidth * k);
            const int16_t ch = int16_t(e->cropHeight * k);
            e->cropWidth = cw;
            e->cropHeight = ch;
            e->originalWidth = cw;
            e->originalHeight = ch;
        }
    }
    SetIdentity(copyIndex);
    return copyIndex;
}

bool Sprite_Assign(int32_t destination, int32_t source)
{
    const CSprite* from = Sprite_Get(source);
    if (from == nullptr || destination < 0 || size_t(destination) >= s_sprites.size())
        return false;
    if (s_sprites[size_t(destination)] == nullptr)
        s_sprites[size_t(destination)] = new CSprite();
    s_sprites[size_t(destination)]->Assign(*from);
    SetIdentity(destination);
    return true;
}

bool Sprite_Delete(int32_t index)
{
    if (!Sprite_Exists(index))
        return false;
    CSprite* sprite = s_sprites[size_t(index)];
    sprite->Clear();
    delete sprite;
    s_sprites[size_t(index)] = nullptr;
    ForgetName(index);
    FreeName(index);
    return true;
}

void Sprite_ConnectServices()
{
    g_InstanceServices.spriteFacts = Facts;
    CollisionMaskServices services;
    services.spriteInfo = CollisionInfo;
    services.point = PointTest;
    services.rectangle = RectangleTest;
    services.ellipse = EllipseTest;
    services.line = LineTest;
    services.instances = InstancesTest;
    Motion_SetMaskServices(services);
}
