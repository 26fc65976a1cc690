// The 3D built-in group: the legacy d3d_ names of old-format games, the matrix
// and flush names of every game and the matrix-stack, GPU-state and light
// names of new-format games, each in its fixed place so that it keeps its
// built-in index. The legacy 3D mode, primitive and shape handlers are here;
// the other families live in the files Function_D3DHandlers.h names.
#include "Files/Function/Function_D3D.h"

#include <cmath>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Debug/Debug_Tags.h"
#include "Files/Function/Function_D3DHandlers.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_3D.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Run/GameData.h"

namespace {

// Gives the script 0 and submits the drawing queued so far. It needs nothing from its arguments
// and is registered for both game formats.
void F_DrawFlush(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // The result is set before the flush, so the script gets 0 from a call that reports nothing
    // about the flush itself.
    RValue_SetReal(&result, 0.0);
    GraphicsFlush();
}

// Does the work of F_DrawFlush and then flushes the native textures as well. The two names sit
// side by side in kMatrixAndFlush, so both exist in every game.
void F_DrawTextureFlush(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, 0.0);
    // Queued drawing goes out before the textures are flushed, because it may still refer to them.
    // Swapping the two calls would leave that drawing to be submitted after its textures had been
    // flushed.
    GraphicsFlush();
    GR_NativeTexture_FlushAll(false);
    // The tag is only for the debug tag stream and is skipped when tags are off, so it has no
    // effect on drawing.
    if (Debug_TagsEnabled())
        Debug_AddTag(DEBUG_TAG_GRAPHICS, "Flushed all textures");
}

// The number goes to the render state as it is, without being reduced to 0 or 1, unlike the OBGB
// setters below. It writes to g_GPUState directly and leaves the result alone. Two rows of the
// old-format table share this handler.
D3D_HANDLER(F_EnableAlphaBlend) { g_GPUState.SetRenderState(GPU_RS_ALPHABLENDENABLE, uint32_t(OBGI32(args, 0))); }

// Turns the 3D mode on and answers 1 in every case; F_D3DEnd is its counterpart. Calls are not
// counted here, so nothing in this handler pairs one start with one end.
D3D_HANDLER(F_D3DStart)
{
    GR_D3D_Set3DMode(true);
    RValue_SetReal(&result, 1.0);
}

// Turns the 3D mode off and also answers 1, not 0: the result says that the call was made, not
// which mode is now set.
D3D_HANDLER(F_D3DEnd)
{
    GR_D3D_Set3DMode(false);
    RValue_SetReal(&result, 1.0);
}

// This setter and the five after it pass one converted argument straight on and leave the result
// as the caller prepared it. Switches are read with OBGB and the depth with OBGF, so a fractional
// depth such as 0.5 survives.
D3D_HANDLER(F_D3DSetPerspective) { GR_D3D_SetPerspective(OBGB(args, 0)); }
D3D_HANDLER(F_D3DSetHidden) { GR_D3D_SetHidden(OBGB(args, 0)); }
D3D_HANDLER(F_D3DSetDepth) { GR_D3D_SetDepth(OBGF(args, 0)); }
D3D_HANDLER(F_D3DSetShading) { GR_D3D_SetShading(OBGB(args, 0)); }
D3D_HANDLER(F_D3DSetCulling) { GR_D3D_SetCulling(OBGB(args, 0)); }
D3D_HANDLER(F_D3DSetZWriteEnable) { GR_D3D_SetZWriteEnable(OBGB(args, 0)); }

// The colour is rounded to the nearest integer, ties to even.
D3D_HANDLER(F_D3DSetFog)
{
    // Rounding comes first, so the truncating conversion has no fraction left to drop: 2.5 becomes
    // 2 and 3.5 becomes 4. Going through 64 bits before the cast keeps the low 32 bits of the
    // number, so -1 becomes 0xFFFFFFFF.
    const uint32_t colour = uint32_t(Real_ToInt64Trunc(std::nearbyint(OBGR(args, 1))));
    // The switch is argument 0, although the colour in argument 1 is read first. The last two
    // arguments are whole numbers held in 16 bits, so their usable range is -32768 to 32767.
    GR_D3D_SetFog(OBGB(args, 0), colour, int16_t(OBGI32(args, 2)), int16_t(OBGI32(args, 3)));
}

// The -1 stands where the textured form below passes its texture, so this primitive has none. Both
// forms take the primitive kind from argument 0.
D3D_HANDLER(F_D3DPrimitiveBegin) { GR_3D_PrimitiveBegin(OBGI32(args, 0), -1); }
// The texture is read with OBGPtr and not OBGI32, as it is for the shapes further down. Keep that
// reader when adding a handler that takes a texture.
D3D_HANDLER(F_D3DPrimitiveBeginTexture) { GR_3D_PrimitiveBegin(OBGI32(args, 0), OBGPtr(args, 1)); }
// Closes what either of the two begin handlers opened; the vertex handlers below are meant to be
// called between a begin and this end.
D3D_HANDLER(F_D3DPrimitiveEnd) { GR_3D_PrimitiveEnd(); }

// Argument i as a float.
float A(RValue* args, int i) { return OBGF(args, i); }
// Argument i as the 32 bits of a colour. It is read as a signed integer and then reinterpreted, so
// -1 gives 0xFFFFFFFF. Reading it with A would lose low bits once the value needs more than the 24
// bits a float holds exactly.
uint32_t C(RValue* args, int i) { return uint32_t(OBGI32(args, i)); }

// Slots 0 to 2 are the position, here and in every vertex handler below. None of these handlers
// looks at argc, so the count in the table row must cover the highest index read: index 2 here,
// count 3 in the row.
D3D_HANDLER(F_D3DVertex) { GR_3D_Vertex(A(args, 0), A(args, 1), A(args, 2)); }
// Colour and alpha follow the position. The colour in slot 3 goes through C, while the alpha in
// slot 4 is a float.
D3D_HANDLER(F_D3DVertexColour) { GR_3D_VertexColour(A(args, 0), A(args, 1), A(args, 2), C(args, 3), A(args, 4)); }
// Takes five arguments like the colour form above, but slots 3 and 4 are texture coordinates, so
// both are read as floats.
D3D_HANDLER(F_D3DVertexTexture) { GR_3D_VertexTexture(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4)); }
// Texture coordinates come before the colour and alpha, which stay last: 3 + 2 + 2 gives the 7 of
// the table row.
D3D_HANDLER(F_D3DVertexTextureColour)
{
    GR_3D_VertexTextureColour(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), C(args, 5), A(args, 6));
}
// A normal in slots 3 to 5 follows the position, and the optional parts of the next three handlers
// start at slot 6.
D3D_HANDLER(F_D3DVertexNormal) { GR_3D_VertexNormal(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5)); }
D3D_HANDLER(F_D3DVertexNormalColour)
{
    // Slot 6 is the colour and slot 7 the alpha. F_D3DVertexNormalTexture also takes eight
    // arguments but reads both of these slots as floats, so the two handlers cannot stand in for
    // each other.
    GR_3D_VertexNormalColour(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), C(args, 6), A(args, 7));
}
D3D_HANDLER(F_D3DVertexNormalTexture)
{
    // With no colour in this form, slots 6 and 7 are the texture coordinates, and all eight
    // arguments go through A.
    GR_3D_VertexNormalTexture(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), A(args, 6), A(args, 7));
}
D3D_HANDLER(F_D3DVertexNormalTextureColour)
{
    // The longest form: position in 0 to 2, normal in 3 to 5, texture coordinates in 6 and 7,
    // colour in 8 and alpha in 9. That makes ten arguments, with C used for slot 8 alone.
    GR_3D_VertexNormalTextureColour(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), A(args, 6),
                                    A(args, 7), C(args, 8), A(args, 9));
}

// Two opposite corners fill slots 0 to 5, the texture is slot 6 and its horizontal and vertical
// repeats are slots 7 and 8. The other shapes keep this layout and add their own arguments after
// it.
D3D_HANDLER(F_D3DDrawBlock)
{
    GR_3D_DrawBlock(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), OBGPtr(args, 6), A(args, 7), A(args, 8));
}
D3D_HANDLER(F_D3DDrawCylinder)
{
    // After the nine arguments common to the shapes come a switch in slot 9, for closed ends, and
    // a whole number of steps in slot 10. The highest index is 10, which matches the count of 11
    // in the table.
    GR_3D_DrawCylinder(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), OBGPtr(args, 6), A(args, 7),
                       A(args, 8), OBGB(args, 9), OBGI32(args, 10));
}
// Reads its arguments exactly as the cylinder does, so a change to one layout most likely belongs
// in the other too.
D3D_HANDLER(F_D3DDrawCone)
{
    GR_3D_DrawCone(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), OBGPtr(args, 6), A(args, 7), A(args, 8),
                   OBGB(args, 9), OBGI32(args, 10));
}
D3D_HANDLER(F_D3DDrawEllipsoid)
{
    // An ellipsoid has no ends to close, so the steps move up to slot 9 and the count is 10, one
    // fewer than for the cylinder and the cone.
    GR_3D_DrawEllipsoid(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), OBGPtr(args, 6), A(args, 7),
                        A(args, 8), OBGI32(args, 9));
}
// Uses the nine common arguments and nothing more, like the block.
D3D_HANDLER(F_D3DDrawWall)
{
    GR_3D_DrawWall(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), OBGPtr(args, 6), A(args, 7), A(args, 8));
}
// Has the same argument layout as the wall; the two differ in the shape that Graphics_3D makes of
// the corners.
D3D_HANDLER(F_D3DDrawFloor)
{
    GR_3D_DrawFloor(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), OBGPtr(args, 6), A(args, 7), A(args, 8));
}

// One row of a registration table. Register passes the four fields to Function_Add in this order,
// and the rows below are filled by position, so the fields must not be reordered on their own.
struct D3DBuiltin {
    // The name scripts call. Two spellings such as color and colour are two rows with the same
    // handler, and each row is registered separately.
    const char* name;
    // Has the signature that D3D_HANDLER spells out. The same handler may serve several names, and
    // the light handlers appear in both the old-format and the new-format table.
    BuiltinHandler handler;
    // The number of script arguments, or -1 where the row states no fixed number, as for
    // gpu_set_fog. Handlers that never check argc rely on this figure being right.
    int count;
    // Handed to Function_Add unchanged. It is 0 for the two alpha blend names and the two flush
    // names, and 1 in the other rows.
    uint8_t flag;
};

// Old-format games only.
const D3DBuiltin kLegacy3D[] = {
    {"d3d_start", F_D3DStart, 0, 1},
    {"d3d_end", F_D3DEnd, 0, 1},
    {"d3d_set_perspective", F_D3DSetPerspective, 1, 1},
    {"d3d_set_hidden", F_D3DSetHidden, 1, 1},
    {"d3d_set_depth", F_D3DSetDepth, 1, 1},
    {"d3d_set_shading", F_D3DSetShading, 1, 1},
    {"d3d_set_fog", F_D3DSetFog, 4, 1},
    {"d3d_set_culling", F_D3DSetCulling, 1, 1},
    {"d3d_set_zwriteenable", F_D3DSetZWriteEnable, 1, 1},
    {"d3d_primitive_begin", F_D3DPrimitiveBegin, 1, 1},
    {"d3d_primitive_begin_texture", F_D3DPrimitiveBeginTexture, 2, 1},
    {"d3d_primitive_end", F_D3DPrimitiveEnd, 0, 1},
    {"d3d_vertex", F_D3DVertex, 3, 1},
    {"d3d_vertex_color", F_D3DVertexColour, 5, 1},
    {"d3d_vertex_colour", F_D3DVertexColour, 5, 1},
    {"d3d_vertex_texture", F_D3DVertexTexture, 5, 1},
    {"d3d_vertex_texture_color", F_D3DVertexTextureColour, 7, 1},
    {"d3d_vertex_texture_colour", F_D3DVertexTextureColour, 7, 1},
    {"d3d_vertex_normal", F_D3DVertexNormal, 6, 1},
    {"d3d_vertex_normal_color", F_D3DVertexNormalColour, 8, 1},
    {"d3d_vertex_normal_colour", F_D3DVertexNormalColour, 8, 1},
    {"d3d_vertex_normal_texture", F_D3DVertexNormalTexture, 8, 1},
    {"d3d_vertex_normal_texture_color", F_D3DVertexNormalTextureColour, 10, 1},
    {"d3d_vertex_normal_texture_colour", F_D3DVertexNormalTextureColour, 10, 1},
    {"d3d_draw_block", F_D3DDrawBlock, 9, 1},
    {"d3d_draw_cylinder", F_D3DDrawCylinder, 11, 1},
    {"d3d_draw_cone", F_D3DDrawCone, 11, 1},
    {"d3d_draw_ellipsoid", F_D3DDrawEllipsoid, 10, 1},
    {"d3d_draw_wall", F_D3DDrawWall, 9, 1},
    {"d3d_draw_floor", F_D3DDrawFloor, 9, 1},
    {"d3d_set_projection", F_D3DSetProjection, 9, 1},
    {"d3d_set_projection_ext", F_D3DSetProjectionExt, 13, 1},
    {"d3d_set_projection_ortho", F_D3DSetProjectionOrtho, 5, 1},
    {"d3d_set_projection_perspective", F_D3DSetProjectionPerspective, 5, 1},
    {"d3d_transform_set_identity", F_D3DTransformSetIdentity, 0, 1},
    {"d3d_transform_set_translation", F_D3DTransformSetTranslation, 3, 1},
    {"d3d_transform_set_scaling", F_D3DTransformSetScaling, 3, 1},
    {"d3d_transform_set_rotation_x", F_D3DTransformSetRotationX, 1, 1},
    {"d3d_transform_set_rotation_y", F_D3DTransformSetRotationY, 1, 1},
    {"d3d_transform_set_rotation_z", F_D3DTransformSetRotationZ, 1, 1},
    {"d3d_transform_set_rotation_axis", F_D3DTransformSetRotationAxis, 4, 1},
    {"d3d_transform_add_translation", F_D3DTransformAddTranslation, 3, 1},
    {"d3d_transform_add_scaling", F_D3DTransformAddScaling, 3, 1},
    {"d3d_transform_add_rotation_x", F_D3DTransformAddRotationX, 1, 1},
    {"d3d_transform_add_rotation_y", F_D3DTransformAddRotationY, 1, 1},
    {"d3d_transform_add_rotation_z", F_D3DTransformAddRotationZ, 1, 1},
    {"d3d_transform_add_rotation_axis", F_D3DTransformAddRotationAxis, 4, 1},
    {"d3d_transform_stack_clear", F_D3DTransformStackClear, 0, 1},
    {"d3d_transform_stack_empty", F_D3DTransformStackEmpty, 0, 1},
    {"d3d_transform_stack_push", F_D3DTransformStackPush, 0, 1},
    {"d3d_transform_stack_pop", F_D3DTransformStackPop, 0, 1},
    {"d3d_transform_stack_top", F_D3DTransformStackTop, 0, 1},
    {"d3d_transform_stack_discard", F_D3DTransformStackDiscard, 0, 1},
    {"d3d_transform_vertex", F_D3DTransformVertex, 3, 1},
    {"d3d_model_create", F_ModelCreate, 0, 1},
    {"d3d_model_destroy", F_ModelDestroy, 1, 1},
    {"d3d_model_clear", F_ModelClear, 1, 1},
    {"d3d_model_load", F_ModelLoad, 2, 1},
    {"d3d_model_save", F_ModelSave, 2, 1},
    {"d3d_model_load_buffer", F_ModelLoadBuffer, 2, 1},
    {"d3d_model_save_buffer", F_ModelSaveBuffer, 2, 1},
    {"d3d_model_draw", F_ModelDraw, 5, 1},
    {"d3d_model_primitive_begin", F_ModelPrimitiveBegin, 2, 1},
    {"d3d_model_primitive_end", F_ModelPrimitiveEnd, 1, 1},
    {"d3d_model_vertex", F_ModelVertex, 4, 1},
    {"d3d_model_vertex_color", F_ModelVertexColour, 6, 1},
    {"d3d_model_vertex_colour", F_ModelVertexColour, 6, 1},
    {"d3d_model_vertex_texture", F_ModelVertexTexture, 6, 1},
    {"d3d_model_vertex_texture_color", F_ModelVertexTextureColour, 8, 1},
    {"d3d_model_vertex_texture_colour", F_ModelVertexTextureColour, 8, 1},
    {"d3d_model_vertex_normal", F_ModelVertexNormal, 7, 1},
    {"d3d_model_vertex_normal_color", F_ModelVertexNormalColour, 9, 1},
    {"d3d_model_vertex_normal_colour", F_ModelVertexNormalColour, 9, 1},
    {"d3d_model_vertex_normal_texture", F_ModelVertexNormalTexture, 9, 1},
    {"d3d_model_vertex_normal_texture_color", F_ModelVertexNormalTextureColour, 11, 1},
    {"d3d_model_vertex_normal_texture_colour", F_ModelVertexNormalTextureColour, 11, 1},
    {"d3d_model_block", F_ModelBlock, 9, 1},
    {"d3d_model_cylinder", F_ModelCylinder, 11, 1},
    {"d3d_model_cone", F_ModelCone, 11, 1},
    {"d3d_model_ellipsoid", F_ModelEllipsoid, 10, 1},
    {"d3d_model_wall", F_ModelWall, 9, 1},
    {"d3d_model_floor", F_ModelFloor, 9, 1},
    {"d3d_light_define_ambient", F_LightDefineAmbient, 1, 1},
    {"d3d_light_define_direction", F_LightDefineDirection, 5, 1},
    {"d3d_light_define_point", F_LightDefinePoint, 6, 1},
    {"d3d_light_enable", F_LightEnable, 2, 1},
    {"d3d_set_lighting", F_SetLighting, 1, 1},
    {"Ombra_EnableAlphaBlend", F_EnableAlphaBlend, 1, 0},
    {"draw_enable_alphablend", F_EnableAlphaBlend, 1, 0},
};

// Every game.
const D3DBuiltin kMatrixAndFlush[] = {
    {"matrix_get", F_MatrixGet, 1, 1},
    {"matrix_set", F_MatrixSet, 2, 1},
    {"matrix_build_identity", F_MatrixBuildIdentity, 0, 1},
    {"matrix_build", F_MatrixBuild, 9, 1},
    {"matrix_build_lookat", F_MatrixBuildLookAt, 9, 1},
    {"matrix_build_projection_ortho", F_MatrixBuildProjectionOrtho, 4, 1},
    {"matrix_build_projection_perspective", F_MatrixBuildProjectionPerspective, 4, 1},
    {"matrix_build_projection_perspective_fov", F_MatrixBuildProjectionPerspectiveFov, 4, 1},
    {"matrix_multiply", F_MatrixMultiply, 2, 1},
    {"matrix_transform_vertex", F_MatrixTransformVertex, 4, 1},
    {"frustum_build", F_FrustumBuild, 0, 1},
    {"frustum_test_sphere", F_FrustumTestSphere, 4, 1},
    {"draw_texture_flush", F_DrawTextureFlush, 0, 0},
    {"draw_flush", F_DrawFlush, 0, 0},
};

// New-format games only.
const D3DBuiltin kStackStateAndLights[] = {
    {"matrix_stack_push", F_MatrixStackPush, 0, 1},
    {"matrix_stack_pop", F_MatrixStackPop, 0, 1},
    {"matrix_stack_set", F_MatrixStackSet, 1, 1},
    {"matrix_stack_clear", F_MatrixStackClear, 0, 1},
    {"matrix_stack_top", F_MatrixStackTop, 0, 1},
    {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0, 1},
    {"gpu_set_blendenable", F_GpuSetBlendEnable, 1, 1},
    {"gpu_set_ztestenable", F_GpuSetZTestEnable, 1, 1},
    {"gpu_set_zfunc", F_GpuSetZFunc, 1, 1},
    {"gpu_set_zwriteenable", F_GpuSetZWriteEnable, 1, 1},
    {"gpu_set_fog", F_GpuSetFog, -1, 1},
    {"gpu_set_cullmode", F_GpuSetCullMode, 1, 1},
    {"gpu_set_blendmode", F_GpuSetBlendMode, 1, 1},
    {"gpu_set_blendmode_ext", F_GpuSetBlendModeExt, -1, 1},
    {"gpu_set_blendmode_ext_sepalpha", F_GpuSetBlendModeExtSepAlpha, -1, 1},
    {"gpu_set_colorwriteenable", F_GpuSetColourWriteEnable, -1, 1},
    {"gpu_set_colourwriteenable", F_GpuSetColourWriteEnable, -1, 1},
    {"gpu_set_alphatestenable", F_GpuSetAlphaTestEnable, 1, 1},
    {"gpu_set_alphatestref", F_GpuSetAlphaTestRef, 1, 1},
    {"gpu_set_alphatestfunc", F_GpuSetAlphaTestFunc, 1, 1},
    {"gpu_set_texfilter", F_GpuSetTexFilter, 1, 1},
    {"gpu_set_texfilter_ext", F_GpuSetTexFilterExt, 2, 1},
    {"gpu_set_texrepeat", F_GpuSetTexRepeat, 1, 1},
    {"gpu_set_texrepeat_ext", F_GpuSetTexRepeatExt, 2, 1},
    {"gpu_set_tex_filter", F_GpuSetTexFilter, 1, 1},
    {"gpu_set_tex_filter_ext", F_GpuSetTexFilterExt, 2, 1},
    {"gpu_set_tex_repeat", F_GpuSetTexRepeat, 1, 1},
    {"gpu_set_tex_repeat_ext", F_GpuSetTexRepeatExt, 2, 1},
    {"gpu_set_tex_mip_filter", F_GpuSetTexMipFilter, 1, 1},
    {"gpu_set_tex_mip_filter_ext", F_GpuSetTexMipFilterExt, 2, 1},
    {"gpu_set_tex_mip_bias", F_GpuSetTexMipBias, 1, 1},
    {"gpu_set_tex_mip_bias_ext", F_GpuSetTexMipBiasExt, 2, 1},
    {"gpu_set_tex_min_mip", F_GpuSetTexMinMip, 1, 1},
    {"gpu_set_tex_min_mip_ext", F_GpuSetTexMinMipExt, 2, 1},
    {"gpu_set_tex_max_mip", F_GpuSetTexMaxMip, 1, 1},
    {"gpu_set_tex_max_mip_ext", F_GpuSetTexMaxMipExt, 2, 1},
    {"gpu_set_tex_max_aniso", F_GpuSetTexMaxAniso, 1, 1},
    {"gpu_set_tex_max_aniso_ext", F_GpuSetTexMaxAnisoExt, 2, 1},
    {"gpu_set_tex_mip_enable", F_GpuSetTexMipEnable, 1, 1},
    {"gpu_set_tex_mip_enable_ext", F_GpuSetTexMipEnableExt, 2, 1},
    {"gpu_get_blendenable", F_GpuGetBlendEnable, 0, 1},
    {"gpu_get_ztestenable", F_GpuGetZTestEnable, 0, 1},
    {"gpu_get_zfunc", F_GpuGetZFunc, 0, 1},
    {"gpu_get_zwriteenable", F_GpuGetZWriteEnable, 0, 1},
    {"gpu_get_fog", F_GpuGetFog, 0, 1},
    {"gpu_get_cullmode", F_GpuGetCullMode, 0, 1},
    {"gpu_get_blendmode", F_GpuGetBlendMode, 0, 1},
    {"gpu_get_blendmode_ext", F_GpuGetBlendModeExt, 0, 1},
    {"gpu_get_blendmode_ext_sepalpha", F_GpuGetBlendModeExtSepAlpha, 0, 1},
    {"gpu_get_blendmode_src", F_GpuGetBlendModeSrc, 0, 1},
    {"gpu_get_blendmode_dest", F_GpuGetBlendModeDest, 0, 1},
    {"gpu_get_blendmode_srcalpha", F_GpuGetBlendModeSrcAlpha, 0, 1},
    {"gpu_get_blendmode_destalpha", F_GpuGetBlendModeDestAlpha, 0, 1},
    {"gpu_get_colorwriteenable", F_GpuGetColourWriteEnable, 0, 1},
    {"gpu_get_colourwriteenable", F_GpuGetColourWriteEnable, 0, 1},
    {"gpu_get_alphatestenable", F_GpuGetAlphaTestEnable, 0, 1},
    {"gpu_get_alphatestref", F_GpuGetAlphaTestRef, 0, 1},
    {"gpu_get_alphatestfunc", F_GpuGetAlphaTestFunc, 0, 1},
    {"gpu_get_texfilter", F_GpuGetTexFilter, 0, 1},
    {"gpu_get_texfilter_ext", F_GpuGetTexFilterExt, 1, 1},
    {"gpu_get_texrepeat", F_GpuGetTexRepeat, 0, 1},
    {"gpu_get_texrepeat_ext", F_GpuGetTexRepeatExt, 1, 1},
    {"gpu_get_tex_filter", F_GpuGetTexFilter, 0, 1},
    {"gpu_get_tex_filter_ext", F_GpuGetTexFilterExt, 1, 1},
    {"gpu_get_tex_repeat", F_GpuGetTexRepeat, 0, 1},
    {"gpu_get_tex_repeat_ext", F_GpuGetTexRepeatExt, 1, 1},
    {"gpu_get_tex_mip_filter", F_GpuGetTexMipFilter, 0, 1},
    {"gpu_get_tex_mip_filter_ext", F_GpuGetTexMipFilterExt, 1, 1},
    {"gpu_get_tex_mip_bias", F_GpuGetTexMipBias, 0, 1},
    {"gpu_get_tex_mip_bias_ext", F_GpuGetTexMipBiasExt, 1, 1},
    {"gpu_get_tex_min_mip", F_GpuGetTexMinMip, 0, 1},
    {"gpu_get_tex_min_mip_ext", F_GpuGetTexMinMipExt, 1, 1},
    {"gpu_get_tex_max_mip", F_GpuGetTexMaxMip, 0, 1},
    {"gpu_get_tex_max_mip_ext", F_GpuGetTexMaxMipExt, 1, 1},
    {"gpu_get_tex_max_aniso", F_GpuGetTexMaxAniso, 0, 1},
    {"gpu_get_tex_max_aniso_ext", F_GpuGetTexMaxAnisoExt, 1, 1},
    {"gpu_get_tex_mip_enable", F_GpuGetTexMipEnable, 0, 1},
    {"gpu_get_tex_mip_enable_ext", F_GpuGetTexMipEnableExt, 1, 1},
    {"gpu_push_state", F_GpuPushState, 0, 1},
    {"gpu_pop_state", F_GpuPopState, 0, 1},
    {"gpu_get_state", F_GpuGetState, 0, 1},
    {"gpu_set_state", F_GpuSetState, 1, 1},
    {"draw_light_define_ambient", F_LightDefineAmbient, 1, 1},
    {"draw_light_define_direction", F_LightDefineDirection, 5, 1},
    {"draw_light_define_point", F_LightDefinePoint, 6, 1},
    {"draw_light_enable", F_LightEnable, 2, 1},
    {"draw_set_lighting", F_SetLighting, 1, 1},
    {"draw_light_get_ambient", F_LightGetAmbient, 0, 1},
    {"draw_light_get", F_LightGet, 1, 1},
    {"draw_get_lighting", F_GetLighting, 0, 1},
};

// Adds the rows from first to last. N is deduced from the array, so a table can grow without a
// separate length to maintain, and passing a plain pointer does not compile. Since order decides
// the built-in index, a row inserted in the middle moves every later one.
template <size_t N>
void Register(const D3DBuiltin (&rows)[N])
{
    for (const D3DBuiltin& row : rows)
        Function_Add(row.name, row.handler, row.count, row.flag);
}

} // namespace

// Registers the tables that suit the game's format: old-format games get the legacy table and then
// the common one, new-format games the common one and then the stack, state and light table. The
// game header must be loaded before this runs, because its newFormat field makes the choice.
void D3D_RegisterFunctions()
{
    // These rows go before the common table, so matrix_get and its neighbours have different
    // indices in old-format and new-format games.
    if (!g_GameHeader.newFormat)
        Register(kLegacy3D);
    // Stays between the two format tests, which is why the format is tested twice rather than in
    // one if and else.
    Register(kMatrixAndFlush);
    if (g_GameHeader.newFormat) {
        // New-format games start drawing in opaque white.
        Draw_SetColour(0xFFFFFF);
        Draw_SetAlpha(1.0f);
        // The lights return here under draw_ names with the handlers that the legacy table lists
        // as d3d_ names. No game gets both sets.
        Register(kStackStateAndLights);
        // Registration also prepares the matrix stack that the names just added work on. Without
        // it a script's first matrix_stack_ call would not start from the single identity.
        D3D_MatrixStackReset();
    }
}
