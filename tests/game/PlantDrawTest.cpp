// The tree's drawing on the recording device: its Draw event draws exactly
// what the drawing scripts draw for the trunk, its ground disc, the bark strip
// (only past growth 0.2) and the saw cut (a chord per tenth of the cut begun,
// and the disc 5 above it), compared vertex for vertex.
#include <cmath>
#include <gtest/gtest.h>
#include <string>

#include "DrawScriptsFixture.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Graphics/Graphics_Draw.h"

VLS_FUNCTION(vls_Script_color_hex);
VLS_FUNCTION(vls_Script_line);
VLS_FUNCTION(vls_Script_circle);
VLS_FUNCTION(vls_Script_sprite_line);
VLS_FUNCTION(vls_Script_sprite_normal);

namespace {

class PlantDraw : public DrawScriptsTest {
protected:
    static double Val(CInstance* i, GameVariable v) { return GameCode_Get(i, v).Real(); }
    static double Pos(CInstance* i, GameBuiltinVariable v) { return GameCode_GetBuiltin(i, v).Real(); }
    static void Put(CInstance* i, GameVariable v, double value) { GameCode_Set(i, v, GValue(value)); }
    template <class... A>
    static void As(CInstance* self, CompiledFunction script, A&&... arguments)
    {
        GameCode_CallScript(script, self, self, std::forward<A>(arguments)...);
    }
    // lengthdir_x or lengthdir_y of the trunk's radius 9 in direction d.
    static double Ld(CInstance* self, GameBuiltinFunction f, double d)
    {
        return GameCode_Call(self, self, f, 9.0, d).Real();
    }
};

TEST_F(PlantDraw, TheTreeDrawsItsTrunkBarkStripAndSawCut)
{
    // The world's list of cylinders, which the tree's body joins.
    GameCode_Set(world, VAR_misc_collider, 0, GValue(GAME_NOONE));
    Put(world, VAR_misc_collider_count, 0);
    CInstance* caller = this->caller();
    // The room's first new instance takes an id that one of the fixture's own
    // instances holds (their ids are counted apart): an editor takes it.
    GameCode_Call(caller, caller, BFN_instance_create, 0, 0, int(OBJ_editor));
    const struct {
        double grow, cut;
        int chords;
    } cases[] = {{1, 0, 0}, {0.2, 0, 0}, {0.21, 0, 0}, {1, 5, 1}, {1, 50, 5}, {0.6, 100, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE("grow " + std::to_string(c.grow) + " cut " + std::to_string(c.cut));
        CInstance* tree =
            Instance_FindById(GameCode_Call(caller, caller, BFN_instance_create, 400, 320, int(OBJ_obj_tree)).Int32());
        ASSERT_NE(tree, nullptr);
        CInstance* top = Instance_FindById(GameCode_Get(tree, VAR_top).Int32());
        Put(tree, VAR_grow_t, c.grow);
        Put(tree, VAR_height, Val(tree, VAR_target_height) * c.grow);
        Put(tree, VAR_in_screen, 1);
        Put(tree, VAR_omzaag_t, c.cut);
        Put(tree, VAR_omzaag_dir, 30);
        GameCode_SetBuiltin(top, BVAR_x, GValue(403));
        GameCode_SetBuiltin(top, BVAR_y, GValue(318));
        Put(top, VAR_z, Val(tree, VAR_height));
        const double x = 400, y = 320, h = Val(tree, VAR_height), w = 9 * 2 * c.grow;
        const double tx = 403, ty = 318;
        const double colour = Val(tree, VAR_tree_color);
        auto at = [&](double f, double& px, double& py, double& pz) {
            px = x + (tx - x) * f;
            py = y + (ty - y) * f;
            pz = 0 + (h - 0) * f;
        };
        ExpectDrawsAs([&] { PerformEvent(tree, tree, tree->objectIndex, ev_draw, 0); },
                      [&] {
                          GameCode_Call(tree, tree, BFN_draw_set_colour, colour);
                          As(tree, vls_Script_line, x, y, 0.0, tx, ty, h, w);
                          As(tree, vls_Script_circle, x, y, 0.0, w / 2, 1.0, 0.5, 0.0);
                          double ax, ay, az, bx, by, bz;
                          if (c.grow > 0.2) {
                              at(0.55, ax, ay, az);
                              at(0.55 + 120 / h, bx, by, bz);
                              As(tree, vls_Script_sprite_line, int(SPR_spr_boom_randje_lang), 1.0, ax, ay, az, bx, by,
                                 bz, w);
                          }
                          if (c.chords == 0) return;
                          at(40 / h, ax, ay, az);
                          GameCode_Call(tree, tree, BFN_draw_set_colour,
                                        GameCode_CallScript(vls_Script_color_hex, tree, tree, 0xFFB57C));
                          double i = 0;
                          for (int k = 0; k < c.chords; ++k, i += 0.1) {
                              const double r = 5 + (120 - 5) * std::pow(i, 0.8);
                              const double d1 = 30 + r, d2 = 30 - r;
                              As(tree, vls_Script_line, ax + Ld(tree, BFN_lengthdir_x, d1),
                                 ay + Ld(tree, BFN_lengthdir_y, d1), az, ax + Ld(tree, BFN_lengthdir_x, d2),
                                 ay + Ld(tree, BFN_lengthdir_y, d2), az, 3.0);
                          }
                          at(45 / h, bx, by, bz);
                          GameCode_Call(tree, tree, BFN_draw_set_colour, colour);
                          As(tree, vls_Script_sprite_normal, int(SPR_spr_circle_16), 0.0, bx, by, bz, 0.0, 0.0, -1.0,
                             w / 32, w / 32, 0.0);
                      });
        GameCode_Call(caller, caller, BFN_instance_destroy, GValue(double(tree->id)));
    }
}

} // namespace
