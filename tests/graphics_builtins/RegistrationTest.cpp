/*
 * Compares what the graphics registration function puts into the built-in table with a fixed list,
 * then checks where that block lands in the whole table. Each row goes from the list to a lookup
 * by index, so order, argument count, flag and handler are tested together. Further tests call
 * three vector shape built-ins with too few arguments and look at the reports. The rest work
 * without the table: they build array values, turn values into text, and tell texture ids from
 * issued handles. Those helpers hand out memory, so their tests also show which release call goes
 * with which result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Runner/Runner.h"
#include "Platform/MemoryManager.h"
#include "support/BuiltinHarness.h"

using namespace harness;

namespace {

// One expected row. A row's position in the array matters as much as its contents, because the
// tests use the array index as the built-in's index within the group.
struct Registered {
    const char* name;
    // The count stored at registration, which can differ from the number a built-in demands when
    // it runs: draw_shape is stored with 11 but reports that it expected 12.
    int count;
    int flag;
};

// The group in registration order: name, registered argument count, flag byte.
const Registered kGraphicsGroup[] = {
    {"display_get_width", 0, 0},
    {"display_get_height", 0, 0},
    {"display_get_colordepth", 0, 0},
    {"display_get_frequency", 0, 0},
    {"display_get_orientation", 0, 0},
    {"display_set_size", 2, 1},
    {"display_set_colordepth", 1, 1},
    {"display_set_frequency", 1, 1},
    {"display_set_all", 4, 1},
    {"display_test_all", 4, 1},
    {"display_reset", 1, 1},
    {"display_mouse_get_x", 0, 0},
    {"display_mouse_get_y", 0, 0},
    {"display_mouse_set", 2, 0},
    {"draw_enable_drawevent", 1, 0},
    {"display_get_windows_vertex_buffer_method", 0, 0},
    {"display_get_windows_alternate_sync", 0, 0},
    {"display_set_windows_vertex_buffer_method", 1, 0},
    {"display_set_windows_alternate_sync", 1, 0},
    {"display_set_ui_visibility", 1, 0},
    {"display_set_timing_method", 1, 0},
    {"display_get_timing_method", 0, 0},
    {"display_set_sleep_margin", 1, 0},
    {"display_get_sleep_margin", 0, 0},
    {"window_set_visible", 1, 0},
    {"window_get_visible", 0, 0},
    {"window_set_fullscreen", 1, 0},
    {"window_get_fullscreen", 0, 0},
    {"window_set_showborder", 1, 0},
    {"window_get_showborder", 0, 0},
    {"window_set_showicons", 1, 0},
    {"window_get_showicons", 0, 0},
    {"window_set_stayontop", 1, 0},
    {"window_get_stayontop", 0, 0},
    {"window_set_sizeable", 1, 0},
    {"window_get_sizeable", 0, 0},
    {"window_set_caption", 1, 0},
    {"window_get_caption", 0, 0},
    {"window_set_cursor", 1, 0},
    {"window_get_cursor", 0, 0},
    {"window_set_color", 1, 0},
    {"window_set_colour", 1, 0},
    {"window_get_color", 0, 0},
    {"window_get_colour", 0, 0},
    {"window_set_min_width", 1, 0},
    {"window_set_max_width", 1, 0},
    {"window_set_min_height", 1, 0},
    {"window_set_max_height", 1, 0},
    {"window_set_position", 2, 0},
    {"window_set_size", 2, 0},
    {"window_set_rectangle", 4, 0},
    {"window_center", 0, 0},
    {"window_default", 0, 0},
    {"window_get_x", 0, 0},
    {"window_get_y", 0, 0},
    {"window_get_width", 0, 0},
    {"window_get_height", 0, 0},
    {"window_get_visible_rects", 4, 0},
    {"window_mouse_get_x", 0, 0},
    {"window_mouse_get_y", 0, 0},
    {"window_mouse_set", 2, 0},
    {"window_view_mouse_get_x", 1, 0},
    {"window_view_mouse_get_y", 1, 0},
    {"window_view_mouse_set", 3, 0},
    {"window_views_mouse_get_x", 0, 0},
    {"window_views_mouse_get_y", 0, 0},
    {"window_views_mouse_set", 2, 0},
    {"screen_save", 1, 0},
    {"screen_save_part", 5, 0},
    {"draw_getpixel", 2, 0},
    {"draw_getpixel_ext", 2, 0},
    {"draw_set_color", 1, 0},
    {"draw_set_colour", 1, 0},
    {"draw_set_alpha", 1, 0},
    {"draw_get_color", 0, 0},
    {"draw_get_colour", 0, 0},
    {"draw_get_alpha", 0, 0},
    {"make_color", 3, 0},
    {"make_colour", 3, 0},
    {"make_color_rgb", 3, 0},
    {"make_colour_rgb", 3, 0},
    {"make_color_hsv", 3, 0},
    {"make_colour_hsv", 3, 0},
    {"color_get_red", 1, 0},
    {"colour_get_red", 1, 0},
    {"color_get_green", 1, 0},
    {"colour_get_green", 1, 0},
    {"color_get_blue", 1, 0},
    {"colour_get_blue", 1, 0},
    {"color_get_hue", 1, 0},
    {"colour_get_hue", 1, 0},
    {"color_get_saturation", 1, 0},
    {"colour_get_saturation", 1, 0},
    {"color_get_value", 1, 0},
    {"colour_get_value", 1, 0},
    {"merge_color", 3, 0},
    {"merge_colour", 3, 0},
    {"draw_set_blend_mode", 1, 1},
    {"draw_set_blend_mode_ext", 2, 1},
    {"draw_set_color_write_enable", 4, 1},
    {"draw_set_colour_write_enable", 4, 1},
    {"draw_set_alpha_test", 1, 0},
    {"draw_set_alpha_test_ref_value", 1, 0},
    {"draw_get_alpha_test", 0, 0},
    {"draw_get_alpha_test_ref_value", 0, 0},
    {"draw_clear", 1, 0},
    {"draw_clear_alpha", 2, 0},
    {"draw_point", 2, 0},
    {"draw_line", 4, 0},
    {"draw_line_width", 5, 0},
    {"draw_rectangle", 5, 0},
    {"draw_roundrect", 5, 0},
    {"draw_roundrect_ext", 5, 0},
    {"draw_triangle", 7, 0},
    {"draw_circle", 4, 0},
    {"draw_ellipse", 5, 0},
    {"draw_arrow", 5, 0},
    {"draw_button", 5, 0},
    {"draw_healthbar", 11, 0},
    {"draw_path", 4, 0},
    {"draw_point_color", 3, 1},
    {"draw_point_colour", 3, 1},
    {"draw_line_color", 6, 1},
    {"draw_line_colour", 6, 1},
    {"draw_line_width_color", 7, 1},
    {"draw_line_width_colour", 7, 1},
    {"draw_rectangle_color", 9, 1},
    {"draw_rectangle_colour", 9, 1},
    {"draw_roundrect_color", 7, 1},
    {"draw_roundrect_colour", 7, 1},
    {"draw_roundrect_color_ext", 7, 1},
    {"draw_roundrect_colour_ext", 7, 1},
    {"draw_triangle_color", 10, 1},
    {"draw_triangle_colour", 10, 1},
    {"draw_circle_color", 6, 1},
    {"draw_circle_colour", 6, 1},
    {"draw_ellipse_color", 7, 1},
    {"draw_ellipse_colour", 7, 1},
    {"draw_set_circle_precision", 1, 1},
    {"draw_primitive_begin", 1, 1},
    {"draw_primitive_begin_texture", 2, 1},
    {"draw_primitive_end", 0, 1},
    {"draw_vertex", 2, 1},
    {"draw_vertex_color", 4, 1},
    {"draw_vertex_colour", 4, 1},
    {"draw_vertex_texture", 4, 1},
    {"draw_vertex_texture_color", 6, 1},
    {"draw_vertex_texture_colour", 6, 1},
    {"sprite_get_uvs", 2, 1},
    {"background_get_uvs", 2, 1},
    {"font_get_uvs", 2, 1},
    {"sprite_get_texture", 2, 1},
    {"background_get_texture", 1, 1},
    {"font_get_texture", 1, 1},
    {"texture_exists", 1, 1},
    {"texture_set_interpolation", 1, 1},
    {"texture_set_interpolation_ext", 2, 1},
    {"texture_set_blending", 1, 1},
    {"texture_set_repeat", 1, 1},
    {"texture_set_repeat_ext", 2, 1},
    {"texture_get_width", 1, 1},
    {"texture_get_height", 1, 1},
    {"texture_preload", 1, 1},
    {"texture_set_priority", 2, 1},
    {"texture_global_scale", 1, 1},
    {"texture_get_uvs", 1, 1},
    {"draw_set_font", 1, 0},
    {"draw_set_halign", 1, 0},
    {"draw_set_valign", 1, 0},
    {"string_width", 1, 0},
    {"string_height", 1, 0},
    {"string_width_ext", 3, 0},
    {"string_height_ext", 3, 0},
    {"draw_text", 3, 0},
    {"draw_text_ext", 5, 0},
    {"draw_text_transformed", 6, 1},
    {"draw_text_ext_transformed", 8, 1},
    {"draw_text_color", 8, 1},
    {"draw_text_colour", 8, 1},
    {"draw_text_transformed_color", 11, 1},
    {"draw_text_transformed_colour", 11, 1},
    {"draw_text_ext_color", 10, 1},
    {"draw_text_ext_colour", 10, 1},
    {"draw_text_ext_transformed_color", 13, 1},
    {"draw_text_ext_transformed_colour", 13, 1},
    {"collision_shape", 9, 1},
    {"draw_self", 0, 0},
    {"draw_sprite", 4, 0},
    {"draw_shape", 11, 1},
    {"draw_shape_string", 10, 1},
    {"draw_sprite_ext", 9, 1},
    {"draw_sprite_pos", 11, 0},
    {"draw_sprite_stretched", 6, 0},
    {"draw_sprite_stretched_ext", 8, 1},
    {"draw_sprite_part", 8, 0},
    {"draw_sprite_part_ext", 12, 1},
    {"draw_sprite_general", 16, 1},
    {"draw_sprite_tiled", 4, 0},
    {"draw_sprite_tiled_ext", 8, 1},
    {"draw_background", 3, 0},
    {"draw_background_ext", 8, 1},
    {"draw_background_stretched", 5, 0},
    {"draw_background_stretched_ext", 7, 1},
    {"draw_background_part", 7, 0},
    {"draw_background_part_ext", 11, 1},
    {"draw_background_general", 15, 1},
    {"draw_background_tiled", 3, 0},
    {"draw_background_tiled_ext", 7, 1},
    {"shader_enable_corner_id", 1, 1},
    {"tile_get_x", 1, 0},
    {"tile_get_y", 1, 0},
    {"tile_get_left", 1, 0},
    {"tile_get_top", 1, 0},
    {"tile_get_width", 1, 0},
    {"tile_get_height", 1, 0},
    {"tile_get_depth", 1, 0},
    {"tile_get_visible", 1, 0},
    {"tile_get_xscale", 1, 0},
    {"tile_get_yscale", 1, 0},
    {"tile_get_blend", 1, 0},
    {"tile_get_alpha", 1, 0},
    {"tile_get_background", 1, 0},
    {"tile_set_visible", 2, 0},
    {"tile_set_background", 2, 0},
    {"tile_set_region", 5, 0},
    {"tile_set_position", 3, 0},
    {"tile_set_depth", 2, 0},
    {"tile_set_scale", 3, 0},
    {"tile_set_blend", 2, 1},
    {"tile_set_alpha", 2, 0},
    {"tile_get_count", 0, 0},
    {"tile_get_id", 1, 0},
    {"tile_get_ids", 0, 0},
    {"tile_get_ids_at_depth", 1, 0},
    {"tile_add", 8, 0},
    {"tile_exists", 1, 0},
    {"tile_delete", 1, 0},
    {"tile_layer_hide", 1, 0},
    {"tile_layer_show", 1, 0},
    {"tile_layer_delete", 1, 0},
    {"tile_layer_shift", 3, 0},
    {"tile_layer_find", 3, 0},
    {"tile_layer_delete_at", 3, 0},
    {"tile_layer_depth", 2, 0},
    {"surface_create", 2, 1},
    {"surface_create_ext", 3, 1},
    {"surface_create_special", 3, 1},
    {"surface_resize", 3, 1},
    {"surface_free", 1, 1},
    {"surface_exists", 1, 1},
    {"surface_get_width", 1, 1},
    {"surface_get_height", 1, 1},
    {"surface_get_texture", 1, 1},
    {"surface_set_target", 1, 1},
    {"surface_set_target_ext", 2, 1},
    {"surface_reset_target", 0, 1},
    {"surface_depth_disable", 1, 1},
    {"surface_get_depth_disable", 0, 1},
    {"draw_surface", 3, 1},
    {"draw_surface_ext", 8, 1},
    {"draw_surface_stretched", 5, 1},
    {"draw_surface_stretched_ext", 7, 1},
    {"draw_surface_part", 7, 1},
    {"draw_surface_part_ext", 11, 1},
    {"draw_surface_general", 15, 1},
    {"draw_surface_tiled", 3, 1},
    {"draw_surface_tiled_ext", 7, 1},
    {"surface_save", 2, 1},
    {"surface_save_part", 6, 1},
    {"surface_getpixel", 3, 1},
    {"surface_getpixel_ext", 3, 1},
    {"surface_copy", 4, 1},
    {"surface_copy_part", 8, 1},
    {"skeleton_animation_set", 1, 1},
    {"skeleton_animation_get", 0, 1},
    {"skeleton_animation_mix", 3, 1},
    {"skeleton_animation_set_ext", 2, 1},
    {"skeleton_animation_get_ext", 1, 1},
    {"skeleton_animation_get_duration", 1, 1},
    {"skeleton_animation_get_frames", 1, 1},
    {"skeleton_animation_clear", 1, 1},
    {"skeleton_skin_set", 2, 1},
    {"skeleton_skin_get", 2, 1},
    {"skeleton_attachment_set", 2, 1},
    {"skeleton_attachment_get", 2, 1},
    {"skeleton_attachment_create", 1, 1},
    {"skeleton_collision_draw_set", 1, 1},
    {"skeleton_bone_data_get", 2, 1},
    {"skeleton_bone_data_set", 2, 1},
    {"skeleton_bone_state_get", 2, 1},
    {"skeleton_bone_state_set", 2, 1},
    {"draw_skeleton", 11, 1},
    {"draw_skeleton_time", 11, 1},
    {"draw_skeleton_instance", 4, 1},
    {"draw_skeleton_collision", 9, 1},
    {"skeleton_animation_list", 2, 1},
    {"skeleton_skin_list", 2, 1},
    {"skeleton_slot_data", 2, 1},
    {"skeleton_animation_get_frame", 1, 1},
    {"skeleton_animation_set_frame", 2, 1},
    {"skeleton_get_minmax", 0, 1},
    {"skeleton_get_num_bounds", 0, 1},
    {"skeleton_get_bounds", 1, 1},
    {"draw_enable_swf_aa", 1, 1},
    {"draw_set_swf_aa_level", 1, 1},
    {"draw_get_swf_aa_level", 0, 1},
};

// Walks the registered names and the list side by side, so a name that is added, dropped or moved
// shows up at the first position that differs. A change to the registration order needs the same
// change in the list.
TEST(GraphicsRegistration, EveryNameInItsPlaceWithItsCountAndFlag)
{
    // Only the graphics group is registered here, so its first name sits at index 0 and table
    // indices equal list indices.
    BuiltinHarness h{Function_Graphics_Init};
    const std::vector<std::string> names = h.Names();
    // Must stop the test on a mismatch: the loop runs to names.size() and would read past the end
    // of the list if more names were registered than listed.
    ASSERT_EQ(names.size(), std::size(kGraphicsGroup));
    for (size_t i = 0; i < names.size(); ++i) {
        const Registered& want = kGraphicsGroup[i];
        SCOPED_TRACE(want.name);
        const char* name = nullptr;
        BuiltinHandler handler = nullptr;
        // The starting values are ones that no row contains: counts in the list are 0 or more and
        // flags are 0 or 1. An output that the lookup leaves unwritten therefore fails the
        // comparison instead of matching by chance.
        int count = -2;
        uint8_t flag = 0xFF;
        // The lookup index starts at 0, while the failure message below prints i + 1, so index 0
        // is shown as position 1.
        Function_GetEntry(int(i), &name, &handler, &count, &flag);
        EXPECT_STREQ(name, want.name) << "position " << i + 1;
        EXPECT_EQ(count, want.count);
        EXPECT_EQ(flag, want.flag);
        EXPECT_NE(handler, nullptr);
    }
}

// Runs the full registration and finds the group by its first name. Only names are compared here;
// counts and flags are covered by the test above. Registering a group earlier moves the indices of
// those after it, which this test notices only through the neighbouring name.
TEST(GraphicsRegistration, TheGroupFollowsHighScoreGameAndMathInTheWholeTable)
{
    // Compiled code calls built-ins by index: the group's indices continue
    // right after the groups registered before it.
    BuiltinHarness whole{InitVLSFunctions};
    const int first = whole.IndexOf("display_get_width");
    // Guards the next line: with 0 or a negative result, first - 1 would turn into a huge size_t
    // index.
    ASSERT_GT(first, 0);
    EXPECT_EQ(whole.Names()[size_t(first - 1)], "angle_difference") << "the Math group's last name";
    // Each list row i must sit at first + i, so a foreign name inserted inside the group fails
    // from that point on.
    for (size_t i = 0; i < std::size(kGraphicsGroup); ++i)
        EXPECT_EQ(whole.Names()[size_t(first) + i], kGraphicsGroup[i].name) << "index " << first + int(i);
}

// The expected number in the message comes from the built-in, not from the table: draw_shape is
// registered with 11 and asks for 12, draw_shape_string with 10 and asks for 11, while
// collision_shape has 9 in both places.
TEST(GraphicsRegistration, ShortCallsOfTheVectorShapeNamesReportTheirArgumentCount)
{
    // They read more arguments than they are registered with.
    BuiltinHarness h{Function_Graphics_Init};
    const struct {
        const char* name;
        const char* report;
    } cases[] = {
        {"collision_shape", "collision_shape: Illegal argument count, expected 9 got 2"},
        {"draw_shape", "draw_shape: Illegal argument count, expected 12 got 2"},
        {"draw_shape_string", "draw_shape_string: Illegal argument count, expected 11 got 2"},
    };
    for (const auto& c : cases) {
        // Two arguments are too few for all three, so each call has to end at its count check with
        // an undefined result.
        BuiltinCall call = h.Call(c.name, {harness::Num(0), harness::Num(1)});
        EXPECT_EQ(call.Kind(), KIND_UNDEFINED) << c.name;
        // Comparing the whole vector demands exactly one report; a second message after the count
        // error would fail too.
        EXPECT_EQ(call.reports, std::vector<std::string>{c.report});
        EXPECT_EQ(call.console, "") << c.name;
    }
}

// Uses one value for three arrays in turn, so it also exercises building an array over a value
// that already holds one.
TEST(GraphicsResults, RealAndMixedArraysAreOneRow)
{
    RValue reals;
    // Gives the value a defined kind before the first build, since the build calls below are also
    // made on a value with contents to replace.
    RValue_SetUndefined(&reals);
    const double values[3] = {1.5, -2, 0};
    RValue_MakeRealArray(&reals, 3, values);
    // These checks are fatal because the lines after them dereference pRefArray and index the
    // row's elements.
    ASSERT_EQ(RValue_Kind(&reals), KIND_ARRAY);
    ASSERT_EQ(reals.pRefArray->rowCount, 1);
    ASSERT_EQ(reals.pRefArray->rows[0].length, 3);
    // The fresh array has a single holder, this value, so the one release at the end is enough.
    EXPECT_EQ(reals.pRefArray->refCount, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(RValue_Kind(&reals.pRefArray->rows[0].values[i]), KIND_NUMBER);
        EXPECT_EQ(reals.pRefArray->rows[0].values[i].val, values[i]);
    }

    // A null text selects the number, and a non-null text selects the string: {7, nullptr} becomes
    // the number 7, and {0, "seven"} becomes a string whose 0 is ignored.
    const RealOrText elements[3] = {{7, nullptr}, {0, "seven"}, {-1, nullptr}};
    RValue_MakeMixedArray(&reals, 3, elements); // replaces the real array
    ASSERT_EQ(reals.pRefArray->rows[0].length, 3);
    EXPECT_EQ(reals.pRefArray->rows[0].values[0].val, 7);
    EXPECT_STREQ(RValue_GetStringText(&reals.pRefArray->rows[0].values[1]), "seven");
    EXPECT_EQ(reals.pRefArray->rows[0].values[2].val, -1);

    // With length 0 the null source is accepted. The result is still an array with one row, and
    // that row has length 0, so code that reads rows[0] finds a row to look at.
    RValue_MakeRealArray(&reals, 0, nullptr);
    ASSERT_EQ(reals.pRefArray->rowCount, 1);
    EXPECT_EQ(reals.pRefArray->rows[0].length, 0);
    RValue_Release(&reals);
}

// Whole numbers come out without decimals and 1.5 with two, giving "3" and "1.50". Strings pass
// through unchanged, and an undefined value becomes a word instead of a null pointer.
TEST(GraphicsResults, TextFromValueGivesTheTextForm)
{
    struct Case {
        RValue value;
        const char* text;
    };
    Case cases[] = {{Num(1.5), "1.50"}, {Num(3), "3"}, {Str("as it is"), "as it is"}, {Undefined(), "undefined"}};
    for (Case& c : cases) {
        char* text = nullptr;
        // 1024 is the size of the first block. The pointer starts as null, the call stores the
        // text's block in it, and the caller must hand that block to MemoryManager::Free,
        // separately from releasing the value.
        Text_FromValue(&c.value, 1024, &text);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
        MemoryManager::Free(text);
        RValue_Release(&c.value);
    }
    // A text longer than the first block grows it.
    std::string longText(3000, 'x');
    // 3000 characters do not fit in 1024, so the block must grow while keeping what was already
    // written; comparing the full text would reveal a cut or damaged copy.
    RValue value = Str(longText.c_str());
    char* text = nullptr;
    Text_FromValue(&value, 1024, &text);
    EXPECT_EQ(std::string(text), longText);
    MemoryManager::Free(text);
    RValue_Release(&value);
}

} // namespace

namespace {

// A texture value is one number with two readings: small numbers are texture ids, and numbers from
// TextureHandle_First upwards are handles issued for page entries. Being classed as an id does not
// mean that a texture exists.
TEST(GraphicsResults, TextureValuesAreIdsOrIssuedHandles)
{
    EXPECT_TRUE(TextureHandle_IsTextureId(-1));
    EXPECT_TRUE(TextureHandle_IsTextureId(0));
    // The current count is used instead of a fixed number, so the check holds however many
    // textures exist. The count itself, one past the last index, is still classed as an id.
    EXPECT_TRUE(TextureHandle_IsTextureId(GR_Texture_Count()));
    EXPECT_FALSE(TextureHandle_IsTextureId(TextureHandle_First));
    double uvs[8] = {};
    // The id -1 is accepted and yields the full range: corners 0, 0 to 1, 1, no offset, and a
    // share of 1 in both directions.
    ASSERT_TRUE(TextureHandle_GetUvs(-1, uvs));
    EXPECT_EQ(std::vector<double>(uvs, uvs + 8), (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
    // A handle that was never issued names nothing and is refused.
    EXPECT_FALSE(TextureHandle_GetUvs(TextureHandle_First + 12345, uvs));
    // This number is beyond the existing textures, so the coordinate lookup must fail even though
    // the number is in the id range.
    EXPECT_FALSE(TextureHandle_GetUvs(GR_Texture_Count() + 2, uvs));
}

} // namespace
