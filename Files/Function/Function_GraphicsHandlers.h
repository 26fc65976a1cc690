#pragma once
// The handlers of the graphics built-in group (Function_Graphics.cpp registers
// them by name). Each family lives in its own file; GRAPHICS_HANDLER declares
// and defines one with the built-in signature.
#include "Files/Code/Code_Function.h"

#define GRAPHICS_HANDLER(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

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
