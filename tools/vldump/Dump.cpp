/*
 * Walks a FORM container from front to back and prints its chunks as text. Dump checks the outer
 * length, fills a GameChunk for the chunk at hand and picks a printer by its tag; the printers
 * follow lists of container offsets down to the single records. What they share is one Context,
 * filled from GEN8 and read by later printers to choose between record layouts, so GEN8 has to
 * come before the chunks that depend on it. A failed check throws GameDataError, which ends the
 * walk in Dump and leaves the text printed so far in place.
 */
#include "Dump.h"

#include <cstring>
#include <string>

#include "Files/Run/GameChunk.h"
#include "Files/Sprite/Sprite_Record.h"
#include "GameDescription.h"

namespace vldump {

namespace {

// Values from GEN8 that decide how later chunks are laid out. Both stay 0 until that chunk is
// read, so a chunk placed ahead of it is read with the oldest layouts.
struct Context {
    int formatVersion = 0;
    uint32_t majorVersion = 0;
};

// Null becomes (none) without quotes, which keeps a missing string apart from an empty one, shown
// as "". The test must come first, as std::string cannot be built from null.
std::string Quote(const char* text) { return text ? "\"" + std::string(text) + "\"" : "(none)"; }

// Calls each(index, record offset) for every record of a list of records of
// at least size bytes; a slot with offset 0 is shown as "(empty)" or skipped.
enum class EmptySlots { Skip, Show };
// The index handed on is the slot's place in the list, not a running number. For offsets 100, 0,
// 140 the calls are each(0, 100) and each(2, 140), and with Show the line "[1] (empty)" appears
// between them; with Skip the printed numbers have a gap.
template <class Each>
void EachRecord(const GameChunk& c, const GameDataList& list, uint32_t size, EmptySlots empty, std::ostream& out,
                Each each)
{
    for (uint32_t i = 0; i < list.count; ++i) {
        if (uint32_t at = c.Record(list, i, size))
            each(i, at);
        else if (empty == EmptySlots::Show)
            out << "  [" << i << "] (empty)\n";
    }
}


void DumpHeader(const GameChunk& c, Context& ctx, std::ostream& out)
{
    // The version is the single byte at offset 1, beside the debugger byte at offset 0. It has to
    // be stored before the tests below, which use it to decide which header fields exist.
    ctx.formatVersion = *c.Field(1, 1);
    ctx.majorVersion = c.Word(44);
    out << "  format version " << ctx.formatVersion << ", major version " << ctx.majorVersion
        << ", debugger disabled " << int(*c.Field(0, 1)) << "\n";
    out << "  file name " << Quote(c.String(c.Word(4))) << ", configuration " << Quote(c.String(c.Word(8)))
        << ", game name " << Quote(c.String(c.Word(40))) << "\n";
    out << "  last instance id " << c.Word(12) << ", last tile id " << c.Word(16) << ", game id " << c.Word(20) << "\n";
    if (ctx.formatVersion >= 8)
        out << "  window " << c.Word(60) << "x" << c.Word(64) << ", info flags 0x" << std::hex << c.Word(68) << std::dec
            << "\n";
    if (ctx.formatVersion >= 10) out << "  display name " << Quote(c.String(c.Word(100))) << "\n";
    // The room order has no fixed place: its position depends on the format version. It holds a
    // count word followed by that many room numbers.
    uint32_t at = GameHeader_RoomOrderPosition(ctx.formatVersion);
    uint32_t count = c.Word(at);
    out << "  room order (" << count << "):";
    // The index is widened to 64 bits before it is multiplied, so a huge count cannot wrap the
    // position back to an earlier one. Room 2 is read at at + 12.
    for (uint32_t i = 0; i < count; ++i) out << " " << int32_t(c.Word(at + 4 + uint64_t(i) * 4));
    out << "\n";
}

void DumpOptions(const GameChunk& c, std::ostream& out)
{
    // The sign bit of the first word tells the two layouts apart. A value such as 0x80000000 is
    // negative and means the current one; an old chunk has its full screen value there. The
    // constants' count moves with it, to 0x3c or 0x8c.
    bool current = int32_t(c.Word(0)) < 0;
    uint32_t countAt = current ? 0x3c : 0x8c;
    if (current) {
        // The flags are stored low word first. The high word must be widened before the shift:
        // 0x10 at offset 8 and 0x1 at offset 12 give 0x100000010.
        uint64_t flags = uint64_t(c.Word(8)) | uint64_t(c.Word(12)) << 32;
        out << "  current layout, version " << c.Word(4) << ", flags 0x" << std::hex << flags << std::dec << ", scale "
            << int32_t(c.Word(0x10)) << ", window colour 0x" << std::hex << c.Word(0x14) << std::dec << "\n";
    } else {
        out << "  old layout, full screen " << c.Word(0) << ", new audio " << c.Word(8) << ", scale "
            << int32_t(c.Word(0x14)) << "\n";
    }
    uint32_t count = c.Word(countAt);
    out << "  constants (" << count << "):\n";
    // A constant is a pair of string offsets, name then value, 8 bytes in all. In the current
    // layout constant 1 has its name at 0x3c + 4 + 8 = 0x48 and its value at 0x4c.
    for (uint32_t i = 0; i < count; ++i)
        out << "    " << Quote(c.String(c.Word(countAt + 4 + uint64_t(i) * 8))) << " = "
            << Quote(c.String(c.Word(countAt + 8 + uint64_t(i) * 8))) << "\n";
}

// Bytecode chunks: format 15 and above use the newer layouts.
bool NewerBytecode(const Context& ctx) { return ctx.formatVersion >= 15; }

void DumpCode(const GameChunk& c, const Context& ctx, std::ostream& out)
{
    GameDataList list = c.ChunkList();
    out << "  entries (" << list.count << ")\n";
    // The size of 8 covers the name and length that both layouts have. The further fields, up to
    // offset 20, are touched only for the newer layout.
    EachRecord(c, list, 8, EmptySlots::Skip, out, [&](uint32_t i, uint32_t at) {
        out << "  [" << i << "] " << Quote(c.String(c.U32(at))) << " " << c.U32(uint64_t(at) + 4) << " bytes";
        // The bytecode position is stored relative to its own field at offset 12. A record at 1000
        // holding -400 there has its code at 1000 + 12 - 400 = 612; the sum is done in signed 64
        // bits because the distance can be negative.
        if (NewerBytecode(ctx))
            out << " at " << int64_t(at) + 12 + c.S32(uint64_t(at) + 12) << ", locals " << c.U16(uint64_t(at) + 8)
                << ", argument word 0x" << std::hex << c.U16(uint64_t(at) + 10) << std::dec << ", start "
                << c.S32(uint64_t(at) + 16);
        out << "\n";
    });
}

void DumpVariables(const GameChunk& c, const Context& ctx, std::ostream& out)
{
    // There is no entry count here: entries run on until the chunk ends, and a rest shorter than
    // one entry is ignored. A newer chunk of 52 bytes has 12 bytes of totals and two entries of
    // 20.
    uint64_t rel = 0;
    uint32_t entrySize = 12;
    if (NewerBytecode(ctx)) {
        out << "  globals " << int32_t(c.Word(0)) << ", instance variables " << int32_t(c.Word(4)) << ", locals "
            << int32_t(c.Word(8)) << "\n";
        rel = 12;
        entrySize = 20;
    }
    for (; rel + entrySize <= c.length; rel += entrySize) {
        out << "    " << Quote(c.String(c.Word(rel)));
        // The use count and the first use stand together at the end of an entry. Scope and index
        // come before them in the newer layout, which moves the pair from offset 4 to offset 12.
        uint64_t uses = rel + 4;
        if (NewerBytecode(ctx)) {
            out << " scope " << int32_t(c.Word(rel + 4)) << " index " << int32_t(c.Word(rel + 8));
            uses = rel + 12;
        }
        out << ", " << c.Word(uses) << " uses from " << c.Word(uses + 4) << "\n";
    }
}

void DumpFunctions(const GameChunk& c, const Context& ctx, std::ostream& out)
{
    // Older chunks are filled with 12-byte entries to their end. Newer ones start with a count and
    // have the local names after the entries: with a count of 2 the entries lie at 4 and 16, the
    // number of tables at 28 and the first table at 32.
    uint64_t rel = 0;
    uint64_t end = c.length;
    if (NewerBytecode(ctx)) {
        rel = 4;
        end = 4 + uint64_t(c.Word(0)) * 12;
    }
    for (; rel + 12 <= end; rel += 12)
        out << "    " << Quote(c.String(c.Word(rel))) << ", " << c.Word(rel + 4) << " uses from " << c.Word(rel + 8)
            << "\n";
    if (!NewerBytecode(ctx)) return;
    uint32_t tables = c.Word(end);
    rel = end + 4;
    out << "  local names (" << tables << " codes)\n";
    // Tables differ in length, so the only way to the next is through the one before, with rel
    // carried along. A table has an 8-byte head and 8 bytes per name; one with 3 names takes 32
    // bytes. The first word of a name entry is passed over.
    for (uint32_t i = 0; i < tables; ++i) {
        uint32_t names = c.Word(rel);
        out << "    " << Quote(c.String(c.Word(rel + 4))) << ":";
        rel += 8;
        for (uint32_t j = 0; j < names; ++j, rel += 8) out << " " << Quote(c.String(c.Word(rel + 4)));
        out << "\n";
    }
}

void DumpPaths(const GameChunk& c, std::ostream& out)
{
    GameDataList list = c.ChunkList();
    out << "  paths (" << list.count << ")\n";
    EachRecord(c, list, 20, EmptySlots::Skip, out, [&](uint32_t i, uint32_t at) {
        uint32_t count = c.U32(uint64_t(at) + 16);
        out << "  [" << i << "] " << Quote(c.String(c.U32(at))) << " kind " << c.U32(uint64_t(at) + 4) << " closed "
            << c.U32(uint64_t(at) + 8) << " precision " << c.S32(uint64_t(at) + 12) << ", " << count << " points:";
        // Requests the whole point array at once, so the loop can copy from it without asking
        // again. A point is three floats in 12 bytes, and memcpy is used because the data need not
        // be aligned for float.
        const uint8_t* points = c.Bytes(uint64_t(at) + 20, uint64_t(count) * 12);
        for (uint32_t j = 0; j < count; ++j) {
            float xys[3];
            std::memcpy(xys, points + 12 * j, sizeof xys);
            out << " (" << xys[0] << "," << xys[1] << " speed " << xys[2] << ")";
        }
        out << "\n";
    });
}

void DumpExtensions(const GameChunk& c, std::ostream& out)
{
    GameDataList packages = c.ChunkList();
    out << "  packages (" << packages.count << ")\n";
    EachRecord(c, packages, 16, EmptySlots::Skip, out, [&](uint32_t i, uint32_t at) {
        out << "  [" << i << "] " << Quote(c.String(c.U32(at))) << "\n";
        // The file list is embedded in the package record at offset 12, as the function list is in
        // the file record at offset 16. That is why List gets a position inside the record and not
        // a value read from it.
        EachRecord(c, c.List(uint64_t(at) + 12), 20, EmptySlots::Skip, out, [&](uint32_t, uint32_t f) {
            // The final function's name is stored before the init function's, at offsets 4 and 8,
            // so the two are read in the reverse of the order printed.
            out << "    file " << Quote(c.String(c.U32(f))) << " init " << Quote(c.String(c.U32(f + 8))) << " final "
                << Quote(c.String(c.U32(f + 4))) << "\n";
            EachRecord(c, c.List(uint64_t(f) + 16), 24, EmptySlots::Skip, out, [&](uint32_t, uint32_t fn) {
                out << "      function " << Quote(c.String(c.U32(fn))) << " id " << c.S32(fn + 4) << " external "
                    << Quote(c.String(c.U32(fn + 16))) << " arguments " << c.S32(fn + 20) << "\n";
            });
        });
    });
}

void DumpScripts(const GameChunk& c, std::ostream& out)
{
    EachRecord(c, c.ChunkList(), 8, EmptySlots::Show, out, [&](uint32_t i, uint32_t at) {
        out << "  [" << i << "] " << Quote(c.String(c.U32(at))) << " code " << c.S32(at + 4) << "\n";
    });
}

void DumpObjects(const GameChunk& c, const Context& ctx, std::ostream& out)
{
    EachRecord(c, c.ChunkList(), 32, EmptySlots::Show, out, [&](uint32_t i, uint32_t at) {
        out << "  [" << i << "] " << Quote(c.String(c.U32(at))) << " sprite " << c.S32(at + 4) << " visible "
            << c.U32(at + 8) << " solid " << c.U32(at + 12) << " depth " << c.S32(at + 16) << " persistent "
            << c.U32(at + 20) << " parent " << c.S32(at + 24) << " mask " << c.S32(at + 28) << "\n";
        // The event list follows the physics data, whose size varies. It starts at offset 32 up to
        // format 5, at 68 plus 8 bytes a point for formats 6 to 8, and at 80 plus the points from
        // format 9. In format 9 with 4 points that is 80 + 32 = 112.
        uint64_t events = uint64_t(at) + 32;
        if (ctx.formatVersion > 5) {
            uint32_t points = c.U32(uint64_t(at) + 64);
            out << "    physics " << c.U32(at + 32) << " sensor " << c.U32(at + 36) << " shape " << c.S32(at + 40)
                << " density " << c.F32(at + 44) << " points " << points << "\n";
            events = uint64_t(at) + (ctx.formatVersion >= 9 ? 80 : 68) + uint64_t(points) * 8;
        }
        GameDataList kinds = c.List(events);
        // The outer list has one slot per event kind, and a slot leads to another list and not to
        // a record, hence Entry in place of Record. The kind is the slot number k; names are asked
        // for only from 0 to 14, and beyond that "?" is printed.
        for (uint32_t k = 0; k < kinds.count; ++k) {
            EachRecord(c, c.List(GameChunk::Entry(kinds, k)), 8, EmptySlots::Skip, out, [&](uint32_t, uint32_t ev) {
                GameDataList actions = c.List(uint64_t(ev) + 4);
                out << "    event " << (k < 15 ? vlpack::EventKindName(int(k)) : "?") << " " << c.S32(ev);
                // Only the first action is looked at; its code number is the last word of the
                // 36-byte record. An event without actions gets no code.
                if (actions.count > 0) out << " code " << c.S32(uint64_t(c.Record(actions, 0, 36)) + 32);
                out << "\n";
            });
        }
    });
}

void DumpRooms(const GameChunk& c, std::ostream& out)
{
    EachRecord(c, c.ChunkList(), 88, EmptySlots::Show, out, [&](uint32_t i, uint32_t at) {
        out << "  [" << i << "] " << Quote(c.String(c.U32(at))) << " caption " << Quote(c.String(c.U32(at + 4)))
            << " " << c.S32(at + 8) << "x" << c.S32(at + 12) << " speed " << c.S32(at + 16) << " persistent "
            << c.U32(at + 20) << " colour 0x" << std::hex << c.U32(at + 24) << std::dec << " creation code "
            << c.S32(at + 32) << " physics " << c.U32(at + 56) << "\n";
        // The words at 40, 44, 48 and 52 are container offsets of the room's lists of backgrounds,
        // views, instances and tiles. A 0 means that the room has no such list, so it must be
        // tested before List is called.
        if (uint32_t b = c.U32(at + 40)) {
            GameDataList bl = c.List(b);
            for (uint32_t j = 0; j < bl.count; ++j) {
                uint32_t r = c.Record(bl, j, 40);
                // Slots whose first word is 0 are left out, yet j still counts them, so the
                // printed number is the slot's own. The test of r has to come first, as offset 0
                // is no record.
                if (r != 0 && c.U32(r) != 0)
                    out << "    background " << j << ": index " << c.S32(r + 8) << " at " << c.S32(r + 12) << ","
                        << c.S32(r + 16) << "\n";
            }
        }
        if (uint32_t v = c.U32(at + 44)) {
            GameDataList vl = c.List(v);
            for (uint32_t j = 0; j < vl.count; ++j) {
                uint32_t r = c.Record(vl, j, 56);
                if (r != 0 && c.U32(r) != 0)
                    out << "    view " << j << ": " << c.S32(r + 4) << "," << c.S32(r + 8) << " " << c.S32(r + 12) << "x"
                        << c.S32(r + 16) << " follow " << c.S32(r + 52) << "\n";
            }
        }
        if (uint32_t n = c.U32(at + 48)) {
            EachRecord(c, c.List(n), 40, EmptySlots::Skip, out, [&](uint32_t, uint32_t r) {
                out << "    instance " << c.S32(r + 12) << ": object " << c.S32(r + 8) << " at " << c.S32(r) << ","
                    << c.S32(r + 4) << " creation code " << c.S32(r + 16) << " scale " << c.F32(r + 20) << ","
                    << c.F32(r + 24) << " rotation " << c.F32(r + 32) << "\n";
            });
        }
        if (uint32_t t = c.U32(at + 52)) {
            EachRecord(c, c.List(t), 48, EmptySlots::Skip, out, [&](uint32_t, uint32_t r) {
                out << "    tile " << c.S32(r + 32) << ": background " << c.S32(r + 8) << " at " << c.S32(r) << ","
                    << c.S32(r + 4) << " depth " << c.S32(r + 28) << "\n";
            });
        }
    });
}

// One texture-page entry (22 bytes) at a container offset: its place on the page.
std::string PageEntry(const GameChunk& c, uint32_t at)
{
    // Offset 0 stands for no entry, as in the record lists.
    if (at == 0) return "(none)";
    // The returned pointer is not needed: the call has the full 22 bytes checked in one go, under
    // a name that can appear in the failure message.
    c.Bytes(at, 22, "texture-page entry");
    // The texture number is signed, so a stored 0xFFFF is printed as -1 and not as 65535.
    return std::to_string(c.U16(at)) + "," + std::to_string(c.U16(at + 2)) + " " + std::to_string(c.U16(at + 4)) + "x" +
           std::to_string(c.U16(at + 6)) + " texture " + std::to_string(int16_t(c.U16(at + 20)));
}

void DumpSprites(const GameChunk& c, const Context& ctx, std::ostream& out)
{
    // Indexed by the sprite's kind, so the order must match the kSpriteKind values.
    static const char* const kKinds[] = {"bitmap", "vector", "skeleton"};
    EachRecord(c, c.ChunkList(), 4, EmptySlots::Show, out, [&](uint32_t i, uint32_t at) {
        // EachRecord asks for just 4 bytes because the length of a sprite record varies;
        // SpriteRecord_Read works out the rest, with the major version selecting the layout.
        const SpriteRecordLayout r = SpriteRecord_Read(c, at, i, ctx.majorVersion >= 2);
        out << "  [" << i << "] " << Quote(r.name) << " " << r.width << "x" << r.height << " origin " << r.originX << ","
            << r.originY << " box mode " << r.boxMode << " precise " << r.precise;
        if (r.extended) out << " kind " << r.kind;
        out << " frames " << (r.kind == kSpriteKindSkeleton ? 0 : r.frameCount) << "\n";
        for (uint32_t f = 0; f < r.frameCount; ++f)
            out << "    frame " << f << ": " << PageEntry(c, SpriteRecord_Entry(c, r, f)) << "\n";
        if (r.kind == kSpriteKindBitmap && r.maskCount > 0)
            out << "    masks " << r.maskCount << " of " << r.maskBytes << " bytes\n";
        if (r.kind == kSpriteKindVector)
            out << "    " << kKinds[r.kind] << " data version " << r.vectorVersion << ", " << (r.bodyEnd - r.bodyAt)
                << " bytes to the end of the chunk\n";
        if (r.kind == kSpriteKindSkeleton)
            out << "    " << kKinds[r.kind] << " JSON " << r.skeletonWords[0] << " bytes, atlas " << r.skeletonWords[1]
                << " bytes\n";
    });
}

void DumpBackgrounds(const GameChunk& c, const Context& ctx, std::ostream& out)
{
    EachRecord(c, c.ChunkList(), 20, EmptySlots::Show, out, [&](uint32_t i, uint32_t at) {
        out << "  [" << i << "] " << Quote(c.String(c.U32(at))) << " transparent " << c.U32(at + 4) << " smooth "
            << c.U32(at + 8) << " preload " << c.U32(at + 12);
        // The size is not in the background record. It comes from the page entry, offsets 16 and
        // 18, the same two fields that DumpTexturePages prints as "full".
        if (uint32_t entry = c.U32(at + 16))
            out << " entry @" << entry << " " << int16_t(c.U16(entry + 16)) << "x" << int16_t(c.U16(entry + 18));
        else
            out << " no image";
        // The major version is tested first because the word at 20 lies beyond the 20 bytes asked
        // for above. The seven words run from 24 to 48; the one at 52 is left out before 56 and
        // 60.
        if (ctx.majorVersion >= 2 && c.U32(at + 20) >= 2) {
            out << " tile set";
            for (uint32_t k = 0; k < 7; ++k) out << " " << c.S32(at + 24 + 4 * k);
            out << " " << c.S32(at + 56) << " " << c.S32(at + 60);
        }
        out << "\n";
    });
}

// Font records with their glyphs, then the character map where it differs
// from the index itself.
void DumpFonts(const GameChunk& c, std::ostream& out)
{
    EachRecord(c, c.ChunkList(), 44, EmptySlots::Show, out, [&](uint32_t i, uint32_t at) {
        float scaleX, scaleY;
        std::memcpy(&scaleX, c.Bytes(at + 32, 4), 4);
        std::memcpy(&scaleY, c.Bytes(at + 36, 4), 4);
        uint32_t entry = c.U32(at + 28);
        out << "  [" << i << "] " << Quote(c.String(c.U32(at))) << " face " << Quote(c.String(c.U32(at + 4)))
            << " size " << int32_t(c.U32(at + 8)) << " bold " << (c.U32(at + 12) != 0) << " italic "
            << (c.U32(at + 16) != 0) << " range " << c.U16(at + 20) << ".." << c.U32(at + 24) << " charset "
            << int(*c.Bytes(at + 22, 1)) << " antialias " << int(*c.Bytes(at + 23, 1)) << " scale " << scaleX << ","
            << scaleY << " page " << PageEntry(c, entry) << "\n";
        // The glyph list is embedded at the end of the 44-byte font record, so its own position is
        // passed on.
        GameDataList glyphs = c.List(at + 40, "font glyph list");
        for (uint32_t g = 0; g < glyphs.count; ++g) {
            uint32_t ga = c.Record(glyphs, g, 16, "font glyph");
            if (ga == 0) {
                out << "    glyph (missing)\n";
                continue;
            }
            // The number of kerning pairs; they follow the 16 fixed bytes, 4 bytes each: a
            // character code and a signed distance. Pair 1 is read at offsets 20 and 22.
            uint16_t k = c.U16(ga + 14);
            out << "    glyph " << c.U16(ga) << " at " << int16_t(c.U16(ga + 2)) << "," << int16_t(c.U16(ga + 4)) << " "
                << int16_t(c.U16(ga + 6)) << "x" << int16_t(c.U16(ga + 8)) << " shift " << int16_t(c.U16(ga + 10))
                << " offset " << int16_t(c.U16(ga + 12));
            for (uint32_t p = 0; p < k; ++p)
                out << " kern " << c.U16(ga + 16 + p * 4) << ":" << int16_t(c.U16(ga + 18 + p * 4));
            out << "\n";
        }
    });
    // The map is the last 512 bytes of the chunk, 256 entries of 2 bytes. A shorter chunk cannot
    // hold it, and the subtraction below would reach back before the chunk.
    if (c.length < 512) {
        out << "  no character map\n";
        return;
    }
    out << "  character map:";
    bool identity = true;
    for (uint32_t k = 0; k < 256; ++k) {
        uint16_t code = c.U16(uint64_t(c.End()) - 512 + k * 2);
        // Only entries that differ from their index are printed: entry 65 holding 97 gives
        // "65->97". If none differs, a closing note says so.
        if (code != k) {
            out << " " << k << "->" << code;
            identity = false;
        }
    }
    out << (identity ? " each index itself\n" : "\n");
}

void DumpSounds(const GameChunk& c, std::ostream& out)
{
    EachRecord(c, c.ChunkList(), 36, EmptySlots::Show, out, [&](uint32_t i, uint32_t at) {
        float volume;
        // Copied as raw bytes, since the volume is a float stored at a position that need not be
        // aligned.
        std::memcpy(&volume, c.Bytes(at + 20, 4), 4);
        out << "  [" << i << "] " << Quote(c.String(c.U32(at))) << " flags " << c.U32(at + 4) << " file "
            << Quote(c.String(c.U32(at + 12))) << " volume " << volume << " group " << int32_t(c.U32(at + 28))
            << " audio " << int32_t(c.U32(at + 32)) << "\n";
    });
}

void DumpAudio(const GameChunk& c, std::ostream& out)
{
    EachRecord(c, c.ChunkList(), 4, EmptySlots::Show, out, [&](uint32_t i, uint32_t at) {
        uint32_t length = c.U32(at);
        // Asks for the data by the stored length before its start is compared. The test for at
        // least 4 bytes must precede memcmp, or a very short sound would be read past its end.
        const uint8_t* bytes = c.Bytes(uint64_t(at) + 4, length, "audio data");
        out << "  [" << i << "] " << length << " bytes" << (length >= 4 && std::memcmp(bytes, "RIFF", 4) == 0 ? " RIFF" : "")
            << "\n";
    });
}

void DumpTexturePages(const GameChunk& c, std::ostream& out)
{
    EachRecord(c, c.ChunkList(), 22, EmptySlots::Skip, out, [&](uint32_t i, uint32_t at) {
        out << "  [" << i << "] " << c.U16(at) << "," << c.U16(at + 2) << " " << c.U16(at + 4) << "x" << c.U16(at + 6)
            << " full " << c.U16(at + 16) << "x" << c.U16(at + 18) << " texture " << int16_t(c.U16(at + 20)) << "\n";
    });
}

void DumpTextures(const GameChunk& c, const Context& ctx, std::ostream& out)
{
    GameDataList list = c.ChunkList();
    // The image offset sits one word further on from major version 2, so the record must have 12
    // bytes there and 8 before.
    uint32_t imageField = ctx.majorVersion >= 2 ? 8 : 4;
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t at = c.Record(list, i, imageField + 4);
        if (at == 0) continue;
        uint32_t image = c.U32(at + imageField);
        // Image sizes are not stored: an image reaches to the start of the next one, and the last
        // to the end of the chunk. With images at 5000 and 7400 and the chunk ending at 9000 the
        // sizes are 2400 and 1600. This relies on images lying in list order.
        uint32_t end = c.End();
        if (i + 1 < list.count) end = c.U32(uint64_t(c.Record(list, i + 1, imageField + 4)) + imageField);
        // Must come before the subtraction below, which would wrap to a huge size if the image
        // began after its end. An image of 0 bytes passes.
        if (image > end || end > c.End()) GameData_Fail(c.Name(), "texture image %u lies outside its bounds", i);
        out << "  [" << i << "] flags " << c.U32(at) << " image at " << image << ", " << (end - image) << " bytes\n";
    }
}

void DumpStrings(const GameChunk& c, std::ostream& out)
{
    GameDataList list = c.ChunkList();
    for (uint32_t i = 0; i < list.count; ++i) {
        // An entry points at a 4-byte word in front of the characters, which is stepped over. Name
        // fields in other chunks are given to String as they are, without this step.
        uint32_t at = GameChunk::Entry(list, i);
        out << "  [" << i << "] " << Quote(at ? c.String(at + 4) : nullptr) << "\n";
    }
}

} // namespace

bool Dump(std::vector<uint8_t> container, std::ostream& out)
{
    Context ctx;
    try {
        // Has to come first: both the length word at offset 4 and the later size() - 8 need at
        // least 8 bytes.
        if (container.size() < 8) GameData_Fail("FORM", "file of %zu bytes is too short", container.size());
        uint32_t length;
        std::memcpy(&length, container.data() + 4, 4);
        out << "FORM " << length << " bytes of chunks\n";
        // The stored length leaves out the 8-byte header, so a file of 1008 bytes must say 1000.
        if (length != container.size() - 8)
            GameData_Fail("FORM", "length %u does not match the file size %zu", length, container.size());
        uint64_t pos = 8;
        while (pos < container.size()) {
            if (container.size() - pos < 8) GameData_Fail("FORM", "chunk header at offset %llu is cut off", (unsigned long long)pos);
            GameChunk c;
            c.base = container.data();
            c.size = uint32_t(container.size());
            std::memcpy(&c.tag, c.base + pos, 4);
            std::memcpy(&c.length, c.base + pos + 4, 4);
            c.start = uint32_t(pos + 8);
            // Compares with the bytes that are left instead of adding start and length, a sum that
            // could wrap in 32 bits. The header check above ensures that start is not past the
            // end.
            if (c.length > c.size - c.start) GameData_Fail(c.Name(), "length %u runs past the end of the file", c.length);
            out << c.Name() << " (" << c.length << " bytes at " << c.start << ")\n";
            // Moved on before the chunk is printed, so that empty and unknown chunks are passed
            // over as well.
            pos = uint64_t(c.start) + c.length;
            // An empty chunk has no count or header word to read, so only its heading is printed.
            if (c.length == 0) continue;
            switch (c.tag) {
            case GameChunk_Tag("GEN8"): DumpHeader(c, ctx, out); break;
            case GameChunk_Tag("OPTN"): DumpOptions(c, out); break;
            case GameChunk_Tag("EXTN"): DumpExtensions(c, out); break;
            case GameChunk_Tag("SCPT"): DumpScripts(c, out); break;
            case GameChunk_Tag("GLOB"): {
                // Here the list entries are the code numbers themselves and not offsets of
                // records, so they are printed without being followed.
                GameDataList list = c.ChunkList();
                out << "  codes:";
                for (uint32_t i = 0; i < list.count; ++i) out << " " << int32_t(GameChunk::Entry(list, i));
                out << "\n";
                break;
            }
            case GameChunk_Tag("OBJT"): DumpObjects(c, ctx, out); break;
            case GameChunk_Tag("ROOM"): DumpRooms(c, out); break;
            case GameChunk_Tag("SPRT"): DumpSprites(c, ctx, out); break;
            case GameChunk_Tag("BGND"): DumpBackgrounds(c, ctx, out); break;
            case GameChunk_Tag("SOND"): DumpSounds(c, out); break;
            case GameChunk_Tag("FONT"): DumpFonts(c, out); break;
            case GameChunk_Tag("AUDO"): DumpAudio(c, out); break;
            case GameChunk_Tag("TPAG"): DumpTexturePages(c, out); break;
            case GameChunk_Tag("TXTR"): DumpTextures(c, ctx, out); break;
            case GameChunk_Tag("STRG"): DumpStrings(c, out); break;
            case GameChunk_Tag("PATH"): DumpPaths(c, out); break;
            case GameChunk_Tag("CODE"): DumpCode(c, ctx, out); break;
            case GameChunk_Tag("VARI"): DumpVariables(c, ctx, out); break;
            case GameChunk_Tag("FUNC"): DumpFunctions(c, ctx, out); break;
            // A chunk with an unknown tag is no error; its heading line is all that is shown.
            default: break;
            }
        }
    } catch (const GameDataError& e) {
        out << e.what() << "\n";
        return false;
    }
    return true;
}

} // namespace vldump
