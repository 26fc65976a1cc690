#pragma once
// Shared pieces of the motion tests: a small sprite table answering the
// collision facts, and the two game options that choose the collision mode.
#include <map>

#include "Files/Motion/Motion_Mask.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/Run_Collision.h"

// Sprites by index for the collision tests; installed while the object lives.
class TestSprites {
public:
    TestSprites()
    {
        s_current = this;
        CollisionMaskServices services;
        services.spriteInfo = [](int32_t sprite, CollisionSpriteInfo* info) {
            auto found = s_current->sprites.find(sprite);
            if (found == s_current->sprites.end())
                return false;
            *info = found->second;
            return true;
        };
        Motion_SetMaskServices(services);
        Collision_Init();
    }
    ~TestSprites()
    {
        Motion_SetMaskServices(CollisionMaskServices());
        s_current = nullptr;
    }
    TestSprites(const TestSprites&) = delete;
    TestSprites& operator=(const TestSprites&) = delete;

    // A sprite with collision box (l, t, r, b), origin (ox, oy) and frames.
    void Add(int index, int l, int t, int r, int b, int ox, int oy, int frames = 1, bool precise = false)
    {
        CollisionSpriteInfo info;
        info.bbox[0] = l, info.bbox[1] = t, info.bbox[2] = r, info.bbox[3] = b;
        info.xorigin = ox, info.yorigin = oy;
        info.frames = frames;
        info.precise = precise;
        sprites[index] = info;
    }
    std::map<int, CollisionSpriteInfo> sprites;

private:
    static inline TestSprites* s_current = nullptr;
};

// The collision-tree and bounding-box-mode options for one test. A game
// loaded during the test takes them from its OPTN flags (bits 26 and 27):
// give the description OptionFlags().
class CollisionModeScope {
public:
    CollisionModeScope(bool tree, bool boxMode)
        : m_tree(g_GameOptions.collisionTree), m_boxMode(g_GameOptions.boundingBoxMode)
    {
        g_GameOptions.collisionTree = tree;
        g_GameOptions.boundingBoxMode = boxMode;
    }
    ~CollisionModeScope()
    {
        Collision_FreeTree();
        g_GameOptions.collisionTree = m_tree;
        g_GameOptions.boundingBoxMode = m_boxMode;
    }
    // The OPTN flag bits that choose the same mode.
    uint64_t OptionFlags(uint64_t flags) const
    {
        flags &= ~((1ull << 26) | (1ull << 27));
        if (g_GameOptions.collisionTree)
            flags |= 1ull << 26;
        if (g_GameOptions.boundingBoxMode)
            flags |= 1ull << 27;
        return flags;
    }
    CollisionModeScope(const CollisionModeScope&) = delete;
    CollisionModeScope& operator=(const CollisionModeScope&) = delete;

private:
    bool m_tree, m_boxMode;
};
