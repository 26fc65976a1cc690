// Fence options (create_hek_optie): run as a post, it makes an option at the
// midpoint of every pair of this post and another post standing more than 30
// and less than 150 pixels away, and keeps the pairs' options at their midpoints.
#include "game/Game_Character.h"

VLS_FUNCTION(vls_Script_point_dist_squared);

using namespace game;

VLS_FUNCTION(vls_Script_create_hek_optie)
{
    GameScript script("vls_Script_create_hek_optie", result);
    if (True(Get(self, VAR_preplaced))) return result;
    // A post that is neither preplaced nor player made gets past this once, as checked is set just
    // below. A player-made post passes on every run, and an active editor lets the others repeat
    // too.
    if (!True(Get(self, VAR_player_made)) && True(Get(self, VAR_checked)) &&
        !True(On(GValue(OBJ_editor), VAR_is_active)))
        return result;
    Set(self, VAR_checked, GValue(1));
    const GValue running = Id(self);
    const GValue rx = X(self), ry = Y(self);
    CInstance* s = self;
    CInstance* o = other;
    for (GameWith posts(s, o, OBJ_obj_paaltje); posts.Next();) {
        // Inside the loop o is the running post, so s == o means the post has met itself.
        if (s == o || True(Get(s, VAR_preplaced))) continue;
        Set(s, VAR_p1, Id(s));
        Set(s, VAR_p2, running);
        // Cleared before the search, so that an option found on an earlier run is not taken for
        // this pair's.
        Set(s, VAR_hekje_optie, Noone());
        CInstance* post = s;
        CInstance* os = s;
        CInstance* oo = o;
        for (GameWith options(os, oo, OBJ_obj_hek_optie); options.Next();) {
            const GValue a = Get(os, VAR_paaltje1), b = Get(os, VAR_paaltje2);
            const GValue p1 = Get(post, VAR_p1), p2 = Get(post, VAR_p2);
            // An option may have been made from either post, so both orders count as the same
            // pair.
            if ((GameCode_Equal(a, p1) && GameCode_Equal(b, p2)) || (GameCode_Equal(a, p2) && GameCode_Equal(b, p1)))
                Set(post, VAR_hekje_optie, Id(os));
        }
        const GValue x = X(s), y = Y(s);
        const GValue d2 = GameCode_CallScript(vls_Script_point_dist_squared, s, o, x, y, rx, ry);
        const GValue option = Get(s, VAR_hekje_optie);
        const GValue mx = (x + rx) / GValue(2), my = (y + ry) / GValue(2);
        if (IsNoone(option)) {
            // Squared distances are compared: 30 * 30 = 900 and 150 * 150 = 22500. Posts 40 apart
            // give 1600 and get an option; posts exactly 30 or 150 apart do not.
            if (GameCode_Less(d2, GValue(22500)) && GameCode_Greater(d2, GValue(900))) {
                const GValue made = GameCode_Call(s, o, BFN_instance_create, mx, my, int(OBJ_obj_hek_optie));
                SetOn(made, VAR_paaltje1, Id(s));
                SetOn(made, VAR_paaltje2, running);
            }
            continue;
        }
        // An option that exists is only moved to the midpoint; the distance limits are not applied
        // to it again.
        GameCode_SetBuiltinOn(option, BVAR_x, mx);
        GameCode_SetBuiltinOn(option, BVAR_y, my);
    }
    return result;
}
