// The engine's built-in constants, registered once at start-up in this order.
#include <cstdio>
#include <initializer_list>

#include "Files/Code/Code_Constant.h"

namespace {

// One constant with an explicit number, for groups whose values repeat, have gaps or are listed
// out of order. The name is only borrowed: Constant_Add stores its own copy.
struct Named {
    const char* name;
    double value;
};

void Add(std::initializer_list<Named> list)
{
    for (const Named& c : list) Constant_AddReal(c.name, c.value);
}

// Consecutive values from first, one per name.
void Sequence(double first, std::initializer_list<const char*> names)
{
    // The value follows from the position in the list, so inserting or removing a name shifts the
    // number of every name after it. New names belong at the end unless the shift is wanted.
    for (const char* name : names) Constant_AddReal(name, first++);
}

// The online services' constants: systems, devices, browsers, challenges and
// leaderboards, achievement events, filters and types, asset kinds,
// data-structure kinds and social login modes. "os_psp" only while the layer
// flag (the new room format) is off.
void ServiceConstants(bool newFormat)
{
    Add({{"os_unknown", -1}, {"os_win32", 0}, {"os_windows", 0}, {"os_macosx", 1}});
    // The value 2 stays unassigned among the os_ names in the new format, because the sequence
    // below starts at 3 either way and the later systems keep their numbers.
    if (!newFormat) Add({{"os_psp", 2}});
    Sequence(3, {"os_ios", "os_android", "os_symbian", "os_linux", "os_winphone", "os_tizen", "os_win8native",
                 "os_wiiu", "os_3ds", "os_psvita", "os_bb10", "os_ps4", "os_xboxone", "os_ps3", "os_xbox360",
                 "os_uwp", "os_amazon"});
    // Each of these is 65536 plus the number of the plain os_ name: os_llvm_android is 65540 and
    // os_android is 4. The list must therefore keep the order win32, macosx, psp, ios and so on.
    // Its psp entry is registered in both formats, unlike os_psp.
    Sequence(65536, {"os_llvm_win32", "os_llvm_macosx", "os_llvm_psp", "os_llvm_ios", "os_llvm_android",
                     "os_llvm_symbian", "os_llvm_linux", "os_llvm_winphone"});
    // device_tablet and device_ios_ipad are both 2, so a script cannot tell them apart by the
    // number.
    Add({{"device_ios_unknown", -1}, {"device_ios_iphone", 0}, {"device_ios_iphone_retina", 1}, {"device_ios_ipad", 2},
         {"device_ios_ipad_retina", 3}, {"device_ios_iphone5", 4}, {"device_emulator", 256}, {"device_tablet", 2}});
    // Starting at -1 puts browser_unknown at 0 and the first named browser, browser_ie, at 1;
    // browser_ie_mobile ends the list at 10.
    Sequence(-1, {"browser_not_a_browser", "browser_unknown", "browser_ie", "browser_firefox", "browser_chrome",
                  "browser_safari", "browser_safari_mobile", "browser_opera", "browser_android_default",
                  "browser_windows_store", "browser_tizen", "browser_ie_mobile"});
    Add({{"of_challenge_win", 0}, {"of_challenge_lose", 1}, {"of_challenge_tie", 2}, {"leaderboard_type_number", 0},
         {"leaderboard_type_time_mins_secs", 1}});
    // The run covers 1002 to 1011, from achievement_our_info to achievement_challenge_launched.
    Sequence(1002, {"achievement_our_info", "achievement_friends_info", "achievement_leaderboard_info",
                    "achievement_achievement_info", "achievement_pic_loaded", "achievement_challenge_completed",
                    "achievement_challenge_completed_by_remote", "achievement_challenge_received",
                    "achievement_challenge_list_received", "achievement_challenge_launched"});
    Sequence(0, {"achievement_filter_all_players", "achievement_filter_friends_only",
                 "achievement_filter_favorites_only", "achievement_filter_friends_alt"});
    Sequence(0, {"achievement_type_achievement_challenge", "achievement_type_achievement_score"});
    // These numbers are not those of ConstantAssetKind: asset_object is 0 and asset_sprite 1 here,
    // while ASSET_SPRITE is 0 and ASSET_OBJECT 2 there. Never pass one where the other is
    // expected.
    Sequence(-1, {"asset_unknown", "asset_object", "asset_sprite", "asset_sound", "asset_room", "asset_background",
                  "asset_path", "asset_script", "asset_font", "asset_timeline"});
    // Kinds start at 1, so 0 names no data structure; ds_type_priority is 6.
    Sequence(1, {"ds_type_map", "ds_type_list", "ds_type_stack", "ds_type_queue", "ds_type_grid", "ds_type_priority"});
    Sequence(0, {"fb_login_default", "fb_login_fallback_to_webview", "fb_login_no_fallback_to_webview",
                 "fb_login_forcing_webview", "fb_login_use_system_account", "fb_login_forcing_safari"});
}

// name + number for number in [from, to], values starting at value.
void Numbered(const char* prefix, int from, int to, double value, const char* suffix = "")
{
    // One buffer serves the whole loop, which works because Constant_Add duplicates the name
    // before the next round overwrites it. snprintf would cut a name longer than 63 characters;
    // the prefixes used here stay far below that.
    char name[64];
    for (int i = from; i <= to; ++i) {
        snprintf(name, sizeof name, "%s%d%s", prefix, i, suffix);
        Constant_AddReal(name, value++);
    }
}

void AudioConstants()
{
    Sequence(0, {"audio_falloff_none", "audio_falloff_inverse_distance", "audio_falloff_inverse_distance_clamped",
                 "audio_falloff_linear_distance", "audio_falloff_linear_distance_clamped",
                 "audio_falloff_exponent_distance", "audio_falloff_exponent_distance_clamped"});
    Add({{"audio_old_system", 0}, {"audio_new_system", 1}, {"audio_mono", 0}, {"audio_stereo", 1}, {"audio_3d", 2}});
}

} // namespace

// Appends the groups in a fixed order, which is also the index order seen through Constant_NameAt
// and Constant_ValueAt. Nothing checks for names that already exist, so a second call would append
// the whole set again. The two flags leave whole names out instead of changing values, and
// Constant_Lookup then fails for those names unless something else defines them.
void Constant_RegisterBuiltins(bool newFormat, bool externalDllsOff)
{
    // The instance keywords are negative, which keeps them apart from asset indexes, since
    // Constant_Lookup accepts those only from 0 up. No name here has -6. The pi literal is rounded
    // to float before it is widened, so scripts see about 3.14159274 and not the nearest double;
    // removing the suffix would change script results.
    Add({{"self", -1}, {"other", -2}, {"all", -3}, {"noone", -4}, {"global", -5}, {"local", -7}, {"true", 1}, {"false", 0},
         {"pi", double(3.14159265358979323846f)}});
    Sequence(1, {"pr_pointlist", "pr_linelist", "pr_linestrip", "pr_trianglelist", "pr_trianglestrip", "pr_trianglefan"});
    // Colours hold red in the low byte, then green, then blue: c_red is 255 and c_blue is 255 *
    // 65536 = 16711680. For c_orange, 255 + 160 * 256 + 64 * 65536 gives 4235519. c_silver and
    // c_ltgray are the same colour.
    Add({{"c_aqua", 16776960}, {"c_black", 0}, {"c_blue", 16711680}, {"c_dkgray", 4210752}, {"c_fuchsia", 16711935},
         {"c_gray", 8421504}, {"c_green", 32768}, {"c_lime", 65280}, {"c_ltgray", 12632256}, {"c_maroon", 128},
         {"c_navy", 8388608}, {"c_olive", 32896}, {"c_purple", 8388736}, {"c_red", 255}, {"c_silver", 12632256},
         {"c_teal", 8421376}, {"c_white", 16777215}, {"c_yellow", 65535}, {"c_orange", 4235519}});
    // Two numberings share the prefix: bm_normal to bm_subtract run from 0 to 3, and the factors
    // start again with bm_zero at 1. The number alone is ambiguous, as bm_add and bm_zero are both
    // 1.
    Add({{"bm_normal", 0}, {"bm_add", 1}, {"bm_max", 2}, {"bm_subtract", 3}, {"bm_zero", 1}, {"bm_one", 2},
         {"bm_src_color", 3}, {"bm_src_colour", 3}, {"bm_inv_src_color", 4}, {"bm_inv_src_colour", 4},
         {"bm_src_alpha", 5}, {"bm_inv_src_alpha", 6}, {"bm_dest_alpha", 7}, {"bm_inv_dest_alpha", 8},
         {"bm_dest_color", 9}, {"bm_dest_colour", 9}, {"bm_inv_dest_colour", 10}, {"bm_src_alpha_sat", 11}});
    if (newFormat) {
        Sequence(0, {"tf_point", "tf_linear", "tf_anisotropic"});
        Sequence(0, {"mip_off", "mip_on", "mip_markedonly"});
    }
    AudioConstants();
    // Horizontal and vertical alignment each count from 0, so fa_left equals fa_top and fa_center
    // equals fa_middle. The file attributes registered further down use the same prefix with other
    // names.
    Add({{"fa_left", 0}, {"fa_center", 1}, {"fa_right", 2}, {"fa_top", 0}, {"fa_middle", 1}, {"fa_bottom", 2}});
    // mb_any is -1 and mb_none 0, so the real buttons run from 1 to 3.
    Sequence(-1, {"mb_any", "mb_none", "mb_left", "mb_right", "mb_middle"});
    // Apart from vk_nokey and vk_anykey, these are the Windows virtual-key codes, so they cannot
    // be renumbered freely. vk_enter and vk_return are two names for 13.
    Add({{"vk_nokey", 0}, {"vk_anykey", 1}, {"vk_enter", 13}, {"vk_return", 13}, {"vk_shift", 16}, {"vk_control", 17},
         {"vk_alt", 18}, {"vk_escape", 27}, {"vk_space", 32}, {"vk_backspace", 8}, {"vk_tab", 9}, {"vk_pause", 19},
         {"vk_printscreen", 44}, {"vk_left", 37}, {"vk_right", 39}, {"vk_up", 38}, {"vk_down", 40}, {"vk_home", 36},
         {"vk_end", 35}, {"vk_delete", 46}, {"vk_insert", 45}, {"vk_pageup", 33}, {"vk_pagedown", 34}});
    // Gives vk_f1 = 112 up to vk_f12 = 123.
    Numbered("vk_f", 1, 12, 112);
    // Gives vk_numpad0 = 96 up to vk_numpad9 = 105, just below vk_multiply at 106.
    Numbered("vk_numpad", 0, 9, 96);
    Add({{"vk_divide", 111}, {"vk_multiply", 106}, {"vk_subtract", 109}, {"vk_add", 107}, {"vk_decimal", 110},
         {"vk_lshift", 160}, {"vk_lcontrol", 162}, {"vk_lalt", 164}, {"vk_rshift", 161}, {"vk_rcontrol", 163},
         {"vk_ralt", 165}});
    // The range starts at 0x8001 and ends with gp_axisrv at 32788. Buttons come first, and the
    // four axes follow from 32785.
    Sequence(32769, {"gp_face1", "gp_face2", "gp_face3", "gp_face4", "gp_shoulderl", "gp_shoulderr", "gp_shoulderlb",
                     "gp_shoulderrb", "gp_select", "gp_start", "gp_stickl", "gp_stickr", "gp_padu", "gp_padd",
                     "gp_padl", "gp_padr", "gp_axislh", "gp_axislv", "gp_axisrh", "gp_axisrv"});
    // Event kinds are listed out of numeric order, hence the explicit numbers. The groups below
    // number the events within a kind, and those numbers repeat: 0 is ev_left_button, ev_outside
    // and ev_step_normal alike, so an event is told apart only by kind and number together.
    Add({{"ev_create", 0}, {"ev_destroy", 1}, {"ev_clean_up", 12}, {"ev_step", 3}, {"ev_alarm", 2}, {"ev_keyboard", 5},
         {"ev_mouse", 6}, {"ev_collision", 4}, {"ev_other", 7}, {"ev_draw", 8}, {"ev_keypress", 9},
         {"ev_keyrelease", 10}, {"ev_trigger", 11}});
    // ev_cleanup is a second name for ev_clean_up, which exists in both formats; the other two
    // kinds are new-format only.
    if (newFormat) Add({{"ev_cleanup", 12}, {"ev_gesture", 13}, {"ev_pre_create", 14}});
    // Covers 0 to 13; the joystick numbers start at 16, leaving 14 and 15 without a name.
    Sequence(0, {"ev_left_button", "ev_right_button", "ev_middle_button", "ev_no_button", "ev_left_press",
                 "ev_right_press", "ev_middle_press", "ev_left_release", "ev_right_release", "ev_middle_release",
                 "ev_mouse_enter", "ev_mouse_leave", "ev_global_press", "ev_global_release"});
    Sequence(16, {"ev_joystick1_left", "ev_joystick1_right", "ev_joystick1_up", "ev_joystick1_down"});
    // Buttons 1 to 8 take 21 to 28, after the four directions at 16 to 19; 20 has no name.
    Numbered("ev_joystick1_button", 1, 8, 21);
    Sequence(31, {"ev_joystick2_left", "ev_joystick2_right", "ev_joystick2_up", "ev_joystick2_down"});
    // The second joystick repeats the first one's layout 15 higher: directions at 31 to 34 and
    // buttons at 36 to 43.
    Numbered("ev_joystick2_button", 1, 8, 36);
    // There is no global counterpart of ev_no_button, so the distance to the plain names is not
    // constant: ev_left_button 0 becomes 50, but ev_left_press 4 becomes 53.
    Sequence(50, {"ev_global_left_button", "ev_global_right_button", "ev_global_middle_button",
                  "ev_global_left_press", "ev_global_right_press", "ev_global_middle_press",
                  "ev_global_left_release", "ev_global_right_release", "ev_global_middle_release"});
    Add({{"ev_mouse_wheel_up", 60}, {"ev_mouse_wheel_down", 61}});
    Sequence(0, {"ev_outside", "ev_boundary", "ev_game_start", "ev_game_end", "ev_room_start", "ev_room_end",
                 "ev_no_more_lives", "ev_animation_end", "ev_end_of_path", "ev_no_more_health"});
    // User events follow directly on ev_no_more_health at 9: ev_user0 is 10 and ev_user15 is 25.
    // The event number is thus the user number plus 10.
    Numbered("ev_user", 0, 15, 10);
    Add({{"ev_close_button", 30}});
    Add({{"ev_step_normal", 0}, {"ev_step_begin", 1}, {"ev_step_end", 2}});
    if (newFormat) {
        Sequence(0, {"ev_gesture_tap", "ev_gesture_double_tap", "ev_gesture_drag_start", "ev_gesture_dragging",
                     "ev_gesture_drag_end", "ev_gesture_flick", "ev_gesture_pinch_start", "ev_gesture_pinch_in",
                     "ev_gesture_pinch_out", "ev_gesture_pinch_end", "ev_gesture_rotate_start",
                     "ev_gesture_rotating", "ev_gesture_rotate_end"});
        // Same order as the list above, so each global gesture is its plain number plus 64:
        // ev_gesture_flick is 5 and ev_global_gesture_flick 69. A gesture added to one list must
        // go to the same place in the other.
        Sequence(64, {"ev_global_gesture_tap", "ev_global_gesture_double_tap", "ev_global_gesture_drag_start",
                      "ev_global_gesture_dragging", "ev_global_gesture_drag_end", "ev_global_gesture_flick",
                      "ev_global_gesture_pinch_start", "ev_global_gesture_pinch_in", "ev_global_gesture_pinch_out",
                      "ev_global_gesture_pinch_end", "ev_global_gesture_rotate_start",
                      "ev_global_gesture_rotating", "ev_global_gesture_rotate_end"});
    }
    // These overlap the global gestures: ev_gui and ev_global_gesture_tap are both 64. The number
    // 65 has no name in this group.
    Add({{"ev_async", 62}, {"ev_dialog", 63}, {"ev_gui", 64}, {"ev_iap", 66}, {"ev_cloud", 67}, {"ev_networking", 68},
         {"ev_steam", 69}, {"ev_social", 70}, {"ev_push_notification", 71}, {"ev_save_load", 72},
         {"ev_audio_recording", 73}, {"ev_audio_playback", 74}, {"ev_system_event", 75}});
    Add({{"ty_real", 0}, {"ty_string", 1}});
    // With external DLLs off the two calling conventions are not defined at all, so a lookup of
    // dll_cdecl fails rather than giving 0.
    if (!externalDllsOff) Add({{"dll_cdecl", 0}, {"dll_stdcall", 1}});
    // Single bits that can be added together: fa_readonly + fa_hidden is 3.
    Add({{"fa_readonly", 1}, {"fa_hidden", 2}, {"fa_sysfile", 4}, {"fa_volumeid", 8}, {"fa_directory", 16},
         {"fa_archive", 32}});
    // Cursors count down from cr_default at 0 to cr_size_all at -22. There is no -5, so a plain
    // sequence would give wrong numbers from cr_size_nesw on.
    Add({{"cr_default", 0}, {"cr_none", -1}, {"cr_arrow", -2}, {"cr_cross", -3}, {"cr_beam", -4}, {"cr_size_nesw", -6},
         {"cr_size_ns", -7}, {"cr_size_nwse", -8}, {"cr_size_we", -9}, {"cr_uparrow", -10}, {"cr_hourglass", -11},
         {"cr_drag", -12}, {"cr_nodrop", -13}, {"cr_hsplit", -14}, {"cr_vsplit", -15}, {"cr_multidrag", -16},
         {"cr_sqlwait", -17}, {"cr_no", -18}, {"cr_appstart", -19}, {"cr_help", -20}, {"cr_handpoint", -21},
         {"cr_size_all", -22}});
    Sequence(0, {"pt_shape_pixel", "pt_shape_disk", "pt_shape_square", "pt_shape_line", "pt_shape_star",
                 "pt_shape_circle", "pt_shape_ring", "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
                 "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke", "pt_shape_snow"});
    // Five small groups in one list, each counting from 0 on its own: distribution, emitter shape,
    // force, deflection and change. ps_shape_ellipse and ps_force_linear are both 1, for example.
    Add({{"ps_distr_linear", 0}, {"ps_distr_gaussian", 1}, {"ps_distr_invgaussian", 2}, {"ps_shape_rectangle", 0},
         {"ps_shape_ellipse", 1}, {"ps_shape_diamond", 2}, {"ps_shape_line", 3}, {"ps_force_constant", 0},
         {"ps_force_linear", 1}, {"ps_force_quadratic", 2}, {"ps_deflect_vertical", 0},
         {"ps_deflect_horizontal", 1}, {"ps_change_all", 0}, {"ps_change_shape", 1}, {"ps_change_motion", 2}});
    Sequence(0, {"ef_explosion", "ef_ring", "ef_ellipse", "ef_firework", "ef_smoke", "ef_smokeup", "ef_star",
                 "ef_spark", "ef_flare", "ef_cloud", "ef_rain", "ef_snow"});
    Sequence(0, {"display_landscape", "display_portrait", "display_landscape_flipped", "display_portrait_flipped"});
    ServiceConstants(newFormat);
    // phy_joint_angle is 8 and phy_joint_motor_speed 7, the reverse of their order in the list, so
    // the values are spelled out.
    Add({{"phy_joint_anchor_1_x", 0}, {"phy_joint_anchor_1_y", 1}, {"phy_joint_anchor_2_x", 2},
         {"phy_joint_anchor_2_y", 3}, {"phy_joint_reaction_force_x", 4}, {"phy_joint_reaction_force_y", 5},
         {"phy_joint_reaction_torque", 6}, {"phy_joint_angle", 8}, {"phy_joint_motor_speed", 7},
         {"phy_joint_motor_torque", 9}, {"phy_joint_max_motor_torque", 10}, {"phy_joint_translation", 11},
         {"phy_joint_speed", 12}, {"phy_joint_motor_force", 13}, {"phy_joint_max_motor_force", 14},
         {"phy_joint_length_1", 15}, {"phy_joint_length_2", 16}, {"phy_joint_damping_ratio", 17},
         {"phy_joint_frequency", 18}});
    // Bit flags, to be combined: shapes with joints is 3, and all seven together are 127.
    Add({{"phy_debug_render_shapes", 1}, {"phy_debug_render_joints", 2}, {"phy_debug_render_coms", 4},
         {"phy_debug_render_aabb", 8}, {"phy_debug_render_obb", 16}, {"phy_debug_render_core_shapes", 32},
         {"phy_debug_render_collision_pairs", 64}});
    // Registers the audio names again with the same values, so lookups by name give the same
    // result, but Constant_Count and the indexes of everything after this point include both sets.
    AudioConstants();
    Sequence(0, {"matrix_view", "matrix_projection", "matrix_world"});
    Sequence(0, {"ov_friends", "ov_community", "ov_players", "ov_settings", "ov_gamegroup", "ov_achievements"});
    // Sort order and display type both count from 0, so lb_sort_ascending and lb_disp_numeric are
    // both 1.
    Add({{"lb_sort_none", 0}, {"lb_sort_ascending", 1}, {"lb_sort_descending", 2}, {"lb_disp_none", 0},
         {"lb_disp_numeric", 1}, {"lb_disp_time_sec", 2}, {"lb_disp_time_ms", 3}});
    Add({{"ugc_result_success", 1}, {"ugc_filetype_community", 0}, {"ugc_filetype_microtrans", 1},
         {"ugc_visibility_public", 0}, {"ugc_visibility_friends_only", 1}, {"ugc_visibility_private", 2}});
    // Query kinds run from 0 to 11. This and the next three lists depend purely on the order of
    // their names.
    Sequence(0, {"ugc_query_RankedByVote", "ugc_query_RankedByPublicationDate",
                 "ugc_query_AcceptedForGameRankedByAcceptanceDate", "ugc_query_RankedByTrend",
                 "ugc_query_FavoritedByFriendsRankedByPublicationDate",
                 "ugc_query_CreatedByFriendsRankedByPublicationDate", "ugc_query_RankedByNumTimesReported",
                 "ugc_query_CreatedByFollowedUsersRankedByPublicationDate", "ugc_query_NotYetRated",
                 "ugc_query_RankedByTotalVotesAsc", "ugc_query_RankedByVotesUp", "ugc_query_RankedByTextSearch"});
    Sequence(0, {"ugc_sortorder_CreationOrderDesc", "ugc_sortorder_CreationOrderAsc", "ugc_sortorder_TitleAsc",
                 "ugc_sortorder_LastUpdatedDesc", "ugc_sortorder_SubscriptionDateDesc",
                 "ugc_sortorder_VoteScoreDesc", "ugc_sortorder_ForModeration"});
    Sequence(0, {"ugc_list_Published", "ugc_list_VotedOn", "ugc_list_VotedUp", "ugc_list_VotedDown",
                 "ugc_list_WillVoteLater", "ugc_list_Favorited", "ugc_list_Subscribed", "ugc_list_UsedOrPlayed",
                 "ugc_list_Followed"});
    Sequence(0, {"ugc_match_Items", "ugc_match_Items_Mtx", "ugc_match_Items_ReadyToUse", "ugc_match_Collections",
                 "ugc_match_Artwork", "ugc_match_Videos", "ugc_match_Screenshots", "ugc_match_AllGuides",
                 "ugc_match_WebGuides", "ugc_match_IntegratedGuides", "ugc_match_UsableInGame",
                 "ugc_match_ControllerBindings"});
    Add({{"timezone_local", 0}, {"timezone_utc", 1}});
    // Must stay in step with BufferKind in IBuffer.h, from eBuffer_Fixed at 0 to eBuffer_Network
    // at 5. The names are written out here without using the enum, so the compiler will not notice
    // a difference.
    Sequence(0, {"buffer_fixed", "buffer_grow", "buffer_wrap", "buffer_fast", "buffer_vbuffer", "buffer_network"});
    // Mirrors BufferDataType, which starts at 1: buffer_f32 is 8 like eBuffer_F32, and buffer_text
    // is 13.
    Sequence(1, {"buffer_u8", "buffer_s8", "buffer_u16", "buffer_s16", "buffer_u32", "buffer_s32", "buffer_f16",
                 "buffer_f32", "buffer_f64", "buffer_bool", "buffer_string", "buffer_u64", "buffer_text"});
    // Mirrors BufferSeekBase, 0 to 2.
    Sequence(0, {"buffer_seek_start", "buffer_seek_relative", "buffer_seek_end"});
}
