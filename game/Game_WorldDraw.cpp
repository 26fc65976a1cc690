// The world's drawing: the ground painted every frame, the shadows registered
// during the previous frame laid over it as one layer at 10 % opacity (blended
// over the tiles its shapes drew into), the mission areas while the editor is
// on, and the completed-mission message.
#include "game/Game_Draw.h"
#include "game/Game_World.h"

using namespace game;

VLS_FUNCTION(vls_Script_circle);
VLS_FUNCTION(vls_Script_line);
VLS_FUNCTION(vls_Script_quad);
VLS_FUNCTION(vls_Script_sprite);
VLS_FUNCTION(vls_Script_sprite_grounded);
VLS_FUNCTION(vls_Script_gat_draw);

namespace {
constexpr int kWhite = 16777215;
constexpr int kBlack = 0;
// GameMaker colours keep red in the lowest byte, so 65535 (0x00FFFF) is full red plus full green
// with no blue.
constexpr int kYellow = 65535;

// The shadow pass: registered balls and lines, then the crowns', sheets' and
// mailboxes' fixed shadows, all in black on the cleared shadow surface. Every
// shape goes through circle, line, sprite or quad, whose draws record the
// layer's coverage.
void DrawShadowLayer(CInstance*& self, CInstance*& other)
{
    // self and other are references that the with-loops below rebind, so the world is kept apart
    // for its lists and counters.
    CInstance* world = self;
    // The surface keeps its pixels from frame to frame. Without this wipe to transparent, old
    // shadows would stay and smear behind moving objects.
    GameCode_Call(self, other, BFN_draw_clear_alpha, kBlack, 0);
    SetColour(self, other, kBlack);
    for (int32_t i = 0; GameCode_Less(GValue(i), GameCode_Get(world, VAR_shadow_balls)); ++i) {
        // A flagged ball gets the camera's yscale for both factors after the radius, any other
        // ball gets 1 and yscale. With a yscale of 0.5 that is 0.5 and 0.5 against 1 and 0.5.
        const GValue f =
            GameCode_True(GameCode_Get(world, VAR_shadow_bal_bezier, i)) ? Camera(world, VAR_yscale) : GValue(1);
        GameCode_CallScript(vls_Script_circle, world, other, GameCode_Get(world, VAR_shadow_bal_x, i),
                            GameCode_Get(world, VAR_shadow_bal_y, i), 0, GameCode_Get(world, VAR_shadow_bal_r, i), f,
                            Camera(world, VAR_yscale), 0, 0);
    }
    // Setting the count to 0 uses up the list: the old entries stay in the arrays but are no
    // longer read. Without it the same shadows would be drawn again next frame.
    GameCode_Set(world, VAR_shadow_balls, GValue(0));
    for (int32_t i = 0; GameCode_Less(GValue(i), GameCode_Get(world, VAR_shadow_lines)); ++i) {
        const GValue line[5] = {GameCode_Get(world, VAR_shadow_line_x1, i), GameCode_Get(world, VAR_shadow_line_y1, i),
                                GameCode_Get(world, VAR_shadow_line_x2, i), GameCode_Get(world, VAR_shadow_line_y2, i),
                                GameCode_Get(world, VAR_shadow_line_w, i)};
        // Five plain numbers go straight to GameDraw_Line. Otherwise the script call below gets
        // the same values, and the continue keeps a line from being drawn by both. Either way both
        // ends lie at height 0.
        if (double n[5]; GameCode_Numbers(line, n)) {
            GameDraw_Line(world, other, {n[0], n[1], 0, n[2], n[3], 0}, n[4], false);
            continue;
        }
        GameCode_CallScript(vls_Script_line, world, other, line[0], line[1], 0, line[2], line[3], 0, line[4], 0);
    }
    GameCode_Set(world, VAR_shadow_lines, GValue(0));
    for (GameWith with(self, other, OBJ_obj_tree_top); with.Next();) {
        const GValue grow = GameCode_GetOn(GameCode_Get(self, VAR_parent), VAR_grow_t);
        // The crown's shadow grows with the grow_t of its parent, and only the vertical scale also
        // takes the camera's yscale. With shadow_xs 1 and grow_t 0.5 the horizontal scale is 110 /
        // 256 * 0.5, about 0.215.
        GameCode_CallScript(
            vls_Script_sprite, self, other, int(SPR_spr_tree_shadow_2), GameCode_Get(self, VAR_shadow_im), X(self),
            Y(self), 0, GameCode_Get(self, VAR_shadow_xs) * GValue(110) / GValue(256) * grow,
            GameCode_Get(self, VAR_shadow_ys) * Camera(self, VAR_yscale) * GValue(110) / GValue(256) * grow);
    }
    for (GameWith with(self, other, OBJ_obj_golfplaat); with.Next();) {
        const GValue r = GameCode_Get(self, VAR_draw_radius);
        // A quarter turn from the sheet's angle gives the offset to its long edges, so a
        // draw_radius of 10 makes a strip 20 wide from this piece to its ander.
        const GValue across = GameCode_Get(self, VAR_angle) + GValue(90);
        const GValue dx = Ldx(r, across);
        const GValue dy = Ldy(r, across);
        const GValue ander = GameCode_Get(self, VAR_ander);
        const GValue ax = GameCode_GetBuiltinOn(ander, BVAR_x), ay = GameCode_GetBuiltinOn(ander, BVAR_y);
        const GValue x = X(self), y = Y(self);
        // The corners go in pairs, two at this end and then two at the other in the same side
        // order. They do not run round the outline, and the mailbox quad below keeps the same
        // order.
        GameCode_CallScript(vls_Script_quad, self, other, x + dx, y + dy, 0, x - dx, y - dy, 0, ax + dx, ay + dy, 0,
                            ax - dx, ay - dy, 0);
    }
    for (GameWith with(self, other, OBJ_obj_brievenbus); with.Next();) {
        const GValue radius = GameCode_Get(self, VAR_radius);
        // The footprint reaches a full radius along the for direction and half a radius along the
        // side direction. With radius 10, for (1, 0) and side (0, 1), the corners are at 10 and
        // -10 in x and 5 and -5 in y, a 20 by 10 box.
        const GValue a = GameCode_Get(self, VAR_for_x) * radius, b = GameCode_Get(self, VAR_for_y) * radius;
        const GValue c = GameCode_Get(self, VAR_side_x) * radius / GValue(2);
        const GValue d = GameCode_Get(self, VAR_side_y) * radius / GValue(2);
        const GValue x = X(self), y = Y(self);
        GameCode_CallScript(vls_Script_quad, self, other, x + a + c, y + b + d, 0, x + a - c, y + b - d, 0, x - a + c,
                            y - b + d, 0, x - a - c, y - b - d, 0);
    }
}
} // namespace

// The ground, the post bases and holes, the shadow layer, the editor's areas.
VLS_FUNCTION(vls_Object_world_Draw_72)
{
    // Event 72 is GameMaker's Draw Begin, which runs before the instances' normal Draw events. The
    // ground therefore ends up beneath them, and shadows they register while drawing wait for the
    // next frame.
    GameScript script("vls_Object_world_Draw_72", result);
    CInstance* world = self;
    GameCode_Call(self, other, BFN_draw_clear, Hex(self, other, 0x253A2C));
    SetColour(self, other, Hex(self, other, 0xC9CC78));
    for (GameWith with(self, other, OBJ_obj_gras_drawer); with.Next();)
        GameCode_CallScript(vls_Script_circle, self, other, X(self), Y(self), 0, GameCode_Get(self, VAR_radius), 1,
                            Camera(self, VAR_yscale));
    SetColour(self, other, kWhite);
    for (GameWith with(self, other, OBJ_obj_zand_patch); with.Next();) {
        const GValue scale = GameCode_Get(self, VAR_scale);
        GameCode_CallScript(vls_Script_sprite_grounded, self, other, GameCode_GetBuiltin(self, BVAR_sprite_index), 0,
                            X(self), Y(self), 0, scale, scale, GameCode_Get(self, VAR_angle));
    }
    for (GameWith with(self, other, OBJ_obj_einde_arena); with.Next();)
        GameCode_CallScript(vls_Script_sprite_grounded, self, other, GameCode_GetBuiltin(self, BVAR_sprite_index), 0,
                            X(self), Y(self), 0, 1, 1, 0);
    GameCode_Call(self, other, BFN_draw_set_alpha, 1);
    // GameMaker surfaces are volatile and can vanish while the game runs, so existence is tested
    // every frame before the surface is used as a target.
    if (!GameCode_True(GameCode_Call(self, other, BFN_surface_exists, GameCode_Get(world, VAR_shadow_surface))))
        GameCode_Set(world, VAR_shadow_surface,
                     GameCode_Call(self, other, BFN_surface_create, GameCode_GetBuiltin(self, BVAR_view_wview, 0),
                                   GameCode_GetBuiltin(self, BVAR_view_hview, 0)));
    for (GameWith with(self, other, OBJ_obj_gat); with.Next();)
        GameCode_CallScript(vls_Script_gat_draw, self, other);
    SetColour(self, other, Hex(self, other, 0xF2D296));
    // The base is drawn at the post's creation position, so it stays in place when the post itself
    // moves.
    for (GameWith with(self, other, OBJ_obj_paaltje); with.Next();)
        GameCode_CallScript(vls_Script_circle, self, other, GameCode_GetBuiltin(self, BVAR_xstart),
                            GameCode_GetBuiltin(self, BVAR_ystart), 0, 10, 1, Camera(self, VAR_yscale));
    const GValue shadows = GameCode_Get(world, VAR_shadow_surface);
    GameCode_Call(self, other, BFN_surface_set_target, shadows);
    // Coverage is recorded only between CoverBegin and CoverEnd, so the whole shadow pass must lie
    // between them, and the runs are read after the end.
    GameDraw_CoverBegin(GameCode_Call(self, other, BFN_surface_get_width, shadows).Int32(),
                        GameCode_Call(self, other, BFN_surface_get_height, shadows).Int32());
    DrawShadowLayer(self, other);
    GameDraw_CoverEnd();
    // Drawing goes to the shadow surface until this reset. It must come before the layer is laid
    // down, or the surface would be drawn onto itself.
    GameCode_Call(self, other, BFN_surface_reset_target);
    SetColour(self, other, kWhite);
    // The opacity is applied once to the finished layer and not to each shape, so overlapping
    // solid shadows do not darken each other. A ground value of 200 under solid black becomes 180,
    // whether one shadow or five cover it.
    GameCode_Call(self, other, BFN_draw_set_alpha, 0.1);
    // The layer at (0, 0) over the tiles its shapes drew into: the same pixels
    // as the whole layer, whose other pixels are transparent.
    for (const GameCoverRun& run : GameDraw_CoveredRuns())
        GameCode_Call(self, other, BFN_draw_surface_part, shadows, run.left, run.top, run.width, run.height, run.left,
                      run.top);
    // The draw alpha is shared state. Left at 0.1, it would fade the editor circles and later
    // drawing.
    GameCode_Call(self, other, BFN_draw_set_alpha, 1);
    // The task areas' centres and radii come from the task checks.
    if (GameCode_True(GameCode_GetOn(GValue(OBJ_editor), VAR_is_active))) {
        SetColour(self, other, kYellow);
        // Each row holds the centre x, the centre y and the radius, in the order the loop below
        // indexes them.
        static const GameVariable kAreas[3][3] = {
            {VAR_house_check_x, VAR_house_check_y, VAR_house_check_radius},
            {VAR_orchard_check_x, VAR_orchard_check_y, VAR_orchard_check_radius},
            {VAR_sheep_check_x, VAR_sheep_check_y, VAR_sheep_check_radius},
        };
        // The with-loops have ended, so self is the world again and the area values are read from
        // it.
        for (const auto& area : kAreas)
            GameCode_CallScript(vls_Script_circle, self, other, GameCode_Get(self, area[0]),
                                GameCode_Get(self, area[1]), 0, GameCode_Get(self, area[2]), 1,
                                Camera(self, VAR_yscale));
    }
    return result;
}

// The world's Draw event draws nothing.
VLS_FUNCTION(vls_Object_world_Draw_0)
{
    // In GameMaker, an object with its own Draw event loses the default drawing of its sprite, so
    // even an empty handler has an effect.
    GameScript script("vls_Object_world_Draw_0", result);
    return result;
}

// "thanks neighbour" in the middle of the view while a mission is completed.
VLS_FUNCTION(vls_Object_world_Draw_73)
{
    // Event 73 is Draw End, which runs after the normal Draw events, so the message lies over what
    // they drew.
    GameScript script("vls_Object_world_Draw_73", result);
    if (!GameCode_True(GameCode_Get(self, VAR_cur_mission_completed))) return result;
    // Alignment 1 is the middle on both axes, so the text is centred on the point given. A 1280 by
    // 720 view puts that point at (640, 360).
    GameCode_Call(self, other, BFN_draw_set_valign, 1);
    GameCode_Call(self, other, BFN_draw_set_halign, 1);
    SetColour(self, other, kBlack);
    GameCode_Call(self, other, BFN_draw_text_transformed, GameCode_GetBuiltin(self, BVAR_view_wview, 0) / GValue(2),
                  GameCode_GetBuiltin(self, BVAR_view_hview, 0) / GValue(2), "thanks neighbour", 2, 2, 0);
    return result;
}
