/*
 * Decides which sprite an instance collides with and looks up that sprite's collision box through
 * one replaceable table of function pointers. The table is never left without a spriteInfo entry,
 * so Motion_SpriteInfo calls it unchecked, while the precise tests may stay null.
 */
#include "Files/Motion/Motion_Mask.h"

#include "Files/Object/Instance_Class.h"

namespace {

// Whole frame from the sprite table's facts; never precise.
bool WholeFrameInfo(int32_t sprite, CollisionSpriteInfo* info)
{
    SpriteFacts facts;
    if (g_InstanceServices.spriteFacts == nullptr || !g_InstanceServices.spriteFacts(sprite, &facts))
        return false;
    info->bbox[0] = 0;
    info->bbox[1] = 0;
    // Right and bottom are the last pixels inside the frame, not one past it: a 32 by 16 frame
    // gives the box 0, 0, 31, 15.
    info->bbox[2] = facts.width - 1;
    info->bbox[3] = facts.height - 1;
    info->xorigin = facts.xorigin;
    info->yorigin = facts.yorigin;
    info->precise = false;
    info->frames = facts.frames;
    return true;
}

CollisionMaskServices& Services()
{
    // Built at the first call, so a static initialiser in another file can already install
    // services.
    static CollisionMaskServices services = [] {
        CollisionMaskServices s;
        s.spriteInfo = WholeFrameInfo;
        return s;
    }();
    return services;
}

} // namespace

SkeletonCollisionServices g_SkeletonCollision;

bool Motion_SkeletonServicesConnected()
{
    const SkeletonCollisionServices& s = g_SkeletonCollision;
    return s.box != nullptr && s.point != nullptr && s.rectangle != nullptr && s.ellipse != nullptr &&
           s.line != nullptr && s.skeletons != nullptr && s.spriteMask != nullptr;
}

void Motion_SetMaskServices(const CollisionMaskServices& services)
{
    Services() = services;
    if (Services().spriteInfo == nullptr)
        Services().spriteInfo = WholeFrameInfo;
}

const CollisionMaskServices& Motion_MaskServices() { return Services(); }

bool Motion_SpriteInfo(int32_t sprite, CollisionSpriteInfo* info)
{
    if (sprite < 0)
        return false;
    return Services().spriteInfo(sprite, info);
}

int32_t Motion_CollisionSprite(const CInstance* instance)
{
    // If both indices are negative, so is the result, and Motion_SpriteInfo answers false for it.
    return instance->maskIndex >= 0 ? instance->maskIndex : instance->spriteIndex;
}
