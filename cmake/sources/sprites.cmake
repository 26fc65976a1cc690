# Sprites: the sprite table, frames, masks, precise collisions and drawing.
vl_add_subsystem(assets
  Files/Sprite/Sprite_Main.cpp
  Files/Sprite/Sprite_Class.cpp
  Files/Sprite/Sprite_Mask.cpp
  Files/Sprite/Sprite_Collision.cpp
  Files/Sprite/Sprite_Draw.cpp)
