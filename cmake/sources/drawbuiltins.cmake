# The drawing built-ins of the graphics group: shapes and colours, sprites,
# backgrounds and text.
vl_add_subsystem(graphics
  Files/Function/Function_GraphicsShape.cpp
  Files/Function/Function_GraphicsSprite.cpp
  Files/Function/Function_Skeleton.cpp
)
