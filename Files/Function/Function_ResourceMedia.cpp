// The background, legacy sound and font families of the "Resource.." group.
#include <cstdint>
#include <memory>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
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
#include "Files/Option/Option_Main.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace {

// Script-callable functions for backgrounds, legacy sounds and fonts: queries, creation,
// replacement, deletion and texture prefetch, bound to their script names by the three
// registration functions at the end. A handler converts what it needs from args, looks the
// resource up by index, calls the table or the object, and writes a number or a name into result.
// Where one handler serves two argument lists it tells them apart by argc, so the counts given at
// registration and the argc tests must change together. The sound handlers also branch on the
// game's audio option. A handler that returns without writing result leaves it as the caller set
// it.
#define HANDLER(name)                                                                                             \
    void name(RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other,               \
              [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

void SetNumber(RValue& result, double value) { RValue_SetReal(&result, value); }

// --- Backgrounds -----------------------------------------------------------------------------

CBackground* BackgroundArg(RValue* args, int index) { return Background_Get(OBGI32(args, index)); }

HANDLER(F_BackgroundName) { Resource_SetName(result, Background_GetName(OBGI32(args, 0))); }
HANDLER(F_BackgroundExists) { SetNumber(result, Background_Exists(OBGI32(args, 0)) ? 1 : 0); }

// A field of the background, or -1 when it is missing.
template <class Read>
void BackgroundField(RValue& result, RValue* args, Read read)
{
    // The lookup happens once here and read runs only on a background that exists, so the
    // expressions given to BACKGROUND_QUERY need no null test.
    const CBackground* background = BackgroundArg(args, 0);
    // The cast lets integer and 0/1 readers share one path. A flag query therefore has three
    // answers: 1, 0, or -1 for a missing background.
    SetNumber(result, background != nullptr ? double(read(background)) : -1.0);
}

// The expression must name its background b, the lambda's parameter. The lambda captures nothing,
// so an expression cannot reach args or result.
#define BACKGROUND_QUERY(name, expression) \
    HANDLER(name) { BackgroundField(result, args, [](const CBackground* b) { return expression; }); }

BACKGROUND_QUERY(F_BackgroundGetWidth, b->GetWidth())
BACKGROUND_QUERY(F_BackgroundGetHeight, b->GetHeight())
BACKGROUND_QUERY(F_BackgroundGetTransparent, b->GetTransparent() ? 1 : 0)
BACKGROUND_QUERY(F_BackgroundGetSmooth, b->GetSmooth() ? 1 : 0)
BACKGROUND_QUERY(F_BackgroundGetPreload, b->GetPreload() ? 1 : 0)

HANDLER(F_BackgroundSetAlphaFromBackground)
{
    CBackground* background = BackgroundArg(args, 0);
    const CBackground* source = BackgroundArg(args, 1);
    // Both backgrounds must exist; otherwise the call does nothing, without a message. Result is
    // not written in either case.
    if (background != nullptr && source != nullptr)
        background->SetAlphaFromBackground(*source);
}

// (width, height, colour) or (width, height, colour, preload).
HANDLER(F_BackgroundCreateColour)
{
    const ResourceArgs a{argc, args};
    const int32_t width = a.Int(0), height = a.Int(1);
    const uint32_t colour = uint32_t(a.Int(2));
    // The fourth argument exists only in the longer form. With three arguments, such as (64, 32,
    // colour), preload is on.
    const bool preload = argc == 4 ? a.Flag(3) : true;
    const int index = Background_AddNew();
    SetNumber(result, index);
    // Background_AddNew hands back an index, not an object, so the new background is fetched by
    // that index before it is filled.
    Background_Get(index)->CreateColour(width, height, colour, preload);
}

// (width, height, colour 1, colour 2, kind) or (..., preload).
HANDLER(F_BackgroundCreateGradient)
{
    const ResourceArgs a{argc, args};
    const int32_t width = a.Int(0), height = a.Int(1);
    const uint32_t colour1 = uint32_t(a.Int(2)), colour2 = uint32_t(a.Int(3));
    const int32_t kind = a.Int(4);
    // The kind is argument 4 in both forms, so only the trailing preload depends on the count: six
    // arguments read it, five turn it on.
    const bool preload = argc == 6 ? a.Flag(5) : true;
    const int index = Background_AddNew();
    SetNumber(result, index);
    Background_Get(index)->CreateGradient(width, height, colour1, colour2, kind, preload);
}

// (x, y, w, h, remove background, smooth) or (x, y, w, h, transparent, smooth,
// preload); with any other count the new background stays empty.
HANDLER(F_BackgroundCreateFromScreen)
{
    const ResourceArgs a{argc, args};
    const int index = Background_AddNew();
    // The index becomes the result before the grab, so a script still gets the new background's
    // index when the grab brings nothing back.
    SetNumber(result, index);
    // The handler owns the grabbed bitmap through the unique_ptr, which frees it on each way out.
    // CreateFromBitmap receives a reference and must not be expected to free it.
    std::unique_ptr<TBitmap> bitmap(GR_D3D_ScreenToBitmap(a.Int(0), a.Int(1), a.Int(2), a.Int(3)));
    if (bitmap == nullptr)
        return;
    const bool transparent = a.Flag(4), smooth = a.Flag(5);
    // The short form derives its last flag from argument 4: (0, 0, 64, 64, 1, 0) passes
    // transparent true, smooth false, preload false and a last flag of false, while a 0 in
    // argument 4 turns the last flag on. The long form takes preload from argument 6 and keeps the
    // last flag off.
    if (argc == 6)
        Background_Get(index)->CreateFromBitmap(*bitmap, transparent, smooth, false, !transparent);
    else if (argc == 7)
        Background_Get(index)->CreateFromBitmap(*bitmap, transparent, smooth, a.Flag(6), false);
}

// (surface, x, y, w, h, transparent, smooth) or (..., preload).
HANDLER(F_BackgroundCreateFromSurface)
{
    const ResourceArgs a{argc, args};
    const int index = Background_AddNew();
    SetNumber(result, index);
    // The surface comes first, so the rectangle is arguments 1 to 4 and the flags start at 5, one
    // later than in the screen version.
    std::unique_ptr<TBitmap> bitmap(Surface_GrabBitmap(a.Int(0), a.Int(1), a.Int(2), a.Int(3), a.Int(4)));
    if (bitmap == nullptr)
        return;
    const bool transparent = a.Flag(5), smooth = a.Flag(6);
    // Seven arguments mean the preload flag was not passed, and it defaults to on. The screen
    // version's short form passes off instead, so the two defaults are not interchangeable.
    const bool preload = argc == 7 ? true : a.Flag(7);
    Background_Get(index)->CreateFromBitmap(*bitmap, transparent, smooth, preload, !transparent);
}

// (file, remove background, smooth) or (..., preload).
HANDLER(F_BackgroundAdd)
{
    const ResourceArgs a{argc, args};
    ArgText file(args, 0);
    // With three arguments there is no args[3] to read; the count test supplies preload as on.
    const bool preload = argc == 3 ? true : a.Flag(3);
    SetNumber(result, Background_Add(file.get(), a.Flag(1), a.Flag(2), preload));
}

HANDLER(F_BackgroundAddAlpha)
{
    ArgText file(args, 0);
    SetNumber(result, Background_AddAlpha(file.get(), OBGB(args, 1)));
}

// (background, file, remove background, smooth) or (..., preload).
HANDLER(F_BackgroundReplace)
{
    const ResourceArgs a{argc, args};
    const int32_t index = a.Int(0);
    ArgText file(args, 1);
    // The existence test comes before the file is handed on: a bad index is reported, gives 0, and
    // never reaches Background_Replace.
    if (!Background_Exists(index)) {
        RuntimeError_Report("Trying to replace non-existing background.", false);
        SetNumber(result, 0);
        return;
    }
    // The background index takes the first place, so each option sits one position later than in
    // background_add, and the long form has five arguments rather than four.
    const bool preload = argc == 5 ? a.Flag(4) : true;
    SetNumber(result, Background_Replace(index, file.get(), a.Flag(2), a.Flag(3), preload) ? 1 : 0);
}

HANDLER(F_BackgroundReplaceAlpha)
{
    const int32_t index = OBGI32(args, 0);
    ArgText file(args, 1);
    const bool preload = OBGB(args, 2);
    // Same guard and same message as background_replace; the two differ in the arguments they read
    // and the table function they call.
    if (!Background_Exists(index)) {
        RuntimeError_Report("Trying to replace non-existing background.", false);
        SetNumber(result, 0);
        return;
    }
    SetNumber(result, Background_ReplaceAlpha(index, file.get(), preload) ? 1 : 0);
}

HANDLER(F_BackgroundDelete)
{
    // The existence test and the delete are passed as function pointers, so the shared helper does
    // the order of test, message and result. A missing index gives 0.
    Resource_DeleteChecked(result, OBGI32(args, 0), Background_Exists, Background_Delete,
                           "Trying to delete non-existing background.");
}

HANDLER(F_BackgroundDuplicate)
{
    const int32_t index = OBGI32(args, 0);
    if (!Background_Exists(index)) {
        RuntimeError_Report("Trying to duplicate non-existing background.", false);
        // The result of a duplicate is an index, not a success flag, so failure is -1 here where
        // replace and delete answer 0.
        SetNumber(result, -1);
        return;
    }
    SetNumber(result, Background_Duplicate(index));
}

HANDLER(F_BackgroundAssign)
{
    // One message covers every way the assign can fail, missing indices included. Result is not
    // written, so a script sees the failure only through the report.
    if (!Background_Assign(OBGI32(args, 0), OBGI32(args, 1)))
        RuntimeError_Report("Error assigning a background.", false);
}

HANDLER(F_BackgroundSave)
{
    const CBackground* background = BackgroundArg(args, 0);
    ArgText file(args, 1);
    // A missing background and a file argument without text end in the same report; past this
    // point both pointers can be used.
    if (background == nullptr || file.get() == nullptr) {
        RuntimeError_Report("Trying to save non-existing background bitmap.", false);
        return;
    }
    const CBitmap32* bitmap = background->GetBitmap();
    // A background without a bitmap gives a null here, so the one test below covers both that case
    // and a failed conversion. The converted copy is owned here and freed on return.
    std::unique_ptr<TBitmap> pixels(bitmap != nullptr ? bitmap->CreateTBitmap() : nullptr);
    if (pixels == nullptr) {
        dbg_csol->Output("background_save() failed - no bitmap data available\n");
        return;
    }
    // The size is taken from the converted bitmap, the same object that supplies the pixels, so
    // the two agree.
    if (pixels->Pixels() != nullptr)
        write_png_file(file.get(), pixels->Pixels(), pixels->GetWidth(), pixels->GetHeight());
}

// The background's one texture made on the device ahead of use, or released.
void PrefetchTexture(const CBackground* background, bool flush)
{
    // The path runs from background to texture handle to texture id to the device's texture. A
    // null at the end means there is nothing to load or release.
    NativeTexture* native = GR_Texture_GetNative(TextureHandle_TextureId(background->GetTexture()));
    if (native == nullptr)
        return;
    if (flush)
        GR_NativeTexture_Flush(native);
    else
        GR_NativeTexture_Prefetch(native);
}

// Flush is fixed at registration: false makes background_prefetch, true makes background_flush. It
// picks both the name in the message and the texture call.
template <bool Flush>
HANDLER(F_BackgroundPrefetch)
{
    const int32_t index = OBGI32(args, 0);
    const CBackground* background = Background_Get(index);
    if (background == nullptr) {
        dbg_csol->Output("%s: Background id %d not found\n", Flush ? "background_flush" : "background_prefetch", index);
    } else {
        // Pending draws may still use the texture, so they are sent out before it is released.
        // PrefetchTexture does not do this itself; its caller has to.
        if (Flush)
            GraphicsFlush();
        PrefetchTexture(background, Flush);
    }
    // Result is 0 whether or not the background was found; a missing one shows only on the debug
    // console.
    SetNumber(result, 0);
}

// One element of the multi forms. It does not flush the batch, because Resource_WalkIndexArray
// does that once for the whole array.
bool PrefetchElement(int32_t index, const char* name, bool flush)
{
    const CBackground* background = Background_Get(index);
    if (background == nullptr)
        dbg_csol->Output("%s: Background id %d not found\n", name, index);
    else
        PrefetchTexture(background, flush);
    // True keeps the walk going, so a missing background costs one console line and the later
    // entries are still handled.
    return true;
}

template <bool Flush>
HANDLER(F_BackgroundPrefetchMulti)
{
    // The argument goes on unconverted because the walk itself checks that it is an array of one
    // row and writes the result.
    Resource_WalkIndexArray(result, args[0], Flush ? "background_flush_multi" : "background_prefetch_multi", Flush,
                            PrefetchElement);
}

// --- Legacy sounds ---------------------------------------------------------------------------
// With the audio engine selected the legacy table is empty: the names and the
// existence test come from the audio engine and the changes do nothing.

bool AudioEngine() { return g_GameOptions.newAudio; }

HANDLER(F_SoundName)
{
    const int32_t index = OBGI32(args, 0);
    // The same index is looked up in one of two separate tables, chosen anew on each call by the
    // game's audio option.
    Resource_SetName(result, AudioEngine() ? Audio_GetName(index) : Sound_GetName(index));
}

HANDLER(F_SoundExists)
{
    const int32_t index = OBGI32(args, 0);
    SetNumber(result, (AudioEngine() ? Audio_Exists(index) : Sound_Exists(index)) ? 1 : 0);
}

HANDLER(F_SoundGetKind)
{
    // There is no test of the audio option: with the legacy table empty the lookup finds nothing
    // and the answer is -1.
    const CSound* sound = Sound_Get(OBGI32(args, 0));
    SetNumber(result, sound ? sound->kind : -1);
}

HANDLER(F_SoundGetPreload)
{
    const CSound* sound = Sound_Get(OBGI32(args, 0));
    // A missing sound reads as 0, the same as a sound with preload off, whereas sound_get_kind
    // marks a missing sound with -1.
    SetNumber(result, sound && sound->preload ? 1 : 0);
}

// Registered twice: false for sound_discard, true for sound_restore. Neither writes a result, and
// a missing sound is passed over without a message.
template <bool Restore>
HANDLER(F_SoundDiscardOrRestore)
{
    if (AudioEngine())
        return;
    CSound* sound = Sound_Get(OBGI32(args, 0));
    if (sound == nullptr)
        return;
    if (Restore)
        sound->Restore();
    else
        sound->Discard();
}

HANDLER(F_SoundAdd)
{
    // The return comes before the arguments are converted, so with the audio engine selected the
    // call neither loads the file nor writes a result.
    if (AudioEngine())
        return;
    ArgText file(args, 0);
    const int32_t kind = OBGI32(args, 1);
    SetNumber(result, Sound_Add(file.get(), kind, OBGB(args, 2)));
}

HANDLER(F_SoundReplace)
{
    if (AudioEngine())
        return;
    const int32_t index = OBGI32(args, 0);
    ArgText file(args, 1);
    const int32_t kind = OBGI32(args, 2);
    const bool preload = OBGB(args, 3);
    // The && stops at a missing index, so Sound_Replace runs only on an existing sound. Missing
    // and failed both give 0, with no message, unlike background_replace.
    SetNumber(result, Sound_Exists(index) && Sound_Replace(index, file.get(), kind, preload) ? 1 : 0);
}

HANDLER(F_SoundDelete)
{
    if (AudioEngine())
        return;
    Resource_DeleteChecked(result, OBGI32(args, 0), Sound_Exists, Sound_Delete, "Trying to delete non-existing sound.");
}

// --- Fonts -----------------------------------------------------------------------------------

CFontVL* FontArg(RValue* args, int index) { return Font_Get(OBGI32(args, index)); }

HANDLER(F_FontName) { Resource_SetName(result, Font_GetName(OBGI32(args, 0))); }
HANDLER(F_FontExists) { SetNumber(result, Font_Exists(OBGI32(args, 0)) ? 1 : 0); }

HANDLER(F_FontGetFontName)
{
    const CFontVL* font = FontArg(args, 0);
    // This name comes from the font object, while font_get_name asks the table by index. A missing
    // font and a font without a name both give an empty string.
    Resource_SetName(result, font != nullptr && font->GetName() != nullptr ? font->GetName() : "");
}

// A field of the font, or the missing value.
template <class Read>
void FontField(RValue& result, RValue* args, double missing, Read read)
{
    // Works like BackgroundField, except that each query picks its own value for a missing font.
    const CFontVL* font = FontArg(args, 0);
    SetNumber(result, font != nullptr ? double(read(font)) : missing);
}

#define FONT_QUERY(name, missing, expression) \
    HANDLER(name) { FontField(result, args, missing, [](const CFontVL* f) { return expression; }); }

// A missing font reads as 0 for size, bold and italic, so those answers do not tell it from a
// plain font; the first and last queries give -1.
FONT_QUERY(F_FontGetSize, 0, f->GetSize())
FONT_QUERY(F_FontGetBold, 0, f->GetBold() ? 1 : 0)
FONT_QUERY(F_FontGetItalic, 0, f->GetItalic() ? 1 : 0)
FONT_QUERY(F_FontGetFirst, -1, f->GetFirst())
FONT_QUERY(F_FontGetLast, -1, f->GetLast())

HANDLER(F_FontAddEnableAA) { g_FontAddAntialias = OBGB(args, 0) ? 1 : 0; }
// The setter above stores the flag as 0 or 1 in a global shared with the font code; this reads it
// back.
HANDLER(F_FontAddGetEnableAA) { SetNumber(result, g_FontAddAntialias != 0 ? 1 : 0); }

HANDLER(F_FontAdd)
{
    ArgText file(args, 0);
    // The anti-alias flag is not among these arguments. It lives in g_FontAddAntialias, set by
    // font_add_enable_aa.
    SetNumber(result, Font_Add(file.get(), OBGI32(args, 1), OBGB(args, 2), OBGB(args, 3), OBGI32(args, 4),
                               OBGI32(args, 5)));
}

HANDLER(F_FontAddSprite)
{
    const int32_t sprite = OBGI32(args, 0), first = OBGI32(args, 1);
    const bool proportional = OBGB(args, 2);
    const int32_t separation = OBGI32(args, 3);
    // The sprite must exist before the font is made; otherwise the call reports it and gives -1,
    // and no font is added.
    if (!Sprite_Exists(sprite)) {
        RuntimeError_Report("Trying to create font from non-existing sprite.", false);
        SetNumber(result, -1);
        return;
    }
    SetNumber(result, Font_AddSprite(sprite, first, proportional, separation));
}

HANDLER(F_FontAddSpriteExt)
{
    const int32_t sprite = OBGI32(args, 0);
    // Here the second argument is a text map of characters, where font_add_sprite takes a first
    // character number. The other three arguments match.
    ArgText map(args, 1);
    const bool proportional = OBGB(args, 2);
    const int32_t separation = OBGI32(args, 3);
    if (!Sprite_Exists(sprite)) {
        RuntimeError_Report("Trying to create font from non-existing sprite.", false);
        SetNumber(result, -1);
        return;
    }
    SetNumber(result, Font_AddSpriteExt(sprite, map.c_str(), proportional, separation));
}

// A missing font is reported and the replace goes on: an empty slot inside the
// table is filled.
template <bool Ext>
HANDLER(F_FontReplaceSprite)
{
    const int32_t font = OBGI32(args, 0), sprite = OBGI32(args, 1);
    if (!Font_Exists(font))
        RuntimeError_Report("Trying to replace non-existing font.", false);
    // A missing sprite ends the call with 0, unlike the missing font above, which is only
    // reported. With both missing, two reports appear.
    if (!Sprite_Exists(sprite)) {
        RuntimeError_Report("Trying to replace font from non-existing sprite.", false);
        SetNumber(result, 0);
        return;
    }
    const bool proportional = OBGB(args, 3);
    const int32_t separation = OBGI32(args, 4);
    bool ok;
    // Argument 2 has a different type in each form: text for the ext form, a number otherwise. It
    // must be converted inside its own branch.
    if (Ext) {
        ArgText map(args, 2);
        ok = Font_ReplaceSpriteExt(font, sprite, map.c_str(), proportional, separation);
    } else {
        ok = Font_ReplaceSprite(font, sprite, OBGI32(args, 2), proportional, separation);
    }
    SetNumber(result, ok ? 1 : 0);
}

HANDLER(F_FontDelete)
{
    Resource_DeleteChecked(result, OBGI32(args, 0), Font_Exists, Font_Delete, "Trying to delete non-existing font.");
}

// The size is kept in the shared built-in globals, not in a font, so it is one setting for the
// whole game.
HANDLER(F_FontSetDynamicTextureSize) { g_BuiltinGlobals.fontTexturePageSize = OBGI32(args, 0); }
HANDLER(F_FontGetDynamicTextureSize) { SetNumber(result, g_BuiltinGlobals.fontTexturePageSize); }

} // namespace

void Background_RegisterFunctions()
{
    // Read once, then used to pick the argument counts below. The names registered in both lists
    // keep the same handlers, which sort out the forms by argc.
    const bool current = Resource_CurrentList();
    Function_Add("background_name", F_BackgroundName, 1, 1);
    Function_Add("background_exists", F_BackgroundExists, 1, 1);
    Function_Add("background_get_name", F_BackgroundName, 1, 1);
    Function_Add("background_get_width", F_BackgroundGetWidth, 1, 1);
    Function_Add("background_get_height", F_BackgroundGetHeight, 1, 1);
    Function_Add("background_get_transparent", F_BackgroundGetTransparent, 1, 1);
    Function_Add("background_get_smooth", F_BackgroundGetSmooth, 1, 1);
    Function_Add("background_get_preload", F_BackgroundGetPreload, 1, 1);
    Function_Add("background_set_alpha_from_background", F_BackgroundSetAlphaFromBackground, 2, 1);
    // Both spellings share one handler. The older list has one argument more, the preload flag;
    // without it the handler turns preload on.
    Function_Add("background_create_color", F_BackgroundCreateColour, current ? 3 : 4, 1);
    Function_Add("background_create_colour", F_BackgroundCreateColour, current ? 3 : 4, 1);
    Function_Add("background_replace", F_BackgroundReplace, current ? 4 : 5, 1);
    Function_Add("background_create_from_screen", F_BackgroundCreateFromScreen, current ? 6 : 7, 1);
    Function_Add("background_create_from_surface", F_BackgroundCreateFromSurface, current ? 7 : 8, 1);
    Function_Add("background_create_gradient", F_BackgroundCreateGradient, current ? 5 : 6, 1);
    Function_Add("background_add", F_BackgroundAdd, current ? 3 : 4, 1);
    // The two lists differ here in names, not just counts: the alpha forms exist only in the older
    // list, and the current one has two names that answer -1.
    if (current) {
        Function_Add("background_add_background", Resource_Unsupported, 1, 1);
        Function_Add("background_replace_background", Resource_Unsupported, 2, 1);
    } else {
        Function_Add("background_add_alpha", F_BackgroundAddAlpha, 2, 1);
        Function_Add("background_replace_alpha", F_BackgroundReplaceAlpha, 3, 1);
    }
    Function_Add("background_delete", F_BackgroundDelete, 1, 1);
    Function_Add("background_duplicate", F_BackgroundDuplicate, 1, 1);
    Function_Add("background_assign", F_BackgroundAssign, 2, 1);
    Function_Add("background_save", F_BackgroundSave, 2, 1);
    Function_Add("background_prefetch", F_BackgroundPrefetch<false>, 1, 1);
    Function_Add("background_prefetch_multi", F_BackgroundPrefetchMulti<false>, 1, 1);
    Function_Add("background_flush", F_BackgroundPrefetch<true>, 1, 1);
    Function_Add("background_flush_multi", F_BackgroundPrefetchMulti<true>, 1, 1);
}

void Sound_RegisterFunctions()
{
    Function_Add("sound_name", F_SoundName, 1, 1);
    Function_Add("sound_exists", F_SoundExists, 1, 1);
    Function_Add("sound_get_name", F_SoundName, 1, 1);
    Function_Add("sound_get_kind", F_SoundGetKind, 1, 1);
    Function_Add("sound_get_preload", F_SoundGetPreload, 1, 1);
    // The template argument decides the action, so swapping false and true here would swap discard
    // and restore.
    Function_Add("sound_discard", F_SoundDiscardOrRestore<false>, 1, 1);
    Function_Add("sound_restore", F_SoundDiscardOrRestore<true>, 1, 1);
    Function_Add("sound_add", F_SoundAdd, 3, 1);
    Function_Add("sound_replace", F_SoundReplace, 4, 1);
    Function_Add("sound_delete", F_SoundDelete, 1, 1);
    Function_Add("audio_delete", F_SoundDelete, 1, 1);
}

void Font_RegisterFunctions()
{
    Function_Add("font_name", F_FontName, 1, 1);
    Function_Add("font_exists", F_FontExists, 1, 1);
    Function_Add("font_get_name", F_FontName, 1, 1);
    Function_Add("font_get_fontname", F_FontGetFontName, 1, 1);
    Function_Add("font_get_size", F_FontGetSize, 1, 1);
    Function_Add("font_get_bold", F_FontGetBold, 1, 1);
    Function_Add("font_get_italic", F_FontGetItalic, 1, 1);
    Function_Add("font_get_first", F_FontGetFirst, 1, 1);
    Function_Add("font_get_last", F_FontGetLast, 1, 1);
    Function_Add("font_add_enable_aa", F_FontAddEnableAA, 1, 1);
    Function_Add("font_add_get_enable_aa", F_FontAddGetEnableAA, 0, 1);
    Function_Add("font_add", F_FontAdd, 6, 1);
    Function_Add("font_add_sprite", F_FontAddSprite, 4, 1);
    Function_Add("font_add_sprite_ext", F_FontAddSpriteExt, 4, 1);
    // Both forms take five arguments; only the meaning of the third differs, as chosen by the
    // template argument.
    Function_Add("font_replace_sprite", F_FontReplaceSprite<false>, 5, 1);
    Function_Add("font_replace_sprite_ext", F_FontReplaceSprite<true>, 5, 1);
    Function_Add("font_delete", F_FontDelete, 1, 1);
    Function_Add("font_set_dynamic_texture_size", F_FontSetDynamicTextureSize, 1, 1);
    Function_Add("font_get_dynamic_texture_size", F_FontGetDynamicTextureSize, 0, 1);
}
