/*
 * Declares the handlers behind the graphics built-ins, so that one registration list can name them
 * while their bodies sit in separate family files. The macro gives its handlers one signature:
 * inputs are read by index from args, and a handler with a value to return writes it through
 * result. The shape and colour handlers mostly convert arguments and pass them on to the draw
 * state or the render state, so a setter shows its effect in later drawing calls. User primitives
 * are spread over several calls: begin, then the vertices, then end.
 */
#pragma once
// The handlers of the graphics built-in group (Function_Graphics.cpp registers
// them by name). Each family lives in its own file; GRAPHICS_HANDLER declares
// and defines one with the built-in signature.
#include "Files/Code/Code_Function.h"

// Function_GraphicsDraw.h defines the same macro. C++ accepts a second definition only while both
// replacement texts match token for token, so a signature change has to be made in both headers or
// a source that includes both becomes ill-formed. The text ends without a semicolon, which lets
// one spelling serve the declarations here and the definitions with a body in the .cpp files.
#define GRAPHICS_HANDLER(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Handlers that read more arguments than they are registered with check the
// count first: a short call reports "<name>: Illegal argument count, expected
// <needed> got <argc>" (not fatal) and does nothing (Function_Skeleton.cpp).
bool Graphics_HasArguments(int argc, int needed, const char* name);

// Display and window (Function_Display.cpp).
GRAPHICS_HANDLER(F_DisplayGetWidth);
GRAPHICS_HANDLER(F_DisplayGetHeight);
GRAPHICS_HANDLER(F_DisplayGetColourDepth);
GRAPHICS_HANDLER(F_DisplayGetFrequency);
GRAPHICS_HANDLER(F_DisplayGetOrientation);
GRAPHICS_HANDLER(F_DisplaySetSize);
GRAPHICS_HANDLER(F_DisplaySetColourDepth);
GRAPHICS_HANDLER(F_DisplaySetFrequency);
GRAPHICS_HANDLER(F_DisplaySetAll);
GRAPHICS_HANDLER(F_DisplayTestAll);
GRAPHICS_HANDLER(F_DisplayReset);
GRAPHICS_HANDLER(F_DisplayMouseGetX);
GRAPHICS_HANDLER(F_DisplayMouseGetY);
GRAPHICS_HANDLER(F_DisplayMouseSet);
GRAPHICS_HANDLER(F_DrawEnableDrawEvent);
GRAPHICS_HANDLER(F_DisplayGetVertexBufferMethod);
GRAPHICS_HANDLER(F_DisplaySetVertexBufferMethod);
GRAPHICS_HANDLER(F_DisplayGetAlternateSync);
GRAPHICS_HANDLER(F_DisplaySetAlternateSync);
GRAPHICS_HANDLER(F_DisplaySetUiVisibility);
GRAPHICS_HANDLER(F_DisplaySetTimingMethod);
GRAPHICS_HANDLER(F_DisplayGetTimingMethod);
GRAPHICS_HANDLER(F_DisplaySetSleepMargin);
GRAPHICS_HANDLER(F_DisplayGetSleepMargin);
GRAPHICS_HANDLER(F_WindowNoEffect);
GRAPHICS_HANDLER(F_WindowGetVisible);
GRAPHICS_HANDLER(F_WindowGetZero);
GRAPHICS_HANDLER(F_WindowSetFullScreen);
GRAPHICS_HANDLER(F_WindowGetFullScreen);
GRAPHICS_HANDLER(F_WindowSetCaption);
GRAPHICS_HANDLER(F_WindowGetCaption);
GRAPHICS_HANDLER(F_WindowSetCursor);
GRAPHICS_HANDLER(F_WindowGetCursor);
GRAPHICS_HANDLER(F_WindowSetColour);
GRAPHICS_HANDLER(F_WindowGetColour);
GRAPHICS_HANDLER(F_WindowSetMinWidth);
GRAPHICS_HANDLER(F_WindowSetMaxWidth);
GRAPHICS_HANDLER(F_WindowSetMinHeight);
GRAPHICS_HANDLER(F_WindowSetMaxHeight);
GRAPHICS_HANDLER(F_WindowSetPosition);
GRAPHICS_HANDLER(F_WindowSetSize);
GRAPHICS_HANDLER(F_WindowSetRectangle);
GRAPHICS_HANDLER(F_WindowCenter);
GRAPHICS_HANDLER(F_WindowGetX);
GRAPHICS_HANDLER(F_WindowGetY);
GRAPHICS_HANDLER(F_WindowGetWidth);
GRAPHICS_HANDLER(F_WindowGetHeight);
GRAPHICS_HANDLER(F_WindowGetVisibleRects);
GRAPHICS_HANDLER(F_WindowMouseGetX);
GRAPHICS_HANDLER(F_WindowMouseGetY);
GRAPHICS_HANDLER(F_WindowMouseSet);
GRAPHICS_HANDLER(F_WindowViewMouseGetX);
GRAPHICS_HANDLER(F_WindowViewMouseGetY);
GRAPHICS_HANDLER(F_WindowViewsMouseGetX);
GRAPHICS_HANDLER(F_WindowViewsMouseGetY);
GRAPHICS_HANDLER(F_ScreenSave);
GRAPHICS_HANDLER(F_ScreenSavePart);

// Surfaces and textures (Function_Surface.cpp).
GRAPHICS_HANDLER(F_SurfaceCreate);
GRAPHICS_HANDLER(F_SurfaceCreateSpecial);
GRAPHICS_HANDLER(F_SurfaceCreateExt);
GRAPHICS_HANDLER(F_SurfaceResize);
GRAPHICS_HANDLER(F_SurfaceFree);
GRAPHICS_HANDLER(F_SurfaceExists);
GRAPHICS_HANDLER(F_SurfaceGetWidth);
GRAPHICS_HANDLER(F_SurfaceGetHeight);
GRAPHICS_HANDLER(F_SurfaceGetTexture);
// Compiled game code reaches the same work unboxed through Direct_surface_set_target, so a change
// in behaviour has to hold for both routes.
GRAPHICS_HANDLER(F_SurfaceSetTarget);
GRAPHICS_HANDLER(F_SurfaceSetTargetExt);
GRAPHICS_HANDLER(F_SurfaceResetTarget);
GRAPHICS_HANDLER(F_SurfaceDepthDisable);
GRAPHICS_HANDLER(F_SurfaceGetDepthDisable);
GRAPHICS_HANDLER(F_DrawSurface);
GRAPHICS_HANDLER(F_DrawSurfaceExt);
GRAPHICS_HANDLER(F_DrawSurfaceStretched);
GRAPHICS_HANDLER(F_DrawSurfaceStretchedExt);
GRAPHICS_HANDLER(F_DrawSurfacePart);
GRAPHICS_HANDLER(F_DrawSurfacePartExt);
GRAPHICS_HANDLER(F_DrawSurfaceGeneral);
GRAPHICS_HANDLER(F_DrawSurfaceTiled);
GRAPHICS_HANDLER(F_DrawSurfaceTiledExt);
GRAPHICS_HANDLER(F_SurfaceGetPixel);
GRAPHICS_HANDLER(F_SurfaceGetPixelExt);
GRAPHICS_HANDLER(F_SurfaceSave);
GRAPHICS_HANDLER(F_SurfaceSavePart);
GRAPHICS_HANDLER(F_SurfaceCopy);
GRAPHICS_HANDLER(F_SurfaceCopyPart);
GRAPHICS_HANDLER(F_TextureExists);
GRAPHICS_HANDLER(F_TextureGetWidth);
GRAPHICS_HANDLER(F_TextureGetHeight);
GRAPHICS_HANDLER(F_TextureSetInterpolation);
GRAPHICS_HANDLER(F_TextureSetInterpolationExt);
GRAPHICS_HANDLER(F_TextureSetRepeat);
GRAPHICS_HANDLER(F_TextureSetRepeatExt);
GRAPHICS_HANDLER(F_TextureSetBlending);
GRAPHICS_HANDLER(F_TexturePreload);
GRAPHICS_HANDLER(F_TextureSetPriority);
GRAPHICS_HANDLER(F_TextureGlobalScale);
GRAPHICS_HANDLER(F_TextureGetUvs);

// Colours, shapes, user primitives and pixels (Function_GraphicsShape.cpp).
GRAPHICS_HANDLER(F_DrawGetPixel);
// Takes a room position and keeps the alpha byte on top of the colour. The value is unsigned, so
// opaque white comes back as 4294967295, where draw_getpixel gives 16777215.
GRAPHICS_HANDLER(F_DrawGetPixelExt);
GRAPHICS_HANDLER(F_DrawSetColour);
GRAPHICS_HANDLER(F_DrawSetAlpha);
GRAPHICS_HANDLER(F_DrawGetColour);
GRAPHICS_HANDLER(F_DrawGetAlpha);
GRAPHICS_HANDLER(F_MakeColour); // make_colour and make_colour_rgb
GRAPHICS_HANDLER(F_MakeColourHSV);
// The three channel readers undo make_colour for channels of 0 to 255: make_colour(10, 20, 30) is
// 1971210, which splits back into 10, 20 and 30.
GRAPHICS_HANDLER(F_ColourGetRed);
GRAPHICS_HANDLER(F_ColourGetGreen);
GRAPHICS_HANDLER(F_ColourGetBlue);
// Hue, saturation and value are each one byte, 0 to 255, the same scale that make_colour_hsv
// takes; hue is not in degrees.
GRAPHICS_HANDLER(F_ColourGetHue);
GRAPHICS_HANDLER(F_ColourGetSaturation);
GRAPHICS_HANDLER(F_ColourGetValue);
GRAPHICS_HANDLER(F_MergeColour);

// Blend, colour write, alpha test
GRAPHICS_HANDLER(F_DrawSetBlendMode);
GRAPHICS_HANDLER(F_DrawSetBlendModeExt);
GRAPHICS_HANDLER(F_DrawSetColourWriteEnable);
// The switch and the reference value are set by separate calls; neither handler sets the other's
// value itself.
GRAPHICS_HANDLER(F_DrawSetAlphaTest);
GRAPHICS_HANDLER(F_DrawSetAlphaTestRefValue);
GRAPHICS_HANDLER(F_DrawGetAlphaTest);
GRAPHICS_HANDLER(F_DrawGetAlphaTestRefValue);

// Clears and shapes
GRAPHICS_HANDLER(F_DrawClear);
// The alpha is an argument of its own, handed on beside the colour, whereas draw_clear fills the
// alpha byte itself with 255.
GRAPHICS_HANDLER(F_DrawClearAlpha);
GRAPHICS_HANDLER(F_DrawPoint);
GRAPHICS_HANDLER(F_DrawLine);
GRAPHICS_HANDLER(F_DrawLineWidth);
GRAPHICS_HANDLER(F_DrawRectangle);
GRAPHICS_HANDLER(F_DrawRoundRect);
// Corner sizes sit at arguments 4 and 5 and push the outline flag to 6; in the short form the flag
// is argument 4. The coloured pair shifts in the same way, with its flag at 6 in the short form
// and at 8 in the long one.
GRAPHICS_HANDLER(F_DrawRoundRectExt);
GRAPHICS_HANDLER(F_DrawTriangle);
GRAPHICS_HANDLER(F_DrawCircle);
GRAPHICS_HANDLER(F_DrawEllipse);
GRAPHICS_HANDLER(F_DrawArrow);
GRAPHICS_HANDLER(F_DrawButton);
// Reads eleven arguments: the box at 0 to 3, the amount at 4, the back, minimum and maximum
// colours at 5 to 7, the direction at 8 and two flags at 9 and 10.
GRAPHICS_HANDLER(F_DrawHealthbar);
// Arguments are the path index, x, y and the absolute flag. With the flag set the position has no
// effect on the result.
GRAPHICS_HANDLER(F_DrawPath);
GRAPHICS_HANDLER(F_DrawPointColour);
GRAPHICS_HANDLER(F_DrawLineColour);
GRAPHICS_HANDLER(F_DrawLineWidthColour);
// Takes four colours, at arguments 4 to 7, before the outline flag at 8; the ellipse, circle and
// rounded rectangle forms take two.
GRAPHICS_HANDLER(F_DrawRectangleColour);
GRAPHICS_HANDLER(F_DrawRoundRectColour);
GRAPHICS_HANDLER(F_DrawRoundRectColourExt);
GRAPHICS_HANDLER(F_DrawTriangleColour);
GRAPHICS_HANDLER(F_DrawCircleColour);
GRAPHICS_HANDLER(F_DrawEllipseColour);
GRAPHICS_HANDLER(F_DrawSetCirclePrecision);

// User primitives
GRAPHICS_HANDLER(F_DrawPrimitiveBegin);
// Differs from the plain begin only in the texture handed to the draw state. The vertices that
// follow go to that same state, so begin has to come before them and the end call after them.
GRAPHICS_HANDLER(F_DrawPrimitiveBeginTexture);
GRAPHICS_HANDLER(F_DrawPrimitiveEnd);
GRAPHICS_HANDLER(F_DrawVertex);
// Colour and alpha come last here and in the textured form: arguments 2 and 3 after a position, or
// 4 and 5 after a position and texture coordinates.
GRAPHICS_HANDLER(F_DrawVertexColour);
GRAPHICS_HANDLER(F_DrawVertexTexture);
GRAPHICS_HANDLER(F_DrawVertexTextureColour);

// Vector-sprite anti-aliasing settings
GRAPHICS_HANDLER(F_DrawEnableSwfAA);
// The level is kept apart from the enable switch, so turning anti-aliasing off and on again does
// not lose it.
GRAPHICS_HANDLER(F_DrawSetSwfAALevel);
GRAPHICS_HANDLER(F_DrawGetSwfAALevel);

// Sprites, backgrounds, text and their texture queries (Function_GraphicsSprite.cpp).
GRAPHICS_HANDLER(F_SpriteGetUVs);
GRAPHICS_HANDLER(F_BackgroundGetUVs);
GRAPHICS_HANDLER(F_FontGetUVs);
GRAPHICS_HANDLER(F_SpriteGetTexture);
GRAPHICS_HANDLER(F_BackgroundGetTexture);
GRAPHICS_HANDLER(F_FontGetTexture);

// Text
GRAPHICS_HANDLER(F_DrawSetFont);
// Both alignments and the font also have unboxed entry points in Function_Graphics.h that promise
// the same work; keep them in step with these handlers.
GRAPHICS_HANDLER(F_DrawSetHAlign);
GRAPHICS_HANDLER(F_DrawSetVAlign);
GRAPHICS_HANDLER(F_StringWidth);
GRAPHICS_HANDLER(F_StringHeight);
GRAPHICS_HANDLER(F_StringWidthExt);
GRAPHICS_HANDLER(F_StringHeightExt);
GRAPHICS_HANDLER(F_DrawText);
GRAPHICS_HANDLER(F_DrawTextExt);
GRAPHICS_HANDLER(F_DrawTextTransformed);
GRAPHICS_HANDLER(F_DrawTextExtTransformed);
GRAPHICS_HANDLER(F_DrawTextColour);
GRAPHICS_HANDLER(F_DrawTextTransformedColour);
GRAPHICS_HANDLER(F_DrawTextExtColour);
GRAPHICS_HANDLER(F_DrawTextExtTransformedColour);

// Sprites and backgrounds
GRAPHICS_HANDLER(F_DrawSelf);
GRAPHICS_HANDLER(F_DrawSprite);
// Direct_draw_sprite_ext is the unboxed counterpart and may also be given an outline, for which
// this signature has no parameter of its own.
GRAPHICS_HANDLER(F_DrawSpriteExt);
GRAPHICS_HANDLER(F_DrawSpritePos);
GRAPHICS_HANDLER(F_DrawSpriteStretched);
GRAPHICS_HANDLER(F_DrawSpriteStretchedExt);
GRAPHICS_HANDLER(F_DrawSpritePart);
GRAPHICS_HANDLER(F_DrawSpritePartExt);
GRAPHICS_HANDLER(F_DrawSpriteGeneral);
GRAPHICS_HANDLER(F_DrawSpriteTiled);
GRAPHICS_HANDLER(F_DrawSpriteTiledExt);
GRAPHICS_HANDLER(F_DrawBackground);
GRAPHICS_HANDLER(F_DrawBackgroundExt);
GRAPHICS_HANDLER(F_DrawBackgroundStretched);
GRAPHICS_HANDLER(F_DrawBackgroundStretchedExt);
GRAPHICS_HANDLER(F_DrawBackgroundPart);
GRAPHICS_HANDLER(F_DrawBackgroundPartExt);
GRAPHICS_HANDLER(F_DrawBackgroundGeneral);
GRAPHICS_HANDLER(F_DrawBackgroundTiled);
GRAPHICS_HANDLER(F_DrawBackgroundTiledExt);
// shader_enable_corner_id: the corner codes of texture-page and text quads.
GRAPHICS_HANDLER(F_ShaderEnableCornerId);

// draw_self: the instance's sprite at its image frame (rounded down),
// position, scales, angle, blend and alpha, with the instance as the drawing
// instance; "Trying to draw non-existing sprite." when it has none.
void Instance_DrawSelf(CInstance* self);

// Skeletons (Function_Skeleton.cpp).
GRAPHICS_HANDLER(F_SkeletonAnimationSet);
GRAPHICS_HANDLER(F_SkeletonAnimationGet);
GRAPHICS_HANDLER(F_SkeletonAnimationMix);
GRAPHICS_HANDLER(F_SkeletonAnimationSetExt);
GRAPHICS_HANDLER(F_SkeletonAnimationGetDuration);
GRAPHICS_HANDLER(F_SkeletonAnimationGetFrames);
GRAPHICS_HANDLER(F_SkeletonAnimationClear);
GRAPHICS_HANDLER(F_SkeletonSkinSet);
GRAPHICS_HANDLER(F_SkeletonSkinGet);
GRAPHICS_HANDLER(F_SkeletonAttachmentSet);
GRAPHICS_HANDLER(F_SkeletonAttachmentGet);
GRAPHICS_HANDLER(F_SkeletonAttachmentCreate);
GRAPHICS_HANDLER(F_SkeletonCollisionDrawSet);
GRAPHICS_HANDLER(F_SkeletonBoneDataGet);
GRAPHICS_HANDLER(F_SkeletonBoneDataSet);
GRAPHICS_HANDLER(F_SkeletonBoneStateGet);
GRAPHICS_HANDLER(F_SkeletonBoneStateSet);
GRAPHICS_HANDLER(F_DrawSkeleton);
GRAPHICS_HANDLER(F_DrawSkeletonTime);
GRAPHICS_HANDLER(F_DrawSkeletonInstance);
GRAPHICS_HANDLER(F_DrawSkeletonCollision);
GRAPHICS_HANDLER(F_SkeletonAnimationList);
GRAPHICS_HANDLER(F_SkeletonSkinList);
GRAPHICS_HANDLER(F_SkeletonSlotData);
GRAPHICS_HANDLER(F_SkeletonAnimationGetFrame);
GRAPHICS_HANDLER(F_SkeletonAnimationSetFrame);
GRAPHICS_HANDLER(F_SkeletonGetMinMax);
GRAPHICS_HANDLER(F_SkeletonGetNumBounds);
GRAPHICS_HANDLER(F_SkeletonGetBounds);

// Vector shapes (Function_GraphicsSprite.cpp).
GRAPHICS_HANDLER(F_CollisionShape);
GRAPHICS_HANDLER(F_DrawShape);
GRAPHICS_HANDLER(F_DrawShapeString);
