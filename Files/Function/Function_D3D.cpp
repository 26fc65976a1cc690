// The 3D built-in group: the legacy d3d_ names of old-format games, the matrix
// and flush names of every game and the matrix-stack, GPU-state and light
// names of new-format games, each in its fixed place so that it keeps its
// built-in index. Built so far: draw_flush, draw_texture_flush and matrix_build; the other
// names point at Function_NotBuilt.
#include "Files/Function/Function_D3D.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Debug/Debug_Tags.h"
#include "Files/Function/Function_NotBuilt.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Run/GameData.h"

namespace {

void F_DrawFlush(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, 0.0);
    GraphicsFlush();
}

void F_DrawTextureFlush(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, 0.0);
    GraphicsFlush();
    GR_NativeTexture_FlushAll(false);
    if (Debug_TagsEnabled())
        Debug_AddTag(DEBUG_TAG_GRAPHICS, "Flushed all textures");
}

// matrix_build(x, y, z, x angle, y angle, z angle, x scale, y scale, z scale):
// the 16 elements of the transform, angles in degrees turned the other way.
void F_MatrixBuild(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float a[9];
    for (int i = 0; i < 9; ++i)
        a[i] = OBGF(args, i);
    auto radians = [](float degrees) { return float(-(double(degrees) * 0.01745329238474369)); };
    Matrix4 m;
    Matrix_BuildTransform(&m, a[0], a[1], a[2], radians(a[3]), radians(a[4]), radians(a[5]), a[6], a[7], a[8]);
    double reals[16];
    for (int i = 0; i < 16; ++i)
        reals[i] = m.m[i];
    RValue_MakeRealArray(&result, 16, reals);
}

struct D3DBuiltin {
    const char* name;
    BuiltinHandler handler;
    int count;
    uint8_t flag;
};

// Old-format games only.
const D3DBuiltin kLegacy3D[] = {
    {"d3d_start", Function_NotBuilt, 0, 1},
    {"d3d_end", Function_NotBuilt, 0, 1},
    {"d3d_set_perspective", Function_NotBuilt, 1, 1},
    {"d3d_set_hidden", Function_NotBuilt, 1, 1},
    {"d3d_set_depth", Function_NotBuilt, 1, 1},
    {"d3d_set_shading", Function_NotBuilt, 1, 1},
    {"d3d_set_fog", Function_NotBuilt, 4, 1},
    {"d3d_set_culling", Function_NotBuilt, 1, 1},
    {"d3d_set_zwriteenable", Function_NotBuilt, 1, 1},
    {"d3d_primitive_begin", Function_NotBuilt, 1, 1},
    {"d3d_primitive_begin_texture", Function_NotBuilt, 2, 1},
    {"d3d_primitive_end", Function_NotBuilt, 0, 1},
    {"d3d_vertex", Function_NotBuilt, 3, 1},
    {"d3d_vertex_color", Function_NotBuilt, 5, 1},
    {"d3d_vertex_colour", Function_NotBuilt, 5, 1},
    {"d3d_vertex_texture", Function_NotBuilt, 5, 1},
    {"d3d_vertex_texture_color", Function_NotBuilt, 7, 1},
    {"d3d_vertex_texture_colour", Function_NotBuilt, 7, 1},
    {"d3d_vertex_normal", Function_NotBuilt, 6, 1},
    {"d3d_vertex_normal_color", Function_NotBuilt, 8, 1},
    {"d3d_vertex_normal_colour", Function_NotBuilt, 8, 1},
    {"d3d_vertex_normal_texture", Function_NotBuilt, 8, 1},
    {"d3d_vertex_normal_texture_color", Function_NotBuilt, 10, 1},
    {"d3d_vertex_normal_texture_colour", Function_NotBuilt, 10, 1},
    {"d3d_draw_block", Function_NotBuilt, 9, 1},
    {"d3d_draw_cylinder", Function_NotBuilt, 11, 1},
    {"d3d_draw_cone", Function_NotBuilt, 11, 1},
    {"d3d_draw_ellipsoid", Function_NotBuilt, 10, 1},
    {"d3d_draw_wall", Function_NotBuilt, 9, 1},
    {"d3d_draw_floor", Function_NotBuilt, 9, 1},
    {"d3d_set_projection", Function_NotBuilt, 9, 1},
    {"d3d_set_projection_ext", Function_NotBuilt, 13, 1},
    {"d3d_set_projection_ortho", Function_NotBuilt, 5, 1},
    {"d3d_set_projection_perspective", Function_NotBuilt, 5, 1},
    {"d3d_transform_set_identity", Function_NotBuilt, 0, 1},
    {"d3d_transform_set_translation", Function_NotBuilt, 3, 1},
    {"d3d_transform_set_scaling", Function_NotBuilt, 3, 1},
    {"d3d_transform_set_rotation_x", Function_NotBuilt, 1, 1},
    {"d3d_transform_set_rotation_y", Function_NotBuilt, 1, 1},
    {"d3d_transform_set_rotation_z", Function_NotBuilt, 1, 1},
    {"d3d_transform_set_rotation_axis", Function_NotBuilt, 4, 1},
    {"d3d_transform_add_translation", Function_NotBuilt, 3, 1},
    {"d3d_transform_add_scaling", Function_NotBuilt, 3, 1},
    {"d3d_transform_add_rotation_x", Function_NotBuilt, 1, 1},
    {"d3d_transform_add_rotation_y", Function_NotBuilt, 1, 1},
    {"d3d_transform_add_rotation_z", Function_NotBuilt, 1, 1},
    {"d3d_transform_add_rotation_axis", Function_NotBuilt, 4, 1},
    {"d3d_transform_stack_clear", Function_NotBuilt, 0, 1},
    {"d3d_transform_stack_empty", Function_NotBuilt, 0, 1},
    {"d3d_transform_stack_push", Function_NotBuilt, 0, 1},
    {"d3d_transform_stack_pop", Function_NotBuilt, 0, 1},
    {"d3d_transform_stack_top", Function_NotBuilt, 0, 1},
    {"d3d_transform_stack_discard", Function_NotBuilt, 0, 1},
    {"d3d_transform_vertex", Function_NotBuilt, 3, 1},
    {"d3d_model_create", Function_NotBuilt, 0, 1},
    {"d3d_model_destroy", Function_NotBuilt, 1, 1},
    {"d3d_model_clear", Function_NotBuilt, 1, 1},
    {"d3d_model_load", Function_NotBuilt, 2, 1},
    {"d3d_model_save", Function_NotBuilt, 2, 1},
    {"d3d_model_load_buffer", Function_NotBuilt, 2, 1},
    {"d3d_model_save_buffer", Function_NotBuilt, 2, 1},
    {"d3d_model_draw", Function_NotBuilt, 5, 1},
    {"d3d_model_primitive_begin", Function_NotBuilt, 2, 1},
    {"d3d_model_primitive_end", Function_NotBuilt, 1, 1},
    {"d3d_model_vertex", Function_NotBuilt, 4, 1},
    {"d3d_model_vertex_color", Function_NotBuilt, 6, 1},
    {"d3d_model_vertex_colour", Function_NotBuilt, 6, 1},
    {"d3d_model_vertex_texture", Function_NotBuilt, 6, 1},
    {"d3d_model_vertex_texture_color", Function_NotBuilt, 8, 1},
    {"d3d_model_vertex_texture_colour", Function_NotBuilt, 8, 1},
    {"d3d_model_vertex_normal", Function_NotBuilt, 7, 1},
    {"d3d_model_vertex_normal_color", Function_NotBuilt, 9, 1},
    {"d3d_model_vertex_normal_colour", Function_NotBuilt, 9, 1},
    {"d3d_model_vertex_normal_texture", Function_NotBuilt, 9, 1},
    {"d3d_model_vertex_normal_texture_color", Function_NotBuilt, 11, 1},
    {"d3d_model_vertex_normal_texture_colour", Function_NotBuilt, 11, 1},
    {"d3d_model_block", Function_NotBuilt, 9, 1},
    {"d3d_model_cylinder", Function_NotBuilt, 11, 1},
    {"d3d_model_cone", Function_NotBuilt, 11, 1},
    {"d3d_model_ellipsoid", Function_NotBuilt, 10, 1},
    {"d3d_model_wall", Function_NotBuilt, 9, 1},
    {"d3d_model_floor", Function_NotBuilt, 9, 1},
    {"d3d_light_define_ambient", Function_NotBuilt, 1, 1},
    {"d3d_light_define_direction", Function_NotBuilt, 5, 1},
    {"d3d_light_define_point", Function_NotBuilt, 6, 1},
    {"d3d_light_enable", Function_NotBuilt, 2, 1},
    {"d3d_set_lighting", Function_NotBuilt, 1, 1},
    {"Ombra_EnableAlphaBlend", Function_NotBuilt, 1, 0},
    {"draw_enable_alphablend", Function_NotBuilt, 1, 0},
};

// Every game.
const D3DBuiltin kMatrixAndFlush[] = {
    {"matrix_get", Function_NotBuilt, 1, 1},
    {"matrix_set", Function_NotBuilt, 2, 1},
    {"matrix_build_identity", Function_NotBuilt, 0, 1},
    {"matrix_build", F_MatrixBuild, 9, 1},
    {"matrix_build_lookat", Function_NotBuilt, 9, 1},
    {"matrix_build_projection_ortho", Function_NotBuilt, 4, 1},
    {"matrix_build_projection_perspective", Function_NotBuilt, 4, 1},
    {"matrix_build_projection_perspective_fov", Function_NotBuilt, 4, 1},
    {"matrix_multiply", Function_NotBuilt, 2, 1},
    {"matrix_transform_vertex", Function_NotBuilt, 4, 1},
    {"frustum_build", Function_NotBuilt, 0, 1},
    {"frustum_test_sphere", Function_NotBuilt, 4, 1},
    {"draw_texture_flush", F_DrawTextureFlush, 0, 0},
    {"draw_flush", F_DrawFlush, 0, 0},
};

// New-format games only.
const D3DBuiltin kStackStateAndLights[] = {
    {"matrix_stack_push", Function_NotBuilt, 0, 1},
    {"matrix_stack_pop", Function_NotBuilt, 0, 1},
    {"matrix_stack_set", Function_NotBuilt, 1, 1},
    {"matrix_stack_clear", Function_NotBuilt, 0, 1},
    {"matrix_stack_top", Function_NotBuilt, 0, 1},
    {"matrix_stack_is_empty", Function_NotBuilt, 0, 1},
    {"gpu_set_blendenable", Function_NotBuilt, 1, 1},
    {"gpu_set_ztestenable", Function_NotBuilt, 1, 1},
    {"gpu_set_zfunc", Function_NotBuilt, 1, 1},
    {"gpu_set_zwriteenable", Function_NotBuilt, 1, 1},
    {"gpu_set_fog", Function_NotBuilt, -1, 1},
    {"gpu_set_cullmode", Function_NotBuilt, 1, 1},
    {"gpu_set_blendmode", Function_NotBuilt, 1, 1},
    {"gpu_set_blendmode_ext", Function_NotBuilt, -1, 1},
    {"gpu_set_blendmode_ext_sepalpha", Function_NotBuilt, -1, 1},
    {"gpu_set_colorwriteenable", Function_NotBuilt, -1, 1},
    {"gpu_set_colourwriteenable", Function_NotBuilt, -1, 1},
    {"gpu_set_alphatestenable", Function_NotBuilt, 1, 1},
    {"gpu_set_alphatestref", Function_NotBuilt, 1, 1},
    {"gpu_set_alphatestfunc", Function_NotBuilt, 1, 1},
    {"gpu_set_texfilter", Function_NotBuilt, 1, 1},
    {"gpu_set_texfilter_ext", Function_NotBuilt, 2, 1},
    {"gpu_set_texrepeat", Function_NotBuilt, 1, 1},
    {"gpu_set_texrepeat_ext", Function_NotBuilt, 2, 1},
    {"gpu_set_tex_filter", Function_NotBuilt, 1, 1},
    {"gpu_set_tex_filter_ext", Function_NotBuilt, 2, 1},
    {"gpu_set_tex_repeat", Function_NotBuilt, 1, 1},
    {"gpu_set_tex_repeat_ext", Function_NotBuilt, 2, 1},
    {"gpu_set_tex_mip_filter", Function_NotBuilt, 1, 1},
    {"gpu_set_tex_mip_filter_ext", Function_NotBuilt, 2, 1},
    {"gpu_set_tex_mip_bias", Function_NotBuilt, 1, 1},
    {"gpu_set_tex_mip_bias_ext", Function_NotBuilt, 2, 1},
    {"gpu_set_tex_min_mip", Function_NotBuilt, 1, 1},
    {"gpu_set_tex_min_mip_ext", Function_NotBuilt, 2, 1},
    {"gpu_set_tex_max_mip", Function_NotBuilt, 1, 1},
    {"gpu_set_tex_max_mip_ext", Function_NotBuilt, 2, 1},
    {"gpu_set_tex_max_aniso", Function_NotBuilt, 1, 1},
    {"gpu_set_tex_max_aniso_ext", Function_NotBuilt, 2, 1},
    {"gpu_set_tex_mip_enable", Function_NotBuilt, 1, 1},
    {"gpu_set_tex_mip_enable_ext", Function_NotBuilt, 2, 1},
    {"gpu_get_blendenable", Function_NotBuilt, 0, 1},
    {"gpu_get_ztestenable", Function_NotBuilt, 0, 1},
    {"gpu_get_zfunc", Function_NotBuilt, 0, 1},
    {"gpu_get_zwriteenable", Function_NotBuilt, 0, 1},
    {"gpu_get_fog", Function_NotBuilt, 0, 1},
    {"gpu_get_cullmode", Function_NotBuilt, 0, 1},
    {"gpu_get_blendmode", Function_NotBuilt, 0, 1},
    {"gpu_get_blendmode_ext", Function_NotBuilt, 0, 1},
    {"gpu_get_blendmode_ext_sepalpha", Function_NotBuilt, 0, 1},
    {"gpu_get_blendmode_src", Function_NotBuilt, 0, 1},
    {"gpu_get_blendmode_dest", Function_NotBuilt, 0, 1},
    {"gpu_get_blendmode_srcalpha", Function_NotBuilt, 0, 1},
    {"gpu_get_blendmode_destalpha", Function_NotBuilt, 0, 1},
    {"gpu_get_colorwriteenable", Function_NotBuilt, 0, 1},
    {"gpu_get_colourwriteenable", Function_NotBuilt, 0, 1},
    {"gpu_get_alphatestenable", Function_NotBuilt, 0, 1},
    {"gpu_get_alphatestref", Function_NotBuilt, 0, 1},
    {"gpu_get_alphatestfunc", Function_NotBuilt, 0, 1},
    {"gpu_get_texfilter", Function_NotBuilt, 0, 1},
    {"gpu_get_texfilter_ext", Function_NotBuilt, 1, 1},
    {"gpu_get_texrepeat", Function_NotBuilt, 0, 1},
    {"gpu_get_texrepeat_ext", Function_NotBuilt, 1, 1},
    {"gpu_get_tex_filter", Function_NotBuilt, 0, 1},
    {"gpu_get_tex_filter_ext", Function_NotBuilt, 1, 1},
    {"gpu_get_tex_repeat", Function_NotBuilt, 0, 1},
    {"gpu_get_tex_repeat_ext", Function_NotBuilt, 1, 1},
    {"gpu_get_tex_mip_filter", Function_NotBuilt, 0, 1},
    {"gpu_get_tex_mip_filter_ext", Function_NotBuilt, 1, 1},
    {"gpu_get_tex_mip_bias", Function_NotBuilt, 0, 1},
    {"gpu_get_tex_mip_bias_ext", Function_NotBuilt, 1, 1},
    {"gpu_get_tex_min_mip", Function_NotBuilt, 0, 1},
    {"gpu_get_tex_min_mip_ext", Function_NotBuilt, 1, 1},
    {"gpu_get_tex_max_mip", Function_NotBuilt, 0, 1},
    {"gpu_get_tex_max_mip_ext", Function_NotBuilt, 1, 1},
    {"gpu_get_tex_max_aniso", Function_NotBuilt, 0, 1},
    {"gpu_get_tex_max_aniso_ext", Function_NotBuilt, 1, 1},
    {"gpu_get_tex_mip_enable", Function_NotBuilt, 0, 1},
    {"gpu_get_tex_mip_enable_ext", Function_NotBuilt, 1, 1},
    {"gpu_push_state", Function_NotBuilt, 0, 1},
    {"gpu_pop_state", Function_NotBuilt, 0, 1},
    {"gpu_get_state", Function_NotBuilt, 0, 1},
    {"gpu_set_state", Function_NotBuilt, 1, 1},
    {"draw_light_define_ambient", Function_NotBuilt, 1, 1},
    {"draw_light_define_direction", Function_NotBuilt, 5, 1},
    {"draw_light_define_point", Function_NotBuilt, 6, 1},
    {"draw_light_enable", Function_NotBuilt, 2, 1},
    {"draw_set_lighting", Function_NotBuilt, 1, 1},
    {"draw_light_get_ambient", Function_NotBuilt, 0, 1},
    {"draw_light_get", Function_NotBuilt, 1, 1},
    {"draw_get_lighting", Function_NotBuilt, 0, 1},
};

template <size_t N>
void Register(const D3DBuiltin (&rows)[N])
{
    for (const D3DBuiltin& row : rows)
        Function_Add(row.name, row.handler, row.count, row.flag);
}

} // namespace

void D3D_RegisterFunctions()
{
    if (!g_GameHeader.newFormat)
        Register(kLegacy3D);
    Register(kMatrixAndFlush);
    if (g_GameHeader.newFormat) {
        // New-format games start drawing in opaque white.
        Draw_SetColour(0xFFFFFF);
        Draw_SetAlpha(1.0f);
        Register(kStackStateAndLights);
    }
}
