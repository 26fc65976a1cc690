// The world object: its start-up (shared state, the seeded layout, the tagged
// objects), object creation, the grass field, its per-step upkeep (music,
// wind, goals, culling), the edge relinking alarms, and the release of its
// maps at game end and on the editor's restart key.
#include <cmath>

#include "game/Game_World.h"

using namespace game;

// Start-up runs in a fixed order: the editor and the maps are made, vls_Script_world_create sends
// each row of the layout through vls_Script_create_obj, and vls_Script_world_init then looks up
// tagged instances in level_obj to finish them. From then on Step_0 steers the music volumes from
// the camera's area, while Step_2 handles goals, apples, wind and culling. The alarms relink edge
// chains on request. ReleaseWorld gives back the surfaces and both maps, after which their handles
// must not be used.
VLS_FUNCTION(vls_Script_create_obj);
VLS_FUNCTION(vls_Script_world_create);
VLS_FUNCTION(vls_Script_world_init);
VLS_FUNCTION(vls_Script_grass_update);
VLS_FUNCTION(vls_Script_sound);
VLS_FUNCTION(vls_Script_check_goals);
VLS_FUNCTION(vls_Script_find_camera);
VLS_FUNCTION(vls_Script_zorg_voor_genoeg_appels);
VLS_FUNCTION(vls_Script_manage_culling);
VLS_FUNCTION(vls_Script_free_surfaces);

namespace {
// These are object indices, not instance ids. Access through them reaches the world and the editor
// whichever instance is running the script.
const GValue kWorld(OBJ_world);
const GValue kEditor(OBJ_editor);

// A counted list of self: one element holding noone, count 0.
void StartList(CInstance* self, GameVariable list, GameVariable count)
{
    // The count alone tells how many entries are real: with count 0, the noone in slot 0 is a
    // placeholder that just makes the array exist.
    GameCode_Set(self, count, GValue(0));
    GameCode_Set(self, list, 0, Noone());
}
} // namespace

// Sets up every shared variable, creates the editor, the wind-streak spawner
// and the falling-leaves instance, lays the world out and finishes it.
VLS_FUNCTION(vls_Object_world_Create_0)
{
    GameScript script("vls_Object_world_Create_0", result);
    // The editor has to exist before the layout runs, because vls_Script_create_obj reads and
    // advances its created_obj_count for every object placed.
    GameCode_Call(self, other, BFN_instance_create, 0, 0, int(OBJ_editor));
    GameCode_Call(self, other, BFN_instance_create, 0, 0, int(OBJ_obj_windstreakspawner));
    GameCode_Call(self, other, BFN_instance_create, 0, 0, int(OBJ_obj_blaadjes));
    GameCode_Set(self, VAR_should_cull, GValue(0));
    GameCode_Call(self, other, BFN_audio_master_gain, 10);
    GameCode_SetGlobal(VAR_player_trees_made, GValue(0));
    GameCode_SetGlobal(VAR_treasure_maps_spawned, GValue(0));
    GameCode_SetGlobal(VAR_waypoint_count, GValue(0));
    GameCode_SetGlobal(VAR_appels, GValue(0));
    GameCode_Set(self, VAR_appel_spawn_timer, GValue(0));
    GameCode_Set(self, VAR_cull_timer, GValue(0));
    GameCode_Set(self, VAR_dont_clear, GValue(1));
    StartList(self, VAR_ball_obj, VAR_ball_count);
    GameCode_Set(self, VAR_ball_collision_counter, GValue(0));
    StartList(self, VAR_capsule_obj, VAR_capsule_count);
    GameCode_Set(self, VAR_capsule_collision_counter, GValue(0));
    // The direction is drawn once and kept; wind_rot is only the starting phase of the swing in
    // strength that Step_2 advances.
    GameCode_Set(self, VAR_wind_dir, GameCode_Call(self, other, BFN_random, 360));
    GameCode_Set(self, VAR_wind_rot, GameCode_Call(self, other, BFN_random, 360));
    StartList(self, VAR_static_ball_obj, VAR_static_ball_count);
    StartList(self, VAR_static_capsule_obj, VAR_static_capsule_count);
    StartList(self, VAR_misc_collider, VAR_misc_collider_count);
    StartList(self, VAR_culled_obj, VAR_culled_obj_count);
    GameCode_Set(self, VAR_cull_start_index, GValue(0));
    GameCode_Set(self, VAR_uncull_start_index, GValue(0));
    GameCode_Set(self, VAR_shadow_balls, GValue(0));
    // Writing element 0 makes each of these variables an array from the start, while shadow_balls
    // at 0 says that none of it is in use.
    for (GameVariable v : {VAR_shadow_bal_x, VAR_shadow_bal_y, VAR_shadow_bal_z, VAR_shadow_bal_r, VAR_shadow_bal_bezier})
        GameCode_Set(self, v, 0, GValue(0));
    GameCode_Set(self, VAR_shadow_lines, GValue(0));
    for (GameVariable v : {VAR_shadow_line_x1, VAR_shadow_line_y1, VAR_shadow_line_z1, VAR_shadow_line_x2,
                           VAR_shadow_line_y2, VAR_shadow_line_z2, VAR_shadow_line_w})
        GameCode_Set(self, v, 0, GValue(0));
    GameCode_SetBuiltin(self, BVAR_room_width, GValue(1));
    GameCode_SetBuiltin(self, BVAR_room_height, GValue(1));
    // Both maps must exist before the layout is placed, since tagged objects are entered in
    // level_obj as they are created. Maps are not freed with the instance that holds their handle,
    // so ReleaseWorld destroys them.
    GameCode_Set(self, VAR_level_obj, GameCode_Call(self, other, BFN_ds_map_create));
    GameCode_Set(self, VAR_cull_dict, GameCode_Call(self, other, BFN_ds_map_create));
    GameCode_Set(self, VAR_cur_mission_completed, GValue(0));
    // vls_Script_world_init finds its signs, sheep and saw tree by tag, so it can only run once
    // every placement has been made.
    GameCode_CallScript(vls_Script_world_create, self, other);
    GameCode_CallScript(vls_Script_world_init, self, other);
    GameCode_Set(self, VAR_shadow_surface, Noone());
    GameCode_Set(self, VAR_world_surface, Noone());
    GameCode_Set(self, VAR_no_cull_frames, GValue(30));
    GameCode_Set(self, VAR_world_width, GValue(4000));
    GameCode_Set(self, VAR_world_height, GValue(4000));
    GameCode_Set(self, VAR_culling_enabled, GValue(1));
    GameCode_Call(self, other, BFN_randomize);
    // The argument has no effect, as the script reads none.
    GameCode_CallScript(vls_Script_grass_update, self, other, 1);
    GameCode_Set(self, VAR_mission_complete_timer, GValue(0));
    GameCode_Set(self, VAR_active_mission, Noone());
    GameCode_Set(self, VAR_mission_count, GValue(0));
    // Each script is stored at the current count, which then grows, so the three get indices 0, 1
    // and 2 in this order. mission_completed_arr below uses the same indices, so the order here
    // decides which flag belongs to which mission.
    for (int mission : {int(SCR_mission_apples), int(SCR_mission_voetbal), int(SCR_mission_tuin)}) {
        const GValue n = GameCode_Get(self, VAR_mission_count);
        GameCode_Set(self, VAR_missions, n.Int32(), GValue(mission));
        GameCode_Set(self, VAR_mission_count, n + GValue(1));
    }
    for (int32_t i = 0; GameCode_Less(GValue(i), GameCode_Get(self, VAR_mission_count)); ++i)
        GameCode_Set(self, VAR_mission_completed_arr, i, GValue(0));
    GameCode_CallScript(vls_Script_sound, self, other, int(SND_snd_ambience), 1, 0.1, 1);
    GameCode_Set(self, VAR_normal_music_vol, GValue(0));
    GameCode_Set(self, VAR_forest_music_vol, GValue(0));
    GameCode_Set(self, VAR_orchard_music_vol, GValue(0));
    // Targets begin equal to the volumes, all 0, so nothing is fading until Step_0 picks its first
    // targets.
    GameCode_Set(self, VAR_target_normal_music_vol, GameCode_Get(self, VAR_normal_music_vol));
    GameCode_Set(self, VAR_target_forest_music_vol, GameCode_Get(self, VAR_forest_music_vol));
    GameCode_Set(self, VAR_target_orchard_music_vol, GameCode_Get(self, VAR_orchard_music_vol));
    GameCode_Set(self, VAR_music_on, GValue(1));
    for (GameVariable v : {VAR_sheep_pen_completed, VAR_skelter_completed, VAR_house_completed, VAR_orchard_completed})
        GameCode_Set(self, v, GValue(0));
    // While any of the three tracks is noone, Step_0 moves the volumes but sets no gain.
    for (GameVariable v : {VAR_normal_music, VAR_forest_music, VAR_orchard_music}) GameCode_Set(self, v, Noone());
    GameCode_CallScript(vls_Script_check_goals, self, other);
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

// Places one object: the generator seeded from its position, the instance
// created (its Create event runs at once), the creation recorded with the
// editor, a tagged instance entered in the world's level-object map, and the
// generator reseeded from the clock.
VLS_FUNCTION(vls_Script_create_obj)
{
    GameScript script("vls_Script_create_obj", result);
    const GValue x = GameCode_Arg(args, 0), y = GameCode_Arg(args, 1), object = GameCode_Arg(args, 2);
    const GValue tag = GameCode_Arg(args, 3);
    // The seed depends on position alone, so random choices made in the Create event come out the
    // same on every run. (100, 200) gives 1000100. Whole-number positions with x from 0 to 4999 do
    // not clash, but (5000, 0) and (0, 1) share seed 5000, and so do two objects on the same spot.
    GameCode_Call(self, other, BFN_random_set_seed, x + y * GValue(5000));
    // The Create event runs inside this call, so the seed must be set before it, and the event
    // cannot yet see level_obj_name, which is assigned further down.
    const GValue inst = GameCode_Call(self, other, BFN_instance_create, x, y, GValue(object.Int32()));
    // The count is read only after the Create event has finished. If that event places objects
    // through this script itself, they have taken their slots by now and are not overwritten.
    const GValue n = GameCode_GetOn(kEditor, VAR_created_obj_count);
    GameCode_SetOn(kEditor, VAR_created_obj, n.Int32(), inst);
    // The record keeps the arguments just as passed, under the same index as the instance in
    // created_obj, so the two arrays must grow together.
    GValue record = GameCode_Call(self, other, BFN_array_create, 4);
    for (int i = 0; i < argc; ++i)
        GameCode_Call(self, other, BFN_array_set, record, i, GameCode_Arg(args, i));
    GameCode_SetOn(kEditor, VAR_create_data, n.Int32(), record);
    GameCode_SetOn(kEditor, VAR_created_obj_count, n + GValue(1));
    // Only a string without characters counts as no tag; a value of another type would be used as
    // a key.
    const bool emptyTag = tag.IsString() && tag.Text()[0] == '\0';
    if (!emptyTag) {
        // Setting an existing key replaces its value, so when two placements share a tag the later
        // one is found in the map, though both carry the name.
        GameCode_Call(self, other, BFN_ds_map_set, GameCode_GetOn(kWorld, VAR_level_obj), tag, inst);
        GameCode_SetOn(inst, VAR_level_obj_name, tag);
    }
    // Without this, random calls made after a placement would follow on from the position seed and
    // repeat on every run.
    GameCode_Call(self, other, BFN_randomize);
    script.Return(inst);
    return result;
}

namespace {
// The fields stand in the order of the arguments of vls_Script_create_obj, to which Place passes
// them one by one.
struct Placement {
    double x, y;
    int object;
    const char* tag;
};

// One create_obj call per placement, in list order; the call stack shows
// placement N as line N.
template <size_t N>
void Place(GameScript& script, CInstance* self, CInstance* other, const Placement (&placements)[N])
{
    int32_t line = 0;
    for (const Placement& p : placements) {
        script.Line(++line);
        GameCode_CallScript(vls_Script_create_obj, self, other, p.x, p.y, p.object, p.tag);
    }
}
} // namespace

// The world's placements.
VLS_FUNCTION(vls_Script_world_create)
{
    GameScript script("vls_Script_world_create", result);
    // The macro turns each row of the layout list into one table entry and drops its area column.
    // Row order matters, both for the editor's indices and for which of two equal tags wins.
    static const Placement kPlacements[] = {
#define VLS_PLACEMENT(x, y, object, tag, area) {x, y, object, tag},
#include "game/Game_WorldLayout.inc"
#undef VLS_PLACEMENT
    };
    Place(script, self, other, kPlacements);
    return result;
}

// The second placement list, which nothing in the game runs; arguments are ignored.
VLS_FUNCTION(vls_Script_script163)
{
    GameScript script("vls_Script_script163", result);
    static const Placement kPlacements[] = {
#define VLS_PLACEMENT(x, y, object, tag, area) {x, y, object, tag},
#include "game/Game_WorldLayout2.inc"
#undef VLS_PLACEMENT
    };
    Place(script, self, other, kPlacements);
    return result;
}

// Finishes the laid-out world: full-grown trees, the signs' texts, the sheep
// behind the fence, the saw lodged in its tree.
VLS_FUNCTION(vls_Script_world_init)
{
    GameScript script("vls_Script_world_init", result);
    // The loop rebinds self to each tree in turn, and the code after it relies on self being the
    // world again.
    for (GameWith with(self, other, OBJ_obj_tree); with.Next();)
        GameCode_Set(self, VAR_grow_t, GValue(1));
    static const char* const kSigns[][2] = {{"sign_kart", "playground"},
                                            {"sign_forest", "forest"},
                                            {"sign_sheeppen", "sheep pen"},
                                            {"sign_house", "shed"},
                                            {"sign_orchard", "orchard"}};
    // Fetched here while self is the world; inside the loops below, self is a sign or a sheep.
    const GValue levelObj = GameCode_Get(self, VAR_level_obj);
    for (const auto& sign : kSigns) {
        const GValue found = GameCode_Call(self, other, BFN_ds_map_find_value, levelObj, sign[0]);
        for (GameWith with(self, other, found.Int32()); with.Next();) {
            GameCode_Set(self, VAR_bord_tekst, GValue(sign[1]));
            // The turn is tied to the fifth row of the table, the orchard sign, by its address.
            // Reordering kSigns or inserting a row before it would turn a different sign.
            if (&sign == &kSigns[4]) GameCode_Set(self, VAR_angle, GValue(-100));
        }
    }
    const GValue sheep = GameCode_Call(self, other, BFN_ds_map_find_value, levelObj, "schaap_achter_hek");
    for (GameWith with(self, other, sheep.Int32()); with.Next();)
        GameCode_Set(self, VAR_chase_if_hekjes_destroyed, GValue(1));
    for (GameWith with(self, other, OBJ_obj_zaag); with.Next();) {
        // Here self is the saw, so the map is reached through kWorld. The tree it is tied to is
        // the instance tagged zaag_boom.
        GameCode_Set(self, VAR_zaag_targ,
                     GameCode_Call(self, other, BFN_ds_map_find_value, GameCode_GetOn(kWorld, VAR_level_obj),
                                   "zaag_boom"));
        GameCode_Set(self, VAR_z, GValue(150));
        // The saw's other end is raised to the same 150, which keeps the saw level.
        GameCode_SetOn(GameCode_Get(self, VAR_ander), VAR_z, GValue(150));
    }
    return result;
}

// Sets up the grass field, which holds no blades in this game.
VLS_FUNCTION(vls_Script_grass_update)
{
    GameScript script("vls_Script_grass_update", result);
    GameCode_Set(self, VAR_grass_count, GValue(0));
    GameCode_Set(self, VAR_spawn_rad, GValue(1200));
    // This comes to 1200 * 1.5 = 1800, so it follows spawn_rad if that is changed.
    GameCode_Set(self, VAR_regen_dist, GameCode_Get(self, VAR_spawn_rad) * GValue(1.5));
    return result;
}

// The music mix: the track of the camera's area glides to 0.05, the others to 0.
VLS_FUNCTION(vls_Object_world_Step_0)
{
    GameScript script("vls_Object_world_Step_0", result);
    const GValue cam = GameCode_Get(self, VAR_camera);
    const GValue arena = GameCode_GetOn(cam, VAR_current_arena);
    // The slots are normal, forest and orchard, the same order as the rows of kTracks. Normal
    // music is the default, and each branch below has to clear slot 0 before choosing another.
    double targets[3] = {0.05, 0, 0};
    if (GameCode_True(GameCode_GetOn(cam, VAR_menu)) || IsNoone(arena)) {
        // In the menu, or with no current area, all three targets are 0 and the music glides to
        // silence. Testing for noone first also keeps the later branches from reading an area that
        // is not there.
        targets[0] = 0;
    } else if (GameCode_Equal(GameCode_GetBuiltinOn(arena, BVAR_object_index), GValue(OBJ_camera_arena_line))) {
        targets[0] = 0, targets[1] = 0.05;
    } else if (GameCode_True(GameCode_Call(self, other, BFN_variable_instance_exists, arena, "orchard")) &&
               GameCode_True(GameCode_GetOn(arena, VAR_orchard))) {
        // The existence test comes first because not every area need have an orchard variable, and
        // reading one that was never set is an error.
        targets[0] = 0, targets[2] = 0.05;
    }
    GameCode_Set(self, VAR_target_normal_music_vol, GValue(targets[0]));
    GameCode_Set(self, VAR_target_forest_music_vol, GValue(targets[1]));
    GameCode_Set(self, VAR_target_orchard_music_vol, GValue(targets[2]));
    static const GameVariable kTracks[3][3] = {
        {VAR_normal_music, VAR_normal_music_vol, VAR_target_normal_music_vol},
        {VAR_forest_music, VAR_forest_music_vol, VAR_target_forest_music_vol},
        {VAR_orchard_music, VAR_orchard_music_vol, VAR_target_orchard_music_vol},
    };
    for (const auto& track : kTracks) {
        const GValue volume = GameCode_Get(self, track[1]);
        // Each step closes 2.5 percent of the gap: from 0 towards 0.05 the volume goes to 0.00125,
        // then 0.00246875. Half the gap is gone after about 28 steps, so a change of area
        // crossfades instead of cutting.
        GameCode_Set(self, track[1], volume + (GameCode_Get(self, track[2]) - volume) * GValue(0.025));
    }
    // All three tracks must be present before any gain is set. The volumes have already moved by
    // then, so the mix is up to date when the tracks appear.
    for (const auto& track : kTracks)
        if (IsNoone(GameCode_Get(self, track[0]))) return result;
    const bool on = GameCode_True(GameCode_Get(self, VAR_music_on));
    // Fade times in milliseconds for switching the music off, in track order; the third track goes
    // silent at once. The stored volumes keep gliding meanwhile, so switching back on resumes at
    // the current mix.
    static const int kFadeOff[3] = {200, 200, 0};
    for (int k = 0; k < 3; ++k) {
        if (on)
            GameCode_Call(self, other, BFN_audio_sound_gain, GameCode_Get(self, kTracks[k][0]),
                          GameCode_Get(self, kTracks[k][1]), 0);
        else
            GameCode_Call(self, other, BFN_audio_sound_gain, GameCode_Get(self, kTracks[k][0]), 0, kFadeOff[k]);
    }
    return result;
}

// Goals, the apple supply, the wind, the culling manager and the two-phase counter.
VLS_FUNCTION(vls_Object_world_Step_2)
{
    GameScript script("vls_Object_world_Step_2", result);
    GameCode_CallScript(vls_Script_check_goals, self, other);
    GameCode_CallScript(vls_Script_zorg_voor_genoeg_appels, self, other);
    GameCode_Set(self, VAR_wind_rot, GameCode_Get(self, VAR_wind_rot) + GValue(0.5));
    // The swing is 0.002 times the cosine of wind_rot, so the speed runs between 0.006 and 0.010.
    // At half a degree per step a full cycle takes 720 steps. The floor of 0 matters only if the
    // swing is made larger than the base of 0.008.
    const GValue swing = Ldx(0.002, GameCode_Get(self, VAR_wind_rot));
    const GValue speed = GameCode_Call(self, other, BFN_max, 0, swing + GValue(0.008));
    GameCode_Set(self, VAR_wind_x, Ldx(speed, GameCode_Get(self, VAR_wind_dir)));
    GameCode_Set(self, VAR_wind_y, Ldy(speed, GameCode_Get(self, VAR_wind_dir)));
    // Culling runs before the counter below advances, so during the call cull_timer still holds
    // the value left by the previous step.
    if (GameCode_True(GameCode_Get(self, VAR_culling_enabled)))
        GameCode_CallScript(vls_Script_manage_culling, self, other);
    GameCode_Set(self, VAR_cull_timer, GameCode_Get(self, VAR_cull_timer) + GValue(1));
    // The remainder by 2 makes the counter alternate: 0 becomes 1, then 1 + 1 = 2 wraps back to 0.
    GameCode_Set(self, VAR_cull_timer, GValue(std::fmod(GameCode_Get(self, VAR_cull_timer).Real(), 2.0)));
    return result;
}

// Relinks the world edges (middle edges included) after an edge piece was destroyed.
VLS_FUNCTION(vls_Object_world_Alarm_1)
{
    GameScript script("vls_Object_world_Alarm_1", result);
    GameCode_Call(self, other, BFN_show_debug_message, "world alarm[1]");
    GameChain_Link(self, other, OBJ_obj_wereld_rand, 300, false);
    return result;
}

// Relinks the middle edges alone.
VLS_FUNCTION(vls_Object_world_Alarm_2)
{
    GameScript script("vls_Object_world_Alarm_2", result);
    GameCode_Call(self, other, BFN_show_debug_message, "world alarm[2]");
    GameChain_Link(self, other, OBJ_obj_midden_rand, 250, true);
    return result;
}

namespace {
void ReleaseWorld(CInstance* self, CInstance* other)
{
    // The handles stay in their variables after the maps are destroyed, so nothing that looks up
    // level_obj or cull_dict may run until the world's Create event has made new ones.
    GameCode_CallScript(vls_Script_free_surfaces, self, other);
    GameCode_Call(self, other, BFN_ds_map_destroy, GameCode_Get(self, VAR_level_obj));
    GameCode_Call(self, other, BFN_ds_map_destroy, GameCode_Get(self, VAR_cull_dict));
}
} // namespace

// Game end: the surfaces and the world's two maps are released.
VLS_FUNCTION(vls_Object_world_Other_3)
{
    GameScript script("vls_Object_world_Other_3", result);
    ReleaseWorld(self, other);
    return result;
}

// R with the editor on: release what the world holds and restart the game.
VLS_FUNCTION(vls_Object_world_KeyPress_82)
{
    GameScript script("vls_Object_world_KeyPress_82", result);
    if (!GameCode_True(GameCode_GetOn(kEditor, VAR_is_active))) return result;
    // The release has to come before the restart: the world's Create event stores fresh map
    // handles over the old ones, and the old maps could then no longer be reached to free them.
    ReleaseWorld(self, other);
    GameCode_Call(self, other, BFN_game_restart);
    return result;
}
