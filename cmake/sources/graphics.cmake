vl_add_subsystem(graphics
  Files/Graphics_API/Graphics_Device.cpp
)
