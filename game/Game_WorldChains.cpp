// Chains of wall, fence and world-edge pieces linked by nearness, and the
// pre-placed fence line of posts.
#include "game/Game_World.h"

using namespace game;

// Links self to the nearest piece of the object (and its descendants, or the
// object alone when exact is on) that is strictly closer than max_dist and
// does not link back to self; the most recently created wins a tie.
VLS_FUNCTION(vls_Script_set_hek_next)
{
    GameScript script("vls_Script_set_hek_next", result);
    const int32_t object = GameCode_Arg(args, 0).Int32();
    GValue reach = GameCode_Arg(args, 1);
    GValue best(GAME_NOONE);
    const GValue flag = argc > 2 ? GameCode_Arg(args, 2) : GValue(0);
    CInstance* piece = self;
    const GValue pieceId = GameCode_GetBuiltin(piece, BVAR_id);
    const GValue px = GameCode_GetBuiltin(piece, BVAR_x), py = GameCode_GetBuiltin(piece, BVAR_y);
    for (GameWith with(self, other, object); with.Next();) {
        const GValue id = GameCode_GetBuiltin(self, BVAR_id);
        if (GameCode_Equal(id, pieceId)) continue;
        if (GameCode_Equal(GameCode_Get(self, VAR_next), pieceId)) continue;
        if (GameCode_True(flag) && !GameCode_Equal(GameCode_GetBuiltin(self, BVAR_object_index), GValue(object)))
            continue;
        const GValue d =
            Dist(self, other, GameCode_GetBuiltin(self, BVAR_x), GameCode_GetBuiltin(self, BVAR_y), px, py);
        if (GameCode_Less(d, reach)) {
            best = id;
            reach = d;
        }
    }
    GameCode_Set(self, VAR_next, best);
    if (!IsNoone(best)) {
        GameCode_SetOn(best, VAR_prev, pieceId);
        GameCode_Set(
            self, VAR_length,
            Dist(self, other, px, py, GameCode_GetBuiltinOn(best, BVAR_x), GameCode_GetBuiltinOn(best, BVAR_y)));
    }
    return result;
}

void GameChain_Link(CInstance* self, CInstance* other, int object, double reach, bool exact)
{
    for (GameWith with(self, other, object); with.Next();) {
        if (exact)
            GameCode_CallScript(vls_Script_set_hek_next, self, other, object, reach, 1);
        else
            GameCode_CallScript(vls_Script_set_hek_next, self, other, object, reach);
    }
}

void GameChain_Clear(CInstance* self, CInstance* other, int object)
{
    for (GameWith with(self, other, object); with.Next();) {
        GameCode_Set(self, VAR_next, GValue(GAME_NOONE));
        GameCode_Set(self, VAR_prev, GValue(GAME_NOONE));
    }
}

void GameChain_Relink(CInstance* self, CInstance* other, int object, double reach, bool exact)
{
    GameChain_Clear(self, other, object);
    GameChain_Link(self, other, object, reach, exact);
}

// A fence piece at the start and posts about 150 apart to the end, each post
// linked to the next; the posts' offsets come from the generator as it stands.
VLS_FUNCTION(vls_Script_create_hek)
{
    GameScript script("vls_Script_create_hek", result);
    const GValue x1 = GameCode_Arg(args, 0), y1 = GameCode_Arg(args, 1);
    const GValue x2 = GameCode_Arg(args, 2), y2 = GameCode_Arg(args, 3);
    // The piece's `ander` is noone after its Create event, so the end point is
    // given to no instance: the piece stands alone at the start.
    GameCode_Call(self, other, BFN_instance_create, x1, y1, int(OBJ_obj_hek));
    const GValue n = GameCode_Call(self, other, BFN_round, Dist(self, other, x1, y1, x2, y2) / GValue(150));
    const GValue step = GValue(1) / n;
    GValue prev(GAME_NOONE);
    for (GValue t(0); !GameCode_Greater(t - GValue(1), GValue(0)); t = t + step) {
        GValue px = Lerp(x1, x2, t);
        GValue py = Lerp(y1, y2, t);
        px = px + GameCode_Call(self, other, BFN_random_range, -2, 2);
        py = py + GameCode_Call(self, other, BFN_random_range, -2, 2);
        const GValue post = GameCode_Call(self, other, BFN_instance_create, px, py, int(OBJ_obj_paaltje));
        GameCode_SetOn(post, VAR_preplaced, GValue(1));
        if (!IsNoone(prev)) {
            const GValue count = GameCode_GetOn(prev, VAR_next_hekjes_count);
            GameCode_SetOn(prev, VAR_next_hekjes, count.Int32(), post);
            GameCode_SetOn(prev, VAR_next_hekjes_count, count + GValue(1));
        }
        prev = post;
    }
    return result;
}
