#pragma once
// The game's own room for the neighbour's and the missions' tests, emptied of
// its layout, with the real player and neighbour (the neighbour computer-driven)
// and the world as the room's start leaves it.
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <utility>

#include "GameFixture.h"
#include "game/Game_Character.h"
#include "game/Game_Neighbour.h"
#include "game/Game_World.h"

VLS_FUNCTION(vls_Script_buurman_logic);

class NeighbourRoom : public GameFixture {
protected:
    void SetUp() override
    {
        ownInstances = false;
        GameFixture::SetUp();
        harness.Start();
        ASSERT_NO_FATAL_FAILURE(TakeRoom(true));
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
        GameFixture::TearDown();
    }
    // One run of the step logic, as the neighbour's Step calls it.
    void Logic() { RunOn(vls_Script_buurman_logic, buurman); }
    static void Put(CInstance* i, GameVariable v, double value) { GameCode_Set(i, v, GValue(value)); }
    static void Put(CInstance* i, GameVariable v, int value) { GameCode_Set(i, v, GValue(value)); }
    static void Put(CInstance* i, GameVariable v, const char* text) { GameCode_Set(i, v, GValue(text)); }
    static double Of(CInstance* i, GameVariable v) { return GameCode_Get(i, v).Real(); }
    static double X(CInstance* i) { return GameCode_GetBuiltin(i, BVAR_x).Real(); }
    static double Y(CInstance* i) { return GameCode_GetBuiltin(i, BVAR_y).Real(); }
    static double Distance(CInstance* a, CInstance* b) { return std::hypot(X(a) - X(b), Y(a) - Y(b)); }
    // A loose tyre as its own Create would leave it.
    CInstance* Tyre(double x, double y)
    {
        CInstance* tyre = Create(OBJ_obj_autoband, x, y);
        Put(tyre, VAR_ingegraven, 0);
        Put(tyre, VAR_my_tree, GAME_NOONE);
        return tyre;
    }
    CInstance* man = nullptr;
    CInstance* buurman = nullptr;
};
