vl_add_subsystem(graphics
  Files/Graphics_API/Graphics_Device.cpp
  Files/Graphics_API/GPUState.cpp
  Files/Graphics_API/Graphics_RenderState.cpp
  Files/Graphics/Graphics_Window.cpp
  Files/Graphics/Graphics_WindowViews.cpp
)
