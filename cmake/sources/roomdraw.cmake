# Backgrounds, views and cameras, room drawing and the legacy tile built-ins.
vl_add_subsystem(graphics
  Files/Background/Background_Class.cpp
  Files/Function/Function_Graphics.cpp
  Files/Function/Function_Tile.cpp
  Files/Graphics/Graphics_Camera.cpp
  Files/Graphics/Graphics_CameraFunctions.cpp
  Files/Graphics/Graphics_LayerDraw.cpp
  Files/Graphics/Graphics_RoomDraw.cpp
  Files/Graphics/Graphics_ViewUpdate.cpp
)
