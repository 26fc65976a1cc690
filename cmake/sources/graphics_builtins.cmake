# The graphics built-in group: display and window, surfaces and textures, and
# the handler of names not built yet; the 3D group (legacy 3D, matrices, GPU
# states, lights and models); the vertex format and vertex buffer built-ins;
# the application surface's switches.
vl_add_subsystem(graphics
  Files/Function/Function_AppSurface.cpp
  Files/Function/Function_D3D.cpp
  Files/Function/Function_D3DLight.cpp
  Files/Function/Function_D3DMatrix.cpp
  Files/Function/Function_GPUState.cpp
  Files/Function/Function_Display.cpp
  Files/Function/Function_Surface.cpp
  Files/Function/Function_VertexBuffer.cpp
)
