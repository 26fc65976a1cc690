#pragma once
// Checks of a whole container that no single chunk reader can make: the
// references from one chunk into another, and the header's window size. A
// reference that cannot be resolved refuses the container ("bad game file:
// <chunk> chunk: ..."). Both passes of the runner run these checks, and the
// container writer runs them on what it wrote, so it never writes a container
// that the runner refuses.
//
// Header-only, like GameChunk.h, so that the container tools share it.
//
// GameCheck.h cross-chunk checks run by both passes and by the writer: parents, parent loops,
// sprites and masks (with or without a SPRT chunk), every SPRT record and its frames naming TPAG
// entries, instance objects, room-order entries, window size, TXTR after TPAG.
#include "Files/Run/GameChunk.h"
#include "Files/Sprite/Sprite_Record.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The largest default window side the header may give, in pixels.
constexpr uint32_t kGameWindowMaxSide = 16384;

namespace GameCheckDetail {

// Which slots of a list chunk hold a record.
inline std::vector<bool> Present(const GameChunk* chunk)
{
    std::vector<bool> present;
    if (chunk == nullptr) return present;
    GameDataList list = chunk->ChunkList("list");
    present.resize(list.count);
    for (uint32_t i = 0; i < list.count; ++i) present[i] = GameChunk::Entry(list, i) != 0;
    return present;
}

inline bool Names(const std::vector<bool>& present, int32_t index)
{
    return index >= 0 && uint32_t(index) < present.size() && present[uint32_t(index)];
}

// Every sprite record reads whole, and every frame names an entry of the TPAG
// chunk: only those get their texture ids when TXTR is read.
inline void CheckSprites(const GameChunk& sprites, bool newFormat, const std::vector<uint32_t>& pageEntries)
{
    GameDataList list = sprites.ChunkList("sprite list");
    for (uint32_t i = 0; i < list.count; ++i) {
        const uint32_t at = GameChunk::Entry(list, i);
        if (at == 0) continue;
        const SpriteRecordLayout r = SpriteRecord_Read(sprites, at, i, newFormat);
        for (uint32_t f = 0; f < r.frameCount; ++f) {
            const uint32_t entry = SpriteRecord_Entry(sprites, r, f);
            if (entry != 0 && !std::binary_search(pageEntries.begin(), pageEntries.end(), entry))
                GameData_Fail(sprites.Name(), "texture entry %u of sprite %u (offset %u) is not a TPAG entry", f, i,
                              entry);
        }
    }
}

} // namespace GameCheckDetail

inline void GameCheck_Container(uint8_t* container, uint32_t size)
{
    using namespace GameCheckDetail;
    GameChunk header, objects, sprites, rooms, pages;
    bool hasHeader = false, hasObjects = false, hasSprites = false, hasRooms = false;
    uint32_t texturePageCount = 0;
    bool texturesAfterPages = false;
    g_GameChunkRewritten = GameChunkRewritten{container, 0, 0};
    GameChunk_Walk(container, size, [&](const GameChunk& chunk) {
        if (chunk.length == 0) return;
        switch (chunk.tag) {
        case GameChunk_Tag("CODE"): g_GameChunkRewritten.start = chunk.start, g_GameChunkRewritten.end = chunk.End(); break;
        case GameChunk_Tag("GEN8"):
        case GameChunk_Tag("GEN7"):
        case GameChunk_Tag("GENL"): header = chunk, hasHeader = true; break;
        case GameChunk_Tag("OBJT"): objects = chunk, hasObjects = true; break;
        case GameChunk_Tag("SPRT"): sprites = chunk, hasSprites = true; break;
        case GameChunk_Tag("ROOM"): rooms = chunk, hasRooms = true; break;
        case GameChunk_Tag("TPAG"):
            texturePageCount = chunk.Word(0, "texture page list");
            pages = chunk;
            break;
        case GameChunk_Tag("TXTR"): texturesAfterPages = true; break;
        default: break;
        }
        if (chunk.tag == GameChunk_Tag("TPAG")) texturesAfterPages = false;
    });

    if (hasHeader && *header.Field(1, 1, "format version") >= 8) {
        const uint32_t width = header.Word(60, "window width"), height = header.Word(64, "window height");
        if (width == 0 || height == 0 || width > kGameWindowMaxSide || height > kGameWindowMaxSide)
            GameData_Fail(header.Name(), "window size %u x %u is out of range (1 to %u)", width, height,
                          kGameWindowMaxSide);
    }
    if (texturePageCount != 0 && !texturesAfterPages)
        GameData_Fail("TXTR", "no TXTR chunk follows TPAG: its %u texture page entries name no texture",
                      texturePageCount);

    if (hasSprites) {
        std::vector<uint32_t> pageEntries;
        if (texturePageCount != 0) {
            GameDataList list = pages.ChunkList("texture page list");
            pageEntries.reserve(list.count);
            for (uint32_t i = 0; i < list.count; ++i)
                if (uint32_t at = pages.Record(list, i, kTexturePageEntrySize, "texture page entry")) pageEntries.push_back(at);
            std::sort(pageEntries.begin(), pageEntries.end());
        }
        const bool newFormat = hasHeader && header.Word(44, "major version") >= 2;
        CheckSprites(sprites, newFormat, pageEntries);
    }

    const std::vector<bool> spritePresent = Present(hasSprites ? &sprites : nullptr);
    const std::vector<bool> objectPresent = Present(hasObjects ? &objects : nullptr);
    std::vector<int32_t> parents(objectPresent.size(), -1);
    if (hasObjects) {
        GameDataList list = objects.ChunkList("object list");
        for (uint32_t i = 0; i < list.count; ++i) {
            const uint32_t at = objects.Record(list, i, 32, "object record");
            if (at == 0) continue;
            // Bit 31 of the sprite word is a flag unless bits 28 to 30 are set too.
            uint32_t spriteWord = objects.U32(uint64_t(at) + 4, "object sprite");
            if ((spriteWord & 0x70000000u) == 0) spriteWord &= 0x7FFFFFFFu;
            const int32_t sprite = int32_t(spriteWord);
            const int32_t parent = objects.S32(uint64_t(at) + 24, "object parent");
            const int32_t mask = objects.S32(uint64_t(at) + 28, "object mask");
            // Negative indices mean none; others must name a record (a container
            // without a SPRT chunk has no sprite to name).
            if (sprite >= 0 && !Names(spritePresent, sprite))
                GameData_Fail("OBJT", "object %u has sprite %d, which is not a sprite", i, sprite);
            if (mask >= 0 && !Names(spritePresent, mask))
                GameData_Fail("OBJT", "object %u has mask %d, which is not a sprite", i, mask);
            if (parent >= 0 && !Names(objectPresent, parent))
                GameData_Fail("OBJT", "object %u has parent %d, which is not an object", i, parent);
            parents[i] = parent;
        }
        for (uint32_t i = 0; i < parents.size(); ++i) {
            size_t steps = 0;
            for (int32_t p = parents[i]; p >= 0; p = parents[uint32_t(p)])
                if (uint32_t(p) == i || ++steps > parents.size())
                    GameData_Fail("OBJT", "the parents of object %u form a loop", i);
        }
    }

    // Every room-order entry names a room record.
    const std::vector<bool> roomPresent = Present(hasRooms ? &rooms : nullptr);
    if (hasHeader) {
        const uint32_t at = GameHeader_RoomOrderPosition(*header.Field(1, 1, "format version"));
        const uint32_t count = header.Word(at, "room order count");
        header.Field(uint64_t(at) + 4, uint64_t(count) * 4, "room order");
        for (uint32_t k = 0; k < count; ++k) {
            const int32_t room = int32_t(header.Word(uint64_t(at) + 4 + uint64_t(k) * 4, "room order"));
            if (!Names(roomPresent, room))
                GameData_Fail(header.Name(), "room order entry %d names no room (the game has %zu)", room,
                              roomPresent.size());
        }
    }

    if (hasRooms) {
        GameDataList list = rooms.ChunkList("room list");
        for (uint32_t r = 0; r < list.count; ++r) {
            const uint32_t at = rooms.Record(list, r, 88, "room record");
            if (at == 0) continue;
            const uint32_t instancesAt = rooms.U32(uint64_t(at) + 48, "room instance list");
            if (instancesAt == 0) continue;
            GameDataList instances = rooms.List(instancesAt, "room instance list");
            for (uint32_t k = 0; k < instances.count; ++k) {
                const uint32_t record = rooms.Record(instances, k, 40, "room instance");
                if (record == 0) continue;
                const int32_t object = rooms.S32(uint64_t(record) + 8, "room instance object");
                if (object >= 0 && !Names(objectPresent, object))
                    GameData_Fail("ROOM", "instance %u of room %u names object %d, which is not an object", k, r,
                                  object);
            }
        }
    }
}
