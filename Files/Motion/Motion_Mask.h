#pragma once
// What the collision tests need from sprites: the collision box, origin,
// precise flag and frame count of a sprite, and its precise (mask) tests.
// The sprite table installs its answers with Motion_SetMaskServices; until it
// does, a sprite's collision box is its whole frame (from the instance layer's
// sprite facts) and no sprite is precise.
#include <cstdint>

class CInstance;

struct CollisionSpriteInfo {
    int32_t bbox[4] = {}; // left, top, right, bottom of the collision box
    int32_t xorigin = 0;
    int32_t yorigin = 0;
    bool precise = false;
    int32_t frames = 0;
};

// Where one sprite frame stands for a precise test.
struct MaskPlacement {
    int32_t image;        // image index (frame)
    const int32_t* bbox;  // the instance's bounding box
    float x, y;           // position (rounded or not, as the caller says)
    float xscale, yscale;
    float angle;          // degrees
};

struct CollisionMaskServices {
    // False when no sprite has the index.
    bool (*spriteInfo)(int32_t sprite, CollisionSpriteInfo* info) = nullptr;
    // Precise tests; a null entry answers true (the box test already held).
    bool (*point)(int32_t sprite, const MaskPlacement& at, float px, float py) = nullptr;
    bool (*rectangle)(int32_t sprite, const MaskPlacement& at, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = nullptr;
    bool (*ellipse)(int32_t sprite, const MaskPlacement& at, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = nullptr;
    bool (*line)(int32_t sprite, const MaskPlacement& at, float x1, float y1, float x2, float y2) = nullptr;
    bool (*instances)(int32_t sprite1, const MaskPlacement& at1, int32_t sprite2, const MaskPlacement& at2) = nullptr;
};

// The box and precise tests of an instance's skeleton state (the skeleton
// layer installs them at start-up). Each is asked only for an instance that has
// a skeleton state, which is posed at the instance's image index, position,
// scales and angle.
struct SkeletonCollisionServices {
    // The box from the skeleton's bounding polygons; false when it has none.
    bool (*box)(CInstance* instance, int32_t box[4]) = nullptr;
    bool (*point)(CInstance* instance, float px, float py) = nullptr;
    bool (*rectangle)(CInstance* instance, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = nullptr;
    bool (*ellipse)(CInstance* instance, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = nullptr;
    bool (*line)(CInstance* instance, float x1, float y1, float x2, float y2) = nullptr;
    // self's skeleton against other's skeleton, and against the mask of other's collision sprite.
    bool (*skeletons)(CInstance* self, CInstance* other) = nullptr;
    bool (*spriteMask)(CInstance* self, CInstance* other) = nullptr;
};
extern SkeletonCollisionServices g_SkeletonCollision;
bool Motion_SkeletonServicesConnected();

// Replaces the services (a null spriteInfo keeps the whole-frame default).
void Motion_SetMaskServices(const CollisionMaskServices& services);
const CollisionMaskServices& Motion_MaskServices();
// The sprite's collision facts through the installed services.
bool Motion_SpriteInfo(int32_t sprite, CollisionSpriteInfo* info);
// The instance's collision sprite: its mask when maskIndex >= 0, else its sprite.
int32_t Motion_CollisionSprite(const CInstance* instance);
