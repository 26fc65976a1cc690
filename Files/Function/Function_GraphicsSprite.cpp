// The sprite, background and text built-ins: each checks that its resource
// exists (a non-fatal report when not), fills in what its short form implies
// (white, the draw alpha, scales 1, the room as the tiling area) and calls the
// sprite, background or text operation. Also the texture queries of sprites,
// backgrounds and fonts.
#include <cmath>
#include <string>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Function/Function_GraphicsHandlers.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/GameData.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_Record.h"
#include "Platform/MemoryManager.h"

namespace {

// The colour the short draw forms hand on. It holds 24 bits and no alpha, because alpha travels as
// a separate argument in these calls.
constexpr uint32_t kWhite = 0xFFFFFF;

// The argument is read as a signed 32-bit number and its bits are kept, so -1 becomes 0xFFFFFFFF
// and not 0xFFFFFF. Nothing is masked off here; the draw operation gets the full 32 bits.
uint32_t ColourArg(RValue* args, int index) { return uint32_t(OBGI32(args, index)); }

// A negative frame stands for the instance's image_index rounded down.
int FrameArg(CInstance* self, RValue* args, int index)
{
    // Without an instance there is no image_index to fall back on, so a negative frame is returned
    // unchanged and the callee has to deal with it.
    const int frame = OBGI32(args, index);
    if (frame >= 0 || !self)
        return frame;
    // Floor comes before the conversion so that negative values round down too: 2.7 gives 2, and
    // -0.5 gives -1 where plain truncation would give 0. The result can therefore still be
    // negative when image_index is.
    return Real_ToInt32Trunc(double(float(std::floor(double(self->imageIndex)))));
}

// The sprite of argument 0, or null after the report.
CSprite* SpriteArg(RValue* args)
{
    // Existence is tested before the fetch, so a bad index ends in the report and not in a lookup.
    // The report is not fatal and control comes back here, which is why callers must stop on null
    // themselves.
    const int index = OBGI32(args, 0);
    if (!Sprite_Exists(index)) {
        RuntimeError_Report("Trying to draw non-existing sprite.", false);
        return nullptr;
    }
    return Sprite_Get(index);
}

// The part and general forms draw bitmap sprites only.
bool RefuseNonBitmap(const CSprite* sprite, const char* name)
{
    // True means refused and already reported, so the caller must skip the draw. The sprite is
    // dereferenced at once and must not be null.
    if (sprite->m_kind == kSpriteKindBitmap)
        return false;
    // The built-in's name is put in front, so "draw_sprite_part" yields "draw_sprite_part: not
    // supported for vector sprites". Every kind other than bitmap and vector gets the skeleton
    // wording. The string stays alive in a local until the report has read it.
    const std::string text = std::string(name) + (sprite->m_kind == kSpriteKindVector
                                                      ? ": not supported for vector sprites"
                                                      : ": not supported for skeleton based sprites");
    RuntimeError_Report(text.c_str(), false);
    return true;
}

// The tiled forms cover the current room.
struct TilingArea {
    // The zeros remain when there is no current room. The tiled draw is still called then, with an
    // area of 0 by 0.
    float width = 0, height = 0;
};
TilingArea RoomArea()
{
    TilingArea area;
    // The size is read afresh for each draw, so a change of room or of its size shows in the next
    // tiled call.
    if (const CRoom* room = Room_Current()) {
        area.width = float(room->width);
        area.height = float(room->height);
    }
    return area;
}

// What a sprite or background draw built-in draws: a sprite's frame or a
// background. Each form reads its own arguments from args[at] on, where the
// sprite forms have their position (after the sprite and the frame) and the
// background forms theirs (after the background).
struct DrawTarget {
    // At most one of the two pointers is set, and every method below takes the background branch
    // when sprite is null. An empty target would thus call through a null background, so handlers
    // test the target before using it.
    CSprite* sprite = nullptr;
    int frame = 0;
    CBackground* background = nullptr;

    // Only the pointers count, not the frame: a target whose sprite was refused is false even
    // though its frame is filled in. Being explicit, it works in an if but does not turn a target
    // into a number by accident.
    explicit operator bool() const { return sprite || background; }
    // x, y
    void Simple(RValue* args, int at) const
    {
        // The value of at is 2 for the sprite forms and 1 for the background forms, so x is
        // args[2] or args[1] and y the one after it. All methods here share this rule; a form with
        // a different layout cannot use them.
        const float x = OBGF(args, at), y = OBGF(args, at + 1);
        if (sprite)
            SpriteDrawSimple(sprite, frame, x, y);
        else
            background->DrawSimple(x, y);
    }
    // x, y, xscale, yscale, angle, colour, alpha
    void Ext(RValue* args, int at) const
    {
        // Seven arguments are read, with alpha last and the colour just before it. For a sprite
        // (at = 2) the angle is args[6], the colour args[7] and alpha args[8].
        const float x = OBGF(args, at), y = OBGF(args, at + 1), xscale = OBGF(args, at + 2),
                    yscale = OBGF(args, at + 3), angle = OBGF(args, at + 4), alpha = OBGF(args, at + 6);
        const uint32_t colour = ColourArg(args, at + 5);
        if (sprite)
            SpriteDraw(sprite, frame, x, y, xscale, yscale, angle, colour, alpha);
        else
            background->DrawExt(x, y, xscale, yscale, angle, colour, alpha);
    }
    // x, y, width, height
    void Stretched(RValue* args, int at, uint32_t colour, float alpha) const
    {
        // Only the rectangle is read here. Colour and alpha are parameters because the short form
        // has no arguments for them; the extended form reads them from at + 4 and at + 5, directly
        // behind the rectangle.
        const float x = OBGF(args, at), y = OBGF(args, at + 1), w = OBGF(args, at + 2), h = OBGF(args, at + 3);
        if (sprite)
            sprite->DrawStretched(frame, x, y, w, h, colour, alpha);
        else
            background->DrawStretched(x, y, w, h, colour, alpha);
    }
    // left, top, width, height, x, y
    void Part(RValue* args, int at, float xscale, float yscale, uint32_t colour, float alpha) const
    {
        // Six arguments are read: the rectangle inside the image first, then the position to draw
        // it at. Scales, colour and alpha, when the form has them, start at at + 6, which is
        // args[8] for sprites and args[7] for backgrounds.
        const float left = OBGF(args, at), top = OBGF(args, at + 1), width = OBGF(args, at + 2),
                    height = OBGF(args, at + 3), x = OBGF(args, at + 4), y = OBGF(args, at + 5);
        if (sprite)
            sprite->DrawPart(frame, left, top, width, height, x, y, xscale, yscale, colour, alpha);
        else
            background->DrawPart(left, top, width, height, x, y, xscale, yscale, colour, alpha);
    }
    // left, top, width, height, x, y, xscale, yscale, angle, four colours, alpha
    void General(RValue* args, int at) const
    {
        // This form has no short version, so all fourteen values come from the arguments: args[2]
        // to args[15] for a sprite, args[1] to args[14] for a background.
        const float left = OBGF(args, at), top = OBGF(args, at + 1), width = OBGF(args, at + 2),
                    height = OBGF(args, at + 3), x = OBGF(args, at + 4), y = OBGF(args, at + 5);
        const float xscale = OBGF(args, at + 6), yscale = OBGF(args, at + 7), angle = OBGF(args, at + 8);
        // The four colours are passed on in argument order; swapping two of them would change
        // which corner gets which colour.
        const uint32_t c1 = ColourArg(args, at + 9), c2 = ColourArg(args, at + 10), c3 = ColourArg(args, at + 11),
                       c4 = ColourArg(args, at + 12);
        const float alpha = OBGF(args, at + 13);
        if (sprite)
            sprite->DrawGeneral(frame, left, top, width, height, x, y, xscale, yscale, angle, c1, c2, c3, c4, alpha);
        else
            background->DrawGeneral(left, top, width, height, x, y, xscale, yscale, angle, c1, c2, c3, c4, alpha);
    }
    // x, y; the tiles cover the current room.
    void Tiled(RValue* args, int at, float xscale, float yscale, uint32_t colour, float alpha) const
    {
        const float x = OBGF(args, at), y = OBGF(args, at + 1);
        // The area starts at 0, 0 and has the room's size, whatever x and y are; those two are
        // handed over separately as the position.
        const TilingArea area = RoomArea();
        if (sprite)
            sprite->DrawTiled(frame, x, y, xscale, yscale, true, true, 0.0f, 0.0f, area.width, area.height, colour,
                              alpha);
        else
            background->DrawTiled(x, y, xscale, yscale, true, true, 0.0f, 0.0f, area.width, area.height, colour,
                                  alpha);
    }
};

// Sprite (argument 0) and frame (argument 1) of the sprite draws; empty after the report.
DrawTarget SpriteTarget(CInstance* self, RValue* args)
{
    DrawTarget target;
    // The frame is worked out even when the sprite turns out to be missing. A negative frame uses
    // the image_index of the calling instance, although the sprite drawn may be a different one
    // from the instance's own.
    target.frame = FrameArg(self, args, 1);
    target.sprite = SpriteArg(args);
    return target;
}

// The same for the part and general forms, which draw bitmap sprites only.
DrawTarget BitmapSpriteTarget(CInstance* self, RValue* args, const char* name)
{
    DrawTarget target = SpriteTarget(self, args);
    // SpriteTarget may already have reported and left the sprite null, so that is tested before
    // the kind is looked at. Clearing the sprite makes the whole target false, since no background
    // is ever set on this path, and the handler then draws nothing.
    if (target.sprite && RefuseNonBitmap(target.sprite, name))
        target.sprite = nullptr;
    return target;
}

// Argument 0 of the background draws: in new-format games a sprite drawn at
// frame 0, otherwise a background; empty after the report.
DrawTarget BackgroundTarget(RValue* args)
{
    // The frame keeps its default of 0 here, because background built-ins have no frame argument.
    DrawTarget target;
    const int index = OBGI32(args, 0);
    // The same index means an entry of the sprite table or of the background table depending on
    // the game format. Scripts call the same built-in in both cases, and the argument positions do
    // not change with it.
    if (g_GameHeader.newFormat)
        target.sprite = Sprite_Exists(index) ? Sprite_Get(index) : nullptr;
    else
        target.background = Background_Exists(index) ? Background_Get(index) : nullptr;
    // Testing the target rather than the index also covers an entry that exists but whose lookup
    // gives null.
    if (!target)
        RuntimeError_Report("Trying to draw non-existing background.", false);
    return target;
}

// Stores a texture value in a result as a pointer-kind value, not as a real.
void SetTexture(RValue& result, int64_t texture)
{
    // The old content has to be released while kind and value still describe it; once v64 is
    // overwritten, whatever it referred to can no longer be found.
    RValue_Release(&result);
    result.v64 = texture;
    result.kind = KIND_PTR;
}

// The text form of any value (strings their own text, whole numbers without
// decimals, other numbers with two), freed with the holder.
class ValueText {
public:
    // The conversion stores the text through the address of m_text, and the holder owns it from
    // then on. The text lives as long as the holder, so a pointer from get must not be kept beyond
    // the handler's scope.
    explicit ValueText(const RValue* value) { Text_FromValue(value, 1024, &m_text); }
    ~ValueText() { MemoryManager::Free(m_text); }
    // Copying is ruled out because two holders of one pointer would both free it.
    ValueText(const ValueText&) = delete;
    ValueText& operator=(const ValueText&) = delete;
    const char* get() const { return m_text; }

private:
    char* m_text = nullptr;
};

} // namespace

// --- Texture queries ----------------------------------------------------------------

namespace {
// The texture-coordinate array of a texture value: eight elements, or the
// first four for fonts. A value that names no entry leaves the result undefined.
void MakeUVArray(RValue& result, int64_t texture, int32_t count)
{
    // The buffer always has room for eight values, whatever count is, so count must not exceed 8.
    // It is not initialised and is read only after the query has succeeded.
    double uvs[8];
    if (TextureHandle_GetUvs(texture, uvs))
        RValue_MakeRealArray(&result, count, uvs);
}
} // namespace

GRAPHICS_HANDLER(F_SpriteGetTexture)
{
    const int index = OBGI32(args, 0);
    const int frame = FrameArg(self, args, 1);
    const CSprite* sprite = Sprite_Get(index);
    // Both the table's answer and the pointer are checked before the sprite is used. On failure
    // the result is left as the caller set it up.
    if (!Sprite_Exists(index) || !sprite) {
        RuntimeError_Report("Trying to get texture from non-existing sprite.", false);
        return;
    }
    if (sprite->m_kind != kSpriteKindBitmap) {
        // A sprite of the wrong kind answers -1 as a real, unlike a missing sprite, which sets no
        // result. A script can tell it from a texture, which comes back as a pointer value.
        RValue_SetReal(&result, -1.0);
        RuntimeError_Report(sprite->m_kind == kSpriteKindVector
                                ? "sprite_get_texture: not supported for vector sprites"
                                : "sprite_get_texture: not supported for skeleton based sprites",
                            false);
        return;
    }
    SetTexture(result, sprite->GetFrameTexture(frame));
}

// Takes the same path as the texture query, but turns the frame's texture into an array of eight
// reals. No refusal sets a result here, not even the one for the sprite's kind.
GRAPHICS_HANDLER(F_SpriteGetUVs)
{
    const int index = OBGI32(args, 0);
    const int frame = FrameArg(self, args, 1);
    const CSprite* sprite = Sprite_Get(index);
    if (!Sprite_Exists(index) || !sprite) {
        RuntimeError_Report("Trying to get texture from non-existing sprite.", false);
        return;
    }
    if (sprite->m_kind != kSpriteKindBitmap) {
        RuntimeError_Report("sprite_get_uvs: not supported for vector sprites", false);
        return;
    }
    MakeUVArray(result, sprite->GetFrameTexture(frame), 8);
}

namespace {
// The background queries read the background table in every game format.
const CBackground* TextureBackground(RValue* args)
{
    const int index = OBGI32(args, 0);
    if (!Background_Exists(index) || !Background_Get(index)) {
        RuntimeError_Report("Trying to get texture from non-existing background.", false);
        return nullptr;
    }
    return Background_Get(index);
}

// Gives null after the report; the two font queries then return without touching their result.
const CFontVL* TextureFont(RValue* args)
{
    const int index = OBGI32(args, 0);
    if (!Font_Exists(index) || !Font_Get(index)) {
        RuntimeError_Report("trying to get texture from non-existing font", false);
        return nullptr;
    }
    return Font_Get(index);
}
} // namespace

GRAPHICS_HANDLER(F_BackgroundGetTexture)
{
    if (const CBackground* background = TextureBackground(args))
        SetTexture(result, background->GetTexture());
}

GRAPHICS_HANDLER(F_BackgroundGetUVs)
{
    if (const CBackground* background = TextureBackground(args))
        MakeUVArray(result, background->GetTexture(), 8);
}

GRAPHICS_HANDLER(F_FontGetTexture)
{
    if (const CFontVL* font = TextureFont(args))
        SetTexture(result, font->GetTexture());
}

// Passes 4, so the array holds only the first half of the eight values that the sprite and
// background queries return.
GRAPHICS_HANDLER(F_FontGetUVs)
{
    if (const CFontVL* font = TextureFont(args))
        MakeUVArray(result, font->GetTexture(), 4);
}

// --- Text ---------------------------------------------------------------------------

GRAPHICS_HANDLER(F_DrawSetFont) { Text_SetFont(OBGI32(args, 0)); }
GRAPHICS_HANDLER(F_DrawSetHAlign) { Text_SetHAlign(OBGI32(args, 0)); }
GRAPHICS_HANDLER(F_DrawSetVAlign) { Text_SetVAlign(OBGI32(args, 0)); }

// Measures without line settings: the two -1 values stand where the Ext form passes its arguments
// 1 and 2. The text holder is a local, so the text stays valid through the measuring call.
GRAPHICS_HANDLER(F_StringWidth)
{
    ArgText text(args, 0);
    RValue_SetReal(&result, double(Text_Width(text.get(), -1, -1)));
}

GRAPHICS_HANDLER(F_StringHeight)
{
    ArgText text(args, 0);
    RValue_SetReal(&result, double(Text_Height(text.get(), -1, -1)));
}

// Arguments 1 and 2 go on as given, so passing -1 for both measures the same as the short form.
GRAPHICS_HANDLER(F_StringWidthExt)
{
    ArgText text(args, 0);
    RValue_SetReal(&result, double(Text_Width(text.get(), OBGI32(args, 1), OBGI32(args, 2))));
}

GRAPHICS_HANDLER(F_StringHeightExt)
{
    ArgText text(args, 0);
    RValue_SetReal(&result, double(Text_Height(text.get(), OBGI32(args, 1), OBGI32(args, 2))));
}

// The text argument may be a value of any kind, which is why it goes through ValueText and not
// ArgText as in the measuring built-ins. The converted text is freed when the handler returns,
// after the draw call.
GRAPHICS_HANDLER(F_DrawText)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1);
    ValueText text(&args[2]);
    Text_Draw(x, y, text.get(), -1, -1);
}

GRAPHICS_HANDLER(F_DrawTextExt)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1);
    ValueText text(&args[2]);
    Text_Draw(x, y, text.get(), OBGI32(args, 3), OBGI32(args, 4));
}

// The three transform numbers follow the text directly, as arguments 3 to 5. In the Ext form two
// line settings come first and push them to 5 to 7.
GRAPHICS_HANDLER(F_DrawTextTransformed)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1);
    ValueText text(&args[2]);
    Text_DrawTransformed(x, y, text.get(), -1, -1, OBGF(args, 3), OBGF(args, 4), OBGF(args, 5));
}

GRAPHICS_HANDLER(F_DrawTextExtTransformed)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1);
    ValueText text(&args[2]);
    Text_DrawTransformed(x, y, text.get(), OBGI32(args, 3), OBGI32(args, 4), OBGF(args, 5), OBGF(args, 6),
                         OBGF(args, 7));
}

// Four colours take arguments 3 to 6 and alpha argument 7. The forms without colours pass neither
// colour nor alpha to the text operation.
GRAPHICS_HANDLER(F_DrawTextColour)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1);
    ValueText text(&args[2]);
    Text_DrawColour(x, y, text.get(), -1, -1, ColourArg(args, 3), ColourArg(args, 4), ColourArg(args, 5),
                    ColourArg(args, 6), OBGF(args, 7));
}

// The transform comes before the colours: arguments 3 to 5, then colours 6 to 9, then alpha 10.
GRAPHICS_HANDLER(F_DrawTextTransformedColour)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1);
    ValueText text(&args[2]);
    Text_DrawTransformedColour(x, y, text.get(), -1, -1, OBGF(args, 3), OBGF(args, 4), OBGF(args, 5),
                               ColourArg(args, 6), ColourArg(args, 7), ColourArg(args, 8), ColourArg(args, 9),
                               OBGF(args, 10));
}

// The two line settings move the colours to 5 to 8 and alpha to 9, two places later than in the
// form without them.
GRAPHICS_HANDLER(F_DrawTextExtColour)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1);
    ValueText text(&args[2]);
    Text_DrawColour(x, y, text.get(), OBGI32(args, 3), OBGI32(args, 4), ColourArg(args, 5), ColourArg(args, 6),
                    ColourArg(args, 7), ColourArg(args, 8), OBGF(args, 9));
}

// The longest text form, with thirteen arguments: position, text, line settings 3 and 4, transform
// 5 to 7, colours 8 to 11, alpha 12. Each shorter form leaves out one of these groups and closes
// the gap, so the indices cannot be copied from one handler to another.
GRAPHICS_HANDLER(F_DrawTextExtTransformedColour)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1);
    ValueText text(&args[2]);
    Text_DrawTransformedColour(x, y, text.get(), OBGI32(args, 3), OBGI32(args, 4), OBGF(args, 5), OBGF(args, 6),
                               OBGF(args, 7), ColourArg(args, 8), ColourArg(args, 9), ColourArg(args, 10),
                               ColourArg(args, 11), OBGF(args, 12));
}

// --- Sprites ------------------------------------------------------------------------

void Instance_DrawSelf(CInstance* self)
{
    // A missing instance and a sprite index without a sprite end in the same report.
    CSprite* sprite = self ? Sprite_Get(self->spriteIndex) : nullptr;
    if (!sprite) {
        RuntimeError_Report("Trying to draw non-existing sprite.", false);
        return;
    }
    // Called from a Draw event, the instance that event draws stays the drawing instance afterwards.
    CInstance* previous = g_DrawingInstance;
    // Must be set before the draw, so that code reached from SpriteDraw sees this instance as the
    // drawing one.
    g_DrawingInstance = self;
    // Floor keeps negative image indexes rounding down, as in FrameArg: -0.25 becomes -1, not 0.
    // All other values come from the instance's own fields, so nothing is taken from script
    // arguments.
    SpriteDraw(sprite, Real_ToInt32Trunc(std::floor(double(self->imageIndex))), self->x, self->y, self->imageXScale,
               self->imageYScale, self->imageAngle, self->imageBlend, self->imageAlpha);
    // Puts back the saved instance and not null. A return added between the two assignments would
    // leave self in place for later drawing.
    g_DrawingInstance = previous;
}

GRAPHICS_HANDLER(F_DrawSelf) { Instance_DrawSelf(self); }

GRAPHICS_HANDLER(F_DrawSprite)
{
    if (const DrawTarget target = SpriteTarget(self, args))
        target.Simple(args, 2);
}

GRAPHICS_HANDLER(F_DrawSpriteExt)
{
    if (const DrawTarget target = SpriteTarget(self, args))
        target.Ext(args, 2);
}

// The frame is passed on as it is: -1 is the last frame.
GRAPHICS_HANDLER(F_DrawSpritePos)
{
    CSprite* sprite = Sprite_Get(OBGI32(args, 0));
    if (!sprite) {
        RuntimeError_Report("Trying to draw non-existing sprite.", false);
        return;
    }
    if (RefuseNonBitmap(sprite, "draw_sprite_pos"))
        return;
    // Arguments 2 to 9 are eight coordinates handed on in order, and argument 10 is alpha. The
    // colour is fixed with all 32 bits set, unlike kWhite, which has the top byte clear.
    sprite->DrawPos(OBGI32(args, 1), OBGF(args, 2), OBGF(args, 3), OBGF(args, 4), OBGF(args, 5), OBGF(args, 6),
                    OBGF(args, 7), OBGF(args, 8), OBGF(args, 9), 0xFFFFFFFFu, OBGF(args, 10));
}

// The draw alpha is read at the moment of the call, so an alpha set earlier by the script applies
// here; the Ext form ignores it and uses its own argument.
GRAPHICS_HANDLER(F_DrawSpriteStretched)
{
    if (const DrawTarget target = SpriteTarget(self, args))
        target.Stretched(args, 2, kWhite, Draw_GetAlpha());
}

// The target reads arguments 2 to 5 as the rectangle, which leaves 6 and 7 for colour and alpha.
GRAPHICS_HANDLER(F_DrawSpriteStretchedExt)
{
    if (const DrawTarget target = SpriteTarget(self, args))
        target.Stretched(args, 2, ColourArg(args, 6), OBGF(args, 7));
}

// The name passed in appears only in the report for a sprite that is not a bitmap; it does not
// choose what is drawn.
GRAPHICS_HANDLER(F_DrawSpritePart)
{
    if (const DrawTarget target = BitmapSpriteTarget(self, args, "draw_sprite_part"))
        target.Part(args, 2, 1.0f, 1.0f, kWhite, Draw_GetAlpha());
}

// Part itself reads arguments 2 to 7, so the extras start at 8: two scales, colour and alpha.
GRAPHICS_HANDLER(F_DrawSpritePartExt)
{
    if (const DrawTarget target = BitmapSpriteTarget(self, args, "draw_sprite_part_ext"))
        target.Part(args, 2, OBGF(args, 8), OBGF(args, 9), ColourArg(args, 10), OBGF(args, 11));
}

GRAPHICS_HANDLER(F_DrawSpriteGeneral)
{
    if (const DrawTarget target = BitmapSpriteTarget(self, args, "draw_sprite_general"))
        target.General(args, 2);
}

GRAPHICS_HANDLER(F_DrawSpriteTiled)
{
    if (const DrawTarget target = SpriteTarget(self, args))
        target.Tiled(args, 2, 1.0f, 1.0f, kWhite, Draw_GetAlpha());
}

// The position takes arguments 2 and 3, then come two scales, colour and alpha in 4 to 7.
GRAPHICS_HANDLER(F_DrawSpriteTiledExt)
{
    if (const DrawTarget target = SpriteTarget(self, args))
        target.Tiled(args, 2, OBGF(args, 4), OBGF(args, 5), ColourArg(args, 6), OBGF(args, 7));
}

// --- Backgrounds --------------------------------------------------------------------

GRAPHICS_HANDLER(F_DrawBackground)
{
    if (const DrawTarget target = BackgroundTarget(args))
        target.Simple(args, 1);
}

// Background forms start reading at 1 because there is no frame argument. Every index is therefore
// one lower than in the matching sprite form, also when the target is really a sprite.
GRAPHICS_HANDLER(F_DrawBackgroundExt)
{
    if (const DrawTarget target = BackgroundTarget(args))
        target.Ext(args, 1);
}

GRAPHICS_HANDLER(F_DrawBackgroundStretched)
{
    if (const DrawTarget target = BackgroundTarget(args))
        target.Stretched(args, 1, kWhite, Draw_GetAlpha());
}

// The rectangle is in arguments 1 to 4, colour and alpha in 5 and 6.
GRAPHICS_HANDLER(F_DrawBackgroundStretchedExt)
{
    if (const DrawTarget target = BackgroundTarget(args))
        target.Stretched(args, 1, ColourArg(args, 5), OBGF(args, 6));
}

GRAPHICS_HANDLER(F_DrawBackgroundPart)
{
    if (const DrawTarget target = BackgroundTarget(args))
        target.Part(args, 1, 1.0f, 1.0f, kWhite, Draw_GetAlpha());
}

// Part reads arguments 1 to 6, so scales, colour and alpha follow in 7 to 10.
GRAPHICS_HANDLER(F_DrawBackgroundPartExt)
{
    if (const DrawTarget target = BackgroundTarget(args))
        target.Part(args, 1, OBGF(args, 7), OBGF(args, 8), ColourArg(args, 9), OBGF(args, 10));
}

GRAPHICS_HANDLER(F_DrawBackgroundGeneral)
{
    if (const DrawTarget target = BackgroundTarget(args))
        target.General(args, 1);
}

GRAPHICS_HANDLER(F_DrawBackgroundTiled)
{
    if (const DrawTarget target = BackgroundTarget(args))
        target.Tiled(args, 1, 1.0f, 1.0f, kWhite, Draw_GetAlpha());
}

// The position is in arguments 1 and 2, the scales in 3 and 4, colour and alpha in 5 and 6.
GRAPHICS_HANDLER(F_DrawBackgroundTiledExt)
{
    if (const DrawTarget target = BackgroundTarget(args))
        target.Tiled(args, 1, OBGF(args, 3), OBGF(args, 4), ColourArg(args, 5), OBGF(args, 6));
}

GRAPHICS_HANDLER(F_ShaderEnableCornerId) { GR_Texture_SetCornerId(OBGB(args, 0)); }

// --- Vector shapes --------------------------------------------------------------------------

GRAPHICS_HANDLER(F_CollisionShape)
{
    // The count is checked before any argument is touched, since the call below reads up to
    // args[8]. With too few arguments the result stays as it was.
    if (!Graphics_HasArguments(argc, 9, "collision_shape"))
        return;
    CSprite* sprite = SpriteArg(args);
    if (sprite == nullptr)
        return;
    const bool hit = sprite->CollisionShape(OBGI32(args, 1), OBGF(args, 2), OBGF(args, 3), OBGF(args, 4),
                                            OBGF(args, 5), OBGF(args, 6), OBGF(args, 7), OBGF(args, 8));
    // Set only when the test really ran; a missing sprite therefore gives no answer rather than
    // false.
    RValue_SetBool(&result, hit);
}

GRAPHICS_HANDLER(F_DrawShape)
{
    // Twelve arguments are needed because the last one read is args[11].
    if (!Graphics_HasArguments(argc, 12, "draw_shape"))
        return;
    CSprite* sprite = SpriteArg(args);
    if (sprite == nullptr)
        return;
    sprite->DrawShape(OBGI32(args, 1), OBGI32(args, 2), OBGI32(args, 3), OBGF(args, 4), OBGF(args, 5), OBGF(args, 6),
                      OBGF(args, 7), OBGF(args, 8), ColourArg(args, 9), ColourArg(args, 10), OBGF(args, 11));
}

GRAPHICS_HANDLER(F_DrawShapeString)
{
    if (!Graphics_HasArguments(argc, 11, "draw_shape_string"))
        return;
    CSprite* sprite = SpriteArg(args);
    if (sprite == nullptr)
        return;
    // The holder must outlive the draw call below, which receives only a pointer to its text.
    ArgText text(args, 2);
    sprite->DrawShapeString(OBGI32(args, 1), text.get());
}
