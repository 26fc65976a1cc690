#pragma once
// The graphics built-in group ("Graphic.."): registered as one group in its
// fixed place of InitVLSFunctions. Its families register in list order.
void Function_Graphics_Init();
// The legacy tile family: tile_get_x ... tile_layer_depth.
void Function_Graphics_RegisterTiles();

class CInstance;
struct FrameOutline;

// Typed entry points that compiled game code calls with unboxed values (no
// result value): the same work as draw_set_font, draw_set_halign,
// draw_set_valign, draw_sprite_ext (a negative frame takes self's image_index
// truncated toward zero; a sprite that does not exist draws nothing) and
// surface_set_target (target slot 0; whether the target was set). An outline
// given to the sprite draw is the frame's outline outside which its texels are
// clear (SpriteDraw).
void Direct_draw_set_font(int font);
void Direct_draw_set_halign(int alignment);
void Direct_draw_set_valign(int alignment);
void Direct_draw_sprite_ext(CInstance* self, int sprite, int frame, float x, float y, float xscale, float yscale,
                            float angle, int colour, float alpha, const FrameOutline* outline = nullptr);
bool Direct_surface_set_target(int surface);
// The frame draw_sprite_ext draws for a frame argument: a negative one is
// self's image_index truncated toward zero (0 without self).
int Direct_SpriteFrame(CInstance* self, int frame);
