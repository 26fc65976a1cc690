# Backgrounds, views and cameras, room drawing and the legacy tile built-ins.
vl_add_subsystem(graphics
  Files/Background/Background_Class.cpp
  Files/Function/Function_Graphics.cpp
  Files/Function/Function_Tile.cpp
)
