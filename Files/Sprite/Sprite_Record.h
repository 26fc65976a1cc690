#pragma once
// The layout of one SPRT record, read and checked in one place for the sprite
// table, the container checks and the dump tool.
//
// A record is little-endian words: name, width, height, box left, right,
// bottom, top, transparent, smooth, preload, box mode, collision kind, origin
// x, y, then the frame count. A frame count of -1 introduces the extended
// header: a skipped word, the kind (0 bitmap, 1 vector, 2 skeleton) and, in a
// new-format game, the playback speed (float) and its type. A bitmap body is
// (new-format games, while the count is still 0) the frame count, the frames' texture-page
// entry offsets, the stored mask count and the mask bits: each mask is height
// rows of (width + 7) / 8 bytes, the leftmost pixel in bit 7. A vector body is a
// version word, from version 8 on a count and entry offsets, then the vector
// data block; a skeleton body is a skipped word, five words (JSON length,
// atlas length, three atlas-image words) and the texts.
//
// Every count, offset and length is checked against the SPRT chunk (entries
// against the container); a record that fails refuses the container with
// "bad game file: SPRT chunk: ...". Header-only, like GameChunk.h.
#include "Files/Run/GameChunk.h"

constexpr int32_t kSpriteKindBitmap = 0;
constexpr int32_t kSpriteKindVector = 1;
constexpr int32_t kSpriteKindSkeleton = 2;
constexpr uint32_t kSpriteRecordHeaderSize = 60;
constexpr uint32_t kTexturePageEntrySize = 22;

// The JSON and atlas texts of a skeleton record are stored scrambled, each on
// its own, with a running key that starts at kSkeletonTextKey: stored byte =
// byte + k, then k = k * (k + 1), all mod 256. The loader restores them;
// tools/vlpack scrambles with the same helper.
constexpr uint8_t kSkeletonTextKey = 0x5B;
inline void SkeletonText_Scramble(uint8_t* bytes, size_t count, bool restore)
{
    uint8_t k = kSkeletonTextKey;
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = uint8_t(restore ? bytes[i] - k : bytes[i] + k);
        k = uint8_t(k * (k + 1));
    }
}

struct SpriteRecordLayout {
    uint32_t at = 0;       // container offset of the record
    const char* name = nullptr;
    int32_t width = 0, height = 0;
    int32_t boxLeft = 0, boxRight = 0, boxBottom = 0, boxTop = 0;
    bool transparent = false, smooth = false, preload = false;
    int32_t boxMode = 0;
    bool precise = false;
    int32_t originX = 0, originY = 0;
    bool extended = false;
    int32_t kind = kSpriteKindBitmap;
    bool hasPlayback = false; // new-format extended header
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    uint32_t frameCount = 0;  // bitmap: frames; vector: entry count
    uint32_t entriesAt = 0;   // container offset of the entry offsets (frameCount words)
    int32_t maskCount = 0;    // bitmap: stored masks (0 or less: none)
    uint32_t masksAt = 0;     // container offset of the mask bits
    uint64_t maskBytes = 0;   // bytes of one stored mask
    uint32_t bodyAt = 0;      // vector: the data block; skeleton: the five words
    uint32_t bodyEnd = 0;     // end of the chunk: the body's bytes lie in [bodyAt, bodyEnd)
    int32_t vectorVersion = 0;
    uint32_t skeletonWords[5] = {}; // JSON length, atlas length, three atlas-image words
    uint32_t skeletonDataAt = 0;    // the JSON text, then the atlas text and image
};

namespace SpriteRecordDetail {

inline uint32_t Word(const GameChunk& chunk, uint64_t at, uint32_t index, const char* what)
{
    if (at < chunk.start || at + 4 > chunk.End())
        GameData_Fail(chunk.Name(), "%s of sprite %u at offset %llu lies outside the chunk", what, index,
                      (unsigned long long)at);
    return chunk.U32(at, what);
}

// count words from at, inside the chunk.
inline void NeedWords(const GameChunk& chunk, uint64_t at, uint64_t count, uint32_t index, const char* what)
{
    if (at < chunk.start || at > chunk.End() || count > (chunk.End() - at) / 4)
        GameData_Fail(chunk.Name(), "%s of sprite %u (%llu words) runs past the end of the chunk", what, index,
                      (unsigned long long)count);
}

// Each entry offset is 0 (no entry) or leaves a whole entry inside the container.
inline void CheckEntries(const GameChunk& chunk, uint32_t at, uint32_t count, uint32_t index)
{
    for (uint32_t f = 0; f < count; ++f) {
        const uint32_t entry = chunk.U32(uint64_t(at) + uint64_t(f) * 4);
        if (entry != 0 && (entry > chunk.size || kTexturePageEntrySize > chunk.size - entry))
            GameData_Fail(chunk.Name(), "texture entry %u of sprite %u at offset %u lies outside the file", f, index,
                          entry);
    }
}

} // namespace SpriteRecordDetail

// Reads and checks record index of the SPRT chunk at container offset at.
inline SpriteRecordLayout SpriteRecord_Read(const GameChunk& chunk, uint32_t at, uint32_t index, bool newFormat)
{
    using namespace SpriteRecordDetail;
    SpriteRecordLayout r;
    r.at = at;
    NeedWords(chunk, at, kSpriteRecordHeaderSize / 4, index, "the record");
    auto word = [&](uint32_t rel) { return chunk.U32(uint64_t(at) + rel); };
    auto sword = [&](uint32_t rel) { return int32_t(word(rel)); };
    r.name = chunk.NamedString(word(0), "sprite name");
    r.width = sword(4), r.height = sword(8);
    r.boxLeft = sword(12), r.boxRight = sword(16), r.boxBottom = sword(20), r.boxTop = sword(24);
    r.transparent = word(28) != 0, r.smooth = word(32) != 0, r.preload = word(36) != 0;
    r.boxMode = sword(40);
    r.precise = word(44) != 0;
    r.originX = sword(48), r.originY = sword(52);
    const int32_t frames = sword(56);
    uint64_t body = uint64_t(at) + kSpriteRecordHeaderSize;
    if (frames == -1) {
        r.extended = true;
        r.kind = int32_t(Word(chunk, uint64_t(at) + 64, index, "the kind"));
        body = uint64_t(at) + 68;
        if (newFormat) {
            uint32_t speed = Word(chunk, uint64_t(at) + 68, index, "the playback speed");
            std::memcpy(&r.playbackSpeed, &speed, 4);
            r.playbackSpeedType = int32_t(Word(chunk, uint64_t(at) + 72, index, "the playback speed type"));
            r.hasPlayback = true;
            body = uint64_t(at) + 76;
        }
    } else if (frames < 0) {
        GameData_Fail(chunk.Name(), "sprite %u has frame count %d", index, frames);
    } else {
        r.frameCount = uint32_t(frames);
    }
    r.bodyEnd = chunk.End();
    switch (r.kind) {
    case kSpriteKindBitmap: {
        if (r.width < 0 || r.height < 0)
            GameData_Fail(chunk.Name(), "sprite %u has size %d x %d", index, r.width, r.height);
        // New-format records give the count behind the header when word 56 did not.
        if (newFormat && r.frameCount == 0) {
            const int32_t count = int32_t(Word(chunk, body, index, "the frame count"));
            if (count < 0) GameData_Fail(chunk.Name(), "sprite %u has frame count %d", index, count);
            r.frameCount = uint32_t(count);
            body += 4;
        }
        NeedWords(chunk, body, r.frameCount, index, "the frame list");
        r.entriesAt = uint32_t(body);
        CheckEntries(chunk, r.entriesAt, r.frameCount, index);
        body += uint64_t(r.frameCount) * 4;
        r.maskCount = int32_t(Word(chunk, body, index, "the mask count"));
        body += 4;
        r.masksAt = uint32_t(body);
        r.maskBytes = uint64_t((uint32_t(r.width) + 7) / 8) * uint64_t(uint32_t(r.height));
        // Masks of no bytes still count one each, so their number stays bounded by the chunk.
        if (r.maskCount > 0 && uint64_t(r.maskCount) > (chunk.End() - body) / (r.maskBytes ? r.maskBytes : 1))
            GameData_Fail(chunk.Name(), "the %d masks of sprite %u (%d x %d) run past the end of the chunk",
                          r.maskCount, index, r.width, r.height);
        break;
    }
    case kSpriteKindVector: {
        r.vectorVersion = int32_t(Word(chunk, body, index, "the vector version"));
        body += 4;
        if (r.vectorVersion >= 8) {
            r.frameCount = Word(chunk, body, index, "the entry count");
            body += 4;
            NeedWords(chunk, body, r.frameCount, index, "the entry list");
            r.entriesAt = uint32_t(body);
            CheckEntries(chunk, r.entriesAt, r.frameCount, index);
            body += uint64_t(r.frameCount) * 4;
        } else {
            r.frameCount = 0;
        }
        if (body > chunk.End()) GameData_Fail(chunk.Name(), "the vector data of sprite %u lies outside the chunk", index);
        r.bodyAt = uint32_t(body);
        break;
    }
    case kSpriteKindSkeleton: {
        r.frameCount = 0;
        NeedWords(chunk, body + 4, 5, index, "the skeleton header");
        for (uint32_t k = 0; k < 5; ++k) r.skeletonWords[k] = chunk.U32(body + 4 + 4 * uint64_t(k));
        r.bodyAt = uint32_t(body + 4);
        r.skeletonDataAt = uint32_t(body + 24);
        const uint64_t texts = uint64_t(r.skeletonWords[0]) + r.skeletonWords[1] + r.skeletonWords[2];
        if (texts > chunk.End() - r.skeletonDataAt)
            GameData_Fail(chunk.Name(), "the skeleton texts of sprite %u and its image (%llu bytes) run past the end of the chunk",
                          index, (unsigned long long)texts);
        break;
    }
    default: GameData_Fail(chunk.Name(), "sprite %u has kind %d", index, r.kind);
    }
    return r;
}

// The entry offset of frame f (0: none).
inline uint32_t SpriteRecord_Entry(const GameChunk& chunk, const SpriteRecordLayout& r, uint32_t f)
{
    return chunk.U32(uint64_t(r.entriesAt) + uint64_t(f) * 4);
}
