#pragma once
// The game's own room for the neighbour's and the missions' tests, emptied of
// its layout, with the real player and neighbour (the neighbour computer-driven),
// the world as the room's start leaves it, and the neighbours' waits assumed over.
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <utility>

#include "GameFixture.h"
#include "game/Game_Character.h"
#include "game/Game_Neighbour.h"
#include "game/Game_World.h"

VLS_FUNCTION(vls_Script_clear_objects);
VLS_FUNCTION(vls_Script_buurman_logic);

class NeighbourRoom : public GameFixture {
protected:
    void SetUp() override
    {
        ownInstances = false;
        GameFixture::SetUp();
        harness.Start();
        GameWorld_AssumeNeighboursBuilt(true);
        GameChar_AssumeNeighboursBuilt(true);
        GameNeighbour_AssumePartnersBuilt(true);
        camera = harness.FirstInstanceOf(OBJ_o_camera);
        ASSERT_NE(camera, nullptr);
        SetCamera(0, 1, 0.5, 0.5);
        ASSERT_TRUE(harness.Set(camera, "rotation", 0));
        ASSERT_TRUE(harness.Set(camera, "game_zoom", 1));
        for (const char* name : {"menu", "escape_menu"}) ASSERT_TRUE(harness.Set(camera, name, 0));
        ASSERT_TRUE(harness.Set(camera, "mirlen_AI", 1));
        ASSERT_TRUE(harness.Set(camera, "aspect_zoom", 1));
        ASSERT_TRUE(harness.Set(camera, "text_scale", 1));
        ASSERT_TRUE(harness.Set(camera, "current_arena", GAME_NOONE));
        world = harness.FirstInstanceOf(OBJ_world);
        ASSERT_NE(world, nullptr);
        ASSERT_TRUE(harness.Set(camera, "dont_clear", 1));
        try {
            GameCode_CallScript(vls_Script_clear_objects, world, world);
        } catch (const ScriptStopped&) {
            FAIL() << errors.back();
        }
        // A frame takes the destroyed instances out of the room's lists.
        Frames(1);
        man = Create(OBJ_man, 0, 0);
        buurman = Create(OBJ_buurman, 100, 0);
        ASSERT_NE(man, nullptr);
        ASSERT_NE(buurman, nullptr);
        Put(buurman, VAR_buur, OBJ_man);
    }
    void TearDown() override
    {
        harness.End();
        GameWorld_AssumeNeighboursBuilt(false);
        GameChar_AssumeNeighboursBuilt(false);
        GameNeighbour_AssumePartnersBuilt(false);
        GameFixture::TearDown();
    }
    CInstance* Create(int object, double x, double y)
    {
        try {
            return Instance_FindById(GameCode_Call(world, world, BFN_instance_create, x, y, object).Int32());
        } catch (const ScriptStopped&) {
            ADD_FAILURE() << errors.back();
        }
        return nullptr;
    }
    void Frames(int count)
    {
        try {
            harness.RunFrames(count);
        } catch (const ScriptStopped&) {
            ADD_FAILURE() << "the game stopped: " << (errors.empty() ? "" : errors.back());
        }
    }
    // Runs a script or event with the instance as self and other.
    template <class... A>
    GValue RunOn(CompiledFunction script, CInstance* self, A&&... arguments)
    {
        try {
            return GameCode_CallScript(script, self, self, std::forward<A>(arguments)...);
        } catch (const ScriptStopped&) {
            ADD_FAILURE() << "the game stopped: " << (errors.empty() ? "" : errors.back());
        }
        return GValue();
    }
    // One run of the step logic, as the neighbour's Step calls it.
    void Logic() { RunOn(vls_Script_buurman_logic, buurman); }
    static void Put(CInstance* i, GameVariable v, double value) { GameCode_Set(i, v, GValue(value)); }
    static void Put(CInstance* i, GameVariable v, int value) { GameCode_Set(i, v, GValue(value)); }
    static void Put(CInstance* i, GameVariable v, const char* text) { GameCode_Set(i, v, GValue(text)); }
    static double Of(CInstance* i, GameVariable v) { return GameCode_Get(i, v).Real(); }
    static std::string Text(CInstance* i, GameVariable v)
    {
        const GValue value = GameCode_Get(i, v);
        return value.IsString() ? value.Text() : "";
    }
    static double X(CInstance* i) { return GameCode_GetBuiltin(i, BVAR_x).Real(); }
    static double Y(CInstance* i) { return GameCode_GetBuiltin(i, BVAR_y).Real(); }
    static void Place(CInstance* i, double x, double y)
    {
        GameCode_SetBuiltin(i, BVAR_x, GValue(x));
        GameCode_SetBuiltin(i, BVAR_y, GValue(y));
    }
    static double Distance(CInstance* a, CInstance* b) { return std::hypot(X(a) - X(b), Y(a) - Y(b)); }
    // A loose tyre as its own Create would leave it.
    CInstance* Tyre(double x, double y)
    {
        CInstance* tyre = Create(OBJ_obj_autoband, x, y);
        Put(tyre, VAR_ingegraven, 0);
        Put(tyre, VAR_my_tree, GAME_NOONE);
        return tyre;
    }
    CInstance* world = nullptr;
    CInstance* man = nullptr;
    CInstance* buurman = nullptr;
};
