// The letter and treasure-map overlay of the camera's Draw End: a held letter
// rises from the bottom edge and bobs (to the middle while it is read, with
// the stamps of the tasks done), the found pieces of a held map peek up in a
// row or join in the middle, and for 99 frames after the last held frame the
// overlay eases them out of view.
#include "game/Game_Camera.h"

using namespace game;

namespace {

bool IsLetter(const GValue& item)
{
    if (IsNoone(item)) return false;
    const GValue object = GameCode_GetBuiltinOn(item, BVAR_object_index);
    for (int kind : {int(OBJ_obj_letter), int(OBJ_obj_treasure_map), int(OBJ_obj_end_letter)})
        if (GameCode_Equal(object, GValue(kind))) return true;
    return false;
}
void DrawAt(CInstance* self, CInstance* other, const GValue& sprite, int frame, const GValue& x, const GValue& y,
            const GValue& z)
{
    GameCode_Call(self, other, BFN_draw_sprite_ext, sprite, frame, x, y, z, z, 0, 16777215, 1);
}
// The view's size and the overlay's scale, read through the camera.
struct Screen {
    GValue w, h, z;
};

// A letter or the ending letter (self): eased toward its place and drawn.
void Letter(CInstance* self, CInstance* other, const Screen& sc, bool held, bool stamps)
{
    const GValue sprite = GameCode_Get(self, VAR_letter_sprite);
    const GValue h = GameCode_SpriteHeight(self, other, sprite) * GValue(0.5) * sc.z;
    GValue target = sc.h + h;
    if (GameCode_True(GameCode_Get(self, VAR_do_animation)))
        target = sc.h * GValue(0.5);
    else if (held)
        target = sc.h + h - (Ldx(4, GameCode_Get(other, VAR_brieven_wobble)) + GValue(80)) * sc.z;
    GameCode_Set(self, VAR_letter_target, target);
    // A letter that came into being while the overlay runs starts where a parked one lies.
    GValue y = GameCode_Get(self, VAR_draw_y);
    if (!y.IsNumber()) y = sc.h + GValue(600) * sc.z;
    GameCode_Set(self, VAR_draw_y, y + (target - y) * GValue(0.2));
    GameCode_Set(self, VAR_draw_x, sc.w / GValue(2));
    const GValue x = GameCode_Get(self, VAR_draw_x);
    y = GameCode_Get(self, VAR_draw_y);
    DrawAt(self, other, sprite, 0, x, y, sc.z);
    if (!stamps) return;
    const GValue world(OBJ_world);
    const GameVariable flags[4] = {VAR_sheep_pen_completed, VAR_skelter_completed, VAR_orchard_completed,
                                   VAR_house_completed};
    for (int k = 0; k < 4; ++k)
        if (GameCode_True(GameCode_GetOn(world, flags[k]))) DrawAt(self, other, sprite, k + 1, x, y, sc.z);
}

// A treasure map (self): its found pieces eased toward their places and drawn.
void Map(CInstance* self, CInstance* other, const Screen& sc, bool held)
{
    const GValue sprite(SPR_spr_treasure_map);
    const GValue wobble = GameCode_Get(other, VAR_brieven_wobble);
    for (int i = 0; i < 4; ++i) {
        if (!GameCode_True(GameCode_Get(self, VAR_pieces, i))) continue;
        GValue xoff = GameCode_SpriteWidth(self, other, sprite) * GValue(0.5) * sc.z * GValue(1.1);
        GValue yoff = GameCode_SpriteHeight(self, other, sprite) * GValue(0.5) * sc.z * GValue(1.1);
        if (i == 0 || i == 2) xoff = -xoff;
        if (i == 0 || i == 1) yoff = -yoff;
        GameCode_Set(self, VAR_xoff, xoff);
        GameCode_Set(self, VAR_yoff, yoff);
        GValue tx, ty;
        if (GameCode_True(GameCode_Get(self, VAR_do_animation))) {
            tx = sc.w * GValue(0.5) + xoff;
            ty = sc.h * GValue(0.5) + yoff + Ldx(4, wobble - GValue(20 * i));
        } else if (held) {
            const GValue t = GameCode_Get(self, VAR_piece_t, i) + GValue(1);
            GameCode_Set(self, VAR_piece_t, i, t);
            tx = sc.w * GValue(0.5) + xoff + yoff / GValue(2) +
                 GameCode_Call(self, other, BFN_sin, t * GValue(0.02)) * GValue(7);
            ty = sc.h + GValue(30) * sc.z + GameCode_Call(self, other, BFN_cos, t * GValue(0.03)) * GValue(5);
        } else {
            tx = sc.w * GValue(0.5);
            ty = sc.h * GValue(1.5);
        }
        GameCode_Set(self, VAR_targ_x, tx);
        GameCode_Set(self, VAR_targ_y, ty);
        const GValue px = GameCode_Get(self, VAR_piece_x, i), py = GameCode_Get(self, VAR_piece_y, i);
        GameCode_Set(self, VAR_piece_x, i, px + (tx - px) * GValue(0.2));
        GameCode_Set(self, VAR_piece_y, i, py + (ty - py) * GValue(0.2));
        DrawAt(self, other, sprite, i, GameCode_Get(self, VAR_piece_x, i), GameCode_Get(self, VAR_piece_y, i), sc.z);
    }
}
} // namespace

void GameCamera_LetterOverlay(CInstance* self, CInstance* other)
{
    GameCode_Set(self, VAR_brieven_wobble, GameCode_Get(self, VAR_brieven_wobble) + GValue(2));
    const bool playerExists = GameCamera_PlayerExists(self, other);
    const bool twoPlayers = !GameCode_True(GameCode_Get(self, VAR_mirlen_AI));
    const GValue manItem = playerExists ? GameCode_GetOn(GValue(OBJ_man), VAR_item) : Noone();
    const bool neighbour = Exists(self, other, OBJ_buurman);
    const GValue buurItem =
        playerExists && neighbour && twoPlayers ? GameCode_GetOn(GValue(OBJ_buurman), VAR_item) : Noone();
    if (IsLetter(manItem) || IsLetter(buurItem)) GameCode_Set(self, VAR_brief_teken_timer, GValue(100));
    const Screen sc{GameCode_GetBuiltin(self, BVAR_view_wview, 0), GameCode_GetBuiltin(self, BVAR_view_hview, 0),
                    GameCode_Get(self, VAR_aspect_zoom)};
    const GValue timer = GameCode_Get(self, VAR_brief_teken_timer);
    CInstance* s = self;
    CInstance* o = other;
    if (!GameCode_Greater(timer, GValue(0))) {
        for (GameWith with(s, o, OBJ_obj_letter); with.Next();) GameCode_Set(s, VAR_draw_y, sc.h + GValue(600) * sc.z);
        return;
    }
    GameCode_Set(self, VAR_brief_teken_timer, timer - GValue(1));
    for (GameWith with(s, o, OBJ_obj_letter); with.Next();) {
        const GValue id(double(s->id));
        const bool held = GameCode_Equal(manItem, id) || GameCode_Equal(buurItem, id);
        const GValue object = GameCode_GetBuiltin(s, BVAR_object_index);
        if (GameCode_Equal(object, GValue(OBJ_obj_letter))) {
            if (IsNoone(GameCode_Get(s, VAR_letter_sprite)) || GameCode_True(GameCode_Get(s, VAR_in_brievenbus)))
                continue;
            Letter(s, o, sc, held, true);
        } else if (GameCode_Equal(object, GValue(OBJ_obj_treasure_map))) {
            if (!GameCode_True(GameCode_Get(s, VAR_in_brievenbus))) Map(s, o, sc, held);
        } else if (GameCode_Equal(object, GValue(OBJ_obj_end_letter))) {
            Letter(s, o, sc, held, false);
        }
    }
}
