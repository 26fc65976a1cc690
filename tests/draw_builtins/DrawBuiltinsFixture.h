#pragma once
// The drawing built-ins on the recording device: a frame open, the built-ins
// registered into the harness's table, the draws the device received.
#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_GraphicsDraw.h"
#include "graphics_draw/DrawFixture.h"
#include "support/BuiltinHarness.h"

// TEMPORARY until the registration table lands: the names of this group.
inline void RegisterDrawBuiltins()
{
    static const struct {
        const char* name;
        BuiltinHandler handler;
    } kRows[] = {
        {"draw_getpixel", F_DrawGetPixel}, {"draw_getpixel_ext", F_DrawGetPixelExt},
        {"draw_set_color", F_DrawSetColour}, {"draw_set_colour", F_DrawSetColour}, {"draw_set_alpha", F_DrawSetAlpha},
        {"draw_get_color", F_DrawGetColour}, {"draw_get_colour", F_DrawGetColour}, {"draw_get_alpha", F_DrawGetAlpha},
        {"make_color", F_MakeColour}, {"make_colour", F_MakeColour}, {"make_color_rgb", F_MakeColour},
        {"make_colour_rgb", F_MakeColour}, {"make_color_hsv", F_MakeColourHSV}, {"make_colour_hsv", F_MakeColourHSV},
        {"color_get_red", F_ColourGetRed}, {"colour_get_red", F_ColourGetRed},
        {"color_get_green", F_ColourGetGreen}, {"colour_get_green", F_ColourGetGreen},
        {"color_get_blue", F_ColourGetBlue}, {"colour_get_blue", F_ColourGetBlue},
        {"color_get_hue", F_ColourGetHue}, {"colour_get_hue", F_ColourGetHue},
        {"color_get_saturation", F_ColourGetSaturation}, {"colour_get_saturation", F_ColourGetSaturation},
        {"color_get_value", F_ColourGetValue}, {"colour_get_value", F_ColourGetValue},
        {"merge_color", F_MergeColour}, {"merge_colour", F_MergeColour},
        {"draw_set_blend_mode", F_DrawSetBlendMode}, {"draw_set_blend_mode_ext", F_DrawSetBlendModeExt},
        {"draw_set_colour_write_enable", F_DrawSetColourWriteEnable},
        {"draw_set_alpha_test", F_DrawSetAlphaTest}, {"draw_set_alpha_test_ref_value", F_DrawSetAlphaTestRefValue},
        {"draw_get_alpha_test", F_DrawGetAlphaTest}, {"draw_get_alpha_test_ref_value", F_DrawGetAlphaTestRefValue},
        {"draw_clear", F_DrawClear}, {"draw_clear_alpha", F_DrawClearAlpha}, {"draw_point", F_DrawPoint},
        {"draw_line", F_DrawLine}, {"draw_line_width", F_DrawLineWidth}, {"draw_rectangle", F_DrawRectangle},
        {"draw_roundrect", F_DrawRoundRect}, {"draw_roundrect_ext", F_DrawRoundRectExt},
        {"draw_triangle", F_DrawTriangle}, {"draw_circle", F_DrawCircle}, {"draw_ellipse", F_DrawEllipse},
        {"draw_arrow", F_DrawArrow}, {"draw_button", F_DrawButton}, {"draw_healthbar", F_DrawHealthbar},
        {"draw_path", F_DrawPath}, {"draw_point_colour", F_DrawPointColour}, {"draw_line_colour", F_DrawLineColour},
        {"draw_line_width_colour", F_DrawLineWidthColour}, {"draw_rectangle_colour", F_DrawRectangleColour},
        {"draw_roundrect_colour", F_DrawRoundRectColour}, {"draw_roundrect_colour_ext", F_DrawRoundRectColourExt},
        {"draw_triangle_colour", F_DrawTriangleColour}, {"draw_circle_colour", F_DrawCircleColour},
        {"draw_ellipse_colour", F_DrawEllipseColour}, {"draw_set_circle_precision", F_DrawSetCirclePrecision},
        {"draw_primitive_begin", F_DrawPrimitiveBegin}, {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture},
        {"draw_primitive_end", F_DrawPrimitiveEnd}, {"draw_vertex", F_DrawVertex},
        {"draw_vertex_colour", F_DrawVertexColour}, {"draw_vertex_texture", F_DrawVertexTexture},
        {"draw_vertex_texture_colour", F_DrawVertexTextureColour},
        {"draw_enable_swf_aa", F_DrawEnableSwfAA}, {"draw_set_swf_aa_level", F_DrawSetSwfAALevel},
        {"draw_get_swf_aa_level", F_DrawGetSwfAALevel},
        {"sprite_get_uvs", F_SpriteGetUVs}, {"background_get_uvs", F_BackgroundGetUVs}, {"font_get_uvs", F_FontGetUVs},
        {"sprite_get_texture", F_SpriteGetTexture}, {"background_get_texture", F_BackgroundGetTexture},
        {"font_get_texture", F_FontGetTexture},
        {"draw_set_font", F_DrawSetFont}, {"draw_set_halign", F_DrawSetHAlign}, {"draw_set_valign", F_DrawSetVAlign},
        {"string_width", F_StringWidth}, {"string_height", F_StringHeight}, {"string_width_ext", F_StringWidthExt},
        {"string_height_ext", F_StringHeightExt}, {"draw_text", F_DrawText}, {"draw_text_ext", F_DrawTextExt},
        {"draw_text_transformed", F_DrawTextTransformed}, {"draw_text_ext_transformed", F_DrawTextExtTransformed},
        {"draw_text_colour", F_DrawTextColour}, {"draw_text_transformed_colour", F_DrawTextTransformedColour},
        {"draw_text_ext_colour", F_DrawTextExtColour},
        {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour},
        {"draw_self", F_DrawSelf}, {"draw_sprite", F_DrawSprite}, {"draw_sprite_ext", F_DrawSpriteExt},
        {"draw_sprite_pos", F_DrawSpritePos}, {"draw_sprite_stretched", F_DrawSpriteStretched},
        {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt}, {"draw_sprite_part", F_DrawSpritePart},
        {"draw_sprite_part_ext", F_DrawSpritePartExt}, {"draw_sprite_general", F_DrawSpriteGeneral},
        {"draw_sprite_tiled", F_DrawSpriteTiled}, {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt},
        {"draw_background", F_DrawBackground}, {"draw_background_ext", F_DrawBackgroundExt},
        {"draw_background_stretched", F_DrawBackgroundStretched},
        {"draw_background_stretched_ext", F_DrawBackgroundStretchedExt},
        {"draw_background_part", F_DrawBackgroundPart}, {"draw_background_part_ext", F_DrawBackgroundPartExt},
        {"draw_background_general", F_DrawBackgroundGeneral}, {"draw_background_tiled", F_DrawBackgroundTiled},
        {"draw_background_tiled_ext", F_DrawBackgroundTiledExt},
    };
    for (const auto& row : kRows)
        Function_Add(row.name, row.handler, 0, 0);
}

class DrawBuiltinsTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        Open();
        builtins = std::make_unique<BuiltinHarness>(std::initializer_list<BuiltinHarness::RegisterGroup>{RegisterDrawBuiltins});
    }
    void TearDown() override
    {
        builtins.reset();
        DrawTest::TearDown();
    }
    BuiltinCall Call(const std::string& name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        return builtins->Call(name, std::move(args), self);
    }
    // The draws the calls made, flushed.
    std::vector<RecordedDraw> DrawsOf(const std::string& name, std::vector<RValue> args)
    {
        ClearCalls();
        BuiltinCall call = Call(name, std::move(args));
        EXPECT_TRUE(call.Quiet()) << name;
        EXPECT_EQ(call.Kind(), KIND_UNDEFINED) << name << " leaves its result undefined";
        return Flushed();
    }
    static std::vector<RValue> Numbers(const std::vector<double>& numbers)
    {
        std::vector<RValue> args;
        for (double n : numbers) args.push_back(harness::Num(n));
        return args;
    }
    // The elements of a one-row array result.
    static std::vector<double> Elements(const BuiltinCall& call)
    {
        std::vector<double> values;
        if (call.Kind() != KIND_ARRAY || !call.result.pRefArray) return values;
        const RefArray* array = call.result.pRefArray;
        EXPECT_EQ(array->rowCount, 1);
        for (int32_t i = 0; array->rowCount > 0 && i < array->rows[0].length; ++i)
            values.push_back(array->rows[0].values[i].val);
        return values;
    }
    std::unique_ptr<BuiltinHarness> builtins;
};
