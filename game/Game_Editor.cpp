// The in-game editor: the register of every instance create_obj makes and,
// while its is_active flag is set, choosing a kind (K, L), placing it at the
// mouse (left button), picking and dragging a recorded instance (middle
// button), deleting it (Delete) and the markers and status overlay.
#include "game/Game_Runtime.h"

using namespace game;

// These scripts are declared here so that GameCode_CallScript can be handed them as functions;
// their results come back through fields of self or the return value.
VLS_FUNCTION(vls_Script_find_camera);
VLS_FUNCTION(vls_Script_screen_pos_to_world_pos);
VLS_FUNCTION(vls_Script_create_obj);
VLS_FUNCTION(vls_Script_circle);

namespace {
// Letter keys use the code of their capital, so 75 is K and 76 is L.
constexpr int kKeyPrevious = 75; // K
constexpr int kKeyNext = 76;     // L
constexpr int kKeyDelete = 46;   // vk_delete
constexpr int kButtonPlace = 1;  // mb_left
constexpr int kButtonDrag = 3;   // mb_middle
// Measured in world units on the ground plane and compared with a strict less-than: an instance at
// exactly 80 is not picked.
constexpr double kPickDistance = 80;
// GameMaker keeps red in the lowest byte of a colour, so 255 is pure red.
constexpr int kRed = 255;

// self.res_world_x, self.res_world_y: the world point under screen point (sx, sy).
void ScreenToWorld(CInstance* self, CInstance* other, const GValue& sx, const GValue& sy)
{
    // The answer lands in two shared fields, so a second call overwrites the first. Copy
    // res_world_x and res_world_y before converting another point.
    GameCode_CallScript(vls_Script_screen_pos_to_world_pos, self, other, sx, sy);
}
// The first register index below the count whose entry is the instance, or -1.
int32_t RegisterIndexOf(CInstance* self, const GValue& instance)
{
    // Entries at or beyond created_obj_count are leftovers and must not be matched, which is why
    // the count bounds the search and not the array's size.
    for (int32_t i = 0; GameCode_Less(GValue(i), GameCode_Get(self, VAR_created_obj_count)); ++i)
        if (GameCode_Equal(GameCode_Get(self, VAR_created_obj, i), instance)) return i;
    return -1;
}
// GameMaker does not join a number to a string with +, so numbers pass through here before they go
// into overlay text.
GValue Text(CInstance* self, CInstance* other, const GValue& value)
{
    return GameCode_Call(self, other, BFN_string, value);
}
} // namespace

// Sets up the editor switched off, with an empty register and the first kind chosen. Step_0 and
// Draw_73 return at once until is_active is set, and the fence objects' editor drawing reads the
// same flag.
VLS_FUNCTION(vls_Object_editor_Create_0)
{
    GameScript script("vls_Object_editor_Create_0", result);
    GameCode_Set(self, VAR_should_cull, GValue(0));
    // Lower depths are drawn later in GameMaker, so this puts the editor in front of instances
    // with a greater depth.
    GameCode_SetBuiltin(self, BVAR_depth, GValue(-10000));
    GameCode_Set(self, VAR_is_active, GValue(0));
    GameCode_Set(self, VAR_dont_clear, GValue(1));
    GameCode_Set(self, VAR_level_script, GValue(""));
    // The position in this list is the kind's spawnable_index, so the order here is the order in
    // which K and L step through the kinds.
    static const int kSpawnable[] = {
        OBJ_obj_karretje,       OBJ_obj_stok_spawner, OBJ_obj_tree_fake,     OBJ_obj_schaap_no_wol,
        OBJ_tree_stump,         OBJ_obj_treasure_map, OBJ_obj_letter,        OBJ_obj_brievenbus,
        OBJ_obj_ballon,         OBJ_obj_rope,         OBJ_obj_tree,          OBJ_obj_ladder,
        OBJ_obj_stok,           OBJ_obj_gieter,       OBJ_obj_schep,         OBJ_obj_schaar,
        OBJ_obj_boomstronk,     OBJ_obj_paaltje,      OBJ_obj_bush,          OBJ_obj_big_bush,
        OBJ_obj_really_big_bush, OBJ_obj_boulder,     OBJ_obj_navigationpole, OBJ_obj_mushroom,
        OBJ_obj_schaap,         OBJ_obj_gras_drawer,  OBJ_obj_gras_klein,    OBJ_obj_zand_patch,
        OBJ_obj_ijzeren_hek,    OBJ_obj_bord,         OBJ_obj_muur,          OBJ_obj_zaag,
        OBJ_obj_apple,          OBJ_obj_golfplaat,    OBJ_camera_arena,      OBJ_camera_arena_line_2,
        OBJ_obj_press_z_area,   OBJ_obj_einde_arena,  OBJ_obj_brievenbus_area,
    };
    // One counter serves as the next free index and, after the loop, as the total: the 39 kinds
    // fill entries 0 to 38 and spawnable_count becomes 39.
    int32_t count = 0;
    for (int object : kSpawnable)
        GameCode_Set(self, VAR_spawnable_obj, count++, GValue(object));
    GameCode_Set(self, VAR_spawnable_index, GValue(0));
    GameCode_Set(self, VAR_spawnable_count, GValue(count));
    // Entry 0 makes both arrays exist before anything reads them. It is no record, since the count
    // below stays 0. Index i in created_obj and in create_data describes the same instance, so the
    // two must change together.
    GameCode_Set(self, VAR_created_obj, 0, GValue(GAME_NOONE));
    GameCode_Set(self, VAR_create_data, 0, GValue(-1));
    GameCode_Set(self, VAR_created_obj_count, GValue(0));
    GameCode_Set(self, VAR_selected_obj, GValue(GAME_NOONE));
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

// Reads the input and changes the world, only while the editor is on.
VLS_FUNCTION(vls_Object_editor_Step_0)
{
    GameScript script("vls_Object_editor_Step_0", result);
    // Returning here leaves the selection and the chosen kind as they were for the next time the
    // editor is on.
    if (!GameCode_True(GameCode_Get(self, VAR_is_active))) return result;
    // The selected instance may have been destroyed since the last step, and during a drag the
    // picking below does not refresh it.
    if (!ExistsReal(self, other, GameCode_Get(self, VAR_selected_obj))) GameCode_Set(self, VAR_selected_obj, Noone());

    // The kind wraps around both ways; K and L together cancel out.
    GValue index = GameCode_Get(self, VAR_spawnable_index);
    if (KeyPressed(self, other, kKeyPrevious)) index = index - GValue(1);
    if (KeyPressed(self, other, kKeyNext)) index = index + GValue(1);
    GameCode_Set(self, VAR_spawnable_index, index);
    // The index moves by at most one a step, so a single correction is enough. K at 0 gives -1,
    // and -1 + 39 = 38, the last kind.
    if (GameCode_Less(GameCode_Get(self, VAR_spawnable_index), GValue(0)))
        GameCode_Set(self, VAR_spawnable_index,
                     GameCode_Get(self, VAR_spawnable_index) + GameCode_Get(self, VAR_spawnable_count));
    // L at 38 gives 39, which is not below the count, so 39 - 39 = 0 brings back the first kind.
    if (!GameCode_Less(GameCode_Get(self, VAR_spawnable_index), GameCode_Get(self, VAR_spawnable_count)))
        GameCode_Set(self, VAR_spawnable_index,
                     GameCode_Get(self, VAR_spawnable_index) - GameCode_Get(self, VAR_spawnable_count));

    // This must run before placing, picking and dragging, which all read the result. Draw_73
    // leaves the view's far corner in the same fields, so the point cannot be kept from the last
    // frame.
    ScreenToWorld(self, other, GameCode_GetBuiltin(self, BVAR_mouse_x), GameCode_GetBuiltin(self, BVAR_mouse_y));

    // The pressed check fires once per click, so holding the button does not place a row of
    // instances. Placing comes before picking, so an instance recorded here can already be
    // selected in this step.
    if (GameCode_True(GameCode_Call(self, other, BFN_mouse_check_button_pressed, kButtonPlace))) {
        const GValue kind =
            GameCode_Get(self, VAR_spawnable_obj, GameCode_Get(self, VAR_spawnable_index).Int32());
        GameCode_CallScript(vls_Script_create_obj, self, other,
                            GameCode_Call(self, other, BFN_round, GameCode_Get(self, VAR_res_world_x)),
                            GameCode_Call(self, other, BFN_round, GameCode_Get(self, VAR_res_world_y)), kind, "");
    }

    // Picking: the most recently recorded live instance strictly within 80.
    const bool dragging = GameCode_True(GameCode_Call(self, other, BFN_mouse_check_button, kButtonDrag));
    // While the button is held the selection is frozen, so a fast mouse cannot drop the instance
    // or swap it for a neighbour. A drag therefore takes whatever the previous step had selected.
    if (!dragging) {
        GameCode_Set(self, VAR_selected_obj, Noone());
        for (int32_t i = 0; GameCode_Less(GValue(i), GameCode_Get(self, VAR_created_obj_count)); ++i) {
            const GValue instance = GameCode_Get(self, VAR_created_obj, i);
            if (!Exists(self, other, instance)) continue;
            const GValue d = Dist(self, other, GameCode_Get(self, VAR_res_world_x), GameCode_Get(self, VAR_res_world_y),
                                  GameCode_GetBuiltinOn(instance, BVAR_x), GameCode_GetBuiltinOn(instance, BVAR_y));
            // Distances are not compared with one another, and a later entry replaces an earlier
            // one: with entry 2 at distance 10 and entry 5 at distance 70, entry 5 is selected.
            if (GameCode_Less(d, GValue(kPickDistance))) GameCode_Set(self, VAR_selected_obj, instance);
        }
    }

    const GValue selected = GameCode_Get(self, VAR_selected_obj);
    // Dragging and deleting both need a selection, so nothing below has to test for noone again.
    if (IsNoone(selected)) return result;
    if (dragging) {
        const GValue wx = GameCode_Get(self, VAR_res_world_x), wy = GameCode_Get(self, VAR_res_world_y);
        GameCode_SetBuiltinOn(selected, BVAR_x, wx);
        GameCode_SetBuiltinOn(selected, BVAR_y, wy);
        const int32_t i = RegisterIndexOf(self, selected);
        // The instance has already moved; the index is needed just to keep its record in step with
        // it.
        if (i >= 0) {
            // A new record: the old array (which others may hold) stays as it was.
            const GValue old = GameCode_Get(self, VAR_create_data, i);
            const GValue length = GameCode_Call(self, other, BFN_array_length_1d, old);
            GValue record = GameCode_Call(self, other, BFN_array_create, length);
            GameCode_Call(self, other, BFN_array_copy, record, 0, old, 0, length);
            // Elements 0 and 1 of a record hold x and y; the others are carried over by the copy.
            // Dragged positions stay unrounded, unlike the rounded ones passed when placing.
            GameCode_Call(self, other, BFN_array_set, record, 0, wx);
            GameCode_Call(self, other, BFN_array_set, record, 1, wy);
            GameCode_Set(self, VAR_create_data, i, record);
            // obj_paaltje needs this flag: its Draw event puts the post back at x_start plus a
            // small offset, so without it a dragged post would jump back. Its Step event takes
            // over the new position and clears the flag.
            GameCode_SetOn(selected, VAR_moved_in_editor, GValue(1));
        }
    }
    if (KeyPressed(self, other, kKeyDelete)) {
        const int32_t i = RegisterIndexOf(self, selected);
        if (i >= 0) {
            // The count drops first so that reading j + 1 stops at the old last entry. With 5
            // entries and i = 1 the count becomes 4 and entries 2 to 4 move to 1 to 3; entry 4
            // keeps its old value outside the count.
            GameCode_Set(self, VAR_created_obj_count, GameCode_Get(self, VAR_created_obj_count) - GValue(1));
            for (int32_t j = i; GameCode_Less(GValue(j), GameCode_Get(self, VAR_created_obj_count)); ++j) {
                GameCode_Set(self, VAR_created_obj, j, GameCode_Get(self, VAR_created_obj, j + 1));
                // Shifted along with created_obj, or later instances would be paired with their
                // neighbours' records.
                GameCode_Set(self, VAR_create_data, j, GameCode_Get(self, VAR_create_data, j + 1));
            }
        }
        // Destroyed after the register search, and even when that search found no entry.
        GameCode_Call(self, other, BFN_instance_destroy, selected);
        GameCode_Set(self, VAR_selected_obj, Noone());
    }
    return result;
}

// The editor's Draw event draws nothing.
VLS_FUNCTION(vls_Object_editor_Draw_0)
{
    // The event has to exist although it is empty: without a Draw event GameMaker would draw the
    // object's sprite by itself.
    GameScript script("vls_Object_editor_Draw_0", result);
    return result;
}

// The markers and the overlay, in red, only while the editor is on.
VLS_FUNCTION(vls_Object_editor_Draw_73)
{
    GameScript script("vls_Object_editor_Draw_73", result);
    if (!GameCode_True(GameCode_Get(self, VAR_is_active))) return result;
    // Converted afresh, since the view may have changed after the step; the marker and the
    // position text below use this point.
    ScreenToWorld(self, other, GameCode_GetBuiltin(self, BVAR_mouse_x), GameCode_GetBuiltin(self, BVAR_mouse_y));
    SetColour(self, other, kRed);
    GameCode_CallScript(vls_Script_circle, self, other, GameCode_Get(self, VAR_res_world_x),
                        GameCode_Get(self, VAR_res_world_y), 0, 5);
    const GValue selected = GameCode_Get(self, VAR_selected_obj);
    const bool selectedExists = Exists(self, other, selected);
    if (selectedExists)
        GameCode_CallScript(vls_Script_circle, self, other, GameCode_GetBuiltinOn(selected, BVAR_x),
                            GameCode_GetBuiltinOn(selected, BVAR_y), 0, 5);

    const GValue wview = GameCode_GetBuiltin(self, BVAR_view_wview, 0);
    const GValue hview = GameCode_GetBuiltin(self, BVAR_view_hview, 0);
    // Alignment 2 is bottom and 1 is centre, so both captions sit centred and grow upwards from 30
    // and 10 above the view's lower edge.
    GameCode_Call(self, other, BFN_draw_set_valign, 2);
    GameCode_Call(self, other, BFN_draw_set_halign, 1);
    GameCode_Call(self, other, BFN_draw_set_font, FNT_fnt_editor);
    const GValue kind = GameCode_Get(self, VAR_spawnable_obj, GameCode_Get(self, VAR_spawnable_index).Int32());
    GameCode_Call(self, other, BFN_draw_text, wview / GValue(2), hview - GValue(30),
                  GValue("(RMB) create ") + GameCode_Call(self, other, BFN_object_get_name, kind));
    // The empty name avoids reading object_index from an instance that no longer exists.
    const GValue name = selectedExists ? GameCode_Call(self, other, BFN_object_get_name,
                                                       GameCode_GetBuiltinOn(selected, BVAR_object_index))
                                       : GValue("");
    // Built before the corner conversions below overwrite the mouse point. At (12.4, 30.6) over no
    // selection it reads "(12,31)".
    const GValue position =
        GValue("(") + Text(self, other, GameCode_Call(self, other, BFN_round, GameCode_Get(self, VAR_res_world_x))) +
        GValue(",") + Text(self, other, GameCode_Call(self, other, BFN_round, GameCode_Get(self, VAR_res_world_y))) +
        GValue(")") + name;
    GameCode_Call(self, other, BFN_draw_text_transformed, wview / GValue(2), hview - GValue(10), position, 0.8, 0.8, 0);

    GameCode_Call(self, other, BFN_draw_set_valign, 0);
    // Horizontal alignment 2 is right, so the camera's figures end at the view's right edge
    // whatever their length.
    GameCode_Call(self, other, BFN_draw_set_halign, 2);
    const GValue camera = GameCode_Get(self, VAR_camera);
    GameCode_Call(self, other, BFN_draw_text, wview, 0,
                  GValue("(") + Text(self, other, GameCode_GetOn(camera, VAR_zoom)) + GValue(",") +
                      Text(self, other, GameCode_GetOn(camera, VAR_rotation)) + GValue(",") +
                      Text(self, other, GameCode_GetOn(camera, VAR_pitch)) + GValue(")"));

    // Back to top left for the list of counters, and left that way for whatever draws next, as
    // these settings outlast the event.
    GameCode_Call(self, other, BFN_draw_set_valign, 0);
    GameCode_Call(self, other, BFN_draw_set_halign, 0);
    // The world is addressed by its object index, not by an instance id.
    const GValue world(OBJ_world);
    auto line = [&](double y, const char* literal, const GValue& value) {
        GameCode_Call(self, other, BFN_draw_text, 0, y, GValue(literal) + Text(self, other, value));
    };
    line(40, "capsules: ", GameCode_GetOn(world, VAR_capsule_count));
    line(80, "s capsules: ", GameCode_GetOn(world, VAR_static_capsule_count));
    line(120, "balls: ", GameCode_GetOn(world, VAR_ball_count));
    line(160, "s balls: ", GameCode_GetOn(world, VAR_static_ball_count));
    line(200, "cylinders: ", GameCode_GetOn(world, VAR_misc_collider_count));
    // Half the world distance across the view (shown only; culling does not use it).
    ScreenToWorld(self, other, GValue(0), GValue(0));
    // Copied out now because the next conversion replaces both fields.
    const GValue x1 = GameCode_Get(self, VAR_res_world_x), y1 = GameCode_Get(self, VAR_res_world_y);
    ScreenToWorld(self, other, wview, hview);
    const GValue span =
        Dist(self, other, x1, y1, GameCode_Get(self, VAR_res_world_x), GameCode_Get(self, VAR_res_world_y));
    // With corners at (0, 0) and (300, 400) the diagonal is 500 and the line shows 250.
    line(240, "allowed cull dist ", span * GValue(0.5));
    line(280, "culled objs: ", GameCode_GetOn(world, VAR_culled_obj_count));
    // The font is a global drawing setting, so fnt_editor would otherwise carry over into later
    // text.
    GameCode_Call(self, other, BFN_draw_set_font, FNT_fnt_waku);
    return result;
}
