#pragma once
// The game's art, drawn at build time: every sprite keeps the size, origin and
// frame count the game gives it and shows what its facts name (an arrow, an
// envelope, a mailbox, a watering can, ...).
#include "TexturePages.h"
#include "game/Game_Description.h"

// One frame of a sprite as an RGBA image of the sprite's size.
vlpack::Image Art_DrawFrame(const SpriteFacts& sprite, int frame);

// Adds the sprite table (SPRT) with every frame placed on texture pages.
void Art_AddSprites(vlpack::GameDescription& game, const std::vector<SpriteFacts>& sprites);
