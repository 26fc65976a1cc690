// The skeleton built-ins of the graphics group: the self instance's skeleton
// (tracks, mixes, frames, skins, attachments, bones, bounds), skeleton sprites
// drawn posed freely, and their animation, skin and slot lists. The skeleton
// runtime and its states are Files/Animation/SkeletonAnimation_Class.
#include <cmath>
#include <string>
#include <vector>

#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Function/Function_GraphicsHandlers.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_DsTables.h"

namespace {

// Turns script arguments into calls on a skeleton state or a skeleton sprite and writes the
// outcome to the result. Built-ins about the calling instance get its state through this lookup,
// while list and drawing built-ins get a sprite from the index in argument 0. Either lookup can
// give null, so callers test it before use. Many handlers store their failure value first, so that
// an early return leaves a defined result behind.
CSkeletonInstance* SelfSkeleton(CInstance* self) { return Skeleton_InstanceOf(self); }

// Callers pass temporaries, so the character pointer handed on is good only until this call
// returns.
void SetString(RValue& result, const std::string& text) { RValue_SetString(&result, text.c_str()); }

// The skeleton sprite of argument 0 for the list built-ins, with their reports.
CSkeletonSprite* ListSprite(RValue* args, const char* report)
{
    CSkeletonSprite* sprite = Skeleton_SpriteOf(OBGI32(args, 0));
    // The sprite is tested before the list, so when both arguments are bad only the sprite is
    // reported.
    if (sprite == nullptr || !sprite->IsValid()) {
        RuntimeError_Report(report, false);
        return nullptr;
    }
    int32_t count = 0;
    CDS_List** table = DsList_GetTable(&count);
    const int32_t list = OBGI32(args, 1);
    // The range test must come before the table access. With a count of 4, indexes 0 to 3 reach
    // the table, where an empty entry is refused too, and 4 stops at the comparison.
    if (list < 0 || list >= count || table[list] == nullptr) {
        Ds_ReportNoIndex();
        return nullptr;
    }
    // Only the sprite is returned; the list was merely checked, and callers read argument 1 again
    // to pass its index on.
    return sprite;
}

} // namespace

// Without a skeleton the result is 0 here, whereas the Ext variant leaves -1; both give 1 once the
// animation call was made.
GRAPHICS_HANDLER(F_SkeletonAnimationSet)
{
    RValue_SetReal(&result, 0);
    ArgText name(args, 0);
    CSkeletonInstance* s = SelfSkeleton(self);
    if (s == nullptr) return;
    s->SetMainAnimation(name.c_str());
    // The instance's own frame counter goes back to 0 along with the change, so a position from
    // the previous animation is not carried over.
    self->imageIndex = 0;
    RValue_SetReal(&result, 1);
}

GRAPHICS_HANDLER(F_SkeletonAnimationSetExt)
{
    RValue_SetReal(&result, -1);
    ArgText name(args, 0);
    const int32_t track = OBGI32(args, 1);
    CSkeletonInstance* s = SelfSkeleton(self);
    if (s == nullptr) return;
    s->SetAnimation(name.c_str(), track);
    // Only track 0 resets the instance's frame counter. Setting an animation on track 2, for
    // example, leaves imageIndex as it was.
    if (track == 0) self->imageIndex = 0;
    RValue_SetReal(&result, 1);
}

GRAPHICS_HANDLER(F_SkeletonAnimationGet)
{
    // The track is optional: argument 0 is read only when exactly one was passed, otherwise track
    // 0 is used.
    const int32_t track = argc == 1 ? OBGI32(args, 0) : 0;
    CSkeletonInstance* s = SelfSkeleton(self);
    SetString(result, s ? s->GetAnimationName(track) : std::string());
}

GRAPHICS_HANDLER(F_SkeletonAnimationGetDuration)
{
    ArgText name(args, 0);
    CSkeletonInstance* s = SelfSkeleton(self);
    RValue_SetReal(&result, s ? s->GetAnimationDuration(name.c_str()) : 0);
}

GRAPHICS_HANDLER(F_SkeletonAnimationGetFrames)
{
    ArgText name(args, 0);
    CSkeletonInstance* s = SelfSkeleton(self);
    RValue_SetReal(&result, s ? s->GetAnimationFrames(name.c_str()) : 0);
}

// The result is 0 whether or not there was a skeleton to clear, so a script can't tell the two
// apart.
GRAPHICS_HANDLER(F_SkeletonAnimationClear)
{
    const int32_t track = OBGI32(args, 0);
    if (CSkeletonInstance* s = SelfSkeleton(self)) s->ClearTrack(track);
    RValue_SetReal(&result, 0);
}

GRAPHICS_HANDLER(F_SkeletonAnimationGetFrame)
{
    const int32_t track = OBGI32(args, 0);
    CSkeletonInstance* s = SelfSkeleton(self);
    RValue_SetReal(&result, s ? s->GetFrame(track) : 0);
}

// Both arguments are converted before the skeleton lookup; without a skeleton the values are
// dropped and the result is still 0.
GRAPHICS_HANDLER(F_SkeletonAnimationSetFrame)
{
    const int32_t track = OBGI32(args, 0);
    const double frame = OBGR(args, 1);
    if (CSkeletonInstance* s = SelfSkeleton(self)) s->SetFrame(track, frame);
    RValue_SetReal(&result, 0);
}

// A result of 1 means that the mix was handed to the skeleton, not that both names were found,
// since SetMix reports nothing back here.
GRAPHICS_HANDLER(F_SkeletonAnimationMix)
{
    RValue_SetReal(&result, -1);
    ArgText from(args, 0), to(args, 1);
    const float duration = OBGF(args, 2);
    CSkeletonInstance* s = SelfSkeleton(self);
    if (s == nullptr) return;
    s->SetMix(from.c_str(), to.c_str(), duration);
    RValue_SetReal(&result, 1);
}

GRAPHICS_HANDLER(F_SkeletonSkinSet)
{
    RValue_SetReal(&result, -1);
    ArgText name(args, 0);
    CSkeletonInstance* s = SelfSkeleton(self);
    if (s == nullptr) return;
    s->SetSkin(name.c_str());
    RValue_SetReal(&result, 1);
}

GRAPHICS_HANDLER(F_SkeletonSkinGet)
{
    CSkeletonInstance* s = SelfSkeleton(self);
    SetString(result, s ? s->GetSkinName() : std::string());
}

// Argument 1 picks one of three cases: a string names the attachment directly, the index of an
// existing sprite uses that sprite's name, and any other value passes a null name to
// SetAttachment. An empty string still counts as named, so it arrives as "" and not as null.
GRAPHICS_HANDLER(F_SkeletonAttachmentSet)
{
    RValue_SetReal(&result, -1);
    ArgText slot(args, 0);
    CSkeletonInstance* s = SelfSkeleton(self);
    if (s == nullptr) return;
    std::string name;
    bool named = false;
    if (RValue_Kind(&args[1]) == KIND_STRING) {
        ArgText text(args, 1);
        // The text is copied because the ArgText ends with this block, while the name is needed
        // for the SetAttachment call below.
        name = text.c_str();
        named = true;
    } else {
        const int32_t index = OBGI32(args, 1);
        if (CSprite* sprite = Sprite_Exists(index) ? Sprite_Get(index) : nullptr) {
            // A std::string must not be assigned from a null pointer, so a sprite without a name
            // gives an empty one.
            name = sprite->m_name ? sprite->m_name : "";
            named = true;
            // The attachment is created only when the slot has none of that name, so one found
            // there is reused on later calls. A new one takes frame 0, the sprite's own origin,
            // scale 1 and no rotation.
            if (!s->FindAttachment(slot.c_str(), name.c_str()))
                s->CreateAttachment(name.c_str(), sprite, 0, float(sprite->m_originX), float(sprite->m_originY), 1, 1,
                                    0);
        }
    }
    s->SetAttachment(slot.c_str(), named ? name.c_str() : nullptr, false);
    RValue_SetReal(&result, 1);
}

GRAPHICS_HANDLER(F_SkeletonAttachmentGet)
{
    ArgText slot(args, 0);
    CSkeletonInstance* s = SelfSkeleton(self);
    SetString(result, s ? s->GetAttachmentName(slot.c_str()) : std::string());
}

GRAPHICS_HANDLER(F_SkeletonAttachmentCreate)
{
    RValue_SetReal(&result, -1);
    // The count is checked before any argument is read, because the lines below go up to index 7.
    if (!Graphics_HasArguments(argc, 8, "skeleton_attachment_create")) return;
    ArgText name(args, 0);
    const int32_t sprite = OBGI32(args, 1), frame = OBGI32(args, 2);
    const float xorigin = OBGF(args, 3), yorigin = OBGF(args, 4), xscale = OBGF(args, 5), yscale = OBGF(args, 6),
                rotation = OBGF(args, 7);
    CSkeletonInstance* s = SelfSkeleton(self);
    // A missing skeleton, an unknown sprite or a negative frame ends the call without a report,
    // leaving -1.
    if (s == nullptr || !Sprite_Exists(sprite) || frame < 0) return;
    s->CreateAttachment(name.c_str(), Sprite_Get(sprite), frame, xorigin, yorigin, xscale, yscale, rotation);
    RValue_SetReal(&result, 1);
}

GRAPHICS_HANDLER(F_SkeletonCollisionDrawSet)
{
    RValue_SetReal(&result, -1);
    const bool on = OBGB(args, 0);
    CSkeletonInstance* s = SelfSkeleton(self);
    if (s == nullptr) return;
    // Nothing is drawn here; the flag stays on the skeleton state until it is set again.
    s->drawCollision = on;
    RValue_SetReal(&result, 1);
}

namespace {
// Shared body of the four bone built-ins, which differ only in the member their lambda calls. The
// result is -1 without a skeleton, otherwise 1 or 0 as the operation succeeds or fails. The bone
// text belongs to the local ArgText, so an operation must not keep the pointer.
template <typename Operation>
void BoneHandler(RValue& result, CInstance* self, RValue* args, Operation operation)
{
    RValue_SetReal(&result, -1);
    ArgText bone(args, 0);
    const int32_t map = OBGI32(args, 1);
    CSkeletonInstance* s = SelfSkeleton(self);
    if (s == nullptr) return;
    RValue_SetReal(&result, operation(*s, bone.c_str(), map) ? 1 : 0);
}
} // namespace

GRAPHICS_HANDLER(F_SkeletonBoneDataGet)
{
    BoneHandler(result, self, args, [](CSkeletonInstance& s, const char* b, int32_t m) { return s.GetBoneData(b, m); });
}
GRAPHICS_HANDLER(F_SkeletonBoneDataSet)
{
    BoneHandler(result, self, args, [](CSkeletonInstance& s, const char* b, int32_t m) { return s.SetBoneData(b, m); });
}
GRAPHICS_HANDLER(F_SkeletonBoneStateGet)
{
    BoneHandler(result, self, args, [](CSkeletonInstance& s, const char* b, int32_t m) { return s.GetBoneState(b, m); });
}
GRAPHICS_HANDLER(F_SkeletonBoneStateSet)
{
    BoneHandler(result, self, args, [](CSkeletonInstance& s, const char* b, int32_t m) { return s.SetBoneState(b, m); });
}

GRAPHICS_HANDLER(F_SkeletonGetMinMax)
{
    // The box starts as zeros and is filled only when GetMinMax succeeds, so the uninitialised
    // values in found are never read after a failure and the script still gets four elements.
    double box[4] = {0, 0, 0, 0};
    float found[4];
    if (CSkeletonInstance* s = SelfSkeleton(self))
        if (s->GetMinMax(found))
            for (int k = 0; k < 4; ++k) box[k] = found[k];
    RValue_MakeRealArray(&result, 4, box);
}

GRAPHICS_HANDLER(F_SkeletonGetNumBounds)
{
    CSkeletonInstance* s = SelfSkeleton(self);
    RValue_SetReal(&result, s ? s->GetBoundsCount() : 0);
}

// The array holds the point count, then the name, then the coordinates one after another. A box
// with four corners has 8 floats, giving a count of 4 and 10 elements in total.
GRAPHICS_HANDLER(F_SkeletonGetBounds)
{
    const int32_t index = OBGI32(args, 0);
    CSkeletonInstance* s = SelfSkeleton(self);
    std::string name;
    std::vector<float> points;
    if (s == nullptr || !s->GetBounds(index, &name, &points)) {
        // A failed lookup keeps the same first two elements, count 0 and an empty name, so scripts
        // can read the count without testing the array's length.
        const RealOrText empty[2] = {{0, nullptr}, {0, ""}};
        RValue_MakeMixedArray(&result, 2, empty);
        return;
    }
    std::vector<RealOrText> elements;
    elements.push_back({double(points.size() / 2), nullptr});
    // The element borrows the characters of name, which must stay alive and unchanged until the
    // array has been made. A null text pointer marks an element as a number.
    elements.push_back({0, name.c_str()});
    for (float p : points) elements.push_back({double(p), nullptr});
    RValue_MakeMixedArray(&result, int32_t(elements.size()), elements.data());
}

// --- Skeleton sprites drawn freely ------------------------------------------------------------

namespace {
// The animation or skin argument: an empty text names none.
struct NameArg {
    NameArg(RValue* args, int index) : text(args, index) {}
    // The pointer belongs to the text member, so it must not be used after the NameArg is gone.
    const char* get() const { return text.get() != nullptr && text.get()[0] != '\0' ? text.get() : nullptr; }
    ArgText text;
};

// Unlike ListSprite, this reports nothing: a wrong or invalid sprite simply draws nothing.
CSkeletonSprite* DrawnSprite(RValue* args)
{
    CSkeletonSprite* sprite = Skeleton_SpriteOf(OBGI32(args, 0));
    return sprite != nullptr && sprite->IsValid() ? sprite : nullptr;
}
} // namespace

// The result stays -1 even after a successful draw, so it says nothing about the outcome.
GRAPHICS_HANDLER(F_DrawSkeleton)
{
    RValue_SetReal(&result, -1);
    if (!Graphics_HasArguments(argc, 11, "draw_skeleton")) return;
    CSkeletonSprite* sprite = DrawnSprite(args);
    NameArg animation(args, 1), skin(args, 2);
    if (sprite == nullptr) return;
    // Argument 9 is read as signed and then made unsigned, which keeps its bits: -1 becomes
    // 4294967295.
    sprite->DrawAnimation(animation.get(), skin.get(), OBGI32(args, 3), OBGF(args, 4), OBGF(args, 5), OBGF(args, 6),
                          OBGF(args, 7), OBGF(args, 8), uint32_t(OBGI32(args, 9)), OBGF(args, 10), self);
}

// Differs from draw_skeleton in that argument 3 is a fractional time instead of a whole frame
// number, and that the calling instance is not passed along.
GRAPHICS_HANDLER(F_DrawSkeletonTime)
{
    RValue_SetReal(&result, -1);
    if (!Graphics_HasArguments(argc, 11, "draw_skeleton_time")) return;
    CSkeletonSprite* sprite = DrawnSprite(args);
    NameArg animation(args, 1), skin(args, 2);
    if (sprite == nullptr) return;
    sprite->DrawTime(animation.get(), skin.get(), OBGF(args, 3), OBGF(args, 4), OBGF(args, 5), OBGF(args, 6),
                     OBGF(args, 7), OBGF(args, 8), uint32_t(OBGI32(args, 9)), OBGF(args, 10));
}

GRAPHICS_HANDLER(F_DrawSkeletonCollision)
{
    RValue_SetReal(&result, -1);
    if (!Graphics_HasArguments(argc, 9, "draw_skeleton_collision")) return;
    CSkeletonSprite* sprite = DrawnSprite(args);
    NameArg animation(args, 1);
    if (sprite == nullptr) return;
    sprite->DrawCollision(animation.get(), OBGI32(args, 2), OBGF(args, 3), OBGF(args, 4), OBGF(args, 5),
                          OBGF(args, 6), OBGF(args, 7));
}

GRAPHICS_HANDLER(F_DrawSkeletonInstance)
{
    RValue_SetReal(&result, -1);
    if (!Graphics_HasArguments(argc, 11, "draw_skeleton_instance")) return;
    const int32_t id = OBGI32(args, 0);
    // Negative ids are not looked up; they go straight to the message for an instance that was not
    // found.
    CInstance* instance = id >= 0 ? Instance_FindById(id) : nullptr;
    if (instance == nullptr) {
        rel_csol->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    CSkeletonInstance* state = Skeleton_InstanceOf(instance);
    if (state == nullptr) {
        rel_csol->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    // The sprite comes from the found instance, not from an argument, and is drawn with that
    // instance's skeleton state.
    CSkeletonSprite* sprite = Skeleton_SpriteOf(instance->spriteIndex);
    if (sprite == nullptr) return;
    NameArg animation(args, 1), skin(args, 2);
    sprite->DrawInstanceCopy(state, animation.get(), skin.get(), OBGI32(args, 3), OBGF(args, 4), OBGF(args, 5),
                             OBGF(args, 6), OBGF(args, 7), OBGF(args, 8), uint32_t(OBGI32(args, 9)), OBGF(args, 10));
}

// The names go into the list given as argument 1, which ListSprite has already checked; the result
// itself stays -1 even on success.
GRAPHICS_HANDLER(F_SkeletonAnimationList)
{
    RValue_SetReal(&result, -1);
    if (CSkeletonSprite* sprite = ListSprite(args, "skeleton_animation_list: Sprite is not a Skeleton"))
        sprite->ListAnimations(OBGI32(args, 1));
}

GRAPHICS_HANDLER(F_SkeletonSkinList)
{
    RValue_SetReal(&result, -1);
    if (CSkeletonSprite* sprite = ListSprite(args, "skeleton_skin_list: Sprite is not a Skeleton"))
        sprite->ListSkins(OBGI32(args, 1));
}

GRAPHICS_HANDLER(F_SkeletonSlotData)
{
    RValue_SetReal(&result, -1);
    if (CSkeletonSprite* sprite = ListSprite(args, "skeleton_slot_map: Sprite is not a Skeleton"))
        sprite->ListSlots(OBGI32(args, 1));
}

// Handlers call this before touching their arguments and return at once on false. Extra arguments
// are accepted. With 9 passed to draw_skeleton the report reads "draw_skeleton: Illegal argument
// count, expected 11 got 9".
bool Graphics_HasArguments(int argc, int needed, const char* name)
{
    if (argc >= needed) return true;
    char text[160];
    // The size limit cuts an overlong text to 159 characters and the closing zero.
    std::snprintf(text, sizeof text, "%s: Illegal argument count, expected %d got %d", name, needed, argc);
    RuntimeError_Report(text, false);
    return false;
}
