// The sprite family of the "Resource.." group: queries, creation from files,
// the screen and surfaces, copies, merges, saves, masks and boxes, texture
// prefetch and flush, and the playback speed of new-format games.
#include <cstdint>
#include <algorithm>
#include <memory>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Function/Function_ResourceGroup.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Run/GameData.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// Script-callable functions for sprites: field queries, collision boxes and masks, creation,
// copying, saving, texture prefetch and playback speed, registered by name at the end. A handler
// converts its arguments, finds the sprite by index, turns away kinds of sprite it cannot work on,
// and then changes the sprite or calls the sprite table. Changes to a box, mask or origin are
// followed by Instance_RefreshSpriteBBoxes, so that instances do not keep boxes worked out from
// the old values. Creation handlers accept a short and a long argument list, told apart by argc,
// which must match the counts chosen at registration. Paths that do not write result leave it as
// the caller set it.
#define HANDLER(name)                                                                                             \
    void name(RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other,               \
              [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

CSprite* SpriteArg(RValue* args, int index) { return Sprite_Get(OBGI32(args, index)); }

// False for both vector and skeleton sprites, so a handler guarded by this test turns skeleton
// sprites away too, even where its message speaks of vector sprites.
bool IsBitmap(const CSprite* sprite) { return sprite->m_kind == kSpriteKindBitmap; }

// --- Queries ---------------------------------------------------------------------------------

HANDLER(F_SpriteName) { Resource_SetName(result, Sprite_GetName(OBGI32(args, 0))); }
HANDLER(F_SpriteExists) { RValue_SetReal(&result, Sprite_Exists(OBGI32(args, 0)) ? 1 : 0); }

// A field of the sprite, or -1 when it is missing.
template <class Read>
void SpriteField(RValue& result, RValue* args, Read read)
{
    // The null test is made here once, so the expressions given to SPRITE_QUERY can use the sprite
    // directly. A missing sprite gives -1, including for the 0/1 flags.
    const CSprite* sprite = SpriteArg(args, 0);
    RValue_SetReal(&result, sprite != nullptr ? double(read(sprite)) : -1.0);
}

// The expression must call its sprite s, the parameter of a lambda that captures nothing.
#define SPRITE_QUERY(name, expression) \
    HANDLER(name) { SpriteField(result, args, [](const CSprite* s) { return expression; }); }

// The box queries below index m_bbox in the order left, top, right, bottom, so right is element 2
// and top is element 1.
SPRITE_QUERY(F_SpriteGetNumber, s->m_frameCount)
SPRITE_QUERY(F_SpriteGetWidth, s->m_width)
SPRITE_QUERY(F_SpriteGetHeight, s->m_height)
SPRITE_QUERY(F_SpriteGetTransparent, s->m_transparent ? 1 : 0)
SPRITE_QUERY(F_SpriteGetSmooth, s->m_smooth ? 1 : 0)
SPRITE_QUERY(F_SpriteGetPreload, s->m_preload ? 1 : 0)
SPRITE_QUERY(F_SpriteGetXOffset, s->m_originX)
SPRITE_QUERY(F_SpriteGetYOffset, s->m_originY)
SPRITE_QUERY(F_SpriteGetBBoxMode, s->m_bboxMode)
SPRITE_QUERY(F_SpriteGetBBoxLeft, s->m_bbox[0])
SPRITE_QUERY(F_SpriteGetBBoxRight, s->m_bbox[2])
SPRITE_QUERY(F_SpriteGetBBoxTop, s->m_bbox[1])
SPRITE_QUERY(F_SpriteGetBBoxBottom, s->m_bbox[3])
SPRITE_QUERY(F_SpriteGetPrecise, s->m_precise ? 1 : 0)

// --- Masks, boxes and origin --------------------------------------------------------------

HANDLER(F_SpriteCollisionMask)
{
    const int32_t index = OBGI32(args, 0);
    CSprite* sprite = Sprite_Get(index);
    // A sprite without frames has nothing to build a mask from, so it is passed over like a
    // missing one, without a message.
    if (sprite == nullptr || sprite->m_frameCount <= 0)
        return;
    if (!IsBitmap(sprite)) {
        RuntimeError_Report("sprite_collision_mask: not supported for vector sprites", false);
        return;
    }
    // Any value above 0 counts as on, so 0.3 gives separate masks while 0 and -1 do not.
    const bool separate = OBGR(args, 1) > 0;
    const int32_t boxMode = OBGI32(args, 2);
    // The four box numbers are copied in the order they were passed, arguments 3 to 6, and handed
    // to BuildMask as one array.
    const int32_t box[4] = {OBGI32(args, 3), OBGI32(args, 4), OBGI32(args, 5), OBGI32(args, 6)};
    const int32_t kind = OBGI32(args, 7), tolerance = OBGI32(args, 8);
    // A call to sprite_collision_mask turns precise collision on, whatever the kind and tolerance
    // arguments say.
    sprite->m_precise = true;
    sprite->BuildMask(separate, boxMode, box, kind, tolerance);
    // The box may have changed with the mask.
    Instance_RefreshSpriteBBoxes(index);
}

// Settings this runner has no cache for.
HANDLER(F_ReturnZero) { RValue_SetReal(&result, 0); }

HANDLER(F_SpriteSetOffset)
{
    const int32_t index = OBGI32(args, 0);
    const int32_t x = OBGI32(args, 1), y = OBGI32(args, 2);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr)
        return;
    // The origin moves first; the radius and the instances' boxes are worked out after it, so that
    // both follow the new origin.
    sprite->m_originX = x, sprite->m_originY = y;
    sprite->ComputeBoundingRadius(); // drawing culls by it
    Instance_RefreshSpriteBBoxes(index);
}

HANDLER(F_SpriteSetBBoxMode)
{
    const int32_t index = OBGI32(args, 0), mode = OBGI32(args, 1);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr)
        return;
    sprite->SetBBoxMode(mode);
    // The refresh takes the sprite index, not the pointer, and has to follow the change it is
    // meant to pick up.
    Instance_RefreshSpriteBBoxes(index);
}

HANDLER(F_SpriteSetBBox)
{
    const int32_t index = OBGI32(args, 0);
    const int32_t box[4] = {OBGI32(args, 1), OBGI32(args, 2), OBGI32(args, 3), OBGI32(args, 4)};
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr)
        return;
    // SetBBox runs before the refresh. A missing sprite has already returned, so the refresh is
    // not run for an index that names nothing.
    sprite->SetBBox(box);
    Instance_RefreshSpriteBBoxes(index);
}

HANDLER(F_SpriteSetPrecise)
{
    const int32_t index = OBGI32(args, 0);
    const bool precise = OBGR(args, 1) > 0;
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr)
        return;
    // Only turning precise on is refused, and only for a sprite that is not a bitmap and has no
    // masks. Turning it off goes through for every kind.
    if (precise && !IsBitmap(sprite) && sprite->m_masks.empty()) {
        RuntimeError_Report(
            "sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated",
            false);
        return;
    }
    sprite->SetPrecise(precise);
    Instance_RefreshSpriteBBoxes(index);
}

HANDLER(F_SpriteSetAlphaFromSprite)
{
    CSprite* sprite = SpriteArg(args, 0);
    const CSprite* source = SpriteArg(args, 1);
    // A missing sprite on either side ends the call quietly; the kind tests below need both
    // pointers.
    if (sprite == nullptr || source == nullptr)
        return;
    // The destination is tested before the source, so when neither is a bitmap sprite only the
    // destination is reported.
    if (!IsBitmap(sprite)) {
        RuntimeError_Report(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite",
            false);
        return;
    }
    if (!IsBitmap(source)) {
        RuntimeError_Report("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
                            "transparency from is a vector sprite",
                            false);
        return;
    }
    sprite->SetAlphaFromSprite(*source);
}

// --- Creation -------------------------------------------------------------------------------

// Six arguments: file, frames, remove background, smooth, x and y origin.
// Otherwise: file, frames, precise, transparent, smooth, preload, x and y origin.
HANDLER(F_SpriteAdd)
{
    const ResourceArgs a{argc, args};
    ArgText file(args, 0);
    const int32_t frames = a.Int(1);
    int32_t index;
    // The short form passes precise and preload as off. For example (file, 4, 1, 0, 16, 8) gives
    // four frames, transparent on, smooth off and the origin at 16, 8.
    if (argc == 6)
        index = Sprite_Add(file.get(), frames, false, a.Positive(2), a.Positive(3), false, a.Int(4), a.Int(5));
    else
        index = Sprite_Add(file.get(), frames, a.Positive(2), a.Positive(3), a.Positive(4), a.Positive(5), a.Int(6),
                           a.Int(7));
    RValue_SetReal(&result, index);
}

// Seven arguments: sprite, file, frames, remove background, smooth, x and y
// origin. Nine: sprite, file, frames, precise, transparent, smooth, preload,
// x and y origin. Any other count: -1.
HANDLER(F_SpriteReplace)
{
    const int32_t index = OBGI32(args, 0);
    // Besides a missing sprite, a wrong argument count is turned away here, so the code below has
    // just the two forms to tell apart.
    if (!Sprite_Exists(index) || (argc != 7 && argc != 9)) {
        RValue_SetReal(&result, -1);
        return;
    }
    const ResourceArgs a{argc, args};
    ArgText file(args, 1);
    const int32_t frames = a.Int(2);
    bool ok;
    // The short form passes precise and preload as on, where the short form of sprite_add passes
    // both as off. Arguments sit one later than there because the sprite index comes first.
    if (argc == 7)
        ok = Sprite_Replace(index, file.get(), frames, true, a.Positive(3), a.Positive(4), true, a.Int(5), a.Int(6));
    else
        ok = Sprite_Replace(index, file.get(), frames, a.Positive(3), a.Positive(4), a.Positive(5), a.Positive(6),
                            a.Int(7), a.Int(8));
    // Three answers are possible: 1 for success, 0 when the replace failed, and -1 from the test
    // above when it was not tried.
    RValue_SetReal(&result, ok ? 1 : 0);
}

// The flags of a sprite made from a grabbed bitmap.
struct GrabbedFlags {
    // The structure is filled by position in the handlers below, so the order of these fields must
    // not change without changing each brace list.
    bool precise, transparent, smooth, preload, keepAlpha;
    int32_t originX, originY;
};

// A new sprite (its index the result) made from the bitmap when one came back.
void CreateFromGrab(RValue& result, TBitmap* grabbed, const GrabbedFlags& f)
{
    // The new index becomes the result before the bitmap is tested, so a failed grab still leaves
    // a new, unfilled sprite in the table and returns its index.
    const int32_t index = Sprite_AddNew();
    RValue_SetReal(&result, index);
    // Takes ownership of the raw pointer it was given, so callers pass the grab straight in and
    // must not free it. It is freed after the sprite is made.
    std::unique_ptr<TBitmap> bitmap(grabbed);
    if (bitmap == nullptr)
        return;
    Sprite_Get(index)->CreateFromBitmap(*bitmap, f.precise, f.transparent, f.smooth, f.preload, f.originX,
                                        f.originY, f.keepAlpha);
}

// (x, y, w, h, remove background, smooth, x origin, y origin) with 8 arguments;
// (x, y, w, h, precise, transparent, smooth, preload, x origin, y origin) otherwise.
HANDLER(F_SpriteCreateFromScreen)
{
    const ResourceArgs a{argc, args};
    const int32_t x = a.Int(0), y = a.Int(1), w = a.Int(2), h = a.Int(3);
    GrabbedFlags f;
    if (argc == 8) {
        const bool removeBackground = a.Flag(4);
        // In the short form keepAlpha is the opposite of removing the background: argument 4 as 1
        // gives transparent on and keepAlpha off, and 0 gives the reverse. Precise and preload are
        // on.
        f = {true, removeBackground, a.Flag(5), true, !removeBackground, a.Int(6), a.Int(7)};
    } else {
        // The long form takes its four flags from the script and keeps keepAlpha off, even when
        // transparent is off.
        f = {a.Flag(4), a.Flag(5), a.Flag(6), a.Flag(7), false, a.Int(8), a.Int(9)};
    }
    // The grab reads the frame drawn so far.
    CreateFromGrab(result, GR_D3D_ScreenToBitmap(x, y, w, h), f);
}

// (surface, x, y, w, h, precise, transparent, smooth, preload, x origin, y
// origin) with 11 arguments; (surface, x, y, w, h, remove background, smooth,
// x origin, y origin) otherwise.
HANDLER(F_SpriteCreateFromSurface)
{
    const ResourceArgs a{argc, args};
    const int32_t surface = a.Int(0), x = a.Int(1), y = a.Int(2), w = a.Int(3), h = a.Int(4);
    GrabbedFlags f;
    if (argc == 11) {
        // The long surface form keeps alpha whatever the transparent flag says, unlike the long
        // screen form, where keepAlpha is off.
        f = {a.Flag(5), a.Flag(6), a.Flag(7), a.Flag(8), true, a.Int(9), a.Int(10)};
    } else {
        const bool removeBackground = a.Flag(5);
        // Same rule as the short screen form for background and alpha, but preload is off here and
        // on there.
        f = {true, removeBackground, a.Flag(6), false, !removeBackground, a.Int(7), a.Int(8)};
    }
    CreateFromGrab(result, Surface_GrabBitmap(surface, x, y, w, h), f);
}

// A new frame for an existing bitmap sprite from a grabbed rectangle.
template <bool FromSurface>
HANDLER(F_SpriteAddFrom)
{
    const ResourceArgs a{argc, args};
    // The surface form has the surface at argument 1, which moves the rectangle to arguments 2 to
    // 5; the screen form has it at 1 to 4. The later reads count from this number.
    const int first = FromSurface ? 2 : 1; // the rectangle's first argument
    CSprite* sprite = Sprite_Get(a.Int(0));
    if (sprite == nullptr)
        return;
    if (!IsBitmap(sprite)) {
        RuntimeError_Report(FromSurface ? "sprite_add_from_surface: not supported with vector sprites"
                                        : "sprite_add_from_screen: not supported with vector sprites",
                            false);
        return;
    }
    const int32_t x = a.Int(first), y = a.Int(first + 1), w = a.Int(first + 2), h = a.Int(first + 3);
    // The older registration passes only the sprite, the source and the rectangle, so both flags
    // read as off. The frame is then added without removing the background, and the last flag of
    // AddFrameFromBitmap is on.
    const bool removeBackground = a.Flag(first + 4), smooth = a.Flag(first + 5);
    // The sprite was checked before this, so nothing is grabbed for a missing or unsuitable
    // sprite. A grab that brings nothing back adds no frame.
    std::unique_ptr<TBitmap> bitmap(FromSurface ? Surface_GrabBitmap(a.Int(1), x, y, w, h)
                                                : GR_D3D_ScreenToBitmap(x, y, w, h));
    if (bitmap != nullptr)
        sprite->AddFrameFromBitmap(*bitmap, removeBackground, smooth, !removeBackground);
}

HANDLER(F_SpriteSaveStrip)
{
    CSprite* sprite = SpriteArg(args, 0);
    ArgText file(args, 1);
    if (sprite == nullptr || file.get() == nullptr)
        return;
    if (!IsBitmap(sprite)) {
        RuntimeError_Report("sprite_save_strip: not supported for vector sprites", false);
        return;
    }
    const int frames = sprite->m_frameCount, width = sprite->m_width, height = sprite->m_height;
    if (frames <= 0)
        return;
    // The product is taken in 64 bits because two int values can overflow: 70000 wide by 40000
    // frames is 2,800,000,000, above INT32_MAX. After the test below the casts to int lose
    // nothing.
    const int64_t stripWidth = int64_t(width) * frames;
    if (width <= 0 || height <= 0 || stripWidth > INT32_MAX)
        return;
    // Every frame is checked before the strip is allocated, so the copy loop can use the bitmaps
    // without further tests. One missing frame means no file at all, rather than a strip with a
    // gap.
    for (int f = 0; f < frames; ++f)
        if (size_t(f) >= sprite->m_bitmaps.size() || sprite->m_bitmaps[size_t(f)] == nullptr ||
            !sprite->m_bitmaps[size_t(f)]->IsValid()) {
            dbg_csol->Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
    CBitmap32 strip;
    // The strip starts out filled, so the part of a cell that a smaller frame does not cover keeps
    // this fill value.
    strip.ConstructFilled(int(stripWidth), height, 0xFF000000u);
    if (!strip.IsValid())
        return;
    for (int f = 0; f < frames; ++f) {
        const CBitmap32* frame = sprite->m_bitmaps[size_t(f)];
        // A frame larger than the sprite keeps to its own cell of the strip.
        const int rows = frame->GetHeight() < height ? frame->GetHeight() : height;
        const int columns = frame->GetWidth() < width ? frame->GetWidth() : width;
        for (int row = 0; row < rows; ++row) {
            // The source steps by the frame's own width, which may differ from the sprite's width.
            const uint32_t* from = frame->GetPixels() + size_t(row) * size_t(frame->GetWidth());
            // The target steps by the whole strip, then moves right by one sprite width per frame.
            // With 4 frames 32 wide the strip is 128 wide, and row 1 of frame 2 starts at pixel
            // 128 + 64 = 192.
            uint32_t* to = strip.GetPixels() + size_t(row) * size_t(stripWidth) + size_t(f) * size_t(width);
            // Only columns pixels are copied per row, at most one cell's width, so a wide frame
            // does not spill into the next cell.
            std::copy(from, from + columns, to);
        }
    }
    // The file writer takes a TBitmap's pixels, so the strip is converted first. The converted
    // copy is owned here and freed on return.
    std::unique_ptr<TBitmap> out(strip.CreateTBitmap());
    if (out != nullptr && out->Pixels() != nullptr)
        write_png_file(file.get(), out->Pixels(), int(stripWidth), height);
}

// The older list's alpha forms.
HANDLER(F_SpriteAddAlpha)
{
    ArgText file(args, 0);
    RValue_SetReal(&result, Sprite_AddAlpha(file.get(), OBGI32(args, 1), OBGB(args, 2), OBGB(args, 3),
                                            OBGI32(args, 4), OBGI32(args, 5)));
}

HANDLER(F_SpriteReplaceAlpha)
{
    const int32_t index = OBGI32(args, 0);
    ArgText file(args, 1);
    if (Sprite_Exists(index))
        Sprite_ReplaceAlpha(index, file.get(), OBGI32(args, 2), OBGB(args, 3), OBGB(args, 4), OBGI32(args, 5),
                            OBGI32(args, 6));
    RValue_SetReal(&result, -1);
}

// --- Copies ------------------------------------------------------------------------------------

HANDLER(F_SpriteDelete)
{
    const int32_t index = OBGI32(args, 0);
    // Three answers: -1 for a missing sprite, otherwise 1 or 0 from the delete. No message is
    // given, unlike the background, sound and font deletes, which report a missing index and
    // answer 0.
    RValue_SetReal(&result, Sprite_Exists(index) ? (Sprite_Delete(index) ? 1 : 0) : -1);
}

HANDLER(F_SpriteDuplicate)
{
    const int32_t index = OBGI32(args, 0);
    const CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) {
        RValue_SetReal(&result, -1);
        return;
    }
    // Kinds that cannot be copied are reported, and result is left unwritten; only a missing
    // sprite gets the explicit -1.
    if (sprite->m_kind == kSpriteKindVector) {
        RuntimeError_Report("sprite_duplicate: not supported for vector sprites", false);
        return;
    }
    if (sprite->m_kind == kSpriteKindSkeleton) {
        RuntimeError_Report("sprite_duplicate: not supported for skeleton based sprites", false);
        return;
    }
    RValue_SetReal(&result, Sprite_Duplicate(index));
}

// The tests shared by sprite_assign and sprite_merge, in their order; the
// first that fails is reported. True when both sprites can take part.
bool CopyAllowed(const CSprite* destination, const CSprite* source, const char* missing, const char* name)
{
    // This must come first, because the table below reads the kind through both pointers. The
    // missing text is reported as given, without the function name in front.
    if (destination == nullptr || source == nullptr) {
        RuntimeError_Report(missing, false);
        return false;
    }
    // The order of the rows decides which message appears: for a skeleton destination and a vector
    // source, the vector row of the source matches first.
    const struct {
        const CSprite* sprite;
        int32_t kind;
        const char* text;
    } tests[] = {
        {destination, kSpriteKindVector, "not supported for vector sprites - destination sprite is a vector sprite"},
        {source, kSpriteKindVector, "not supported for vector sprites - source sprite is a vector sprite"},
        {destination, kSpriteKindSkeleton,
         "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {source, kSpriteKindSkeleton, "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    for (const auto& test : tests)
        if (test.sprite->m_kind == test.kind) {
            // The text is joined from the script function's name and the row, for example
            // "sprite_merge: not supported ...". The string lives until the report call has
            // returned.
            const std::string message = std::string(name) + ": " + test.text;
            RuntimeError_Report(message.c_str(), false);
            return false;
        }
    return true;
}

HANDLER(F_SpriteAssign)
{
    const int32_t destination = OBGI32(args, 0), source = OBGI32(args, 1);
    // The check looks the sprites up itself, while the assign works by index, so the pointers are
    // not kept past this call.
    if (!CopyAllowed(Sprite_Get(destination), Sprite_Get(source), "Cannot assign to or from non-existing sprite",
                     "sprite_assign"))
        return;
    // A second, general report for an assign that failed although both sprites passed the tests.
    if (!Sprite_Assign(destination, source))
        RuntimeError_Report("Error assigning a sprite.", false);
}

HANDLER(F_SpriteMerge)
{
    CSprite* destination = SpriteArg(args, 0);
    const CSprite* source = SpriteArg(args, 1);
    // Merge changes the destination in place and takes the source as const. When the check fails
    // it has already reported why, so nothing more is said here.
    if (CopyAllowed(destination, source, "Cannot merge to or from non-existing sprite", "sprite_merge"))
        destination->Merge(*source);
}

HANDLER(F_SpriteSave)
{
    const CSprite* sprite = SpriteArg(args, 0);
    const int32_t frame = OBGI32(args, 1);
    ArgText file(args, 2);
    if (sprite == nullptr)
        return;
    if (!IsBitmap(sprite)) {
        RuntimeError_Report("sprite_save: not supported for vector sprites", false);
        return;
    }
    // The frame number goes on as passed, and a null answer is the sign that no bitmap could be
    // had. The returned bitmap is owned here and freed on return.
    std::unique_ptr<TBitmap> bitmap(sprite->GetFrameBitmap(frame));
    if (bitmap == nullptr) {
        dbg_csol->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    // A file argument without text ends the call quietly here, after the sprite and its bitmap
    // have been checked.
    if (bitmap->Pixels() != nullptr && file.get() != nullptr)
        write_png_file(file.get(), bitmap->Pixels(), bitmap->GetWidth(), bitmap->GetHeight());
}

// --- Prefetch and flush --------------------------------------------------------------------------

// Each frame's texture made on the device ahead of use, or released.
void ForEachFrameTexture(const CSprite* sprite, bool flush)
{
    for (int f = 0; f < sprite->m_frameCount; ++f) {
        // Each frame has its own texture, found through handle and id. A frame without a device
        // texture is skipped and the rest are still handled.
        NativeTexture* native = GR_Texture_GetNative(TextureHandle_TextureId(sprite->GetFrameTexture(f)));
        if (native == nullptr)
            continue;
        if (flush)
            GR_NativeTexture_Flush(native);
        else
            GR_NativeTexture_Prefetch(native);
    }
}

template <bool Flush>
HANDLER(F_SpritePrefetch)
{
    const char* name = Flush ? "sprite_flush" : "sprite_prefetch";
    const int32_t index = OBGI32(args, 0);
    const CSprite* sprite = Sprite_Get(index);
    // Result starts at -1 so that the vector sprite path can simply return. A missing sprite and a
    // finished call both change it to 0.
    RValue_SetReal(&result, -1);
    if (sprite == nullptr) {
        dbg_csol->Output("%s: Sprite id %d not found\n", name, index);
        RValue_SetReal(&result, 0);
        return;
    }
    if (sprite->m_kind == kSpriteKindVector) {
        dbg_csol->Output("%s: not supported for vector sprites (sprite id %d)\n", name, index);
        return;
    }
    // The pending batch may hold draws that use these textures, so it goes out before they are
    // released. A prefetch releases nothing and needs no flush.
    if (Flush)
        GraphicsFlush();
    ForEachFrameTexture(sprite, Flush);
    RValue_SetReal(&result, 0);
}

// One element of sprite_prefetch_multi or sprite_flush_multi; a vector sprite ends the call.
bool PrefetchElement(int32_t index, const char* name, bool flush)
{
    const CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) {
        dbg_csol->Output("%s: Sprite id %d not found\n", name, index);
        // A missing sprite does not stop the walk, so the entries after it are still handled.
        return true;
    }
    if (sprite->m_kind == kSpriteKindVector) {
        dbg_csol->Output("%s: not supported for vector sprites (sprite id %d)\n", name, index);
        // False ends the walk at once. For an array of a bitmap, a vector and another bitmap
        // sprite, the first is handled and the third is not reached.
        return false;
    }
    ForEachFrameTexture(sprite, flush);
    return true;
}

template <bool Flush>
HANDLER(F_SpritePrefetchMulti)
{
    // The element function is told the mode through the walk's flush argument, so the template
    // value is passed on at run time and one PrefetchElement serves both forms.
    Resource_WalkIndexArray(result, args[0], Flush ? "sprite_flush_multi" : "sprite_prefetch_multi", Flush,
                            PrefetchElement);
}

// --- Playback speed (new-format games) -----------------------------------------------------------

HANDLER(F_SpriteSetSpeed)
{
    const int32_t index = OBGI32(args, 0);
    const float speed = OBGF(args, 1);
    const int32_t type = OBGI32(args, 2);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) {
        dbg_csol->Output("Sprite id %d not found\n", index);
        return;
    }
    // Speed and type are stored together, since the getters read them back separately. Both are
    // kept as passed, the speed as a float.
    sprite->m_playbackSpeed = speed;
    sprite->m_playbackSpeedType = type;
}

// True reads the speed type and false the speed; both are widened to double for the result. A
// missing sprite gives a console line and -1.
template <bool Type>
HANDLER(F_SpriteGetSpeed)
{
    const int32_t index = OBGI32(args, 0);
    const CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) {
        dbg_csol->Output("Sprite id %d not found\n", index);
        RValue_SetReal(&result, -1);
        return;
    }
    RValue_SetReal(&result, Type ? double(sprite->m_playbackSpeedType) : double(sprite->m_playbackSpeed));
}

} // namespace

void Sprite_RegisterFunctions()
{
    // Picks argument counts and a few names below. The handlers do not ask for the list again;
    // they go by argc.
    const bool current = Resource_CurrentList();
    Function_Add("sprite_name", F_SpriteName, 1, 1);
    Function_Add("sprite_exists", F_SpriteExists, 1, 1);
    Function_Add("sprite_get_name", F_SpriteName, 1, 1);
    Function_Add("sprite_get_number", F_SpriteGetNumber, 1, 1);
    Function_Add("sprite_get_width", F_SpriteGetWidth, 1, 1);
    Function_Add("sprite_get_height", F_SpriteGetHeight, 1, 1);
    Function_Add("sprite_get_transparent", F_SpriteGetTransparent, 1, 1);
    Function_Add("sprite_get_smooth", F_SpriteGetSmooth, 1, 1);
    Function_Add("sprite_get_preload", F_SpriteGetPreload, 1, 1);
    Function_Add("sprite_get_xoffset", F_SpriteGetXOffset, 1, 1);
    Function_Add("sprite_get_yoffset", F_SpriteGetYOffset, 1, 1);
    Function_Add("sprite_get_bbox_mode", F_SpriteGetBBoxMode, 1, 1);
    Function_Add("sprite_get_bbox_left", F_SpriteGetBBoxLeft, 1, 1);
    Function_Add("sprite_get_bbox_right", F_SpriteGetBBoxRight, 1, 1);
    Function_Add("sprite_get_bbox_top", F_SpriteGetBBoxTop, 1, 1);
    Function_Add("sprite_get_bbox_bottom", F_SpriteGetBBoxBottom, 1, 1);
    Function_Add("sprite_get_precise", F_SpriteGetPrecise, 1, 1);
    Function_Add("sprite_collision_mask", F_SpriteCollisionMask, 9, 1);
    // Settings that do nothing are still registered, so that scripts calling them find the name
    // and get 0. One of them is a font setting.
    Function_Add("sprite_set_cache_size", F_ReturnZero, 2, 1);
    Function_Add("sprite_set_cache_size_ext", F_ReturnZero, 3, 1);
    Function_Add("font_set_cache_size", F_ReturnZero, 2, 1);
    Function_Add("sprite_get_tpe", F_ReturnZero, 2, 1);
    Function_Add("sprite_set_offset", F_SpriteSetOffset, 3, 1);
    Function_Add("sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2, 1);
    Function_Add("sprite_set_bbox", F_SpriteSetBBox, 5, 1);
    Function_Add("sprite_set_precise", F_SpriteSetPrecise, 2, 1);
    Function_Add("sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2, 1);
    Function_Add("sprite_add", F_SpriteAdd, current ? 6 : 8, 1);
    Function_Add("sprite_create_from_screen", F_SpriteCreateFromScreen, current ? 8 : 10, 1);
    // Here the current list is the longer one: seven arguments against five, the two extra being
    // the background and smooth flags that read as off when absent.
    Function_Add("sprite_add_from_screen", F_SpriteAddFrom<false>, current ? 7 : 5, 1);
    Function_Add("sprite_create_from_surface", F_SpriteCreateFromSurface, current ? 9 : 11, 1);
    Function_Add("sprite_add_from_surface", F_SpriteAddFrom<true>, current ? 8 : 6, 1);
    Function_Add("sprite_replace", F_SpriteReplace, current ? 7 : 9, 1);
    // The alpha forms belong to the older list only, and sprite_save_strip to the current one
    // only.
    if (current) {
        Function_Add("sprite_add_sprite", Resource_Unsupported, 1, 1);
        Function_Add("sprite_replace_sprite", Resource_Unsupported, 2, 1);
        Function_Add("sprite_save_strip", F_SpriteSaveStrip, 2, 1);
    } else {
        Function_Add("sprite_add_alpha", F_SpriteAddAlpha, 6, 1);
        Function_Add("sprite_replace_alpha", F_SpriteReplaceAlpha, 7, 1);
    }
    Function_Add("sprite_delete", F_SpriteDelete, 1, 1);
    Function_Add("sprite_duplicate", F_SpriteDuplicate, 1, 1);
    Function_Add("sprite_assign", F_SpriteAssign, 2, 1);
    Function_Add("sprite_merge", F_SpriteMerge, 2, 1);
    Function_Add("sprite_save", F_SpriteSave, 3, 1);
    Function_Add("sprite_prefetch", F_SpritePrefetch<false>, 1, 1);
    Function_Add("sprite_prefetch_multi", F_SpritePrefetchMulti<false>, 1, 1);
    Function_Add("sprite_flush", F_SpritePrefetch<true>, 1, 1);
    Function_Add("sprite_flush_multi", F_SpritePrefetchMulti<true>, 1, 1);
    // This depends on the format flag in the game header, a separate test from the version test
    // behind current.
    if (g_GameHeader.newFormat) {
        Function_Add("sprite_set_speed", F_SpriteSetSpeed, 3, 1);
        Function_Add("sprite_get_speed_type", F_SpriteGetSpeed<true>, 1, 1);
        Function_Add("sprite_get_speed", F_SpriteGetSpeed<false>, 1, 1);
    }
}
